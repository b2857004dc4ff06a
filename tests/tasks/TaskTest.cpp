// Task<T>: eager start, awaiting results and exceptions, fire-and-forget failures,
// destruction of unfinished frames.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Time.h"
#include "tasks/Tasks.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;

// The clock and the scheduler are shared by the whole process, so both are reset before and after
// a test; a wait left behind by one test would otherwise still be queued in the next.
class TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        tasks::Scheduler::Reset();
    }
    void TearDown() override {
        tasks::Scheduler::Reset();
        engine::Time::Reset();
    }
    // Opens a frame on the clock, then runs the scheduler update, inside which waiting tasks
    // resume.
    static void Frame(double dt = 1.0 / 60) {
        engine::Time::BeginFrame(dt);
        tasks::Scheduler::Update();
    }
};

// Destructors of locals tell us whether a frame was destroyed.
struct Probe {
    // Points to a counter in the test body, which has to outlive the coroutine frame holding the
    // probe.
    int* destroyed;
    explicit Probe(int* d) : destroyed(d) {}
    // A copy would add an increment of its own and spoil the count.
    Probe(const Probe&) = delete;
    ~Probe() { ++*destroyed; }
};

tasks::Task<int> AddLater(int a, int b) {
    co_await tasks::NextFrame();
    co_return a + b;
}

tasks::Task<int> Immediate(int v) { co_return v; }

// Takes the text by value because a coroutine keeps its parameters in its frame: a reference to
// the caller's temporary string would dangle once the task had been suspended.
tasks::Task<int> Throws(std::string what, bool suspendFirst) {
    if (suspendFirst) co_await tasks::NextFrame();
    throw std::runtime_error(what);
    co_return 0;
}

TEST_F(TaskTest, StartsEagerlyUpToTheFirstSuspension) {
    std::vector<std::string> log;
    auto body = [&]() -> tasks::Task<void> {
        log.push_back("start");
        co_await tasks::NextFrame();
        log.push_back("resumed");
    };
    // The captures live in the lambda object, not in the coroutine frame, so body has to stay
    // alive until the task has ended.
    auto task = body();
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    EXPECT_FALSE(task.IsDone());
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"start", "resumed"}));
    EXPECT_TRUE(task.IsDone());
}

TEST_F(TaskTest, AwaiterReceivesResultsOfSuspendedAndFinishedTasks) {
    int result = 0;
    auto outer = [&]() -> tasks::Task<void> {
        int later = co_await AddLater(2, 3);  // suspends
        int now = co_await Immediate(10);     // already finished: no suspension
        result = later + now;
    };
    auto task = outer();
    // The outer task is still held at its first co_await, so nothing has been assigned yet.
    EXPECT_EQ(result, 0);
    Frame();
    // One frame is enough: AddLater yields 5, Immediate's 10 is ready without a further wait, and
    // 5 + 10 = 15.
    EXPECT_EQ(result, 15);
    EXPECT_TRUE(task.IsDone());
}

// Without the suspension, Throws has already failed when it is awaited, so the catch runs inside
// outer(); with it, the exception arrives during Frame().
TEST_F(TaskTest, ExceptionPropagatesToAwaiter) {
    for (bool suspendFirst : {false, true}) {
        SCOPED_TRACE(suspendFirst);
        std::string caught;
        auto outer = [&]() -> tasks::Task<void> {
            try {
                co_await Throws("boom", suspendFirst);
            } catch (const std::runtime_error& e) {
                caught = e.what();
            }
        };
        LogCapture capture;
        auto task = outer();
        Frame();
        EXPECT_EQ(caught, "boom");
        EXPECT_TRUE(task.IsDone());
        EXPECT_TRUE(capture.Entries().empty()) << "an exception that reached its awaiter is not logged";
    }
}

TEST_F(TaskTest, ExceptionOfAForgottenTaskIsLoggedNotThrown) {
    for (bool suspendFirst : {false, true}) {
        SCOPED_TRACE(suspendFirst);
        LogCapture capture;
        // With suspendFirst false the task has already failed before Start receives it; with true
        // it fails in the update below. Both must give one log entry and leave no detached task.
        tasks::Start(Throws("lost bead", suspendFirst));
        Frame();
        EXPECT_EQ(capture.Count(LogLevel::Error, "task failed: lost bead"), 1);
        EXPECT_EQ(tasks::Scheduler::DetachedCount(), 0u);
    }
}

TEST_F(TaskTest, UnreadExceptionOfADroppedFinishedTaskIsLogged) {
    LogCapture capture;
    {
        // Nobody awaits this task, so the end of the block, where its handle is destroyed, is the
        // last chance to report the stored exception.
        auto task = Throws("unread", false);
        EXPECT_TRUE(task.IsDone());
    }
    EXPECT_EQ(capture.Count(LogLevel::Error, "task failed: unread"), 1);
}

TEST_F(TaskTest, NonStandardExceptionIsLoggedAsUnknown) {
    LogCapture capture;
    auto body = []() -> tasks::Task<void> {
        co_await tasks::NextFrame();
        // An int has no what(), so the log falls back to a fixed text.
        throw 42;
    };
    body().Forget();
    Frame();
    EXPECT_EQ(capture.Count(LogLevel::Error, "task failed: unknown exception"), 1);
}

// Leaving the block must run the destructors of the frame's locals and also withdraw the queued
// wait. If the wait stayed, the later Frame() would resume a coroutine that no longer exists.
TEST_F(TaskTest, DestroyingAnUnfinishedTaskDestroysItsFrameAndDropsItsWait) {
    int destroyed = 0;
    bool resumed = false;
    auto body = [&]() -> tasks::Task<void> {
        Probe probe(&destroyed);
        co_await tasks::NextFrame();
        resumed = true;
    };
    {
        auto task = body();
        EXPECT_EQ(tasks::Scheduler::PendingCount(), 1u);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(tasks::Scheduler::PendingCount(), 0u);
    Frame();
    EXPECT_FALSE(resumed);
}

TEST_F(TaskTest, ForgottenTaskFrameIsFreedWhenItEnds) {
    int destroyed = 0;
    auto body = [&]() -> tasks::Task<int> {
        Probe probe(&destroyed);
        co_await tasks::NextFrame();
        co_return 1;
    };
    // No handle is kept, so the frame has to be freed when the coroutine ends; the probe shows it
    // and the detached count falls from 1 to 0.
    tasks::Start(body());
    EXPECT_EQ(tasks::Scheduler::DetachedCount(), 1u);
    Frame();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(tasks::Scheduler::DetachedCount(), 0u);
}

// Only inner waits for the frame; the other two wait for the task they called. Its 7 becomes 14 in
// middle and reaches outer within the same update.
TEST_F(TaskTest, NestedChainResumesInnermostFirstAndUnwindsInOneUpdate) {
    std::vector<int> order;
    auto inner = [&]() -> tasks::Task<int> {
        co_await tasks::NextFrame();
        order.push_back(1);
        co_return 7;
    };
    auto middle = [&]() -> tasks::Task<int> {
        int v = co_await inner();
        order.push_back(2);
        co_return v * 2;
    };
    int result = 0;
    auto outer = [&]() -> tasks::Task<void> {
        result = co_await middle();
        order.push_back(3);
    };
    tasks::Start(outer());
    Frame();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(result, 14);
}

}  // namespace
