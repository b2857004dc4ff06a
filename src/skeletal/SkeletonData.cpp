/*
 * Provides what posing, batching and repacking ask of the authored data: quad corners, skin
 * entries, eased fractions, property ids and lookups by name. The name lookups scan in order and
 * return the first match, or -1 or null when there is none, so callers must test the result before
 * using it.
 */
#include "skeletal/SkeletonData.h"

#include <algorithm>
#include <cmath>

namespace skeletal {

std::shared_ptr<Attachment> Attachment::CopyWithRegion(const TextureRegion& newRegion) const {
    auto copy = std::make_shared<Attachment>(*this);
    copy->region = newRegion;
    return copy;
}

// Scales, then rotates, then moves each corner. A 10x4 quad at the origin turned by 90 degrees has
// its bottom-left corner (-5, -2) moved to (2, -5). The corner order must match the texture
// coordinates in BuildBatches, and `offsets` stays stale after a placement change until this runs.
void Attachment::UpdateRegionOffsets() {
    const float hw = width / 2 * scaleX, hh = height / 2 * scaleY;
    const float c = std::cos(rotation * kDegRad), s = std::sin(rotation * kDegRad);
    const Vec2 corners[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i)
        offsets[i] = {x + corners[i].x * c - corners[i].y * s, y + corners[i].x * s + corners[i].y * c};
}

void Skin::SetAttachment(int slot, const std::string& name, std::shared_ptr<const Attachment> attachment) {
    // Null removes the entry, so the map never stores a null attachment and code walking
    // Attachments() can dereference each one.
    if (!attachment) {
        _attachments.erase({slot, name});
        return;
    }
    _attachments[{slot, name}] = std::move(attachment);
}

// The result points into the map entry and is valid until that entry is erased or the skin
// cleared.
const std::shared_ptr<const Attachment>* Skin::Find(int slot, const std::string& name) const {
    auto it = _attachments.find({slot, name});
    return it == _attachments.end() ? nullptr : &it->second;
}

const Attachment* Skin::Get(int slot, const std::string& name) const {
    const auto* found = Find(slot, name);
    return found ? found->get() : nullptr;
}

void Skin::AddAttachments(const Skin& other) {
    for (const auto& [key, attachment] : other._attachments) _attachments[key] = attachment;
}

float Curve::Apply(float t) const {
    t = std::clamp(t, 0.f, 1.f);
    switch (type) {
        case Type::Linear: return t;
        // Holds the start value for the whole interval: 0.99 gives 0, and only 1 gives 1.
        case Type::Stepped: return t >= 1.f ? 1.f : 0.f;
        case Type::Bezier: break;
    }
    // x(s) is monotonic for x1, x2 in 0..1, so bisection always finds the one s with
    // x(s) = t; 24 halvings are below float precision.
    auto bez = [](float s, float p1, float p2) {
        // One coordinate of a cubic whose end points are 0 and 1, so the first term drops out.
        // With p1 = p2 = 0.25, s = 0.5 gives 0.3125.
        float inv = 1 - s;
        return 3 * inv * inv * s * p1 + 3 * inv * s * s * p2 + s * s * s;
    };
    float lo = 0, hi = 1, s = t;
    for (int i = 0; i < 24; ++i) {
        s = (lo + hi) / 2;
        if (bez(s, x1, x2) < t) lo = s;
        else hi = s;
    }
    // The s found on the x side is used for y. The result is not clamped, so y1 or y2 outside 0..1
    // can overshoot.
    return bez((lo + hi) / 2, y1, y2);
}

bool Animation::HasEvent(const std::string& eventName, const std::vector<EventData>& eventData) const {
    return std::any_of(events.begin(), events.end(), [&](const EventKey& k) {
        // The range test comes first so that a key whose index lies outside `eventData` counts as
        // no match.
        return k.event >= 0 && k.event < static_cast<int>(eventData.size()) && eventData[k.event].name == eventName;
    });
}

bool Animation::Keys(uint32_t property) const {
    // Relies on `properties` being sorted; out of order, the search could miss a keyed property.
    return std::binary_search(properties.begin(), properties.end(), property);
}

uint32_t PropertyOf(const BoneTimeline& timeline) {
    PropertyKind kind = PropertyKind::Rotate;
    switch (timeline.type) {
        case BoneTimeline::Type::Rotate: kind = PropertyKind::Rotate; break;
        case BoneTimeline::Type::Translate: kind = PropertyKind::Translate; break;
        case BoneTimeline::Type::Scale: kind = PropertyKind::Scale; break;
        case BoneTimeline::Type::Shear: kind = PropertyKind::Shear; break;
    }
    // The kind sits above the low 24 bits that hold the bone: Scale on bone 5 gives 0x02000005.
    return PropertyId(kind, timeline.bone);
}

namespace {
template <typename V>
int IndexOf(const V& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}
}  // namespace

int SkeletonData::FindBone(const std::string& n) const { return IndexOf(bones, n); }
int SkeletonData::FindSlot(const std::string& n) const { return IndexOf(slots, n); }
int SkeletonData::FindEvent(const std::string& n) const { return IndexOf(events, n); }

// The temporary shared_ptr goes away here, but `skins` still owns the skin, so the raw pointer
// lasts as long as that entry.
const Skin* SkeletonData::FindSkin(const std::string& n) const { return FindSkinShared(n).get(); }

std::shared_ptr<const Skin> SkeletonData::FindSkinShared(const std::string& n) const {
    for (const auto& s : skins)
        if (s->Name() == n) return s;
    return nullptr;
}

const Animation* SkeletonData::FindAnimation(const std::string& n) const {
    for (const auto& a : animations)
        if (a.name == n) return &a;
    return nullptr;
}

}  // namespace skeletal
