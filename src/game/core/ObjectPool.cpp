/*
 * Files idle objects in one queue per run-time class and falls back on that class's factory when
 * the queue has nothing to give. Get takes from the front and Retrieve adds at the back, each
 * running the object's own hook on the way. All calls share one state, in which `order` and
 * `queues` must name the same classes, so code that adds or drops a queue has to change both.
 */
#include "game/core/ObjectPool.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "engine/Log.h"

namespace game {

namespace {

// What a reset forgets; the factories, registered once per type, stay.
struct PoolRun {
    // Ordered by first use so that the profiler text is stable.
    std::vector<std::type_index> order;
    std::unordered_map<std::type_index, std::deque<std::unique_ptr<ObjectPoolItem>>> queues;
};

struct PoolState {
    std::unordered_map<std::type_index, std::function<std::unique_ptr<ObjectPoolItem>()>> factories;
    PoolRun run;
};

// Built on the first call, so code that runs during static initialisation can already register a
// class.
PoolState& State() {
    static PoolState state;
    return state;
}

// Searching backwards from the first '<' keeps template arguments whole: in
// "game::ui::List<game::Item>" the match is the "::" at index 8, which leaves "List<game::Item>".
// A name that can't be demangled goes through the same cut in its raw form.
std::string ShortName(std::type_index type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    // Drop namespaces and enclosing classes, but not inside template arguments.
    const std::size_t angle = name.find('<');
    const std::size_t colon = name.rfind("::", angle == std::string::npos ? std::string::npos : angle);
    if (colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

}  // namespace

void ObjectPool::RegisterFactory(std::type_index type, std::function<std::unique_ptr<ObjectPoolItem>()> make) {
    auto& factories = State().factories;
    // The first factory for a class wins; Get<T> registers again on each call, so a repeat must
    // leave the stored one alone.
    if (factories.find(type) == factories.end()) factories.emplace(type, std::move(make));
}

bool ObjectPool::IsRegistered(std::type_index type) { return State().factories.count(type) > 0; }

ObjectPoolItem* ObjectPool::Get(std::type_index type, const Args& args) {
    auto& state = State();
    std::unique_ptr<ObjectPoolItem> item;
    auto queue = state.run.queues.find(type);
    if (queue != state.run.queues.end() && !queue->second.empty()) {
        item = std::move(queue->second.front());
        queue->second.pop_front();
    } else {
        auto factory = state.factories.find(type);
        if (factory == state.factories.end()) {
            engine::Log::Error("ObjectPool: no factory registered for " + ShortName(type));
            return nullptr;
        }
        item = factory->second();
    }
    // The object has left its queue before the hook runs, so a Get made inside OnReusing can't
    // return this same object.
    ObjectPoolItem* out = item.release();
    out->OnReusing(args);
    return out;
}

void ObjectPool::Retrieve(ObjectPoolItem* obj) {
    if (!obj) return;
    auto& state = State();
    const std::type_index type = typeid(*obj);
    if (auto found = state.run.queues.find(type); found != state.run.queues.end()) {
        // This check must come before `owned` is created: a second owner for an object still in
        // the queue would destroy it twice. The scan is short, as a queue holds at most 64.
        for (const auto& idle : found->second) {
            if (idle.get() == obj) {
                engine::Log::Error("ObjectPool: " + ShortName(type) + " given back while already idle");
                return;
            }
        }
    }
    std::unique_ptr<ObjectPoolItem> owned(obj);
    // OnRetrieve may give children back to the pool, so the queue is looked up after it.
    owned->OnRetrieve();
    auto [it, created] = state.run.queues.try_emplace(type);
    if (created) state.run.order.push_back(type);
    if (it->second.size() >= MaxIdlePerClass) return;  // destroyed here: the queue is full
    it->second.push_back(std::move(owned));
}

void ObjectPool::ClearQueue(std::type_index type) {
    auto& state = State();
    state.run.queues.erase(type);
    state.run.order.erase(std::remove(state.run.order.begin(), state.run.order.end(), type), state.run.order.end());
}

std::size_t ObjectPool::IdleCount(std::type_index type) {
    auto& queues = State().run.queues;
    auto it = queues.find(type);
    return it == queues.end() ? 0 : it->second.size();
}

void ObjectPool::GetBuildProfilerInfo(std::string& builder) {
    auto& state = State();
    for (const auto& type : state.run.order) {
        auto it = state.run.queues.find(type);
        if (it == state.run.queues.end()) continue;
        // Get leaves an emptied queue in place, so its class is still listed, with queue:0.
        builder += " " + ShortName(type) + "   queue:" + std::to_string(it->second.size()) + "\n";
    }
}

void ObjectPool::Reset() {
    // Swap first: a destructor that touches the pool must see a consistent state.
    PoolRun old = std::exchange(State().run, PoolRun{});
}

}  // namespace game
