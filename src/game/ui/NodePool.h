// NodePool: template instances recycled by resource path, with a count of instances out.
//
//   Get(path, parent)  an idle instance of the template at `path` (active, under `parent`,
//                      local position 0 / rotation 0 / scale 1), or a new one; RefCount + 1.
//                      A template that cannot be loaded logs "get go error: <path>" and
//                      gives null; no record is made.
//   Put(path, node)    parks `node` inactive under Root; RefCount − 1. A path without a
//                      record logs " Not Found Pool :<path>" and destroys the node (it
//                      could never be handed out again).
//   ClearPool(path)    destroys the idle instances and removes the record; instances still
//                      out survive and are counted nowhere (a warning names how many).
//                      A path without a record logs the error " Not Found Pool :<path>"
//                      and returns false.
//
// Ownership: the scene owns every instance; the pool holds idle ones by ObjectRef, so an
// idle instance destroyed by someone else is skipped, never handed out. Root is an
// inactive scene root created on first use (or set by the start scene).
// Main thread only; Reset() forgets every record (tests).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "engine/scene/GameObject.h"

namespace game {

class NodePool {
public:
    struct PoolInfo {
        std::string localPath;
        std::deque<engine::ObjectRef> _insQueue;
        int RefCount = 0;

        [[nodiscard]] int Count() const { return static_cast<int>(_insQueue.size()); }
        // An idle instance (dequeued) or a new one; RefCount + 1; active. Null when the
        // template can no longer be loaded.
        engine::GameObject* GetInstances();
        void PutInstances(engine::GameObject* node);
        // Queues a pre-made idle instance under Root.
        void CacheInstantiate();
        // Warns about instances still out, then destroys every idle instance.
        void Clear();
    };

    [[nodiscard]] static engine::GameObject* Get(const std::string& localPath, engine::GameObject* parent = nullptr);
    static void Put(const std::string& localPath, engine::GameObject* node);
    [[nodiscard]] static bool ClearPool(const std::string& localPath);
    // ClearPool for every record with RefCount ≤ 0.
    static void CheckClearPool();
    // The template prototype (read-only), null when it cannot be loaded.
    [[nodiscard]] static const engine::GameObject* Load(const std::string& localPath);
    static void InitNode(engine::GameObject* node, engine::GameObject* parent);
    // Get, then callback(instance) when there is one.
    static void GetAsync(const std::string& localPath, const std::function<void(engine::GameObject*)>& callback,
                         engine::GameObject* parent = nullptr);
    // One line per record: "<path>   RefCount:<n> PoolCount:<n>\n".
    static void BuildProfilerInfo(std::string& builder);

    [[nodiscard]] static engine::GameObject* Root();
    static void SetRoot(engine::GameObject* root);
    // The record of `localPath`, null when none (tests, profiling).
    [[nodiscard]] static const PoolInfo* Info(const std::string& localPath);
    static void Reset();

private:
    struct State {
        std::map<std::string, PoolInfo> poolInfoDic;
        engine::ObjectRef root;
    };
    static State _s;
};

inline NodePool::State NodePool::_s;

}  // namespace game
