// Shared set-up for the UI framework tests: every static manager reset, the source
// assets, game time started at 1 s (a close at time 0 would read as "never closed") and
// helpers that drive frames, timers and pointer events the way the engine does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiRuntime.h"
#include "game/core/Global.h"
#include "game/core/ObjectPool.h"
#include "game/core/Observable.h"
#include "game/core/ResetRegistry.h"
#include "game/ui/AssetsManager.h"
#include "game/ui/NodePool.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UIItemPool.h"
#include "game/ui/UIResets.h"
#include "game/ui/UIRoot.h"
#include "game/ui/UISystem.h"
#include "support/TestSupport.h"
#include "support/UiInput.h"
#include "tween/TweenManager.h"

namespace uifw {

// The libraries these tests link: the engine layer, game/core and game/ui.
inline void ResetEverything() { game::RunResets({game::CoreResets(), game::UiResets()}); }

class UiFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEverything();
        engine::Resources::SetRoot(pbtest::AssetsDir());
        engine::Time::BeginFrame(1.0);
    }
    void TearDown() override { ResetEverything(); }

    // One frame of `dt` game seconds: timers, then frame subscribers, then tweens.
    static void Frame(double dt) {
        engine::Time::BeginFrame(dt);
        game::Observable::OnUpdateTimer();
        game::Observable::OnUpdate.Raise();
        tween::TweenManager::Update(engine::Time::DeltaTime());
    }
    // `seconds` of game time in frames of at most `step`.
    static void Run(double seconds, double step = 0.5) {
        while (seconds > 1e-9) {
            const double dt = seconds < step ? seconds : step;
            Frame(dt);
            seconds -= dt;
        }
    }
    static void Send(engine::InputEventType type, engine::Vec2 p) { pbtest::SendPointer(type, p); }
    static void Tap(engine::Vec2 p) { pbtest::TapAt(p); }
    static engine::Vec2 Centre(engine::GameObject* o) { return pbtest::CentreOf(o); }
    // The manager; its start-up pool warning (the root stays out of its pool) is expected.
    static game::UISystem* MakeUi() {
        engine::LogCapture log;
        auto* ui = game::Global::AddSystem<game::UISystem>();
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "清除Pool: Prefab/UI/UIRoot 还没 1 个引用没有回收"), 1);
        return ui;
    }
};

}  // namespace uifw
