/*
 * Turns an animation's keys into values at a given time and blends them into a skeleton's current
 * pose by a weight. Bone transforms and slot colours blend gradually, while attachments and draw
 * order cannot be mixed and switch once the weight reaches one half. Both entry points change the
 * pose in place, so call order matters: for a mix, the outgoing animation is applied in full, then
 * the incoming one by its weight, and last MixOutToSetup with that same weight, for whatever only
 * the outgoing one keys.
 */
#include "skeletal/Apply.h"

#include <algorithm>

namespace skeletal {

namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The key pair around `time` and the eased fraction between them.
template <typename Keys>
std::pair<int, float> Span(const Keys& keys, float time) {
    int i = KeyAt(keys, time);
    // A negative index falls back to the first key with fraction 0, so the first key's value also
    // holds before its time. The callers read keys[0] in that case, so a timeline must have at
    // least one key.
    if (i < 0) return {0, 0.f};
    // The last key holds from its time on; this also keeps keys[i + 1] below within range.
    if (i >= static_cast<int>(keys.size()) - 1) return {static_cast<int>(keys.size()) - 1, 0.f};
    const float t0 = keys[i].time, t1 = keys[i + 1].time;
    // For keys at 1 and 3, time 1.5 gives 0.25, which the curve of the earlier key then eases.
    return {i, keys[i].curve.Apply((time - t0) / (t1 - t0))};
}

}  // namespace

// The result is relative to the setup pose: ApplyAnimation adds it for rotation, translation and
// shear and multiplies by it for scale. Rotation uses only the first value.
BoneSample SampleBone(const BoneTimeline& timeline, float time) {
    const auto& keys = timeline.keys;
    auto [i, f] = Span(keys, time);
    const auto& k = keys[i];
    if (f <= 0 || i + 1 >= static_cast<int>(keys.size())) return {k.a, k.b};
    const auto& n = keys[i + 1];
    // Turning from 170 to -170 goes 20 degrees forward, so halfway gives 180; a plain Lerp would
    // swing back through 0.
    if (timeline.type == BoneTimeline::Type::Rotate) return {k.a + ShortestDelta(k.a, n.a) * f, 0};
    return {Lerp(k.a, n.a, f), Lerp(k.b, n.b, f)};
}

Rgba SampleColor(const ColorTimeline& timeline, float time) {
    const auto& keys = timeline.keys;
    auto [i, f] = Span(keys, time);
    const Rgba& k = keys[i].color;
    if (f <= 0 || i + 1 >= static_cast<int>(keys.size())) return k;
    const Rgba& n = keys[i + 1].color;
    return {Lerp(k.r, n.r, f), Lerp(k.g, n.g, f), Lerp(k.b, n.b, f), Lerp(k.a, n.a, f)};
}

// Each value moves from its present state toward the keyed one by alpha, so properties this
// animation does not key keep what earlier calls left there.
void ApplyAnimation(const Animation& animation, Skeleton& skeleton, float time, float alpha) {
    if (alpha <= 0) return;
    auto& bones = skeleton.Bones();
    for (const auto& tl : animation.bones) {
        Bone& bone = bones[tl.bone];
        const BoneData& setup = *bone.data;
        BoneSample s = SampleBone(tl, time);
        switch (tl.type) {
            case BoneTimeline::Type::Rotate: {
                float target = setup.rotation + s.a;
                // At 350 with a target of 10 and alpha 0.5, the bone turns 10 degrees on to 360.
                // The angle is not wrapped back, so rotation may leave the range of one turn.
                bone.rotation += ShortestDelta(bone.rotation, target) * alpha;
                break;
            }
            case BoneTimeline::Type::Translate:
                bone.x = Lerp(bone.x, setup.x + s.a, alpha);
                bone.y = Lerp(bone.y, setup.y + s.b, alpha);
                break;
            case BoneTimeline::Type::Scale:
                // A scale key of 1 means the setup scale. With a setup of 2 and a key of 1.5 the
                // target is 3, and alpha 0.5 from 2 gives 2.5.
                bone.scaleX = Lerp(bone.scaleX, setup.scaleX * s.a, alpha);
                bone.scaleY = Lerp(bone.scaleY, setup.scaleY * s.b, alpha);
                break;
            case BoneTimeline::Type::Shear:
                bone.shearX = Lerp(bone.shearX, setup.shearX + s.a, alpha);
                bone.shearY = Lerp(bone.shearY, setup.shearY + s.b, alpha);
                break;
        }
    }
    auto& slots = skeleton.Slots();
    for (const auto& tl : animation.colors) {
        // Unlike bone keys, colours are absolute and replace the setup colour instead of modifying
        // it.
        Rgba c = SampleColor(tl, time);
        Rgba& cur = slots[tl.slot].color;
        cur = {Lerp(cur.r, c.r, alpha), Lerp(cur.g, c.g, alpha), Lerp(cur.b, c.b, alpha), Lerp(cur.a, c.a, alpha)};
    }
    if (alpha < 0.5f) return;
    for (const auto& tl : animation.attachments) {
        int i = KeyAt(tl.keys, time);
        // A negative index leaves the slot as it is, where bones and colours would take their
        // first key.
        if (i >= 0) skeleton.ShowAttachment(tl.slot, tl.keys[i].name);
    }
    if (int i = KeyAt(animation.drawOrder.keys, time); i >= 0) {
        const auto& order = animation.drawOrder.keys[i].order;
        auto& drawOrder = skeleton.DrawOrder();
        // An empty order in a key stands for the slots' own index order.
        if (order.empty()) {
            for (size_t s = 0; s < drawOrder.size(); ++s) drawOrder[s] = static_cast<int>(s);
        } else {
            drawOrder = order;
        }
    }
}

// Without this step, a property keyed only by `from` would stay fully posed during the mix and
// jump when it ends. If `from` put x at 10 and the setup is 0, alpha 0.25 gives 7.5 and alpha 1
// gives 0.
void MixOutToSetup(const Animation& from, const Animation& to, Skeleton& skeleton, float alpha) {
    if (alpha <= 0) return;
    auto& bones = skeleton.Bones();
    for (const auto& tl : from.bones) {
        // The incoming animation has already blended this property, so pulling it toward the setup
        // pose would spoil its result.
        if (to.Keys(PropertyOf(tl))) continue;
        Bone& bone = bones[tl.bone];
        const BoneData& setup = *bone.data;
        switch (tl.type) {
            case BoneTimeline::Type::Rotate:
                bone.rotation += ShortestDelta(bone.rotation, setup.rotation) * alpha;
                break;
            case BoneTimeline::Type::Translate:
                bone.x = Lerp(bone.x, setup.x, alpha);
                bone.y = Lerp(bone.y, setup.y, alpha);
                break;
            case BoneTimeline::Type::Scale:
                bone.scaleX = Lerp(bone.scaleX, setup.scaleX, alpha);
                bone.scaleY = Lerp(bone.scaleY, setup.scaleY, alpha);
                break;
            case BoneTimeline::Type::Shear:
                bone.shearX = Lerp(bone.shearX, setup.shearX, alpha);
                bone.shearY = Lerp(bone.shearY, setup.shearY, alpha);
                break;
        }
    }
    auto& slots = skeleton.Slots();
    for (const auto& tl : from.colors) {
        if (to.Keys(PropertyId(PropertyKind::Color, tl.slot))) continue;
        Rgba& cur = slots[tl.slot].color;
        const Rgba& c = slots[tl.slot].data->color;
        cur = {Lerp(cur.r, c.r, alpha), Lerp(cur.g, c.g, alpha), Lerp(cur.b, c.b, alpha), Lerp(cur.a, c.a, alpha)};
    }
    // The threshold matches the one in ApplyAnimation, so old attachments go back to setup at the
    // same weight at which new ones appear.
    if (alpha < 0.5f) return;
    for (const auto& tl : from.attachments) {
        if (to.Keys(PropertyId(PropertyKind::Attachment, tl.slot))) continue;
        skeleton.ShowAttachment(tl.slot, slots[tl.slot].data->attachment);
    }
    // Draw order is one timeline for the whole skeleton, so any draw order key in `to` is enough
    // to leave the order alone.
    if (!from.drawOrder.keys.empty() && to.drawOrder.keys.empty()) {
        auto& drawOrder = skeleton.DrawOrder();
        for (size_t s = 0; s < drawOrder.size(); ++s) drawOrder[s] = static_cast<int>(s);
    }
}

}  // namespace skeletal
