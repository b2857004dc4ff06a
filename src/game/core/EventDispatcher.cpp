/*
 * Holds the bus's listeners and queued arguments in one static State and does the untyped work
 * behind the header's templates. Broadcast walks the direct list, then queues its data if argument
 * listeners exist; BroadcastArgs dequeues one record and walks the argument list. Values travel as
 * bare pointers, so Walk compares signatures before an entry casts them.
 */
#include "game/core/EventDispatcher.h"

#include <utility>

#include "engine/Log.h"

namespace game {

std::string EventsTypeName(EventsType type) {
    switch (type) {
        case EventsType::OnClickBead: return "OnClickBead";
        case EventsType::OnSellingClick: return "OnSellingClick";
    }
    return std::to_string(static_cast<unsigned>(type));
}

// Lists are shared so that a walk keeps the list it started on when the map entry is
// removed (its last listener gone) while the walk runs.
struct EventDispatcher::State {
    std::map<EventsType, std::shared_ptr<List>> eventDelegatesDic;
    std::map<EventsType, std::shared_ptr<List>> argsDelegatesDic;
    std::map<EventsType, std::deque<std::any>> argDic;

    std::map<EventsType, std::shared_ptr<List>>& Dic(bool isQueue) {
        return isQueue ? argsDelegatesDic : eventDelegatesDic;
    }
};

EventDispatcher::State& EventDispatcher::GetState() {
    static State state;
    return state;
}

void EventDispatcher::RegisterEntry(EventsType eventType, std::shared_ptr<IEntry> entry, bool isQueue) {
    auto& dic = GetState().Dic(isQueue);
    auto it = dic.find(eventType);
    if (it == dic.end()) {
        dic.emplace(eventType, std::make_shared<List>(List{std::move(entry)}));
        return;
    }
    // The scan covers one list only, so the same callback may be both a direct and an argument
    // listener of an event.
    for (const auto& existing : *it->second) {
        if (existing->Equals(*entry)) {
            engine::Log::Error(" 重复注册事件: " + EventsTypeName(eventType));
            return;
        }
    }
    it->second->push_back(std::move(entry));
}

void EventDispatcher::UnregisterEntry(EventsType eventType, const IEntry& entry, bool isQueue) {
    auto& dic = GetState().Dic(isQueue);
    auto it = dic.find(eventType);
    if (it == dic.end()) return;
    List& list = *it->second;
    for (auto pos = list.begin(); pos != list.end(); ++pos) {
        if ((*pos)->Equals(entry)) {
            list.erase(pos);
            // This may free the list that `list` refers to, so nothing may touch it afterwards.
            if (list.empty()) dic.erase(it);
            return;
        }
    }
}

void EventDispatcher::Walk(EventsType eventType, bool isQueue, std::type_index sig, const void* const* args) {
    auto& dic = GetState().Dic(isQueue);
    auto it = dic.find(eventType);
    if (it == dic.end()) return;
    const std::shared_ptr<List> list = it->second;
    // With listeners A, B, C, if A unregisters itself at i = 0, B moves to 0 and the next step
    // reads C at 1.
    for (std::size_t i = 0; i < list->size(); ++i) {
        // Held for the call: the listener may unregister itself.
        const std::shared_ptr<IEntry> entry = (*list)[i];
        // Tested before the signature, so an empty Action of another shape is passed over without
        // an error.
        if (entry->Empty()) continue;
        // Invoke casts without checking: an Action<int> given a float broadcast would read the
        // float's bytes as an int.
        if (entry->Sig() != sig) {
            engine::Log::Error("EventDispatcher: a listener of " + EventsTypeName(eventType) +
                               " takes other arguments than the broadcast; skipped");
            continue;
        }
        entry->Invoke(args);
    }
}

int EventDispatcher::GetArgCallbackCount(EventsType eventType) {
    auto& dic = GetState().argsDelegatesDic;
    auto it = dic.find(eventType);
    return it == dic.end() ? 0 : static_cast<int>(it->second->size());
}

int EventDispatcher::GetCallbackCount(EventsType eventType) {
    auto& dic = GetState().eventDelegatesDic;
    auto it = dic.find(eventType);
    return it == dic.end() ? 0 : static_cast<int>(it->second->size());
}

void EventDispatcher::EnqueueArg(EventsType eventType, std::any arg) {
    GetState().argDic[eventType].push_back(std::move(arg));
}

std::size_t EventDispatcher::GetQueuedArgCount(EventsType eventType) {
    auto& dic = GetState().argDic;
    auto it = dic.find(eventType);
    return it == dic.end() ? 0 : it->second.size();
}

bool EventDispatcher::DequeueArg(EventsType eventType, std::any& out) {
    auto& dic = GetState().argDic;
    auto it = dic.find(eventType);
    // A drained queue stays in the map as an empty deque, so a found entry does not prove there is
    // a record.
    if (it == dic.end() || it->second.empty()) return false;
    out = std::move(it->second.front());
    it->second.pop_front();
    return true;
}

void EventDispatcher::ReportRecordMismatch(EventsType eventType) {
    engine::Log::Error("EventDispatcher: the queued arguments of " + EventsTypeName(eventType) +
                       " are of other types than asked for; dropped");
}

void EventDispatcher::ClearArgs() {
    auto& state = GetState();
    state.argDic.clear();
    // This drops only the map's hold on the lists: a BroadcastArgs walk already running keeps its
    // own and still reaches the remaining listeners.
    state.argsDelegatesDic.clear();
}

void EventDispatcher::Reset() {
    // Listeners die after the swap: their captures' destructors see a fresh state.
    State old = std::exchange(GetState(), State{});
}

}  // namespace game
