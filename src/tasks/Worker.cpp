#include "tasks/Worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tasks::detail {
namespace {

// Two threads: enough for the odd HTTP request or disk write without idling a core each.
constexpr int kWorkerThreads = 2;

class WorkerPool {
public:
    WorkerPool() {
        // Jobs post to the scheduler; touching it first makes it outlive this pool.
        (void)Scheduler::PendingCount();
        for (int i = 0; i < kWorkerThreads; ++i) _threads.emplace_back([this] { Run(); });
    }
    ~WorkerPool() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        for (auto& t : _threads) t.join();
    }

    void Submit(std::function<void()> job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _wake.notify_one();
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
                // At exit, queued jobs are dropped: nobody is left to take their results.
                if (_stopping) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            job();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

}  // namespace

void SubmitToWorker(std::function<void()> job) {
    static WorkerPool pool;
    pool.Submit(std::move(job));
}

}  // namespace tasks::detail
