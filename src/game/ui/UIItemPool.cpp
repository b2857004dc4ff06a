/*
 * Lends out item components with their scene nodes and takes them back for reuse. An item enters
 * `owned` when made and stays there both while lent and while idle; `queued` mirrors the idle
 * queues, so the two must change together. Put parks an item, TakeIdle brings the oldest back, and
 * Clear passes idle items on to the object and node pools.
 */
#include "game/ui/UIItemPool.h"

#include <utility>
#include <vector>

#include "engine/Log.h"

namespace game {

UIBaseComp* UIItemPool::TakeIdle(const Key& key, engine::GameObject* parent) {
    auto it = ItemPool.find(key);
    if (it == ItemPool.end()) return nullptr;
    auto& queue = it->second;
    while (!queue.empty()) {
        UIBaseComp* item = queue.front();
        queue.pop_front();
        // Without this, a later Put would take the item for one already queued and never park it
        // again.
        _s.queued.erase(item);
        engine::GameObject* node = item->node();
        if (!node) {
            // Its scene object was destroyed while parked: it can never show again.
            _s.owned.erase(item);
            continue;
        }
        node->SetParent(parent, true);
        return item;
    }
    return nullptr;
}

void UIItemPool::Adopt(UIBaseComp* item) { _s.owned[item] = std::unique_ptr<UIBaseComp>(item); }

void UIItemPool::Show(UIBaseComp* item) {
    // Enable runs before the position is set, so the item ends at (0, 0) even if enabling moved
    // it.
    item->Enable();
    if (auto* rect = item->uiRect()) rect->SetAnchoredPosition({0, 0});
}

void UIItemPool::Put(const std::string& type, UIBaseComp* comp) {
    if (!comp) return;
    if (!_s.owned.count(comp)) {
        engine::Log::Error("UIItemPool::Put(" + type + "): the item was not handed out by the item pool");
        return;
    }
    // typeid(*comp) is the item's real class, matching the typeid(T) used by Get. `type` must be
    // the path the item was taken with, or Get will not find it there.
    auto& queue = ItemPool[Key{type, typeid(*comp)}];
    comp->Disable();
    if (_s.queued.insert(comp).second) queue.push_back(comp);
    if (engine::GameObject* node = comp->node()) node->SetParent(NodePool::Root(), true);
}

void UIItemPool::Clear(const std::string& itemName) {
    bool any = false;
    for (auto it = ItemPool.begin(); it != ItemPool.end();) {
        if (it->first.first != itemName) {
            ++it;
            continue;
        }
        any = true;
        for (UIBaseComp* item : it->second) {
            _s.queued.erase(item);
            item->Destroy();
            if (engine::GameObject* node = item->node()) NodePool::Put(itemName, node);
            auto owned = _s.owned.find(item);
            if (owned != _s.owned.end()) {
                // release() gives up ownership before the object pool takes the item; otherwise
                // erasing the entry would delete an object the pool now holds.
                ObjectPool::Retrieve(owned->second.release());
                _s.owned.erase(owned);
            }
        }
        it = ItemPool.erase(it);
    }
    // Runs after the loop, once the idle items' nodes are back in the node pool. Items still lent
    // out keep their `owned` entries.
    if (any && NodePool::Info(itemName)) (void)NodePool::ClearPool(itemName);
}

void UIItemPool::BuildProfilerInfo(std::string& builder) {
    std::map<std::string, size_t> counts;
    // Classes sharing a template are summed: 3 idle of one and 2 of another print as 5.
    for (const auto& [key, queue] : ItemPool) counts[key.first] += queue.size();
    for (const auto& [path, count] : counts) builder += path + "  " + std::to_string(count) + "\n";
}

int UIItemPool::IdleCount(const std::string& itemName) {
    size_t n = 0;
    for (const auto& [key, queue] : ItemPool)
        if (key.first == itemName) n += queue.size();
    return static_cast<int>(n);
}

void UIItemPool::Reset() {
    // The items die after the swap, so their destructors see an empty pool.
    State old = std::exchange(_s, State{});
}

}  // namespace game
