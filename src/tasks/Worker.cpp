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

// Never destroyed: a thread left running an abandoned job at exit still comes back to it
// (its mutex and its slot) after every destructor has run.
class WorkerPool {
public:
    WorkerPool() : _slots(kWorkerThreads) {
        // Jobs post to the scheduler; touching it first makes it outlive the pool's stop.
        (void)Scheduler::PendingCount();
        for (size_t i = 0; i < _slots.size(); ++i) _slots[i].thread = std::thread([this, i] { Run(i); });
    }

    void Submit(std::function<void()> job, AtExit atExit) {
        {
            std::lock_guard lock(_mutex);
            if (_stopping) return;  // the process is ending: nobody takes its result
            _jobs.push_back({std::move(job), atExit});
        }
        _wake.notify_one();
    }

    // At exit: queued jobs are dropped, jobs that must finish are waited for, and threads
    // busy with a job that may be abandoned are left to it (detached).
    void Stop() {
        std::deque<Job> dropped;
        std::unique_lock lock(_mutex);
        _stopping = true;
        dropped.swap(_jobs);
        _wake.notify_all();
        _changed.wait(lock, [this] {
            for (const Slot& s : _slots)
                if (!s.exited && !(s.busy && s.atExit == AtExit::Abandon)) return false;
            return true;
        });
        for (Slot& s : _slots) {
            if (s.exited) s.thread.join();
            else s.thread.detach();
        }
        lock.unlock();
        dropped.clear();  // the closures' destructors run without the pool's lock
    }

private:
    struct Job {
        std::function<void()> run;
        AtExit atExit = AtExit::Finish;
    };
    struct Slot {
        std::thread thread;
        bool busy = false;
        AtExit atExit = AtExit::Finish;
        bool exited = false;
    };

    void Run(size_t index) {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(_mutex);
                Slot& slot = _slots[index];
                slot.busy = false;
                _changed.notify_all();
                _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
                if (_stopping) {
                    slot.exited = true;
                    _changed.notify_all();
                    return;
                }
                job = std::move(_jobs.front());
                _jobs.pop_front();
                slot.busy = true;
                slot.atExit = job.atExit;
            }
            job.run();
            job.run = nullptr;  // its captures go before the slot reads as idle
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;     // a job queued, or stopping
    std::condition_variable _changed;  // a slot went idle or exited
    std::deque<Job> _jobs;
    std::vector<Slot> _slots;
    bool _stopping = false;
};

WorkerPool& Pool() {
    static WorkerPool* pool = new WorkerPool;
    // Constructed after the pool, so destroyed before anything the jobs' owners made
    // earlier: the stop runs while the scheduler and the rest still stand.
    static struct Stopper {
        ~Stopper() { pool->Stop(); }
    } stopper;
    return *pool;
}

}  // namespace

void SubmitToWorker(std::function<void()> job, AtExit atExit) { Pool().Submit(std::move(job), atExit); }

}  // namespace tasks::detail

namespace tasks {

void StartWorkers() { (void)detail::Pool(); }

}  // namespace tasks
