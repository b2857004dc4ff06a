// One UI frame of a 500-widget scene: layout after a change, a hit test and the draw list;
// then the same scene drawn by the SDL driver's software renderer at 1080 x 1920 (the
// offscreen target), Present included. A third case is a realistic game screen (full-screen
// background, a ring of twelve beads at varied and pulsing scales, texts and buttons from
// the real art) through the same renderer. `frame_fraction` is the share of a 16.7 ms frame.
// Run from the source tree, or point PB_ASSETS at the assets folder; PB_BENCH_SHOT=<png>
// saves each software case's last frame (to compare renderer changes pixel by pixel).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "OffscreenBench.h"
#include "engine/Resources.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRuntime.h"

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
        std::string name = "Row";
        name += std::to_string(i);
        auto* row = Scene::Create(name, canvas);
        row->rectTransform()->SetAnchoredPosition({0, -900.f + 18 * i});
        row->rectTransform()->SetSizeDelta({1000, 16});
        row->AddComponent<Image>();
        for (int k = 0; k < 4; ++k) {
            std::string widget = "W";  // not "W" + …: GCC 12 warns falsely (-Wrestrict) at -O2
            widget += std::to_string(k);
            auto* w = Scene::Create(widget, row);
            w->rectTransform()->SetAnchoredPosition({-300.f + 200 * k, 0});
            if (k % 2) w->AddComponent<Text>()->SetText("功德 +1");
            else w->AddComponent<Image>(), w->AddComponent<Button>();
            moving = w;
        }
    }
    return moving;
}

Text* AddText(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& text, float px) {
    auto* o = Scene::Create(name, parent);
    o->rectTransform()->SetAnchoredPosition(pos);
    o->rectTransform()->SetSizeDelta(size);
    auto* t = o->AddComponent<Text>();
    t->SetText(text);
    t->fontSize = px;
    t->alignment = TextAlign::MiddleCenter;
    return t;
}

// Bead `i` of twelve at ring phase `phase` (in positions): the play screen's edge-on ring,
// x a triangle wave and scale 1.3 at the front falling to 0.5 at the back.
void PlaceBead(GameObject* bead, int i, float phase) {
    float r = std::fmod(static_cast<float>(i) + phase, 12.f) / 12.f;
    if (r < 0) r += 1;
    const float quarter = 1680.f / 4;
    const float x = r < 0.25f ? r * 4 * quarter : r < 0.75f ? (0.5f - r) * 4 * quarter : (r - 1) * 4 * quarter;
    const float scale = 1.3f - 0.8f * (r <= 0.5f ? r * 2 : (1 - r) * 2);
    bead->rectTransform()->SetAnchoredPosition({x * 0.6f, 0});
    bead->rectTransform()->SetLocalScale({scale, scale, 1});
}

// The play screen's weight: background, title, counter, the ring of twelve 128-px beads,
// a level bar with its label and three buttons with labels.
std::vector<GameObject*> BuildGameScreen() {
    std::vector<GameObject*> beads;
    auto* canvas = Scene::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    auto* bg = Scene::Create("Background", canvas);
    bg->rectTransform()->SetAnchors({0, 0}, {1, 1});
    bg->rectTransform()->SetSizeDelta({0, 0});
    bg->AddComponent<Image>()->SetSprite("UI/Bg/Bg0");
    AddText(canvas, "Title", {0, 760}, {800, 100}, "功德", 64);
    AddText(canvas, "Counter", {0, 620}, {800, 80}, "功德 +1234", 44);
    auto* ring = Scene::Create("Ring", canvas);
    ring->rectTransform()->SetSizeDelta({1000, 300});
    for (int i = 0; i < 12; ++i) {
        auto* bead = Scene::Create("Bead" + std::to_string(i), ring);
        bead->rectTransform()->SetSizeDelta({128, 128});
        bead->AddComponent<Image>()->SetSprite("UI/FoZhu/" + std::to_string(201 + i));
        PlaceBead(bead, i, 0);
        beads.push_back(bead);
    }
    auto* bar = Scene::Create("Bar", canvas);
    bar->rectTransform()->SetAnchoredPosition({0, -560});
    bar->rectTransform()->SetSizeDelta({700, 40});
    auto* barImage = bar->AddComponent<Image>();
    barImage->SetSprite("UI/Common/ExpBarBg");
    barImage->type = ImageType::Sliced;
    AddText(canvas, "Level", {0, -620}, {600, 60}, "Lv.12  340/800", 36);
    const char* labels[] = {"Skin", "Save", "Settings"};
    for (int i = 0; i < 3; ++i) {
        std::string name = "Button";
        name += labels[i];
        auto* button = Scene::Create(name, canvas);
        button->rectTransform()->SetAnchoredPosition({-340.f + 340 * static_cast<float>(i), -800});
        button->rectTransform()->SetSizeDelta({300, 120});
        auto* image = button->AddComponent<Image>();
        image->SetSprite("UI/Common/Button");
        image->type = ImageType::Sliced;
        button->AddComponent<Button>();
        AddText(button, "Label", {0, 0}, {280, 100}, labels[i], 40)->color = Color::Hex(0x3a2a10);
    }
    return beads;
}

// With PB_BENCH_SHOT set, a few more frames of the scene as it stands, then the last one
// saved, so that two builds of the renderer can be compared on the same picture.
void SaveShot(SdlBackend& backend, DrawList& list) {
    const char* shot = std::getenv("PB_BENCH_SHOT");
    if (shot == nullptr) return;
    for (int i = 0; i < 3; ++i) {
        UiRuntime::Layout(backend.ScreenSize());
        list.commands.clear();
        UiRuntime::BuildDrawList(list);
        backend.Present(list);
    }
    (void)backend.SaveScreenshot(shot);
}

void SetFrameFraction(benchmark::State& state) {
    state.counters["frame_fraction"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

static void BM_UiFrame500Widgets(benchmark::State& state) {
    UiRuntime::ResetAll();
    GameObject* moving = BuildScene();
    DrawList list;
    float x = 0;
    for (auto _ : state) {
        moving->rectTransform()->SetAnchoredPosition({x, 0});
        x = x > 100 ? 0 : x + 1;
        UiRuntime::Layout({1080, 1920});
        benchmark::DoNotOptimize(EventSystem::RaycastTop({540, 960}));
        list.commands.clear();
        UiRuntime::BuildDrawList(list);
        benchmark::DoNotOptimize(list.commands.data());
    }
    SetFrameFraction(state);
    UiRuntime::ResetAll();
}
BENCHMARK(BM_UiFrame500Widgets);

static void BM_UiFrame500WidgetsSoftware1080x1920(benchmark::State& state) {
    UiRuntime::ResetAll();
    SdlBackend backend;
    if (!benchsupport::StartOffscreen(backend, {1080, 1920}, state)) return;
    UiRuntime::SetMeasurer([&backend](const std::string& font, float size, const std::string& text, float wrap) {
        return backend.MeasureText(font, size, text, wrap);
    });
    GameObject* moving = BuildScene();
    DrawList list;
    UiRuntime::Layout(backend.ScreenSize());
    UiRuntime::BuildDrawList(list);
    backend.Present(list);  // first frame: fonts and text textures load
    float x = 0;
    for (auto _ : state) {
        moving->rectTransform()->SetAnchoredPosition({x, 0});
        x = x > 100 ? 0 : x + 1;
        UiRuntime::Layout(backend.ScreenSize());
        list.commands.clear();
        UiRuntime::BuildDrawList(list);
        backend.Present(list);
    }
    moving->rectTransform()->SetAnchoredPosition({0, 0});
    SaveShot(backend, list);
    SetFrameFraction(state);
    UiRuntime::ResetAll();
    backend.Shutdown();
}
BENCHMARK(BM_UiFrame500WidgetsSoftware1080x1920)->Unit(benchmark::kMillisecond);

// The game screen frame by frame. Arg 0: a still ring (the same frame again); arg 1: the
// ring turning, so all twelve beads move and change size every frame as a tween drives them.
static void BM_GameScreenSoftware1080x1920(benchmark::State& state) {
    UiRuntime::ResetAll();
    Resources::SetRoot(benchsupport::AssetsDir());
    SdlBackend backend;
    if (!benchsupport::StartOffscreen(backend, {1080, 1920}, state)) return;
    UiRuntime::SetMeasurer([&backend](const std::string& font, float size, const std::string& text, float wrap) {
        return backend.MeasureText(font, size, text, wrap);
    });
    std::vector<GameObject*> beads = BuildGameScreen();
    const bool turning = state.range(0) != 0;
    DrawList list;
    // One frame first so that loading the art is not counted as drawing it.
    UiRuntime::Layout(backend.ScreenSize());
    UiRuntime::BuildDrawList(list);
    backend.Present(list);
    int frame = 0;
    for (auto _ : state) {
        if (turning) {
            // One step takes 0.3 s (18 frames), then the next tap starts another.
            const float phase = static_cast<float>(frame++) / 18.f;
            for (int i = 0; i < 12; ++i) PlaceBead(beads[static_cast<size_t>(i)], i, phase);
        }
        UiRuntime::Layout(backend.ScreenSize());
        list.commands.clear();
        UiRuntime::BuildDrawList(list);
        backend.Present(list);
    }
    for (int i = 0; i < 12; ++i) PlaceBead(beads[static_cast<size_t>(i)], i, turning ? 0.5f : 0);
    SaveShot(backend, list);
    if (list.commands.size() < 20) {
        state.SkipWithError("the game screen's art did not load (run from the source tree or set PB_ASSETS)");
    }
    SetFrameFraction(state);
    UiRuntime::ResetAll();
    backend.Shutdown();
}
BENCHMARK(BM_GameScreenSoftware1080x1920)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
