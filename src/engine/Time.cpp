#include "engine/Time.h"

namespace engine {

void Time::BeginFrame(double unscaledSeconds) {
    if (!(unscaledSeconds > 0)) unscaledSeconds = 0;  // also catches NaN
    _unscaledDelta = static_cast<float>(unscaledSeconds);
    _unscaled += unscaledSeconds;
    const double scaled = unscaledSeconds * _scale;
    _delta = static_cast<float>(scaled);
    _time += scaled;
    ++_frame;
}

void Time::Reset() {
    _time = _unscaled = 0;
    _delta = _unscaledDelta = 0;
    _scale = 1;
    _frame = 0;
}

}  // namespace engine
