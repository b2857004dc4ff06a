// Time: the frame's clock as gameplay sees it.
//
// All values are seconds. `DeltaTime` is scaled game time of the current frame (0 while
// the time scale is 0); `UnscaledDeltaTime` is what the backend's clock fed in. The frame
// loop calls `BeginFrame` once per frame before anything else runs; nothing else writes
// here, and no gameplay code reads the wall clock.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    [[nodiscard]] static double Now() { return _s.time; }              // scaled seconds since start
    [[nodiscard]] static float DeltaTime() { return _s.delta; }        // scaled seconds of this frame
    [[nodiscard]] static double UnscaledNow() { return _s.unscaled; }  // unscaled seconds since start
    [[nodiscard]] static float UnscaledDeltaTime() { return _s.unscaledDelta; }
    [[nodiscard]] static int64_t FrameCount() { return _s.frame; }  // frames begun so far
    [[nodiscard]] static float TimeScale() { return _s.scale; }
    static void SetTimeScale(float scale) { _s.scale = scale < 0.f ? 0.f : scale; }

    // Starts a frame that lasted `unscaledSeconds` (negative values count as 0).
    static void BeginFrame(double unscaledSeconds);
    // Back to frame 0, time 0, scale 1 (tests and a fresh app).
    static void Reset();

private:
    struct State {
        double time = 0;
        double unscaled = 0;
        float delta = 0;
        float unscaledDelta = 0;
        float scale = 1;
        int64_t frame = 0;
    };
    static State _s;
};

inline Time::State Time::_s;

}  // namespace engine
