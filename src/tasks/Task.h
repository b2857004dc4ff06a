// Task<T>: a C++20 coroutine run on the main thread.
//
// Start: EAGER. Calling a function that returns Task<T> runs its body at once, up to its
// first real suspension (a wait that is not already satisfied). So
//   tasks::Start(Blink());   or   Blink().Forget();
// is all a fire-and-forget caller writes.
//
// Ownership. A Task<T> object owns its coroutine frame:
//   - `co_await task` (lvalue or temporary) suspends the awaiter until the task ends and
//     yields its result, or rethrows its exception. The task must outlive the wait; the
//     usual form `co_await Load()` guarantees it. A task is awaited at most once.
//   - `Forget()` / `tasks::Start` hand the frame to the scheduler ("detached"): it is
//     destroyed when the body ends, by an owner's cancellation (Owner.h), or by
//     Scheduler::Reset. An exception escaping a detached body is logged as the error
//     "task failed: <what>" and goes no further.
//   - Destroying a Task<T> whose body has not finished destroys the frame without
//     resuming it (its locals are destroyed; its pending wait is dropped). Destroying a
//     finished task whose exception nobody read logs "task failed: <what>".
//   - Destroying a Task<T> from inside its own running body is a programmer error.
// Resumption only ever happens inside Scheduler::Update (Scheduler.h), on the main thread;
// a finishing task resumes its awaiter at once (symmetric transfer), in the same update.
// The awaitables of this library (Awaitables.h, Completion.h, Worker.h) work only inside
// Task coroutines.
#pragma once

#include <cassert>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "tasks/Owner.h"

namespace tasks {

template <class T = void>
class Task;

namespace detail {

struct PromiseBase;

// One suspension registered with the scheduler. A frame waits on at most one at a time.
struct Wait {
    enum class Kind { NextFrame, Time, Until, External };
    Kind kind = Kind::NextFrame;
    std::coroutine_handle<> handle;   // empty once resumed or dropped
    PromiseBase* promise = nullptr;   // the suspended frame; null once it is destroyed
    double due = 0;                   // Time: due game time; others: when it became due
    std::function<bool()> predicate;  // Until
    std::exception_ptr error;         // Until: the predicate threw
    bool ready = false;               // External: completed, resume at the next update
    bool bound = false;
    std::weak_ptr<OwnerState> owner;
    unsigned long long seq = 0;  // registration order, ties between equal due times
};

struct PromiseBase {
    std::coroutine_handle<> self;
    std::coroutine_handle<> continuation;  // the awaiting task, resumed when this ends
    PromiseBase* parent = nullptr;         // the awaiting task's promise
    PromiseBase* child = nullptr;          // the task this one awaits
    std::shared_ptr<Wait> wait;            // the scheduler wait it is suspended on
    std::exception_ptr exception;
    bool observed = false;  // the exception reached someone
    bool detached = false;
    bool done = false;
    bool bound = false;
    std::weak_ptr<OwnerState> owner;

    PromiseBase() = default;
    PromiseBase(const PromiseBase&) = delete;
    PromiseBase& operator=(const PromiseBase&) = delete;
    ~PromiseBase();

    std::suspend_never initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { exception = std::current_exception(); }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            p.done = true;
            if (p.continuation) {
                if (p.parent) p.parent->child = nullptr;
                p.parent = nullptr;
                return std::exchange(p.continuation, {});
            }
            if (p.detached) {
                p.ReportUnobserved();
                h.destroy();  // nothing of this awaiter is touched afterwards
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    // Logs "task failed: <what>" once for an exception nobody will read.
    void ReportUnobserved() noexcept;
    // Hands the frame to the scheduler (done frames are destroyed at once).
    void Detach();
};

void LogTaskFailure(const std::exception_ptr& error) noexcept;

template <class P>
constexpr void RequireTaskPromise() {
    static_assert(std::is_base_of_v<PromiseBase, P>,
                  "tasks awaitables can only be awaited inside a tasks::Task coroutine");
}

template <class T>
struct TaskPromise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    T Take() {
        if (exception) {
            observed = true;
            std::rethrow_exception(exception);
        }
        return std::move(*value);
    }
};

template <>
struct TaskPromise<void> : PromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void Take() {
        if (exception) {
            observed = true;
            std::rethrow_exception(exception);
        }
    }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() noexcept = default;
    explicit Task(Handle h) noexcept : _handle(h) {}
    Task(Task&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Release();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Release(); }

    // False for a default-constructed or moved-from task, or after Forget().
    [[nodiscard]] bool IsValid() const noexcept { return static_cast<bool>(_handle); }
    // True once the body has returned or thrown.
    [[nodiscard]] bool IsDone() const noexcept { return _handle && _handle.promise().done; }

    // Fire-and-forget: the scheduler owns the frame from now on; this object is emptied.
    void Forget() {
        if (!_handle) return;
        _handle.promise().Detach();
        _handle = {};
    }
    // As Forget, and the whole task is dropped when `owner` goes (Owner.h).
    void Forget(const Owner& owner) {
        if (!_handle) return;
        _handle.promise().bound = true;
        _handle.promise().owner = owner.Token();
        Forget();
    }

    struct Awaiter {
        Handle handle;
        bool await_ready() const noexcept { return handle.promise().done; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> awaiting) noexcept {
            detail::RequireTaskPromise<P>();
            auto& child = handle.promise();
            assert(!child.detached && !child.continuation && "a task is awaited at most once and never after Forget");
            child.continuation = awaiting;
            child.parent = &awaiting.promise();
            awaiting.promise().child = &child;
        }
        T await_resume() { return handle.promise().Take(); }
    };
    Awaiter operator co_await() const& noexcept {
        assert(_handle && "co_await on an empty Task");
        return Awaiter{_handle};
    }

private:
    void Release() noexcept {
        if (!_handle) return;
        auto& p = _handle.promise();
        if (p.done) p.ReportUnobserved();
        _handle.destroy();
        _handle = {};
    }

    Handle _handle;
};

template <class T>
Task<T> detail::TaskPromise<T>::get_return_object() noexcept {
    auto h = std::coroutine_handle<TaskPromise<T>>::from_promise(*this);
    self = h;
    return Task<T>(h);
}

inline Task<void> detail::TaskPromise<void>::get_return_object() noexcept {
    auto h = std::coroutine_handle<TaskPromise<void>>::from_promise(*this);
    self = h;
    return Task<void>(h);
}

// Fire-and-forget a task (see Task::Forget); the result of a non-void task is dropped.
template <class T>
void Start(Task<T>&& task) {
    task.Forget();
}
// Fire-and-forget a task that is dropped when `owner` goes.
template <class T>
void Start(Task<T>&& task, const Owner& owner) {
    task.Forget(owner);
}

}  // namespace tasks
