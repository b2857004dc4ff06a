// Eases: the standard Penner curves, mapping progress 0..1 to eased progress.
//
// Every ease maps 0 to 0 and 1 to 1; Back and Elastic overshoot in between. Inputs
// outside 0..1 are clamped (NaN counts as 0). OutQuad is the default of every tween.
#pragma once

namespace tween {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
    Count
};

constexpr Ease kDefaultEase = Ease::OutQuad;

[[nodiscard]] float Evaluate(Ease ease, float t);
// "OutQuad" and so on; "?" for values outside the enumeration.
[[nodiscard]] const char* EaseName(Ease ease);

}  // namespace tween
