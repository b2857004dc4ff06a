// Scheduler: resumes suspended tasks on the main thread, once per frame.
//
// Update() is the Tasks stage of the frame (Install registers it). One update, in order:
//   1. fire-and-forget tasks whose owner (or whose current wait's owner) is gone are
//      destroyed without being resumed;
//   2. callbacks posted before this update started run, in posting order;
//   3. every wait registered before this update started is checked once: a next-frame
//      wait is due; a delay is due when Time::Now() >= its due time (scaled seconds);
//      a WaitUntil predicate is called once; a completion or worker result is due once it
//      has arrived (posted callbacks of step 2 included). Due waits resume in the order
//      they became due (FIFO of due-ness): by due time — a delay's start + length, a
//      next-frame wait's registration time, the moment a completion arrived, this update's
//      time for a predicate that turned true — ties in registration order.
// Waits registered, and callbacks posted, while Update runs are first looked at by the
// next Update; so NextFrame never resumes in the update that registered it, and a long
// frame resumes each wait once. Update must not be called from inside a task.
//
// Busy check (Install): busy while a next-frame or WaitUntil wait, an arrived completion,
// or a posted callback is pending. Delays, completions and worker waits still to come do
// not keep the loop spinning: the wake check (Install) tells an idle loop when the
// earliest delay is due, and Post wakes a sleeping loop (a worker's result arrives by it).
//
// Threads: Post may be called from any thread; everything else is main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "tasks/Task.h"

namespace engine {
class Engine;
}

namespace tasks {

class Scheduler {
public:
    static void Update();

    // Runs `fn` on the main thread at the start of the next Update. Thread-safe.
    // An exception escaping `fn` is logged ("posted callback failed: <what>").
    static void Post(std::function<void()> fn);

    // Waits registered and not yet resumed or dropped, plus posted callbacks not yet run.
    [[nodiscard]] static std::size_t PendingCount();
    [[nodiscard]] static bool IsBusy();
    // Game time (Time::Now seconds) at which the earliest pending delay is due; none
    // without one.
    [[nodiscard]] static std::optional<double> NextDue();
    // Fire-and-forget tasks currently owned by the scheduler.
    [[nodiscard]] static std::size_t DetachedCount();

    // Adds the Tasks-stage hook, the busy check and the wake check to `engine`.
    static void Install(engine::Engine& engine);

    // Destroys every fire-and-forget frame, drops every wait and posted callback (frames
    // held by Task objects stay suspended and are freed with their objects). Worker jobs
    // still running finish, and their results are discarded.
    static void Reset();
};

namespace detail {
// Registers `wait` (already attached to its frame) with the scheduler.
void Register(std::shared_ptr<Wait> wait);
// Marks an External wait as arrived; it resumes at the next Update. Main thread only.
void MakeReady(Wait& wait);
void RegisterDetached(PromiseBase* root);
void UnregisterDetached(PromiseBase* root) noexcept;

template <class P>
void Suspend(std::coroutine_handle<P> h, const std::shared_ptr<Wait>& wait) {
    RequireTaskPromise<P>();
    wait->handle = h;
    wait->promise = &h.promise();
    h.promise().wait = wait;
    Register(wait);
}

// Base of the awaitables that can be bound to an Owner (`.BoundTo(owner)`).
template <class Derived>
class BindableAwait {
public:
    // The wait is dropped if `owner` goes before it resumes (Owner.h).
    Derived&& BoundTo(const Owner& owner) && {
        _bound = true;
        _owner = owner.Token();
        return static_cast<Derived&&>(*this);
    }

protected:
    [[nodiscard]] std::shared_ptr<Wait> MakeWait(Wait::Kind kind) const {
        auto w = std::make_shared<Wait>();
        w->kind = kind;
        w->bound = _bound;
        w->owner = _owner;
        return w;
    }

private:
    bool _bound = false;
    std::weak_ptr<OwnerState> _owner;
};
}  // namespace detail

}  // namespace tasks
