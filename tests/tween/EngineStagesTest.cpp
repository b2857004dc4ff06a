// Tasks and tweens installed in a real headless frame loop: the stage order (Tasks
// before Tweens), scaled deltas and the busy checks.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "tasks/Tasks.h"
#include "tween/TweenManager.h"

namespace {

class EngineStagesTest : public ::testing::Test {
protected:
    // The static managers are emptied before they are installed in the new engine, so its first
    // frame starts with no tasks or tweens from an earlier test.
    void SetUp() override {
        engine::Time::Reset();
        tasks::Scheduler::Reset();
        tween::TweenManager::Reset();
        _engine = std::make_unique<engine::Engine>(std::make_unique<engine::HeadlessBackend>());
        tasks::Scheduler::Install(*_engine);
        tween::TweenManager::Install(*_engine);
    }
    void TearDown() override {
        // The engine goes first, so no frame loop is left that could still run the stages while
        // the managers are being reset.
        _engine.reset();
        tween::TweenManager::Reset();
        tasks::Scheduler::Reset();
        engine::Time::Reset();
    }
    std::unique_ptr<engine::Engine> _engine;
};

// Steps of 0.25 s finish the 0.5 s tween in frame 2, but that frame's Tasks stage has already run
// by then. The waiter therefore resumes in frame 3; with the stages swapped it would resume in
// frame 2.
TEST_F(EngineStagesTest, TweenWaitResumesInTheFrameAfterCompletion) {
    float value = 0;
    int resumedAtFrame = -1;
    auto tw = tween::TweenManager::To(0.f, 1.f, 0.5f, [&](float v) { value = v; }).SetEase(tween::Ease::Linear);
    auto body = [&]() -> tasks::Task<void> {
        co_await tw.Wait();
        resumedAtFrame = static_cast<int>(engine::Time::FrameCount());
    };
    tasks::Start(body());
    EXPECT_TRUE(_engine->IsBusy());
    _engine->RunFrames(2, 0.25);  // the tween completes in frame 2's Tweens stage
    EXPECT_EQ(value, 1.f);
    EXPECT_EQ(resumedAtFrame, -1);
    _engine->RunFrames(1, 0.25);  // frame 3's Tasks stage
    EXPECT_EQ(resumedAtFrame, 3);
    EXPECT_FALSE(_engine->IsBusy());
}

TEST_F(EngineStagesTest, TimeScaleZeroHoldsTweensAndDelaysButNotFrames) {
    float value = 0;
    bool delayed = false;
    bool nextFrame = false;
    tween::TweenManager::To(0.f, 1.f, 1.f, [&](float v) { value = v; });
    auto body = [&]() -> tasks::Task<void> {
        co_await tasks::Delay(100);
        delayed = true;
    };
    auto next = [&]() -> tasks::Task<void> {
        co_await tasks::NextFrame();
        nextFrame = true;
    };
    tasks::Start(body());
    tasks::Start(next());
    engine::Time::SetTimeScale(0);
    // Unscaled, these 1.5 s would finish both the tween and the delay. At scale 0 neither moves,
    // while NextFrame still resumes because it counts frames and not time.
    _engine->RunFrames(3, 0.5);
    EXPECT_EQ(value, 0.f);
    EXPECT_FALSE(delayed);
    EXPECT_TRUE(nextFrame);
    engine::Time::SetTimeScale(1);
    // A single frame at normal scale is enough for the delay to run out and for the tween to leave
    // 0.
    _engine->RunFrames(1, 0.5);
    EXPECT_TRUE(delayed);
    EXPECT_GT(value, 0.f);
}

}  // namespace
