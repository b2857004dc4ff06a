// Frame-service and event-bus costs: one timer pass over N timers, and one broadcast
// of a bead-sized record to N listeners.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/Time.h"
#include "game/core/EventDispatcher.h"
#include "game/core/Observable.h"

namespace {

// Times the timer pass and the event broadcast with callbacks that do almost nothing, so the
// figures are mostly the services' own cost. Each case resets its service, registers N callbacks
// outside the timed loop, times one pass or broadcast per iteration, and resets again. The reset
// matters because the services are static and would otherwise carry callbacks into the next run.
struct BenchBead {
    int index = 0;
    int skinId = 201;
    std::string name = "bead";
};

int g_sink = 0;
void Tick() { ++g_sink; }

struct BenchListener {
    int seen = 0;
    // Takes the bead by value, so each listener call needs its own BenchBead, name string
    // included.
    void OnBead(BenchBead bead) { seen += bead.index; }
};

// Long periods: the pass counts every timer down without firing, the steady state.
void BM_OnUpdateTimer(benchmark::State& state) {
    game::Observable::Reset();
    engine::Time::Reset();
    for (int64_t i = 0; i < state.range(0); ++i) game::Observable::DelayLoop(1e9f, game::Action<>(&Tick));
    for (auto _ : state) {
        engine::Time::BeginFrame(1.0 / 60);
        game::Observable::OnUpdateTimer();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    game::Observable::Reset();
}
BENCHMARK(BM_OnUpdateTimer)->Arg(10)->Arg(100)->Arg(1000);

// Every timer fires every frame (frame period 1, repeating).
void BM_OnUpdateTimerFiring(benchmark::State& state) {
    game::Observable::Reset();
    for (int64_t i = 0; i < state.range(0); ++i) game::Observable::DelayFrameLoop(1, game::Action<>(&Tick));
    // No BeginFrame here: these timers count passes, not elapsed time.
    for (auto _ : state) game::Observable::OnUpdateTimer();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    game::Observable::Reset();
}
BENCHMARK(BM_OnUpdateTimerFiring)->Arg(10)->Arg(100)->Arg(1000);

void BM_BroadcastBead(benchmark::State& state) {
    game::EventDispatcher::Reset();
    // Sized once and never grown, because each Action below keeps the address of an element.
    std::vector<BenchListener> listeners(static_cast<std::size_t>(state.range(0)));
    for (auto& l : listeners)
        game::EventDispatcher::Register<BenchBead>(game::EventsType::OnClickBead,
                                                   game::Action<BenchBead>(&l, &BenchListener::OnBead));
    BenchBead bead;
    for (auto _ : state) {
        // Cycles 1, 2, ... 11, 0, so twelve broadcasts add 66 to each listener's seen.
        bead.index = (bead.index + 1) % 12;
        game::EventDispatcher::Broadcast(game::EventsType::OnClickBead, bead);
    }
    benchmark::DoNotOptimize(listeners.front().seen);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    game::EventDispatcher::Reset();
}
BENCHMARK(BM_BroadcastBead)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
