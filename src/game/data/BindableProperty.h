// BindableProperty<V>: one element of the data store, a value with a change event.
//
// Contracts:
//   - Setting the value stores it first, then calls every subscriber in subscription
//     order with the new value, also when it equals the old one.
//   - Subscribers added or removed during a notification take effect from the next one
//     (the notification walks a copy of the list).
//   - Bind with an empty Action does nothing. A callback bound twice is called twice.
//   - Unbind removes the most recent subscription equal to the callback (Action equality:
//     same function on the same object); nothing when there is none.
//   - For a record type the value is a std::shared_ptr: the store and every caller share
//     one object, and changes made through it are not notified.
// Main thread only.
#pragma once

#include <any>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/core/Delegate.h"
#include "game/data/SaveRecord.h"

namespace game {

// The untyped view the save writer uses.
class IBindableProperty {
public:
    virtual ~IBindableProperty() = default;
    // A copy of the held value (for a record: the shared pointer itself, maybe null).
    [[nodiscard]] virtual std::any GetValue() const = 0;
};

namespace detail {
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
}  // namespace detail

template <typename V>
class BindableProperty final : public IBindableProperty {
public:
    BindableProperty() = default;
    // Implicit on purpose: a value converts to a new property holding it.
    BindableProperty(V value) : _value(std::move(value)) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] const V& Value() const { return _value; }
    void SetValue(V value) {
        _value = std::move(value);
        if (_onValueChange.empty()) return;
        const auto subscribers = _onValueChange;
        const V current = _value;
        for (const auto& callback : subscribers) callback(current);
    }

    void Bind(Action<V> onValueChanged, bool isCallNow = true) {
        if (!onValueChanged) return;
        _onValueChange.push_back(onValueChanged);
        if (isCallNow) onValueChanged(_value);
    }
    void Unbind(const Action<V>& onValueChanged) {
        for (auto it = _onValueChange.rbegin(); it != _onValueChange.rend(); ++it) {
            if (*it == onValueChanged) {
                _onValueChange.erase(std::next(it).base());
                return;
            }
        }
    }
    [[nodiscard]] size_t SubscriberCount() const { return _onValueChange.size(); }

    [[nodiscard]] std::string ToString() const {
        if constexpr (std::is_same_v<V, std::string>) {
            return _value;
        } else if constexpr (std::is_same_v<V, bool>) {
            return _value ? "true" : "false";
        } else if constexpr (std::is_arithmetic_v<V>) {
            std::ostringstream out;
            out << _value;
            return out.str();
        } else if constexpr (detail::IsSharedPtr<V>::value) {
            if (!_value) return "";
            if constexpr (record::SaveRecord<typename V::element_type>) return record::ToJson(*_value);
            return "";
        } else {
            return "";
        }
    }

    [[nodiscard]] std::any GetValue() const override { return _value; }

private:
    V _value{};
    std::vector<Action<V>> _onValueChange;
};

}  // namespace game
