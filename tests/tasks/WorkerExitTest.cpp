// What the process's exit does with worker jobs: each case runs in a child process (a
// death test) that submits jobs and then exits; the parent checks how the child ended
// and what it printed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "tasks/Worker.h"

namespace {

using tasks::detail::AtExit;
using tasks::detail::SubmitToWorker;

// A job that never ends by itself: what an abandoned raster is to the exit. It touches no
// static object (the exit destroys those while it runs).
[[noreturn]] void BlockForever() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

class WorkerExitTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// An exit waiting for a job nobody will use would hang here until the test's time-out.
TEST_F(WorkerExitTest, ExitDoesNotWaitForAbandonedJobsAndDropsQueuedOnes) {
    EXPECT_EXIT(
        {
            std::mutex m;
            std::condition_variable started;
            int running = 0;
            for (int i = 0; i < 2; ++i) {  // every worker thread busy
                SubmitToWorker(
                    [&] {
                        {
                            std::lock_guard lock(m);
                            ++running;
                        }
                        started.notify_all();
                        BlockForever();
                    },
                    AtExit::Abandon);
            }
            {
                std::unique_lock lock(m);
                started.wait(lock, [&] { return running == 2; });
            }
            // Queued behind them, so never started: dropped at exit, not run by it.
            SubmitToWorker([] { std::fputs("queued job ran\n", stderr); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("queued job ran")));
}

TEST_F(WorkerExitTest, ExitWaitsForAJobThatMustFinish) {
    EXPECT_EXIT(
        {
            std::mutex m;
            std::condition_variable started;
            bool running = false;
            SubmitToWorker([&] {
                {
                    std::lock_guard lock(m);
                    running = true;
                }
                started.notify_all();
                // Still running when exit begins: the exit must wait for the write.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                std::fputs("write finished\n", stderr);
            });
            {
                std::unique_lock lock(m);
                started.wait(lock, [&] { return running; });
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("write finished"));
}

}  // namespace
