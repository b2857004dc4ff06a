// Shared set-up for the UI framework tests: every static manager reset, the source
// assets, a headless engine at the reference size running the game's frame stages, game
// time started at 1 s (a close at time 0 would read as "never closed") and helpers that
// step the engine's own frames and send input through its backend.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiRuntime.h"
#include "game/core/FrameStages.h"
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
        auto backend = std::make_unique<engine::HeadlessBackend>();
        headless = backend.get();
        EXPECT_TRUE(headless->Init(engine::BackendConfig{.size = {1080, 1920}}));
        eng = std::make_unique<engine::Engine>(std::move(backend));
        game::InstallFrameStages(*eng);
        engine::Time::BeginFrame(1.0);
    }
    void TearDown() override {
        ResetEverything();
        eng.reset();
    }

    // One frame of `dt` game seconds, the engine's own.
    void Frame(double dt) { eng->RunFrame(dt); }
    // `seconds` of game time in frames of at most `step`.
    void Run(double seconds, double step = 0.5) {
        while (seconds > 1e-9) {
            const double dt = seconds < step ? seconds : step;
            Frame(dt);
            seconds -= dt;
        }
    }
    // Input reaches the UI through the backend, in a frame of no game time.
    void Send(engine::InputEventType type, engine::Vec2 p) {
        engine::InputEvent e;
        e.type = type;
        e.position = p;
        headless->InjectEvent(e);
        Frame(0);
    }
    void Tap(engine::Vec2 p) {
        Send(engine::InputEventType::PointerDown, p);
        Send(engine::InputEventType::PointerUp, p);
    }
    static engine::Vec2 Centre(engine::GameObject* o) { return pbtest::CentreOf(o); }
    // The manager; its start-up pool warning (the root stays out of its pool) is expected.
    static game::UISystem* MakeUi() {
        engine::LogCapture log;
        auto* ui = game::Global::AddSystem<game::UISystem>();
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "清除Pool: Prefab/UI/UIRoot 还没 1 个引用没有回收"), 1);
        return ui;
    }

    engine::HeadlessBackend* headless = nullptr;
    std::unique_ptr<engine::Engine> eng;
};

}  // namespace uifw
