// TweenManager: timing, keys, kills and re-entry, awaitable completion, shakes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Time.h"
#include "tasks/Tasks.h"
#include "tween/TweenManager.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using tween::Ease;
using tween::Tween;
using tween::TweenManager;

// Most tests here pass their own step to TweenManager::Update, so no engine or frame loop is
// needed.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        tasks::Scheduler::Reset();
        TweenManager::Reset();
    }
    void TearDown() override {
        // Tweens still running hold lambdas that refer to locals of the test body, which are gone
        // by now; a later Update must not find them.
        TweenManager::Reset();
        tasks::Scheduler::Reset();
        engine::Time::Reset();
    }
};

TEST_F(TweenTest, DurationAndDelayWithDtSteps) {
    // Binary-exact steps, so the expected values are exact too.
    struct Case {
        const char* name;
        float delay;
        float duration;
        float dt;
        std::vector<float> values;  // after each Update; -1 = setter not called yet
    };
    // In "delay then run" the second step uses up the 0.5 s delay with nothing left over, so the
    // setter gets the start value 0. In "delay leftover carries" the first 0.5 s step spends 0.25
    // s on the delay and the other 0.25 s on the tween, which gives 0.25 at once.
    const Case cases[] = {
        {"no delay", 0, 1, 0.25f, {0.25f, 0.5f, 0.75f, 1}},
        {"delay then run", 0.5f, 0.5f, 0.25f, {-1, 0.0f, 0.5f, 1}},
        {"delay leftover carries", 0.25f, 1, 0.5f, {0.25f, 0.75f, 1}},
        {"zero duration ends at first update", 0, 0, 0.125f, {1}},
        {"one long frame", 0, 0.5f, 10, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager::Reset();
        float value = -1;
        int completions = 0;
        auto tw = TweenManager::To(0.f, 1.f, c.duration, [&](float v) { value = v; })
                      .SetEase(Ease::Linear)
                      .SetDelay(c.delay)
                      .OnComplete([&] { ++completions; });
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // Checked before every update, so the completion can only come in the last one listed.
            EXPECT_EQ(completions, 0);
            TweenManager::Update(c.dt);
            EXPECT_FLOAT_EQ(value, c.values[i]) << "after update " << i;
        }
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(tw.IsActive());
        // A further update after the end must not run the completion again.
        TweenManager::Update(c.dt);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndLastStepIsExact) {
    Vec3 pos;
    Color col;
    TweenManager::To(Vec3{0, 0, 0}, Vec3{100, -40, 2}, 1.f, [&](Vec3 v) { pos = v; });
    TweenManager::To(Color{0.1f, 0.2f, 0.3f, 0.f}, Color{0.7f, 0.9f, 0.11f, 1.f}, 0.3f, [&](Color c) { col = c; });
    // Already past the colour tween's 0.3 s, so that one ends here; the position tween is halfway.
    TweenManager::Update(0.5f);
    EXPECT_FLOAT_EQ(pos.x, 75.f);  // OutQuad(0.5) = 0.75
    EXPECT_FLOAT_EQ(pos.y, -30.f);
    // Awkward durations and steps still land bit-exactly on the end.
    for (int i = 0; i < 7; ++i) TweenManager::Update(0.1f);
    // Compared without tolerance: start + (end - start) * 1 can be off by a rounding error in
    // floats, so the last step has to deliver the end value itself.
    EXPECT_EQ(pos, (Vec3{100, -40, 2}));
    EXPECT_EQ(col, (Color{0.7f, 0.9f, 0.11f, 1.f}));
    EXPECT_FALSE(TweenManager::IsBusy());
}

// The start is read when the delay runs out, not when the tween is created. From (0, 0), half the
// way to (20, 30) is (10, 15); a start of (10, 10) read at creation would give (15, 20).
TEST_F(TweenTest, GetterFormReadsStartValueWhenTheDelayEnds) {
    Vec2 pos{10, 10};
    auto tw = TweenManager::To([&] { return pos; }, [&](Vec2 v) { pos = v; }, Vec2{20, 30}, 1.f)
                  .SetEase(Ease::Linear)
                  .SetDelay(0.5f);
    pos = {0, 0};  // moved by someone else before the tween starts
    TweenManager::Update(0.25f);
    EXPECT_EQ(pos, (Vec2{0, 0}));
    TweenManager::Update(0.25f);  // starts: reads (0, 0)
    TweenManager::Update(0.5f);
    EXPECT_EQ(pos, (Vec2{10, 15}));
    TweenManager::Update(0.5f);
    EXPECT_EQ(pos, (Vec2{20, 30}));
}

// A key pairs an object's address with a property number. A new tween ends the running one only if
// both parts match, and the older one's completion callback does not run.
TEST_F(TweenTest, NewestTweenOfAKeyKillsTheOlder) {
    int target = 0;
    float value = 0;
    int oldCompleted = 0;
    auto older =
        TweenManager::To(0.f, 10.f, 1.f, [&](float v) { value = v; }, {&target, 1}).OnComplete([&] { ++oldCompleted; });
    auto otherProperty = TweenManager::To(0.f, 1.f, 1.f, [](float) {}, {&target, 2});
    TweenManager::Update(0.25f);
    // The current value is passed as the start, so the new tween takes over where the older one
    // stopped.
    auto newer = TweenManager::To(value, -5.f, 1.f, [&](float v) { value = v; }, {&target, 1});
    EXPECT_FALSE(older.IsActive());
    EXPECT_TRUE(otherProperty.IsActive()) << "another property of the same object is left alone";
    TweenManager::Update(2.f);
    EXPECT_EQ(value, -5.f);
    EXPECT_EQ(oldCompleted, 0);

    auto a = TweenManager::To(0.f, 1.f, 1.f, [](float) {}, {&target, 3});
    auto b = TweenManager::To(0.f, 1.f, 1.f, [](float) {}, {&value, 3});
    // KillAll goes by the address alone. The earlier tweens on target have ended by now, so only a
    // is counted; b has the same property number but another object.
    EXPECT_EQ(TweenManager::KillAll(&target), 1);
    EXPECT_FALSE(a.IsActive());
    EXPECT_TRUE(b.IsActive());
}

TEST_F(TweenTest, KillsAmongThousandsOfTargetsReachExactlyTheirOwnTweensOldestFirst) {
    constexpr int kTargets = 3000;
    // Sized once and never grown, because the element addresses serve as keys.
    std::vector<int> targets(kTargets);
    std::vector<int> order;
    std::vector<Tween> tweens;
    for (int i = 0; i < kTargets; ++i) {
        // Three properties each; the first ends at the first update, the others run on.
        for (int property = 0; property < 3; ++property)
            tweens.push_back(
                TweenManager::To(0.f, 1.f, property == 0 ? 0.f : 1.f, [](float) {}, {&targets[i], property})
                    .OnComplete([&order, i, property] { order.push_back(i * 10 + property); }));
    }
    TweenManager::Update(0.25f);
    // Of the 9000 tweens, the 3000 with zero duration ended in this update, which leaves 6000.
    EXPECT_EQ(TweenManager::ActiveCount(), 2u * kTargets);
    // Drops the 3000 completions just recorded, so that only those caused by the kill below
    // remain.
    order.clear();
    // Property 0 of this target has already ended, so two tweens are left. Completing them records
    // 1234 * 10 + 1 and 1234 * 10 + 2, in the order they were created.
    EXPECT_EQ(TweenManager::KillAll(&targets[1234], true), 2);
    EXPECT_EQ(order, (std::vector<int>{12341, 12342}));
    EXPECT_FALSE(TweenManager::Kill({&targets[1234], 1})) << "already killed";
    EXPECT_TRUE(TweenManager::Kill({&targets[7], 2}));
    // The handles were stored three per target, so i * 3 + property finds one; the neighbouring
    // property must survive the kill.
    EXPECT_TRUE(tweens[7 * 3 + 1].IsActive());
    EXPECT_FALSE(tweens[7 * 3 + 2].IsActive());
    // A key used again after its tween ended, and again within the same frame.
    auto again = TweenManager::To(0.f, 1.f, 1.f, [](float) {}, {&targets[5], 0});
    auto newest = TweenManager::To(0.f, 1.f, 1.f, [](float) {}, {&targets[5], 0});
    EXPECT_FALSE(again.IsActive());
    EXPECT_TRUE(newest.IsActive());
    // Counts newest along with the target's original properties 1 and 2; again was already killed
    // when newest took over its key.
    EXPECT_EQ(TweenManager::KillAll(&targets[5]), 3);
    // Counts the original tweens only, since both later ones on targets[5] are gone: 6000 less 2
    // for target 1234, 1 for target 7 and 2 for target 5 makes 5995.
    EXPECT_EQ(TweenManager::ActiveCount(), 2u * kTargets - 2 - 1 - 2);
    // A completion that starts a tween of the same key is not killed by the kill it ran in.
    Tween chained;
    TweenManager::To(0.f, 1.f, 1.f, [](float) {}, {&targets[9], 7}).OnComplete([&] {
        chained = TweenManager::To(0.f, 1.f, 1.f, [](float) {}, {&targets[9], 7});
    });
    EXPECT_TRUE(TweenManager::Kill({&targets[9], 7}, true));
    EXPECT_TRUE(chained.IsActive());
    // Brings the original tweens to 1.25 s and the chained one to its full 1 s, so everything ends
    // here.
    TweenManager::Update(1.f);
    EXPECT_FALSE(TweenManager::IsBusy());
    // Ended tweens no longer count under their key.
    EXPECT_EQ(TweenManager::KillAll(&targets[9]), 0);
}

TEST_F(TweenTest, KillCompleteJumpsToEndAndRunsCallbackOnce) {
    float value = -1;
    int completions = 0;
    auto tw =
        TweenManager::To([] { return 2.f; }, [&](float v) { value = v; }, 8.f, 1.f).OnComplete([&] { ++completions; });
    // Killed before its first update, the tween still jumps to 8, and the completion callback runs
    // within this call.
    tw.Kill(true);
    EXPECT_EQ(value, 8.f);
    EXPECT_EQ(completions, 1);
    // The handle now refers to an ended tween, so a second kill does nothing.
    tw.Kill(true);
    EXPECT_EQ(completions, 1);

    value = -1;
    auto quiet = TweenManager::To(0.f, 1.f, 1.f, [&](float v) { value = v; }).OnComplete([&] { ++completions; });
    TweenManager::Update(0.5f);
    const float stopped = value;
    // Without the argument, the value stays where the last update left it and the completion
    // callback is skipped, so the count remains 1.
    quiet.Kill();
    TweenManager::Update(1.f);
    EXPECT_EQ(value, stopped);
    EXPECT_EQ(completions, 1);
}

// The callback captures the handles by reference, because self and victim get their values only
// after the lambda has been created. It then changes the set of tweens while Update is walking
// through it.
TEST_F(TweenTest, ReentryFromCallbacksDuringUpdate) {
    std::vector<std::string> log;
    Tween victim;
    Tween self;
    Tween spawned;
    // Completes at the first update; kills a later tween, kills itself, starts a new one.
    self = TweenManager::To(0.f, 1.f, 0.f, [](float) {}).OnComplete([&] {
        log.push_back("first done");
        // The victim was created later, so its turn in this update is still to come; it must be
        // skipped and never log a step.
        victim.Kill();
        self.Kill(true);  // inside its own completion: no second run
        // Even with zero duration, a tween started during an update takes its first step in the
        // next one. Otherwise a callback that keeps starting such tweens could hold Update
        // forever.
        spawned = TweenManager::To(0.f, 1.f, 0.f, [&](float) { log.push_back("spawned step"); });
    });
    victim = TweenManager::To(0.f, 1.f, 1.f, [&](float) { log.push_back("victim step"); });
    TweenManager::Update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"first done"})) << "killed: skipped; created: waits a frame";
    EXPECT_TRUE(spawned.IsActive());
    TweenManager::Update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"first done", "spawned step"}));
    EXPECT_EQ(TweenManager::ActiveCount(), 0u);
}

// The failing setter comes first in the update, yet the tween after it still gets its step.
TEST_F(TweenTest, ThrowingCallbackEndsOnlyThatTween) {
    engine::LogCapture capture;
    float other = 0;
    auto bad = TweenManager::To(0.f, 1.f, 1.f, [](float) { throw std::runtime_error("no node"); });
    auto good = TweenManager::To(0.f, 1.f, 1.f, [&](float v) { other = v; }).SetEase(Ease::Linear);
    TweenManager::Update(0.5f);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, "tween callback failed: no node"), 1);
    EXPECT_FALSE(bad.IsActive());
    EXPECT_EQ(other, 0.5f);
    TweenManager::Update(0.5f);
    // Still a single entry after the second update: the failed tween was ended and its setter not
    // called again.
    EXPECT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(other, 1.f);
}

TEST_F(TweenTest, TimeScaleZeroFreezesThroughTheEngineDelta) {
    float value = 0;
    TweenManager::To(0.f, 1.f, 1.f, [&](float v) { value = v; }).SetEase(Ease::Linear);
    engine::Time::SetTimeScale(0);
    engine::Time::BeginFrame(0.5);
    // The scaled delta is 0 here, so the tween gets an update but makes no progress and stays
    // active.
    TweenManager::Update(engine::Time::DeltaTime());
    EXPECT_EQ(value, 0.f);
    EXPECT_TRUE(TweenManager::IsBusy());
}

// Completion and kill both release a waiter. The value seen on resuming tells them apart: 1 after
// the full run, 0 when the tween was killed before its first update.
TEST_F(TweenTest, WaitEndsOnCompletionAndOnKill) {
    struct Case {
        const char* name;
        bool kill;
        float expectedValue;
    };
    for (const Case& c : {Case{"completes", false, 1.f}, Case{"killed", true, 0.f}}) {
        SCOPED_TRACE(c.name);
        TweenManager::Reset();
        float value = 0;
        bool resumed = false;
        float seenOnResume = -1;
        auto tw = TweenManager::To(0.f, 1.f, 0.5f, [&](float v) { value = v; });
        auto body = [&]() -> tasks::Task<void> {
            co_await tw.Wait();
            resumed = true;
            seenOnResume = value;
        };
        // The task starts at once and is waiting on the tween by the time the call returns, so the
        // kill or the updates below already have a waiter to release.
        auto task = body();
        if (c.kill) {
            tw.Kill();
        } else {
            TweenManager::Update(0.25f);
            // At 0.25 s of 0.5 s the tween is still running, so a scheduler update must leave the
            // waiter suspended.
            tasks::Scheduler::Update();
            EXPECT_FALSE(resumed);
            TweenManager::Update(0.25f);
        }
        EXPECT_FALSE(resumed) << "waiters resume in the scheduler, not inside the tween";
        tasks::Scheduler::Update();
        EXPECT_TRUE(resumed);
        EXPECT_EQ(seenOnResume, c.expectedValue);
        EXPECT_TRUE(task.IsDone());
    }
    // An empty handle, or a finished tween, does not suspend.
    bool passed = false;
    Tween none;
    auto body = [&]() -> tasks::Task<void> {
        co_await none.Wait();
        passed = true;
    };
    tasks::Start(body());
    // True without a scheduler update, so the coroutine ran straight through when it was called.
    EXPECT_TRUE(passed);
}

TEST_F(TweenTest, ShakeReturnsToOriginAndDependsOnlyOnSeed) {
    auto record = [](std::uint32_t seed, bool fadeOut) {
        Vec3 pos{5, 7, 3};
        std::vector<Vec3> path;
        // The getter reads the same variable that the setter moves. The origin therefore has to be
        // taken once, at the start; reading it again at every step would let the position drift
        // away.
        auto tw = TweenManager::Shake([&] { return pos; },
                                      [&](Vec3 p) {
                                          pos = p;
                                          path.push_back(p);
                                      },
                                      0.5f, 50.f, 20, 90.f, fadeOut, seed);
        // 40 steps of 1/60 s cover about 0.67 s, more than the 0.5 s duration. The bound turns a
        // shake that never ends into a failed check instead of a hang.
        for (int i = 0; i < 40 && tw.IsActive(); ++i) TweenManager::Update(1.f / 60);
        EXPECT_FALSE(tw.IsActive());
        EXPECT_EQ(pos, (Vec3{5, 7, 3})) << "ends exactly at the origin";
        return path;
    };
    for (bool fadeOut : {true, false}) {
        SCOPED_TRACE(fadeOut);
        const auto a = record(42, fadeOut);
        const auto b = record(42, fadeOut);
        const auto c = record(7, fadeOut);
        // The same seed must repeat the path point for point, while another seed must give a
        // different one.
        EXPECT_EQ(a, b);
        EXPECT_NE(a, c);
        float farthest = 0;
        for (const auto& p : a) {
            // A shake moves x and y only, so the distance below is measured in that plane.
            EXPECT_EQ(p.z, 3.f);
            farthest = std::max(farthest, (p - Vec3{5, 7, 3}).XY().Length());
        }
        EXPECT_GT(farthest, 10.f) << "it does move";
        EXPECT_LE(farthest, 50.f + 1e-3f) << "never beyond the strength";
    }

    // The 2D form, killed halfway without completing, leaves the caller to put it back;
    // killed with completion, it is home at once.
    Vec2 p2{1, 1};
    auto tw = TweenManager::Shake([&] { return p2; }, [&](Vec2 p) { p2 = p; }, 1.f, 5.f, 10, 90, true, 3);
    TweenManager::Update(0.33f);
    EXPECT_NE(p2, (Vec2{1, 1}));
    // At 0.33 s of 1 s the position is away from (1, 1); completing the shake puts it back within
    // this call, without another update.
    tw.Kill(true);
    EXPECT_EQ(p2, (Vec2{1, 1}));
}

}  // namespace
