// EventDispatcher: the game's global event bus, keyed by EventsType.
//
// Two listener sets per event:
//   - direct listeners (Register / Unregister): called synchronously by Broadcast, in
//     registration order;
//   - argument listeners (RegisterArgs / UnregisterArgs): while an event has at least
//     one, every Broadcast with arguments also queues those arguments for the event,
//     and each BroadcastArgs<T…> call hands the oldest queued record to them.
// A list never holds two equal callbacks (game::Action equality: same function on the
// same object, and the same argument types). Registering an equal one again logs the
// error " 重复注册事件: " + the event's member name and changes nothing.
//
// Argument types: a listener is an Action<A…> whose arguments are values or const
// references; it matches a Broadcast whose data have the decayed types of A….
// A listener of another shape than the broadcast is skipped with an error naming the
// event; a queued record of other types than BroadcastArgs asks for is consumed with
// an error and reaches nobody.
//
// Re-entry: a broadcast walks the event's list by position, re-reading its length
// before every step. A listener registered during the walk is called in the same
// walk; a listener unregistered during the walk shifts the later ones down, so the one
// right after it misses this walk. A listener is never called after the walk has moved
// past it. When the last listener of an event is unregistered the event's entry goes;
// a walk in progress then ends, and listeners registered afterwards (in a new list)
// wait for the next broadcast.
// Main thread only. `Reset()` forgets every listener and queued record (tests).
#pragma once

#include <any>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "game/core/Delegate.h"
#include "game/core/EventsType.h"

namespace game {

class EventDispatcher {
public:
    // One queued argument record: the data of one Broadcast, in order (t1, t2, t3).
    template <typename... T>
    struct EventArgs {
        std::tuple<T...> values;
    };

    template <typename... A>
    static void Register(EventsType eventType, Action<A...> callback) {
        RegisterEntry(eventType, MakeEntry(std::move(callback)), false);
    }
    template <typename... A>
    static void Unregister(EventsType eventType, const Action<A...>& callback) {
        UnregisterEntry(eventType, Entry<A...>(callback), false);
    }
    template <typename... A>
    static void RegisterArgs(EventsType eventType, Action<A...> callback) {
        static_assert(sizeof...(A) <= 3, "argument listeners take at most three arguments");
        RegisterEntry(eventType, MakeEntry(std::move(callback)), true);
    }
    template <typename... A>
    static void UnregisterArgs(EventsType eventType, const Action<A...>& callback) {
        UnregisterEntry(eventType, Entry<A...>(callback), true);
    }

    // Calls every direct listener with the data; then, when the event has argument
    // listeners and data were given, queues the data for BroadcastArgs.
    template <typename... T>
    static void Broadcast(EventsType eventType, const T&... data) {
        static_assert(sizeof...(T) <= 3, "events carry at most three arguments");
        using Sig = Signature<std::decay_t<T>...>;
        const void* ptrs[sizeof...(T) + 1] = {static_cast<const void*>(&data)..., nullptr};
        Walk(eventType, false, typeid(Sig), ptrs);
        if constexpr (sizeof...(T) > 0) {
            if (GetArgCallbackCount(eventType) > 0) EnqueueArgs(eventType, data...);
        }
    }

    // Queues one record of the data (whatever listeners exist).
    template <typename... T>
    static void EnqueueArgs(EventsType eventType, const T&... data) {
        static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 3, "records hold one to three values");
        EnqueueArg(eventType, std::any(EventArgs<std::decay_t<T>...>{{data...}}));
    }

    // Takes out the oldest queued record of the event (nothing when none) and calls
    // every argument listener with its values. T… must be the types of the broadcast
    // that queued it.
    template <typename... T>
    static void BroadcastArgs(EventsType eventType) {
        static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 3, "records hold one to three values");
        std::any record;
        if (!DequeueArg(eventType, record)) return;
        const auto* args = std::any_cast<EventArgs<T...>>(&record);
        if (!args) {
            ReportRecordMismatch(eventType);
            return;
        }
        std::apply(
            [eventType](const T&... values) {
                const void* ptrs[sizeof...(T) + 1] = {static_cast<const void*>(&values)..., nullptr};
                Walk(eventType, true, typeid(Signature<T...>), ptrs);
            },
            args->values);
    }

    // Core operations.
    [[nodiscard]] static int GetArgCallbackCount(EventsType eventType);
    [[nodiscard]] static int GetCallbackCount(EventsType eventType);  // direct listeners
    static void EnqueueArg(EventsType eventType, std::any arg);
    [[nodiscard]] static std::size_t GetQueuedArgCount(EventsType eventType);
    // Empties every queue and drops every argument listener; direct listeners stay.
    static void ClearArgs();
    static void Reset();

private:
    template <typename... T>
    struct Signature {};

    struct IEntry {
        virtual ~IEntry() = default;
        [[nodiscard]] virtual std::type_index Sig() const = 0;
        [[nodiscard]] virtual bool Equals(const IEntry& other) const = 0;
        [[nodiscard]] virtual bool Empty() const = 0;
        // `args` points at values of the decayed argument types, in order.
        virtual void Invoke(const void* const* args) const = 0;
    };

    template <typename... A>
    struct Entry final : IEntry {
        static_assert(((!std::is_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>)&&...),
                      "listener arguments are values or const references");
        explicit Entry(Action<A...> a) : action(std::move(a)) {}
        Action<A...> action;
        std::type_index Sig() const override { return typeid(Signature<std::decay_t<A>...>); }
        bool Equals(const IEntry& other) const override {
            const auto* o = dynamic_cast<const Entry*>(&other);
            return o && o->action == action;
        }
        bool Empty() const override { return !action; }
        void Invoke(const void* const* args) const override { Call(args, std::index_sequence_for<A...>{}); }
        template <std::size_t... I>
        void Call(const void* const* args, std::index_sequence<I...>) const {
            action(*static_cast<const std::decay_t<A>*>(args[I])...);
        }
    };

    template <typename... A>
    static std::shared_ptr<IEntry> MakeEntry(Action<A...> callback) {
        return std::make_shared<Entry<A...>>(std::move(callback));
    }

    using List = std::vector<std::shared_ptr<IEntry>>;
    struct State;
    static State& GetState();

    static void RegisterEntry(EventsType eventType, std::shared_ptr<IEntry> entry, bool isQueue);
    static void UnregisterEntry(EventsType eventType, const IEntry& entry, bool isQueue);
    static void Walk(EventsType eventType, bool isQueue, std::type_index sig, const void* const* args);
    [[nodiscard]] static bool DequeueArg(EventsType eventType, std::any& out);
    static void ReportRecordMismatch(EventsType eventType);
};

}  // namespace game
