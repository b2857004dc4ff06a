/*
 * Advances two clocks per frame: one by the seconds fed in, one by those seconds times the scale
 * set at that moment.
 */
#include "engine/Time.h"

namespace engine {

void Time::BeginFrame(double unscaledSeconds) {
    if (!(unscaledSeconds > 0)) unscaledSeconds = 0;  // also catches NaN
    _s.unscaledDelta = static_cast<float>(unscaledSeconds);
    _s.unscaled += unscaledSeconds;
    const double scaled = unscaledSeconds * _s.scale;
    _s.delta = static_cast<float>(scaled);
    _s.time += scaled;
    ++_s.frame;
}

void Time::Reset() { _s = State{}; }

}  // namespace engine
