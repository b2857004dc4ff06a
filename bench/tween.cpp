// One frame of the tween manager with many running tweens: the cost per frame of a
// busy screen. Tweens are long enough never to finish during a run.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Math.h"
#include "tween/TweenManager.h"

namespace {

using tween::TweenManager;

constexpr float kFrame = 1.f / 60;
// At 1/60 s a frame, a tween of 1e6 s needs about 60 million updates to end, so the number running
// stays constant.
constexpr float kLongSeconds = 1e6f;

void BM_FloatTweensOneFrame(benchmark::State& state) {
    TweenManager::Reset();
    const int count = static_cast<int>(state.range(0));
    // Sized once and not resized afterwards, because the setters hold raw pointers to its
    // elements.
    std::vector<float> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        float* v = &values[static_cast<std::size_t>(i)];
        TweenManager::To(0.f, 1.f, kLongSeconds, [v](float x) { *v = x; });
    }
    for (auto _ : state) {
        TweenManager::Update(kFrame);
        benchmark::DoNotOptimize(values.data());
    }
    // Counts tweens, not frames: with 1000 tweens, one iteration adds 1000 items.
    state.SetItemsProcessed(state.iterations() * count);
    // The setters point into `values`, so the manager is reset before that vector goes out of
    // scope.
    TweenManager::Reset();
}
BENCHMARK(BM_FloatTweensOneFrame)->Arg(1000);

void BM_Vec3TweensOneFrame(benchmark::State& state) {
    TweenManager::Reset();
    const int count = static_cast<int>(state.range(0));
    std::vector<engine::Vec3> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        engine::Vec3* v = &values[static_cast<std::size_t>(i)];
        // This overload reads its start through a getter, unlike the fixed 0 to 1 of the float
        // case.
        TweenManager::To([v] { return *v; }, [v](engine::Vec3 x) { *v = x; }, engine::Vec3{100, 50, 1}, kLongSeconds);
    }
    for (auto _ : state) {
        TweenManager::Update(kFrame);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
    TweenManager::Reset();
}
BENCHMARK(BM_Vec3TweensOneFrame)->Arg(1000);

}  // namespace
