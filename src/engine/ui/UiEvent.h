// UiEvent<Args...>: a widget's listener list (onClick, onValueChanged …).
//
// AddListener returns an id for RemoveListener. Invoke calls the listeners present when it
// starts, in the order they were added; a listener removed during Invoke is not called
// afterwards, one added during Invoke first runs at the next Invoke. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <typename... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener fn) {
        int id = _nextId++;
        _listeners.push_back({id, std::make_shared<Slot>(Slot{std::move(fn), true})});
        return id;
    }
    void RemoveListener(int id) {
        for (auto it = _listeners.begin(); it != _listeners.end(); ++it)
            if (it->id == id) {
                it->slot->alive = false;
                _listeners.erase(it);
                return;
            }
    }
    void RemoveAllListeners() {
        for (auto& l : _listeners) l.slot->alive = false;
        _listeners.clear();
    }
    [[nodiscard]] int Count() const { return static_cast<int>(_listeners.size()); }
    void Invoke(Args... args) const {
        auto snapshot = _listeners;
        for (const auto& l : snapshot)
            if (l.slot->alive && l.slot->fn) l.slot->fn(args...);
    }

    // Copies of a widget start with no listeners (template clones never share callbacks).
    UiEvent() = default;
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&) { return *this; }

private:
    // Shared with Invoke's snapshot so a listener removing itself stays alive while it runs.
    struct Slot {
        Listener fn;
        bool alive;
    };
    struct Entry {
        int id;
        std::shared_ptr<Slot> slot;
    };
    std::vector<Entry> _listeners;
    int _nextId = 1;
};

}  // namespace engine
