// One UI frame of a 500-widget scene: layout after a change, a hit test and the draw list;
// then the same scene drawn by the SDL driver's software renderer at 1080 x 1920 (the
// offscreen target), Present included. `frame_fraction` is the share of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// 100 rows of an image and four widgets (two buttons, two texts); returns the widget the
// frames move so that layout has work to do.
GameObject* BuildScene() {
    auto* canvas = Scene::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    GameObject* moving = nullptr;
    for (int i = 0; i < 100; ++i) {
        auto* row = Scene::Create("Row" + std::to_string(i), canvas);
        row->rectTransform()->SetAnchoredPosition({0, -900.f + 18 * i});
        row->rectTransform()->SetSizeDelta({1000, 16});
        row->AddComponent<Image>();
        for (int k = 0; k < 4; ++k) {
            auto* w = Scene::Create("W" + std::to_string(k), row);
            w->rectTransform()->SetAnchoredPosition({-300.f + 200 * k, 0});
            if (k % 2) w->AddComponent<Text>()->SetText("功德 +1");
            else w->AddComponent<Image>(), w->AddComponent<Button>();
            moving = w;
        }
    }
    return moving;
}

void SetFrameFraction(benchmark::State& state) {
    state.counters["frame_fraction"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

static void BM_UiFrame500Widgets(benchmark::State& state) {
    UiSystem::ResetAll();
    GameObject* moving = BuildScene();
    DrawList list;
    float x = 0;
    for (auto _ : state) {
        moving->rectTransform()->SetAnchoredPosition({x, 0});
        x = x > 100 ? 0 : x + 1;
        UiSystem::Layout({1080, 1920});
        benchmark::DoNotOptimize(EventSystem::RaycastTop({540, 960}));
        list.commands.clear();
        UiSystem::BuildDrawList(list);
        benchmark::DoNotOptimize(list.commands.data());
    }
    SetFrameFraction(state);
    UiSystem::ResetAll();
}
BENCHMARK(BM_UiFrame500Widgets);

static void BM_UiFrame500WidgetsSoftware1080x1920(benchmark::State& state) {
    UiSystem::ResetAll();
    SdlBackend backend;
    BackendConfig config;
    config.size = {1080, 1920};
    config.renderOffscreen = true;
    if (!backend.Init(config)) {
        state.SkipWithError("the offscreen SDL renderer could not start");
        return;
    }
    UiSystem::SetMeasurer([&backend](const std::string& font, float size, const std::string& text, float wrap) {
        return backend.MeasureText(font, size, text, wrap);
    });
    GameObject* moving = BuildScene();
    DrawList list;
    float x = 0;
    for (auto _ : state) {
        moving->rectTransform()->SetAnchoredPosition({x, 0});
        x = x > 100 ? 0 : x + 1;
        UiSystem::Layout(backend.ScreenSize());
        list.commands.clear();
        UiSystem::BuildDrawList(list);
        backend.Present(list);
    }
    SetFrameFraction(state);
    UiSystem::ResetAll();
    backend.Shutdown();
}
BENCHMARK(BM_UiFrame500WidgetsSoftware1080x1920)->Unit(benchmark::kMillisecond);
