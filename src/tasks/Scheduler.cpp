/*
 * Keeps the waits of suspended coroutines in one process-wide state and resumes those that are due
 * on each update. A suspension registers a wait; an update destroys cancelled detached chains,
 * runs posted callbacks, then splits the waits into kept and due and resumes the due ones in
 * order. Parent and child links between promises let cancellation be found from either end of an
 * await chain. Only the posted queue is locked; everything else relies on staying on one thread.
 */
#include "tasks/Scheduler.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace tasks {
namespace {

struct SchedulerState {
    std::vector<std::shared_ptr<detail::Wait>> waits;
    std::unordered_set<detail::PromiseBase*> detached;
    unsigned long long nextSeq = 0;
    bool updating = false;

    std::mutex postMutex;
    std::vector<std::function<void()>> posted;
};

SchedulerState& State() {
    // Built on first use; C++ makes that initialisation thread-safe, which matters because Post
    // may be the first caller, from any thread.
    static SchedulerState state;
    return state;
}

bool OwnerGone(bool bound, const std::weak_ptr<detail::OwnerState>& owner) { return bound && owner.expired(); }

// From a detached root down to the frame that actually waits.
bool ChainCancelledFromRoot(const detail::PromiseBase* p) {
    for (; p; p = p->child) {
        if (OwnerGone(p->bound, p->owner)) return true;
        // Only the innermost frame has a scheduler wait; the frames above it are suspended on
        // their child.
        if (!p->child && p->wait && OwnerGone(p->wait->bound, p->wait->owner)) return true;
    }
    return false;
}

bool ChainCancelledFromLeaf(const detail::Wait& w) {
    if (OwnerGone(w.bound, w.owner)) return true;
    // Climbs through the awaiting tasks, so an unbound delay inside an unbound helper is still
    // cancelled when the outermost task's owner goes.
    for (const detail::PromiseBase* p = w.promise; p; p = p->parent) {
        if (OwnerGone(p->bound, p->owner)) return true;
    }
    return false;
}

// Callers must hold their own reference to the wait, since the reset gives up the frame's.
void Drop(detail::Wait& w) {
    w.handle = {};
    if (w.promise) w.promise->wait.reset();
}

// A wait whose owner went is never resumed, but stays linked to its frame: the sweep at
// the start of the next Update finds the cancelled wait through it and destroys the
// fire-and-forget chain (unlinked, the frame would be kept until Reset).
void DropCancelled(detail::Wait& w) { w.handle = {}; }

std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void DestroyCancelledRoots(SchedulerState& s) {
    // Collected first because destroy() runs the promise destructor, which erases the root from
    // s.detached and would invalidate the loop's iterator.
    std::vector<detail::PromiseBase*> doomed;
    for (auto* root : s.detached) {
        if (ChainCancelledFromRoot(root)) doomed.push_back(root);
    }
    for (auto* root : doomed) {
        // A destructor run by an earlier destruction may have ended this one already.
        if (s.detached.count(root)) root->self.destroy();
    }
}

void RunPosted(SchedulerState& s) {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(s.postMutex);
        // Swapping lets the callbacks run unlocked: one that calls Post does not deadlock, and its
        // new entry waits for the next update.
        batch.swap(s.posted);
    }
    for (auto& fn : batch) {
        try {
            fn();
        } catch (...) {
            engine::Log::Error("posted callback failed: " + Describe(std::current_exception()));
        }
    }
}

}  // namespace

// [Promise]

detail::PromiseBase::~PromiseBase() {
    // The scheduler's list may still share this wait after the frame is freed; the empty handle
    // makes Update skip it.
    if (wait) {
        wait->handle = {};
        wait->promise = nullptr;
    }
    if (parent) parent->child = nullptr;
    if (child) child->parent = nullptr;
    if (detached) UnregisterDetached(this);
}

void detail::PromiseBase::ReportUnobserved() noexcept {
    if (exception && !observed) {
        observed = true;
        LogTaskFailure(exception);
    }
}

void detail::PromiseBase::Detach() {
    assert(!continuation && "a task being awaited cannot be forgotten");
    detached = true;
    // Tasks start eagerly, so the body may have ended before it was detached. Its final suspend
    // then left the frame alive, and it must be freed here.
    if (done) {
        ReportUnobserved();
        self.destroy();
        return;
    }
    RegisterDetached(this);
}

void detail::LogTaskFailure(const std::exception_ptr& error) noexcept {
    try {
        engine::Log::Error("task failed: " + Describe(error));
    } catch (...) {
        // Logging itself ran out of memory: nothing sensible is left to do.
    }
}

void detail::Register(std::shared_ptr<Wait> wait) {
    auto& s = State();
    wait->seq = s.nextSeq++;
    s.waits.push_back(std::move(wait));
}

void detail::MakeReady(Wait& wait) {
    // A repeated call must not move due to a later time, or the wait would lose its place in the
    // resumption order.
    if (wait.ready) return;
    wait.ready = true;
    wait.due = engine::Time::Now();
}

void detail::RegisterDetached(PromiseBase* root) { State().detached.insert(root); }
void detail::UnregisterDetached(PromiseBase* root) noexcept { State().detached.erase(root); }

// [Scheduler]

void Scheduler::Update() {
    auto& s = State();
    assert(!s.updating && "Scheduler::Update called from inside a task");
    // Still stops a nested update when NDEBUG removes the assert.
    if (s.updating) return;
    s.updating = true;

    DestroyCancelledRoots(s);
    RunPosted(s);

    std::vector<std::shared_ptr<detail::Wait>> current;
    // Taken after RunPosted, so a completion fired by a posted callback is already ready in this
    // pass.
    current.swap(s.waits);
    std::vector<std::shared_ptr<detail::Wait>> due;
    const double now = engine::Time::Now();
    for (auto& w : current) {
        if (!w->handle) continue;
        if (ChainCancelledFromLeaf(*w)) {
            DropCancelled(*w);
            continue;
        }
        bool isDue = false;
        switch (w->kind) {
            case detail::Wait::Kind::NextFrame: isDue = true; break;
            // A 250 ms delay begun at 10.0 is due at 10.25: an update at 10.24 keeps it, one at
            // 10.26 resumes it.
            case detail::Wait::Kind::Time: isDue = now >= w->due; break;
            case detail::Wait::Kind::External: isDue = w->ready; break;
            case detail::Wait::Kind::Until: try { isDue = w->predicate();
                } catch (...) {
                    // A throwing predicate counts as due, so the awaiter can rethrow the error
                    // inside the task.
                    w->error = std::current_exception();
                    isDue = true;
                }
                if (isDue) w->due = now;
                break;
        }
        if (isDue) {
            due.push_back(std::move(w));
        } else {
            s.waits.push_back(std::move(w));
        }
    }
    // Waits registered by the resumptions below append to s.waits, after these.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        // With now at 5.0, a delay due at 4.9 goes before a predicate that just turned true; equal
        // times fall back to seq.
        return a->due < b->due || (a->due == b->due && a->seq < b->seq);
    });
    for (auto& w : due) {
        // An earlier resumption may have destroyed this frame or cancelled its owner.
        if (!w->handle) continue;
        if (ChainCancelledFromLeaf(*w)) {
            DropCancelled(*w);
            continue;
        }
        // Copied because Drop empties the handle. Drop must come before resume: the task may
        // suspend again at once, and a later reset would unlink its new wait, or touch a frame
        // already destroyed.
        auto h = w->handle;
        Drop(*w);
        h.resume();
    }
    s.updating = false;
}

void Scheduler::Post(std::function<void()> fn) {
    auto& s = State();
    {
        std::lock_guard lock(s.postMutex);
        s.posted.push_back(std::move(fn));
    }
    // A loop asleep for want of anything to do has something now.
    engine::Engine::WakeFromAnyThread();
}

std::optional<double> Scheduler::NextDue() {
    std::optional<double> earliest;
    for (const auto& w : State().waits) {
        // Cancelled waits stay listed with an empty handle until the next update, so they are
        // skipped here.
        if (w->handle && w->kind == detail::Wait::Kind::Time && (!earliest || w->due < *earliest)) earliest = w->due;
    }
    return earliest;
}

std::size_t Scheduler::PendingCount() {
    auto& s = State();
    std::size_t n = 0;
    for (const auto& w : s.waits) n += w->handle ? 1 : 0;
    std::lock_guard lock(s.postMutex);
    return n + s.posted.size();
}

bool Scheduler::IsBusy() {
    auto& s = State();
    for (const auto& w : s.waits) {
        if (!w->handle) continue;
        // Nothing signals a predicate's change, so it has to be polled each frame.
        if (w->kind == detail::Wait::Kind::NextFrame || w->kind == detail::Wait::Kind::Until) return true;
        if (w->kind == detail::Wait::Kind::External && w->ready) return true;  // resumes at the next update
    }
    std::lock_guard lock(s.postMutex);
    return !s.posted.empty();
}

std::size_t Scheduler::DetachedCount() { return State().detached.size(); }

void Scheduler::Install(engine::Engine& engine) {
    engine.AddHook(engine::FrameStage::Tasks, [] { Update(); });
    engine.AddBusyCheck([] { return IsBusy(); });
    engine.AddWakeCheck([] { return NextDue(); });
}

void Scheduler::Reset() {
    auto& s = State();
    assert(!s.updating && "Scheduler::Reset called from inside a task");
    // Destroying a frame can start or end others (destructors of its locals): repeat.
    while (!s.detached.empty()) {
        auto* root = *s.detached.begin();
        // The promise destructor erases the root from the set, which is what lets this loop end.
        root->self.destroy();
    }
    for (auto& w : s.waits) Drop(*w);
    s.waits.clear();
    {
        std::lock_guard lock(s.postMutex);
        s.posted.clear();
    }
    s.nextSeq = 0;
}

}  // namespace tasks
