// BaseContainer: a component that holds an ordered list of child components.
//
// Ownership: the container owns every component in its list and destroys them with
// itself. Components removed with RemoveComp / ClearComps go back to the ObjectPool,
// filed under their own class, so a later AddComp<T> reuses them.
//
// Type tests: `RemoveComp<T>` matches the exact run-time class T only; GetCompByIndex<T>
// and ForComps<T> match T and its subclasses.
//
// Re-entry: ForComps re-reads the count at every step, so components appended by the
// callback are visited in the same walk; removing components during the walk shifts
// the later ones down (the one after a removed component is skipped).
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game/core/BaseComp.h"
#include "game/core/ObjectPool.h"

namespace game {

class BaseContainer : public BaseComp {
public:
    BaseContainer() = default;
    BaseContainer(const BaseContainer&) = delete;
    BaseContainer& operator=(const BaseContainer&) = delete;
    ~BaseContainer() override = default;

    // Appends `comp` and takes ownership of it. nullptr is ignored; a component that is
    // already in this list is refused with an error (it cannot be owned twice).
    void AddComp(BaseComp* comp);

    // A pooled or new T with OnReusing(args) run, appended; never nullptr.
    template <typename T>
    T* AddComp(const Args& args = {}) {
        static_assert(std::is_base_of_v<BaseComp, T>, "containers hold BaseComp subclasses");
        T* comp = ObjectPool::Get<T>(args);
        AddComp(comp);
        return comp;
    }

    // The same by run-time class key: nullptr (and an error) when the class is not
    // registered with the ObjectPool or is not a BaseComp.
    BaseComp* AddComp(std::type_index type, const Args& args = {});

    // Removes the first occurrence of `comp` and gives it back to the pool; nothing when
    // it is not in the list. `comp` must not be used afterwards when it was found.
    void RemoveComp(BaseComp* comp);

    // Removes the first component whose run-time class is exactly T.
    template <typename T>
    void RemoveComp() {
        for (const auto& comp : _comps) {
            if (typeid(*comp) == typeid(T)) {
                RemoveComp(comp.get());
                return;
            }
        }
    }

    // The component at `index` when it is a T (or a subclass); nullptr when `index` is
    // out of range (negative included) or the component is of another class.
    template <typename T>
    [[nodiscard]] T* GetCompByIndex(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= _comps.size()) return nullptr;
        return dynamic_cast<T*>(_comps[static_cast<std::size_t>(index)].get());
    }

    // callback(T*) for each component that is a T (or a subclass), in list order.
    template <typename T, typename F>
    void ForComps(F&& callback) {
        for (std::size_t i = 0; i < _comps.size(); ++i) {
            if (T* comp = dynamic_cast<T*>(_comps[i].get())) callback(comp);
        }
    }

    // Gives every component back to the pool in list order, then empties the list.
    void ClearComps();

    [[nodiscard]] std::size_t CompCount() const { return _comps.size(); }

private:
    std::vector<std::unique_ptr<BaseComp>> _comps;
};

}  // namespace game
