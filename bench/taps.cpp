// Taps per second while the screen fills with what earlier taps left: each tap on the ring
// leaves a floating label over it (as every bead does), with N labels already there.
// Each tap's keyed tween starts beside N others. A tap should cost the same whatever N:
// after the runs, each case is printed as a ratio to its N = 0 run (1.0 is the goal; a
// cost that grows with N shows as a ratio that grows with it).
//   BM_TapsOverLabels/N   200 taps of one frame through the event system, after its first
//   BM_KeyedTweenAmong/N  a keyed tween started (killing the older one of its key)
//   BM_PlayAmongBusy/N    a click played while N earlier clicks still sound, as in a burst
//                         of taps within one frame
//   BM_ItemPutAmongIdle/N an item given back to the item pool (and taken again) while N
//                         others wait there idle, as the floating texts of earlier taps
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "engine/Input.h"
#include "engine/Resources.h"
#include "engine/backend/headless/HeadlessAudioDevice.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRuntime.h"
#include "game/audio/SoundManager.h"
#include "game/ui/NodePool.h"
#include "game/ui/UIItemPool.h"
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

void BM_PlayAmongBusy(benchmark::State& state) {
    using game::SoundManager;
    // The clock stands still, so no voice ends by itself: every earlier click stays busy.
    const double now = 0;
    HeadlessAudioDevice device([&now] { return now; });
    const std::string file = (std::filesystem::temp_directory_path() / "pb_bench_taps_click.wav").string();
    std::ofstream(file) << "not a WAV header: the device takes it for 0.1 s";
    SoundManager::Reset();
    SoundManager::SetClock([&now] { return now; });
    SoundManager::Create(&device);
    SoundManager::AddSound(device.LoadClip(file), "Click", game::soundTrack::EffectSound, "All", false);
    for (int64_t i = 0; i < state.range(0); ++i) (void)SoundManager::Play("Click");
    int64_t plays = 0;
    for (auto _ : state) {
        // Stopped at once, as its end would, so the pool does not grow over the iterations.
        SoundManager::Play("Click")->Stop();
        // A frame's step (untimed) drops the ended ones from the playing list, as in the game.
        if (++plays % 1024 == 0) {
            state.PauseTiming();
            SoundManager::LateUpdate();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    SoundManager::Reset();
    std::filesystem::remove(file);
}
BENCHMARK(BM_PlayAmongBusy)->Arg(0)->Arg(1000)->Arg(10000);

class PooledItem : public game::UIBaseComp {};

void BM_ItemPutAmongIdle(benchmark::State& state) {
    constexpr const char* kItem = "Prefab/UI/Test/Item";
    const char* assets = std::getenv("PB_ASSETS");
    Resources::SetRoot(assets ? assets : "assets");
    UiRuntime::ResetAll();
    game::UIItemPool::Reset();
    game::NodePool::Reset();
    auto* canvas = Scene::Create("Canvas");
    canvas->AddComponent<Canvas>();
    std::vector<PooledItem*> idle;
    for (int64_t i = 0; i < state.range(0); ++i) idle.push_back(game::UIItemPool::Get<PooledItem>(kItem, canvas));
    PooledItem* mine = game::UIItemPool::Get<PooledItem>(kItem, canvas);
    if (!mine) {
        state.SkipWithError("the item template did not load (run from the source tree or set PB_ASSETS)");
        return;
    }
    for (PooledItem* item : idle) game::UIItemPool::Put(kItem, item);
    for (auto _ : state) {
        game::UIItemPool::Put(kItem, mine);
        mine = game::UIItemPool::Get<PooledItem>(kItem, canvas);  // the oldest idle one
    }
    state.SetItemsProcessed(state.iterations());
    game::UIItemPool::Reset();
    game::NodePool::Reset();
    UiRuntime::ResetAll();
}
BENCHMARK(BM_ItemPutAmongIdle)->Arg(0)->Arg(1000)->Arg(10000);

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
