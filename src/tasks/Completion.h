// Completion: a one-shot signal that tasks can await (a tween's end, an SDK answer).
//
//   tasks::Completion done;                 // cheap shared handle; copies share the signal
//   ... co_await done.Wait();               // inside a task
//   done.Fire();                            // later, from callback code on the main thread
// Fire() is idempotent. Waiters resume at the next Scheduler::Update after the fire (not
// inside Fire, so the firing code never re-enters a task). Awaiting a fired completion
// does not suspend. Main thread only: from another thread, Post the Fire.
#pragma once

#include <memory>
#include <vector>

#include "engine/Time.h"
#include "tasks/Scheduler.h"

namespace tasks {

namespace detail {
struct CompletionState {
    bool fired = false;
    std::vector<std::weak_ptr<Wait>> waiters;
};
}  // namespace detail

class CompletionAwaiter : public detail::BindableAwait<CompletionAwaiter> {
public:
    explicit CompletionAwaiter(std::shared_ptr<detail::CompletionState> state) : _state(std::move(state)) {}
    bool await_ready() const noexcept { return !_state || _state->fired; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto w = MakeWait(detail::Wait::Kind::External);
        _state->waiters.push_back(w);
        detail::Suspend(h, w);
    }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<detail::CompletionState> _state;
};

class Completion {
public:
    Completion() : _state(std::make_shared<detail::CompletionState>()) {}

    void Fire() {
        if (_state->fired) return;
        _state->fired = true;
        auto waiters = std::move(_state->waiters);
        _state->waiters.clear();
        for (auto& weak : waiters) {
            if (auto w = weak.lock()) detail::MakeReady(*w);
        }
    }
    [[nodiscard]] bool IsFired() const noexcept { return _state->fired; }
    [[nodiscard]] CompletionAwaiter Wait() const { return CompletionAwaiter(_state); }

private:
    std::shared_ptr<detail::CompletionState> _state;
};

}  // namespace tasks
