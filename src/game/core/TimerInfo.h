// TimerInfo: one timer of the frame service (Observable).
//
// `target` is the period: seconds of scaled game time, or frames when `isFrame`.
// `current` is what is left of the running period. `loopCount` is the number of
// firings left; 0 or negative repeats until removed. An empty `flag` means no label.
#pragma once

#include <cstdint>
#include <string>

#include "game/core/Delegate.h"

namespace game {

struct TimerInfo {
    int64_t guid = 0;  // unique within the run, always an unsigned 32-bit value
    float target = 0;
    float current = 0;
    Action<> callback;
    int loopCount = 1;
    bool isFrame = false;
    bool isPuase = false;
    std::string flag;
};

}  // namespace game
