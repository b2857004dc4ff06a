// Scheduler: resumption order and timing, posted callbacks, worker results, owners and
// Reset.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "tasks/Tasks.h"

namespace {

using engine::Time;

// Time and the scheduler are shared by the whole process, so both are reset before and after each
// test. Frame advances the clock first and updates the scheduler second, so waits are judged
// against the new time.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        tasks::Scheduler::Reset();
    }
    void TearDown() override {
        tasks::Scheduler::Reset();
        Time::Reset();
    }
    static void Frame(double dt = 1.0 / 60) {
        Time::BeginFrame(dt);
        tasks::Scheduler::Update();
    }
    // Frames until `done` holds, for results that come from another thread.
    template <class F>
    static bool FrameUntil(F done, int maxFrames = 2000) {
        // At least 1 ms passes per frame, so the default 2000 frames give a worker two seconds or
        // more. The condition is asked once more after the loop, so a result that arrives in the
        // last frame still counts.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        return done();
    }
};

// A local of this type inside a coroutine counts the destruction of its frame, whether the body
// ran to its end or was dropped while suspended. It cannot be copied, so one frame adds exactly
// one.
struct Probe {
    int* destroyed;
    explicit Probe(int* d) : destroyed(d) {}
    Probe(const Probe&) = delete;
    ~Probe() { ++*destroyed; }
};

TEST_F(SchedulerTest, DueWaitsResumeInOrderOfDueTimeThenRegistration) {
    std::vector<std::string> order;
    // These lambdas are coroutines, and their captures stay in the lambda object, not in the
    // coroutine frame. The lambda must therefore outlive its tasks, while the name is passed by
    // value and so lives in the frame.
    auto delay = [&](std::string name, double ms) -> tasks::Task<void> {
        co_await tasks::Delay(ms);
        order.push_back(name);
    };
    auto next = [&](std::string name) -> tasks::Task<void> {
        co_await tasks::NextFrame();
        order.push_back(name);
    };
    bool flag = false;
    auto until = [&](std::string name) -> tasks::Task<void> {
        co_await tasks::WaitUntil([&] { return flag; });
        order.push_back(name);
    };
    // Moves the clock off zero, so due times are seen to count from the current time: 0.1 plus 300
    // ms is 0.4.
    Frame(0.1);                             // now = 0.1
    tasks::Start(delay("delay300", 300));   // due 0.4
    tasks::Start(until("until"));           // due when checked true
    tasks::Start(delay("delay100", 100));   // due 0.2
    tasks::Start(next("next"));             // due 0.1 (registered now)
    tasks::Start(delay("delay100b", 100));  // due 0.2, registered after delay100
    flag = true;
    Frame(0.5);  // now = 0.6: everything is due at once
    // The start order was delay300, until, delay100, next, delay100b, so plain registration order
    // would fail here. The equal due times of delay100 and delay100b are settled by which
    // registered first, and until comes last because it only became due in this update.
    EXPECT_EQ(order, (std::vector<std::string>{"next", "delay100", "delay100b", "delay300", "until"}));
}

TEST_F(SchedulerTest, NextFrameNeverResumesInTheUpdateThatRegisteredIt) {
    int steps = 0;
    auto loop = [&]() -> tasks::Task<void> {
        for (int i = 0; i < 3; ++i) {
            co_await tasks::NextFrame();
            ++steps;
        }
    };
    tasks::Start(loop());
    // Each resumed step registers another wait inside the running update, and that wait must hold
    // until the following one. Steps therefore go 1, 2, 3, and the fourth frame adds nothing
    // because the loop has ended.
    for (int frame = 1; frame <= 4; ++frame) {
        Frame();
        EXPECT_EQ(steps, std::min(frame, 3)) << "frame " << frame;
    }
}

TEST_F(SchedulerTest, WaitsQueuedDuringUpdateRunNextUpdate) {
    std::vector<std::string> order;
    auto second = [&]() -> tasks::Task<void> {
        co_await tasks::Delay(0.001);  // already due when the next update looks
        order.push_back("second");
    };
    auto first = [&]() -> tasks::Task<void> {
        co_await tasks::NextFrame();
        order.push_back("first");
        tasks::Start(second());
    };
    tasks::Start(first());
    // At time 1 the first task resumes and starts the second, whose delay ends 0.001 ms later. It
    // has to wait for the next update, where the clock reads 2.
    Frame(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    Frame(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SchedulerTest, DelayFollowsScaledTime) {
    struct Case {
        const char* name;
        double ms;
        std::vector<std::pair<float, double>> frames;  // time scale, unscaled dt
        std::vector<bool> doneAfter;
    };
    // Scaled time is what adds up. In the first case 125 + 62.5 + 62.5 ms reaches exactly 250, so
    // a delay is done on equality; these steps are exact in binary, so rounding plays no part. At
    // half speed two 100 ms frames give 50 + 50 ms.
    const Case cases[] = {
        {"exact steps", 250, {{1, 0.125}, {1, 0.0625}, {1, 0.0625}, {1, 0.125}}, {false, false, true, true}},
        {"time scale 0 holds it", 100, {{0, 1.0}, {0, 1.0}, {1, 0.1}}, {false, false, true}},
        {"half speed", 100, {{0.5f, 0.1}, {0.5f, 0.1}}, {false, true}},
        {"one long frame", 100, {{1, 10.0}, {1, 10.0}}, {true, true}},
        {"seconds form via ms 1500", 1500, {{1, 1.0}, {1, 0.5}}, {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case ends with its task finished, so no wait carries over and only the clock has
        // to start again.
        Time::Reset();
        int resumed = 0;
        auto body = [&]() -> tasks::Task<void> {
            co_await tasks::Delay(c.ms);
            ++resumed;
        };
        // Calling the coroutine already runs it up to its delay. The task is kept here instead of
        // being passed to Start, so that IsDone can be asked after each frame.
        auto task = body();
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            Time::SetTimeScale(c.frames[i].first);
            Frame(c.frames[i].second);
            EXPECT_EQ(task.IsDone(), c.doneAfter[i]) << "after frame " << i;
        }
        EXPECT_EQ(resumed, 1) << "a long frame resumes a delay once";
    }
}

TEST_F(SchedulerTest, DelaySecondsAndNonPositiveDelays) {
    int stage = 0;
    auto body = [&]() -> tasks::Task<void> {
        co_await tasks::Delay(0);
        co_await tasks::DelaySeconds(-1);
        stage = 1;  // neither suspended
        co_await tasks::DelaySeconds(0.5);
        stage = 2;
    };
    tasks::Start(body());
    // No frame has run yet: the body went through both non-positive delays during Start and
    // stopped at the half-second one.
    EXPECT_EQ(stage, 1);
    Frame(0.25);
    EXPECT_EQ(stage, 1);
    Frame(0.25);
    EXPECT_EQ(stage, 2);
}

TEST_F(SchedulerTest, WaitUntilChecksOncePerUpdateAndPassesPredicateErrors) {
    int calls = 0;
    int ready = 0;
    bool done = false;
    auto body = [&]() -> tasks::Task<void> {
        co_await tasks::WaitUntil([&] {
            ++calls;
            return ready >= 3;
        });
        done = true;
    };
    tasks::Start(body());
    // The remaining three checks come one per frame, with ready at 1, 2 and 3, which makes four
    // calls in all.
    EXPECT_EQ(calls, 1);  // checked once before suspending
    for (int i = 0; i < 3; ++i) {
        ++ready;
        Frame();
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(calls, 4);

    std::string caught;
    int checks = 0;
    auto failing = [&]() -> tasks::Task<void> {
        try {
            co_await tasks::WaitUntil([&]() -> bool {
                // The first check happens at the await itself and returns false, so this throw
                // comes from inside an update. It has to surface at the co_await, where the task
                // can catch it.
                if (++checks == 2) throw std::runtime_error("sensor gone");
                return false;
            });
        } catch (const std::exception& e) {
            caught = e.what();
        }
    };
    tasks::Start(failing());
    Frame();
    EXPECT_EQ(caught, "sensor gone");
}

TEST_F(SchedulerTest, BusyOnlyForNextFrameWaitUntilAndPosts) {
    EXPECT_FALSE(tasks::Scheduler::IsBusy());
    auto longDelay = []() -> tasks::Task<void> { co_await tasks::DelaySeconds(60); };
    tasks::Start(longDelay());
    // A delay is pending but does not make the scheduler busy, since its due time is known and a
    // loop may sleep until then.
    EXPECT_FALSE(tasks::Scheduler::IsBusy());
    EXPECT_EQ(tasks::Scheduler::PendingCount(), 1u);

    auto next = []() -> tasks::Task<void> { co_await tasks::NextFrame(); };
    tasks::Start(next());
    EXPECT_TRUE(tasks::Scheduler::IsBusy());
    Frame();
    EXPECT_FALSE(tasks::Scheduler::IsBusy());

    tasks::Scheduler::Post([] {});
    EXPECT_TRUE(tasks::Scheduler::IsBusy());
    // The 60-second delay from the start of the test is still waiting, and the post is the second
    // entry.
    EXPECT_EQ(tasks::Scheduler::PendingCount(), 2u);
    Frame();
    EXPECT_FALSE(tasks::Scheduler::IsBusy());
}

TEST_F(SchedulerTest, PostFromOtherThreadsRunsOnMainThreadNextUpdate) {
    const auto mainId = std::this_thread::get_id();
    std::vector<int> seen;  // touched on the main thread only
    bool offMain = false;
    constexpr int kPerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // The value is computed and copied at the time of posting, because i and t are
                // gone or changed by the time the callback runs.
                tasks::Scheduler::Post([&, v = t * kPerThread + i] {
                    offMain = offMain || std::this_thread::get_id() != mainId;
                    seen.push_back(v);
                });
            }
        });
    }
    // Once the threads are joined all 200 posts are queued, so the single Frame below has to run
    // every one of them.
    for (auto& th : threads) th.join();
    EXPECT_TRUE(seen.empty()) << "posts run in Update, not in Post";
    Frame();
    EXPECT_EQ(seen.size(), 4u * kPerThread);
    EXPECT_FALSE(offMain);

    // A post made during Update waits for the next one; a throwing post is logged.
    engine::LogCapture capture;
    bool inner = false;
    tasks::Scheduler::Post([&] { tasks::Scheduler::Post([&] { inner = true; }); });
    tasks::Scheduler::Post([] { throw std::runtime_error("bad callback"); });
    // Runs both posts: the first only queues its inner callback, and the exception of the second
    // is logged instead of leaving Update.
    Frame();
    EXPECT_FALSE(inner);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, "posted callback failed: bad callback"), 1);
    Frame();
    EXPECT_TRUE(inner);
}

TEST_F(SchedulerTest, WorkerResultReachesTheTaskOnTheMainThread) {
    const auto mainId = std::this_thread::get_id();
    // Written on the worker thread, hence atomic. The plain variables below are written by the
    // task body after it resumes, which the test expects to be on the main thread.
    std::atomic<bool> ranOffMain{false};
    std::thread::id resumedOn;
    int result = 0;
    std::string error;
    auto body = [&]() -> tasks::Task<void> {
        result = co_await tasks::RunOnWorker([&ranOffMain, mainId] {
            ranOffMain = std::this_thread::get_id() != mainId;
            return 41 + 1;
        });
        resumedOn = std::this_thread::get_id();
        try {
            // The second call throws on the worker; the exception must travel back and be rethrown
            // at this await.
            co_await tasks::RunOnWorker([] { throw std::runtime_error("disk full"); });
        } catch (const std::exception& e) {
            error = e.what();
        }
    };
    auto task = body();
    EXPECT_EQ(result, 0) << "never resumes inside the await";
    // The worker finishes at an unknown moment, so frames are run until the task is done instead
    // of a fixed number.
    ASSERT_TRUE(FrameUntil([&] { return task.IsDone(); }));
    EXPECT_TRUE(ranOffMain);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(resumedOn, mainId);
    EXPECT_EQ(error, "disk full");
}

TEST_F(SchedulerTest, WorkerResultOfADroppedTaskIsDiscarded) {
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    bool resumed = false;
    auto body = [&]() -> tasks::Task<void> {
        co_await tasks::RunOnWorker([&] {
            while (!release) std::this_thread::yield();
            finished = true;
        });
        resumed = true;
    };
    { auto task = body(); }
    // The inner scope above has already destroyed the task. Waiting for finished afterwards also
    // keeps the flags the worker refers to alive until it has used them.
    release = true;
    while (!finished) std::this_thread::yield();
    ASSERT_TRUE(FrameUntil([] { return tasks::Scheduler::PendingCount() == 0; }));
    EXPECT_FALSE(resumed);
}

TEST_F(SchedulerTest, OwnerDestroyedWhileDelayPendingDropsTheTask) {
    // Both forms of binding: the whole task, and one wait inside it.
    for (bool bindWait : {false, true}) {
        SCOPED_TRACE(bindWait ? "Delay(...).BoundTo(owner)" : "Start(task, owner)");
        int destroyed = 0;
        bool resumed = false;
        auto owner = std::make_unique<tasks::Owner>();
        auto body = [&](tasks::Owner& o) -> tasks::Task<void> {
            Probe probe(&destroyed);
            if (bindWait) {
                co_await tasks::Delay(250).BoundTo(o);
            } else {
                co_await tasks::Delay(250);
            }
            resumed = true;
        };
        if (bindWait) {
            // The task itself has no owner here; only its wait does. Dropping that wait must still
            // destroy the detached frame, or DetachedCount would stay at 1.
            tasks::Start(body(*owner));
        } else {
            tasks::Start(body(*owner), *owner);
        }
        // Only 100 of the 250 ms have passed, so the delay is still pending when the owner goes.
        Frame(0.1);
        owner.reset();
        EXPECT_EQ(destroyed, 0) << "destruction waits for the next update";
        // The clock is now at 0.6, well past the due time, so a wait that had survived its owner
        // would resume here.
        Frame(0.5);
        EXPECT_FALSE(resumed);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(tasks::Scheduler::DetachedCount(), 0u);
        EXPECT_EQ(tasks::Scheduler::PendingCount(), 0u);
    }
}

TEST_F(SchedulerTest, OwnerDestroyedInsideAnUpdateStillDestroysTasksWithABoundWait) {
    // The owner goes after the update's start-of-update sweep: from a posted callback, or
    // from a task resumed earlier in the same update. The bound wait is dropped then; its
    // fire-and-forget frame must still be destroyed at the next update, not kept forever.
    for (bool fromPost : {true, false}) {
        SCOPED_TRACE(fromPost ? "owner destroyed by a posted callback" : "owner destroyed by an earlier task");
        int destroyed = 0;
        bool resumed = false;
        auto owner = std::make_unique<tasks::Owner>();
        auto killer = [&]() -> tasks::Task<void> {
            co_await tasks::NextFrame();
            owner.reset();
        };
        auto victim = [&](tasks::Owner& o) -> tasks::Task<void> {
            Probe probe(&destroyed);
            co_await tasks::NextFrame().BoundTo(o);
            resumed = true;
        };
        if (fromPost) {
            tasks::Scheduler::Post([&] { owner.reset(); });
        } else {
            // Started before the victim, so with both waiting for the next frame this one resumes
            // first and the owner is gone before the victim's turn.
            tasks::Start(killer());
        }
        tasks::Start(victim(*owner));
        Frame();
        EXPECT_FALSE(resumed);
        // The destruction count is checked only after this second update, since the owner died
        // partway through the first.
        Frame();
        EXPECT_FALSE(resumed);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(tasks::Scheduler::DetachedCount(), 0u);
        tasks::Scheduler::Reset();
    }
}

TEST_F(SchedulerTest, OwnerDestroyedByItsOwnTaskStopsItAtTheNextWait) {
    int destroyed = 0;
    int steps = 0;
    auto owner = std::make_unique<tasks::Owner>();
    auto body = [&]() -> tasks::Task<void> {
        Probe probe(&destroyed);
        co_await tasks::NextFrame();
        ++steps;
        // The task is running at this point, so its frame cannot be destroyed yet. It goes on to
        // the next wait, and the following update destroys it there without resuming it: steps
        // stays at 1 and the probe counts one.
        owner.reset();  // the screen closes itself from its own task
        co_await tasks::NextFrame();
        ++steps;
    };
    tasks::Start(body(), *owner);
    Frame();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(destroyed, 0);
    Frame();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(SchedulerTest, BoundOwnerDropsNestedChainAndCancelAllKeepsLaterBindings) {
    int destroyed = 0;
    bool outerResumed = false;
    tasks::Owner owner;
    auto inner = [&]() -> tasks::Task<void> {
        Probe probe(&destroyed);
        // Only the innermost wait is bound; the outer task knows nothing of the owner, yet it must
        // go too, because the task it awaits can no longer finish.
        co_await tasks::WaitUntil([] { return false; }).BoundTo(owner);
    };
    auto outer = [&]() -> tasks::Task<void> {
        Probe probe(&destroyed);
        co_await inner();
        outerResumed = true;
    };
    tasks::Start(outer());
    Frame();
    owner.CancelAll();
    Frame();
    EXPECT_EQ(destroyed, 2) << "the whole chain goes, inner and outer frames";
    EXPECT_FALSE(outerResumed);

    bool later = false;
    auto again = [&]() -> tasks::Task<void> {
        co_await tasks::NextFrame().BoundTo(owner);
        later = true;
    };
    // CancelAll drops what was bound at the time and leaves the owner usable, so a wait bound
    // afterwards resumes as usual.
    tasks::Start(again());
    Frame();
    EXPECT_TRUE(later);
}

TEST_F(SchedulerTest, ResetDestroysPendingFramesWithoutResuming) {
    int destroyed = 0;
    bool resumed = false;
    auto child = [&]() -> tasks::Task<void> {
        Probe probe(&destroyed);
        co_await tasks::DelaySeconds(5);
        resumed = true;
    };
    auto parent = [&]() -> tasks::Task<void> {
        Probe probe(&destroyed);
        co_await child();
        resumed = true;
    };
    auto waiter = [&]() -> tasks::Task<void> {
        Probe probe(&destroyed);
        co_await tasks::NextFrame();
        resumed = true;
    };
    tasks::Start(parent());
    tasks::Start(waiter());
    tasks::Scheduler::Post([&] { resumed = true; });
    // This is the fourth probe. Reset drops its wait but not its frame, so the count below is 3.
    // The variable is declared after destroyed, so the frame is freed while the counter still
    // exists.
    auto held = waiter();  // held by this test: stays suspended, freed with the object
    // Two, not three: the child frame belongs to the parent that awaits it and is not detached
    // itself.
    EXPECT_EQ(tasks::Scheduler::DetachedCount(), 2u);
    tasks::Scheduler::Reset();
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(tasks::Scheduler::DetachedCount(), 0u);
    EXPECT_EQ(tasks::Scheduler::PendingCount(), 0u);
    // Ten seconds is past the 5-second delay, so any wait or post left over from before the reset
    // would show up now.
    Frame(10);
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(held.IsDone());
}

TEST_F(SchedulerTest, CompletionResumesWaitersAtTheNextUpdate) {
    tasks::Completion done;
    std::vector<int> order;
    auto waiter = [&](int id) -> tasks::Task<void> {
        co_await done.Wait();
        order.push_back(id);
    };
    tasks::Start(waiter(1));
    tasks::Start(waiter(2));
    Frame();
    EXPECT_TRUE(order.empty());
    done.Fire();
    // Firing a second time must change nothing: the expected order below has each waiter once, in
    // the order they began to wait.
    done.Fire();
    EXPECT_TRUE(order.empty()) << "Fire never re-enters a task";
    Frame();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    tasks::Start(waiter(3));  // already fired: no suspension
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace

// An idle loop learns when the earliest delay is due, and a callback posted from a worker
// wakes a loop asleep in the backend's event wait.
TEST_F(SchedulerTest, DelaysReportWhenDueAndPostsWakeTheLoop) {
    auto backend = std::make_unique<engine::HeadlessBackend>();
    // The engine takes ownership of the backend, so this pointer is only for reading its wake
    // count while eng lives.
    engine::HeadlessBackend* b = backend.get();
    engine::Engine eng(std::move(backend));
    // Connects the scheduler to this engine, so the engine's busy state and wake time can be
    // checked along with the scheduler's own.
    tasks::Scheduler::Install(eng);
    auto delay = [](double ms) -> tasks::Task<void> { co_await tasks::Delay(ms); };
    EXPECT_FALSE(tasks::Scheduler::NextDue());
    EXPECT_FALSE(eng.SecondsUntilWake());
    Frame(1.0);  // now = 1
    tasks::Start(delay(2500));
    tasks::Start(delay(700));
    ASSERT_TRUE(tasks::Scheduler::NextDue());
    // The earliest due time wins, not the first registered: 1 + 0.7 comes before 1 + 2.5. The
    // engine reports the same moment as seconds from now, about 0.7.
    EXPECT_DOUBLE_EQ(*tasks::Scheduler::NextDue(), 1.7);
    EXPECT_FALSE(eng.IsBusy());
    ASSERT_TRUE(eng.SecondsUntilWake());
    EXPECT_NEAR(*eng.SecondsUntilWake(), 0.7, 1e-9);

    const int wakes = b->Wakes();
    std::thread worker([] { tasks::Scheduler::Post([] {}); });
    // After the join the post is complete, so its wake must already show in the count.
    worker.join();
    EXPECT_GT(b->Wakes(), wakes);
    EXPECT_TRUE(eng.IsBusy());  // the posted callback runs at the next update
    // Drops the two delays and the post while the engine still exists; TearDown resets only after
    // eng is gone.
    tasks::Scheduler::Reset();
}
