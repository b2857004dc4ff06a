// The waits of a task: frames, scaled game time, conditions.
//
//   co_await tasks::NextFrame();            // the next Scheduler::Update, never this one
//   co_await tasks::Delay(250);             // 250 ms of scaled game time
//   co_await tasks::DelaySeconds(1.5);      // 1.5 s of scaled game time
//   co_await tasks::WaitUntil([&] { return loaded; });   // checked once per update
// Each can be bound to an Owner: `co_await tasks::Delay(250).BoundTo(_owner);`.
//
// Delays count Time::Now() (scaled): a time scale of 0 holds them. A delay of 0 or less
// (or NaN) does not suspend. A WaitUntil whose predicate is already true does not suspend;
// a predicate that throws ends the wait by rethrowing its exception into the task.
// Resumption order and timing: Scheduler.h.
#pragma once

#include <functional>
#include <utility>

#include "engine/Time.h"
#include "tasks/Scheduler.h"

namespace tasks {

class NextFrameAwaiter : public detail::BindableAwait<NextFrameAwaiter> {
public:
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto w = MakeWait(detail::Wait::Kind::NextFrame);
        w->due = engine::Time::Now();
        detail::Suspend(h, w);
    }
    void await_resume() const noexcept {}
};

class DelayAwaiter : public detail::BindableAwait<DelayAwaiter> {
public:
    explicit DelayAwaiter(double seconds) : _seconds(seconds) {}
    bool await_ready() const noexcept { return !(_seconds > 0); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto w = MakeWait(detail::Wait::Kind::Time);
        w->due = engine::Time::Now() + _seconds;
        detail::Suspend(h, w);
    }
    void await_resume() const noexcept {}

private:
    double _seconds;
};

class WaitUntilAwaiter : public detail::BindableAwait<WaitUntilAwaiter> {
public:
    explicit WaitUntilAwaiter(std::function<bool()> predicate) : _predicate(std::move(predicate)) {}
    bool await_ready() {
        try {
            return _predicate();
        } catch (...) {
            _error = std::current_exception();
            return true;
        }
    }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto w = MakeWait(detail::Wait::Kind::Until);
        w->predicate = std::move(_predicate);
        _wait = w;
        detail::Suspend(h, w);
    }
    void await_resume() {
        if (_wait && _wait->error) std::rethrow_exception(_wait->error);
        if (_error) std::rethrow_exception(_error);
    }

private:
    std::function<bool()> _predicate;
    std::shared_ptr<detail::Wait> _wait;
    std::exception_ptr _error;
};

[[nodiscard]] inline NextFrameAwaiter NextFrame() { return {}; }
[[nodiscard]] inline DelayAwaiter Delay(double milliseconds) { return DelayAwaiter(milliseconds / 1000.0); }
[[nodiscard]] inline DelayAwaiter DelaySeconds(double seconds) { return DelayAwaiter(seconds); }
[[nodiscard]] inline WaitUntilAwaiter WaitUntil(std::function<bool()> predicate) {
    return WaitUntilAwaiter(std::move(predicate));
}

}  // namespace tasks
