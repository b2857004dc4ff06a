// The skin screen's costs at 1080 × 1920: opening it (the template built, both grids
// filled from the pools, one frame laid out and drawn) and one frame of a skin being
// dragged (a pointer move dispatched, the drag image moved, layout and draw). Arg 0 runs
// headless (layout and the draw list only), arg 1 software-rendered offscreen through
// SDL. `frame_fraction` is the share of a 16.7 ms frame one iteration takes.
// Run from the source tree, or point PB_ASSETS at the assets folder.
#include <benchmark/benchmark.h>

#include <memory>

#include "OffscreenBench.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/ui/UiRuntime.h"
#include "game/app/GameReset.h"
#include "game/core/FrameStages.h"
#include "game/core/Global.h"
#include "game/data/DataMgr.h"
#include "game/rules/Common.h"
#include "game/rules/SaveRecords.h"
#include "game/rules/SkinInterface.h"
#include "game/screens/UISkinPanel.h"
#include "game/ui/UISystem.h"

namespace {

void SetFrameFraction(benchmark::State& state) {
    state.counters["frame_fraction"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A new game in memory (every skin record, twelve beads a bracelet) on an engine of the
// chosen kind, with the panel manager and the skin panel registered.
struct Scene {
    std::unique_ptr<engine::Engine> eng;
    game::UISystem* ui = nullptr;
    engine::LogCapture quiet;

    bool Start(bool software, benchmark::State& state) {
        game::ResetGame();
        engine::Log::SetStderrLevel(engine::LogLevel::Error);
        engine::Resources::SetRoot(benchsupport::AssetsDir());
        engine::Settings::Set("save.codeKey", "3f9a1c7e5b2d8064");
        game::Common::Seed(1);
        game::RegisterSaveRecords();
        std::unique_ptr<engine::IBackend> backend;
        if (software) {
            auto sdl = std::make_unique<engine::SdlBackend>();
            if (!benchsupport::StartOffscreen(*sdl, {1080, 1920}, state)) return false;
            engine::SdlBackend* raw = sdl.get();
            engine::UiRuntime::SetMeasurer([raw](const std::string& font, float size, const std::string& text,
                                                 float wrap) { return raw->MeasureText(font, size, text, wrap); });
            backend = std::move(sdl);
        } else {
            auto headless = std::make_unique<engine::HeadlessBackend>();
            (void)headless->Init(engine::BackendConfig{.size = {1080, 1920}});
            backend = std::move(headless);
        }
        eng = std::make_unique<engine::Engine>(std::move(backend));
        game::InstallFrameStages(*eng);
        engine::Time::BeginFrame(1.0);
        game::DataMgr::TryInitProperty();
        game::SkinInterface::SeedSkins();
        ui = game::Global::AddSystem<game::UISystem>();
        game::UISkinPanel::Register();
        return true;
    }
    game::UISkinPanel* Open() { return dynamic_cast<game::UISkinPanel*>(ui->OpenPanel(game::UIPanelType::Skin)); }
    static void Pointer(engine::InputEventType type, engine::Vec2 p) {
        engine::InputEvent e;
        e.type = type;
        e.position = p;
        engine::UiRuntime::Dispatch(e);
    }
    ~Scene() {
        game::ResetGame();
        eng.reset();
    }
};

}  // namespace

static void BM_SkinPanelOpen(benchmark::State& state) {
    Scene scene;
    if (!scene.Start(state.range(0) != 0, state)) return;
    // A first open loads the art and fills the pools: what follows is the open a player
    // makes again and again.
    if (auto* first = scene.Open()) {
        scene.eng->RunFrame(1.0 / 60);
        scene.ui->ClosePanel(game::UIPanelType::Skin, true);
        scene.ui->DestroyPanel(first);
    }
    int items = 0;
    for (auto _ : state) {
        game::UISkinPanel* panel = scene.Open();
        scene.eng->RunFrame(1.0 / 60);
        state.PauseTiming();
        if (!panel) {
            state.SkipWithError("the skin panel did not open (run from the source tree or set PB_ASSETS)");
            break;
        }
        items = panel->LeftGrid()->Count() + panel->RightGrid()->Count();
        scene.ui->ClosePanel(game::UIPanelType::Skin, true);
        scene.ui->DestroyPanel(panel);
        scene.eng->RunFrame(0);  // destroyed objects are released at the end of a frame
        state.ResumeTiming();
    }
    state.counters["items"] = items;
    SetFrameFraction(state);
}
BENCHMARK(BM_SkinPanelOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_SkinPanelDragFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.Start(state.range(0) != 0, state)) return;
    game::UISkinPanel* panel = scene.Open();
    scene.eng->RunFrame(1.0 / 60);
    if (!panel || panel->LeftGrid()->Count() == 0) {
        state.SkipWithError("the skin panel did not open (run from the source tree or set PB_ASSETS)");
        return;
    }
    engine::UiRuntime::Layout({1080, 1920});
    const engine::Vec2 from = panel->LeftGrid()->GetItem(0)->node()->rectTransform()->WorldRect().Center();
    Scene::Pointer(engine::InputEventType::PointerDown, from);
    for (int i = 1; i <= 6; ++i) Scene::Pointer(engine::InputEventType::PointerMove, {from.x + 20.f * i, from.y});
    scene.eng->RunFrame(1.0 / 60);
    if (!panel->IsDragging()) {
        state.SkipWithError("the drag did not start");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // Back and forth across the screen, a new place every frame.
        const float x = from.x + 120.f + static_cast<float>((n++ * 37) % 600);
        Scene::Pointer(engine::InputEventType::PointerMove, {x, from.y - static_cast<float>(n % 200)});
        scene.eng->RunFrame(1.0 / 60);
    }
    Scene::Pointer(engine::InputEventType::PointerUp, from);
    SetFrameFraction(state);
}
BENCHMARK(BM_SkinPanelDragFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same engine frame with no panel open: what any frame of this driver costs here,
// the baseline the two above are read against.
static void BM_EmptyFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.Start(state.range(0) != 0, state)) return;
    scene.eng->RunFrame(1.0 / 60);
    for (auto _ : state) scene.eng->RunFrame(1.0 / 60);
    SetFrameFraction(state);
}
BENCHMARK(BM_EmptyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
