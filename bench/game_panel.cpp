// One frame of the play screen with its ring turning and ten floating texts in flight:
// timers, tasks, tweens, layout and the draw list, headless. A bead is counted every ninth
// frame (gain, proficiency, tip checks, data-store writes), so the ring never rests and
// about ten texts are always rising. `frame_fraction` is the share of a 16.7 ms frame.
// Run from the source tree, or point PB_ASSETS at the assets folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/ui/UiRuntime.h"
#include "game/core/Global.h"
#include "game/core/Observable.h"
#include "game/data/DataMgr.h"
#include "game/data/JsonSaver.h"
#include "game/data/PropertyId.h"
#include "game/rules/Common.h"
#include "game/rules/SaveRecords.h"
#include "game/screens/RotationImage2D.h"
#include "game/screens/UIGamePanel.h"
#include "game/ui/UISystem.h"
#include "tasks/Scheduler.h"
#include "tween/TweenManager.h"

namespace {

void SetFrameFraction(benchmark::State& state) {
    state.counters["frame_fraction"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

static void BM_GamePanelFrame(benchmark::State& state) {
    engine::Log::SetStderrLevel(engine::LogLevel::Error);
    engine::LogCapture quiet;
    const char* assets = std::getenv("PB_ASSETS");
    engine::Resources::SetRoot(assets ? assets : "assets");
    engine::Settings::Set("save.codeKey", "3f9a1c7e5b2d8064");
    game::Common::Seed(1);
    game::RegisterSaveRecords();
    auto engine = std::make_unique<engine::Engine>(std::make_unique<engine::HeadlessBackend>());
    engine::Time::BeginFrame(1.0);
    // Beads and skins of a new game, in memory only (nobody signs in, nothing is written).
    game::DataMgr::TryInitProperty();
    game::DataMgr::SetValue<int>(game::PropertyId::Vibrate, 0);
    auto* ui = game::Global::AddSystem<game::UISystem>();
    game::UIGamePanel::Register();
    auto* panel = dynamic_cast<game::UIGamePanel*>(ui->OpenPanel(game::UIPanelType::Game));
    if (!panel || !panel->rotationImage()) {
        state.SkipWithError("the game panel did not open (run from the source tree or set PB_ASSETS)");
        return;
    }
    auto* ring = panel->rotationImage();
    engine::DrawList list;
    constexpr double kDt = 1.0 / 60;
    auto frame = [&](int n) {
        if (n % 9 == 0) ring->Change(-1);  // a text every 0.15 s, each living 1.5 s
        engine::Time::BeginFrame(kDt);
        game::Observable::OnUpdateTimer();
        game::Observable::OnUpdate.Raise();
        tasks::Scheduler::Update();
        tween::TweenManager::Update(engine::Time::DeltaTime());
        list.commands.clear();
        engine::UiRuntime::Frame(list);
        quiet.Clear();
    };
    int n = 0;
    for (; n < 120; ++n) frame(n);  // reach the steady state
    for (auto _ : state) {
        frame(n++);
        benchmark::DoNotOptimize(list.commands.data());
    }
    state.counters["texts_in_flight"] = static_cast<double>(panel->HudTextsInFlight());
    SetFrameFraction(state);

    tasks::Scheduler::Reset();
    game::Global::Reset();
    engine::UiRuntime::ResetAll();
    game::DataMgr::Reset();
}
BENCHMARK(BM_GamePanelFrame)->Unit(benchmark::kMicrosecond);
