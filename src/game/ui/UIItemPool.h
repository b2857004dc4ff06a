// UIItemPool: idle item components kept together with their scene objects, keyed by the
// item template's path AND the item's class, so two item classes made from one template
// never hand each other's objects back.
//
//   Get<T>(path, parent, args)  the oldest idle T of `path` (moved under `parent`, world
//                               position kept, no second InitProperties), or a new one: a
//                               node-pool instance of `path` under `parent` with a T from
//                               the object pool attached to it. Then Enable, anchored
//                               position (0, 0). Null when the template cannot be loaded
//                               (the node pool logs "get go error: <path>").
//   Put(path, comp)             Disable, queue (once), park the node under the node-pool
//                               root. Null is ignored; an item this pool did not hand out is
//                               refused with an error (its owner frees it).
//   Clear(path)                 destroys the idle items of `path` (every class) and clears
//                               the node pool of `path`.
//
// Ownership: the pool owns every item it made, idle or handed out; handed-out items are
// lent to their user (a grid, a screen) until Put. Main thread only; Reset() drops
// everything (tests).
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_set>
#include <utility>

#include "engine/scene/GameObject.h"
#include "game/core/ObjectPool.h"
#include "game/ui/NodePool.h"
#include "game/ui/UIBaseComp.h"

namespace game {

class UIItemPool {
public:
    using Key = std::pair<std::string, std::type_index>;

private:
    struct State {
        std::map<Key, std::deque<UIBaseComp*>> itemPool;
        std::map<UIBaseComp*, std::unique_ptr<UIBaseComp>> owned;
        // The items standing in a queue of itemPool: a second Put of one finds it here
        // instead of searching a queue that may hold thousands.
        std::unordered_set<UIBaseComp*> queued;
    };
    static State _s;

public:
    template <typename T>
    static T* Get(const std::string& itemName, engine::GameObject* parent, const Args& args = {}) {
        static_assert(std::is_base_of_v<UIBaseComp, T>, "items derive from UIBaseComp");
        UIBaseComp* item = TakeIdle(Key{itemName, typeid(T)}, parent);
        if (!item) {
            engine::GameObject* node = NodePool::Get(itemName, parent);
            if (!node) return nullptr;
            T* fresh = ObjectPool::Get<T>(args);
            Adopt(fresh);
            fresh->Attach(node);
            item = fresh;
        }
        Show(item);
        return static_cast<T*>(item);
    }
    static void Put(const std::string& type, UIBaseComp* comp);
    static void Clear(const std::string& itemName);
    // One line per template path: "<path>  <idle items>\n".
    static void BuildProfilerInfo(std::string& builder);
    // Idle items of `itemName` (every class).
    [[nodiscard]] static int IdleCount(const std::string& itemName);
    static void Reset();

    static inline std::map<Key, std::deque<UIBaseComp*>>& ItemPool = _s.itemPool;

private:
    static UIBaseComp* TakeIdle(const Key& key, engine::GameObject* parent);
    static void Adopt(UIBaseComp* item);
    static void Show(UIBaseComp* item);
};

inline UIItemPool::State UIItemPool::_s;

}  // namespace game
