/*
 * Both ways of adding end in AddComp(BaseComp*), which appends an owning pointer, and both
 * removals end in ObjectPool::Retrieve. Objects so move between pool and list, and are destroyed
 * from here only when the container dies still holding them.
 */
#include "game/core/BaseContainer.h"

#include <algorithm>

#include "engine/Log.h"

namespace game {

void BaseContainer::AddComp(BaseComp* comp) {
    if (!comp) return;
    const bool present = std::any_of(_comps.begin(), _comps.end(), [comp](const auto& c) { return c.get() == comp; });
    if (present) {
        engine::Log::Error("BaseContainer: component added twice to the same container");
        return;
    }
    _comps.emplace_back(comp);
}

BaseComp* BaseContainer::AddComp(std::type_index type, const Args& args) {
    ObjectPoolItem* item = ObjectPool::Get(type, args);
    if (!item) return nullptr;
    auto* comp = dynamic_cast<BaseComp*>(item);
    if (!comp) {
        engine::Log::Error("BaseContainer: the requested class is not a BaseComp");
        // The pool has already handed this object out, so it goes back instead of leaking.
        ObjectPool::Retrieve(item);
        return nullptr;
    }
    AddComp(comp);
    return comp;
}

void BaseContainer::RemoveComp(BaseComp* comp) {
    auto it = std::find_if(_comps.begin(), _comps.end(), [comp](const auto& c) { return c.get() == comp; });
    if (it == _comps.end()) return;
    // Released before the erase, because erasing a slot that still owns the component would delete
    // it.
    BaseComp* owned = it->release();
    _comps.erase(it);
    ObjectPool::Retrieve(owned);
}

void BaseContainer::ClearComps() {
    // Taken out first so that a component's OnRetrieve sees this container empty
    // instead of half-cleared, and cannot invalidate the walk.
    auto comps = std::move(_comps);
    _comps.clear();
    for (auto& comp : comps) ObjectPool::Retrieve(comp.release());
}

}  // namespace game
