// RunOnWorker: move blocking work (HTTP, disk) off the main thread.
//
//   std::string body = co_await tasks::RunOnWorker([url] { return HttpGet(url); });
// `fn` runs on a small pool of worker threads (started on first use). At exit, jobs not
// yet started are dropped and the process waits for the ones running; a job submitted
// with AtExit::Abandon (work nobody uses once the program ends, such as a picture being
// rasterised) is not waited for: its thread is left to it while the process ends.
// The task resumes on the main thread at the first Scheduler::Update after `fn` returned,
// with its result; an exception thrown by `fn` is rethrown into the task there.
// `fn` must not touch game state: it owns copies of what it needs. If the task is
// dropped (owner gone, Reset) while `fn` runs, `fn` still finishes and its result is
// discarded on the main thread.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "tasks/Scheduler.h"

namespace tasks {

// Starts the pool's threads now rather than at the first job. A library being opened
// (dlopen) holds up the start of every new thread until it is loaded: a caller about to
// open some in the background starts the threads it will need first.
void StartWorkers();

namespace detail {
// What the process's exit does with a job still running.
enum class AtExit {
    Finish,   // waits for it (a write, an upload)
    Abandon,  // does not wait; the job must then touch nothing but what it owns and the
              // C libraries (no static object of ours, no Scheduler::Post)
};
// Queues `job` for a worker thread. Thread-safe.
void SubmitToWorker(std::function<void()> job, AtExit atExit = AtExit::Finish);

template <class R>
struct WorkerResult {
    std::optional<R> value;
    std::exception_ptr error;
};
template <>
struct WorkerResult<void> {
    std::exception_ptr error;
};
}  // namespace detail

template <class R>
class WorkerAwaiter : public detail::BindableAwait<WorkerAwaiter<R>> {
public:
    explicit WorkerAwaiter(std::function<R()> fn)
        : _fn(std::move(fn)), _result(std::make_shared<detail::WorkerResult<R>>()) {}
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto w = this->MakeWait(detail::Wait::Kind::External);
        detail::Suspend(h, w);
        detail::SubmitToWorker([fn = std::move(_fn), result = _result, w]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    fn();
                } else {
                    result->value.emplace(fn());
                }
            } catch (...) {
                result->error = std::current_exception();
            }
            // The mutex of Post orders the result's writes before the main thread reads.
            Scheduler::Post([w = std::move(w)] { detail::MakeReady(*w); });
        });
    }
    R await_resume() {
        if (_result->error) std::rethrow_exception(_result->error);
        if constexpr (!std::is_void_v<R>) return std::move(*_result->value);
    }

private:
    std::function<R()> _fn;
    std::shared_ptr<detail::WorkerResult<R>> _result;
};

template <class F>
[[nodiscard]] auto RunOnWorker(F&& fn) {
    using R = std::invoke_result_t<std::decay_t<F>&>;
    return WorkerAwaiter<R>(std::function<R()>(std::forward<F>(fn)));
}

}  // namespace tasks
