// Taps per second while the screen fills with what earlier taps left: each tap on the ring
// leaves a floating label over it (as every bead does), with N labels already there.
// Each tap's keyed tween starts beside N others. A tap should cost the same whatever N:
// after the runs, each case is printed as a ratio to its N = 0 run (1.0 is the goal; a
// cost that grows with N shows as a ratio that grows with it).
//   BM_TapsOverLabels/N   200 taps of one frame through the event system, after its first
//   BM_KeyedTweenAmong/N  a keyed tween started (killing the older one of its key)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "engine/Input.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRuntime.h"
#include "tween/TweenManager.h"

namespace {

using namespace engine;

constexpr int kTapsPerFrame = 200;

// On each click: a label over everything, as the game panel's floating texts.
class Spawner : public Component, public IPointerClickHandler {
public:
    GameObject* layer = nullptr;
    int clicks = 0;
    void OnPointerClick(PointerEventData&) override {
        ++clicks;
        Label(layer);
    }
    static void Label(GameObject* layer) {
        auto* label = Scene::Create("Label", layer);
        label->rectTransform()->SetSizeDelta({300, 80});
        label->AddComponent<Text>();
    }
    std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

Spawner* BuildScene(int labels) {
    UiRuntime::ResetAll();
    auto* canvas = Scene::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    auto* ring = Scene::Create("Ring", canvas);
    ring->rectTransform()->SetSizeDelta({400, 400});
    ring->AddComponent<Image>();
    auto* spawner = ring->AddComponent<Spawner>();
    spawner->layer = canvas;
    for (int i = 0; i < labels; ++i) Spawner::Label(canvas);
    UiRuntime::Layout({1080, 1920});
    return spawner;
}

void BM_TapsOverLabels(benchmark::State& state) {
    const int labels = static_cast<int>(state.range(0));
    InputEvent down, up;
    down.type = InputEventType::PointerDown;
    up.type = InputEventType::PointerUp;
    down.position = up.position = {540, 960};
    for (auto _ : state) {
        // The frame's first tap (untimed) meets a scene laid out anew, as every frame's does.
        state.PauseTiming();
        Spawner* spawner = BuildScene(labels);
        UiRuntime::Dispatch(down);
        UiRuntime::Dispatch(up);
        state.ResumeTiming();
        for (int i = 0; i < kTapsPerFrame; ++i) {
            UiRuntime::Dispatch(down);
            UiRuntime::Dispatch(up);
        }
        if (spawner->clicks != kTapsPerFrame + 1) state.SkipWithError("a tap was lost");
    }
    state.SetItemsProcessed(state.iterations() * kTapsPerFrame);
    UiRuntime::ResetAll();
}
BENCHMARK(BM_TapsOverLabels)->Arg(0)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_KeyedTweenAmong(benchmark::State& state) {
    tween::TweenManager::Reset();
    const int others = static_cast<int>(state.range(0));
    std::vector<int> targets(static_cast<size_t>(others));
    for (int& t : targets) tween::TweenManager::To(0.f, 1.f, 1e6f, [](float) {}, {&t, 1});
    int mine = 0;
    int64_t started = 0;
    for (auto _ : state) {
        tween::TweenManager::To(0.f, 1.f, 1e6f, [](float) {}, {&mine, 1});
        // A frame's update (untimed) clears the killed ones away, as in the game.
        if (++started % 1024 == 0) {
            state.PauseTiming();
            tween::TweenManager::Update(0);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    tween::TweenManager::Reset();
}
BENCHMARK(BM_KeyedTweenAmong)->Arg(0)->Arg(1000)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, time] : reporter.times) {
        const auto slash = name.rfind('/');
        if (slash == std::string::npos) continue;
        auto base = reporter.times.find(name.substr(0, slash) + "/0");
        if (base == reporter.times.end() || base->second <= 0) continue;
        std::printf("ratio %-28s %6.2f x its N = 0 run\n", name.c_str(), time / base->second);
    }
    benchmark::Shutdown();
    return 0;
}
