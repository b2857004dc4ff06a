/*
 * Lends out template instances and takes them back, with one record per resource path holding a
 * queue of idle instances and a count of those lent. Get finds or creates the record, lets it
 * supply a node and then places that node under the caller's parent; Put moves the node under the
 * inactive root and queues it again. The path is the sole link between a node and its record, so
 * Put needs the same path that Get was given.
 */
#include "game/ui/NodePool.h"

#include <vector>

#include "engine/Log.h"
#include "engine/assets/Template.h"
#include "game/ui/UIHelper.h"

namespace game {

// Takes idle nodes oldest first, dropping references whose object is gone. The count rises after a
// node is in hand, so a failed load leaves it unchanged.
engine::GameObject* NodePool::PoolInfo::GetInstances() {
    engine::GameObject* node = nullptr;
    while (!node && !_insQueue.empty()) {
        node = _insQueue.front().Get();
        _insQueue.pop_front();
    }
    if (!node) {
        const engine::GameObject* proto = Load(localPath);
        if (!proto) return nullptr;
        node = engine::GameObject::Instantiate(*proto, nullptr);
    }
    ++RefCount;
    node->SetActive(true);
    return node;
}

// Expects a live node already moved under Root. After two Gets and one Put the record shows
// RefCount 1 and one idle node; the next Get makes that 2 and none.
void NodePool::PoolInfo::PutInstances(engine::GameObject* node) {
    --RefCount;
    node->SetActive(false);
    _insQueue.emplace_back(node);
}

// RefCount stays as it is, because the new instance goes straight to the queue and is not lent to
// anyone.
void NodePool::PoolInfo::CacheInstantiate() {
    const engine::GameObject* proto = Load(localPath);
    if (!proto) return;
    engine::GameObject* node = engine::GameObject::Instantiate(*proto, Root());
    node->SetActive(false);
    _insQueue.emplace_back(node);
}

void NodePool::PoolInfo::Clear() {
    if (RefCount > 0) {
        engine::Log::Warning("清除Pool: " + localPath + " 还没 " + std::to_string(RefCount) + " 个引用没有回收");
    }
    for (auto& ref : _insQueue) engine::GameObject::Destroy(ref.Get());
    _insQueue.clear();
}

engine::GameObject* NodePool::Get(const std::string& localPath, engine::GameObject* parent) {
    auto it = _s.poolInfoDic.find(localPath);
    if (it == _s.poolInfoDic.end()) {
        // Loading is tried before the record is made, so a bad path leaves no empty record behind.
        if (!Load(localPath)) {
            engine::Log::Error("get go error: " + localPath);
            return nullptr;
        }
        PoolInfo info;
        info.localPath = localPath;
        it = _s.poolInfoDic.emplace(localPath, std::move(info)).first;
    }
    engine::GameObject* node = it->second.GetInstances();
    if (!node) {
        engine::Log::Error("get go error: " + localPath);
        return nullptr;
    }
    UIHelper::SetParent(node, parent);
    return node;
}

// Call it once per Get: a second call for the same node would lower the count again and queue the
// node twice.
void NodePool::Put(const std::string& localPath, engine::GameObject* node) {
    if (!node || node->IsDestroyed()) return;
    auto it = _s.poolInfoDic.find(localPath);
    if (it == _s.poolInfoDic.end()) {
        engine::Log::Warning(" Not Found Pool :" + localPath);
        // No queue could ever hand it out again: parking it would keep it forever.
        engine::GameObject::Destroy(node);
        return;
    }
    node->SetParent(Root(), true);
    it->second.PutInstances(node);
}

bool NodePool::ClearPool(const std::string& localPath) {
    auto it = _s.poolInfoDic.find(localPath);
    if (it == _s.poolInfoDic.end()) {
        engine::Log::Error(" Not Found Pool :" + localPath);
        return false;
    }
    it->second.Clear();
    _s.poolInfoDic.erase(it);
    return true;
}

void NodePool::CheckClearPool() {
    // Paths are collected first because ClearPool erases from the map, which would invalidate the
    // iterator of a loop running over it.
    std::vector<std::string> paths;
    for (const auto& [path, info] : _s.poolInfoDic)
        if (info.RefCount <= 0) paths.push_back(path);
    for (const auto& path : paths) (void)ClearPool(path);
}

const engine::GameObject* NodePool::Load(const std::string& localPath) {
    return engine::TemplateCache::Load(localPath);
}

void NodePool::InitNode(engine::GameObject* node, engine::GameObject* parent) { UIHelper::SetParent(node, parent); }

void NodePool::GetAsync(const std::string& localPath, const std::function<void(engine::GameObject*)>& callback,
                        engine::GameObject* parent) {
    // Loading is synchronous here, so the asynchronous form is Get plus the callback; the
    // record keeps the template and counts the instance like Get does.
    engine::GameObject* node = Get(localPath, parent);
    if (node && callback) callback(node);
}

// Appends to builder without clearing it. PoolCount is the queue length, so it still includes
// references to destroyed instances until GetInstances drops them.
void NodePool::BuildProfilerInfo(std::string& builder) {
    for (const auto& [path, info] : _s.poolInfoDic)
        builder +=
            path + "   RefCount:" + std::to_string(info.RefCount) + " PoolCount:" + std::to_string(info.Count()) + "\n";
}

engine::GameObject* NodePool::Root() {
    if (engine::GameObject* root = _s.root.Get()) return root;
    engine::GameObject* root = engine::Scene::Create("NodePool", nullptr, true);
    root->SetActive(false);
    _s.root = root;
    return root;
}

// Null is allowed: the next call to Root then creates a fresh root. Nodes already parked stay
// under their old parent.
void NodePool::SetRoot(engine::GameObject* root) {
    if (root) root->SetActive(false);
    _s.root = root;
}

const NodePool::PoolInfo* NodePool::Info(const std::string& localPath) {
    auto it = _s.poolInfoDic.find(localPath);
    return it == _s.poolInfoDic.end() ? nullptr : &it->second;
}

void NodePool::Reset() { _s = State{}; }

}  // namespace game
