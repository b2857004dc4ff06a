// Sampling and applying animations to a skeleton's local pose.
//
// Sampling at time t: before the first key a timeline of values holds its first key (an
// attachment or draw-order timeline changes nothing yet), after the last key its last one; between keys i and i+1 it
// eases by key i's curve (stepped holds key i until i+1). Rotations interpolate the short way round.
//
// Keyed values are relative to the setup pose: rotate, translate and shear add to it,
// scale multiplies it. Applying with weight `alpha` moves each keyed property from its
// current value toward the sampled one by alpha (rotation the short way); attachment and
// draw-order keys apply when alpha ≥ 0.5. Applying never fires events (AnimationState
// does, from time alone).
#pragma once

#include "skeletal/Skeleton.h"

namespace skeletal {

struct BoneSample {
    float a = 0, b = 0;
};
[[nodiscard]] BoneSample SampleBone(const BoneTimeline& timeline, float time);
[[nodiscard]] Rgba SampleColor(const ColorTimeline& timeline, float time);
// Index of the key in effect at `time` (-1 before the first key).
template <typename Keys>
[[nodiscard]] int KeyAt(const Keys& keys, float time);

void ApplyAnimation(const Animation& animation, Skeleton& skeleton, float time, float alpha);
// Moves what `from` keys and `to` does not toward the setup pose by `alpha`, so a mix
// ends exactly in `to`'s pose without a jump.
void MixOutToSetup(const Animation& from, const Animation& to, Skeleton& skeleton, float alpha);

template <typename Keys>
int KeyAt(const Keys& keys, float time) {
    // The last key with key.time <= time.
    int lo = 0, hi = static_cast<int>(keys.size());
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (keys[mid].time <= time) lo = mid + 1;
        else hi = mid;
    }
    return lo - 1;
}

}  // namespace skeletal
