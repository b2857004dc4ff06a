// SkeletonData: the authored, immutable description of one skeleton — bones, slots,
// skins with their attachments, events and animations — as loaded by SkeletonJson.
//
// Loaded once per path and shared (shared_ptr<const SkeletonData>); instances (Skeleton,
// AnimationState) point at it and never change it. Indices (bone, slot, event) are
// positions in the vectors below and were checked by the loader, so runtime code indexes
// without further checks. Units: skeleton units (the authored pixel space, y up),
// degrees counter-clockwise, seconds.
//
// Skins and attachments are shared_ptr so that run-time skins (dressing, repacking) can
// mix authored attachments with generated ones without copying them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "skeletal/Affine.h"

namespace skeletal {

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Rgba&) const = default;
};

enum class BlendMode { Normal, Additive };

struct BoneData {
    std::string name;
    int parent = -1;  // index of an earlier bone; -1 for the root
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

struct SlotData {
    std::string name;
    int bone = 0;
    Rgba color;
    std::string attachment;  // the setup attachment; "" for none
    BlendMode blend = BlendMode::Normal;
};

// Where an attachment's pixels are: a rectangle of a texture. `texture` is the image's
// file path (or a runtime texture's name after repacking); `pageWidth/Height` its size in
// pixels; the rectangle is in the page's pixels with y down.
struct TextureRegion {
    std::string name;
    std::string texture;
    int pageWidth = 0, pageHeight = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TextureRegion&) const = default;
    // Normalised texture coordinates of the rectangle's corners.
    [[nodiscard]] float U0() const { return static_cast<float>(x) / static_cast<float>(pageWidth); }
    [[nodiscard]] float V0() const { return static_cast<float>(y) / static_cast<float>(pageHeight); }
    [[nodiscard]] float U1() const { return static_cast<float>(x + width) / static_cast<float>(pageWidth); }
    [[nodiscard]] float V1() const { return static_cast<float>(y + height) / static_cast<float>(pageHeight); }
};

struct Attachment {
    enum class Type { Region, Mesh };
    Type type = Type::Region;
    std::string name;
    Rgba color;
    TextureRegion region;  // texture.empty() means the attachment draws nothing

    // Region: a quad of width × height centred on (x, y) in the bone's space, rotated and
    // scaled there. Its four corners in the bone's space are `offsets` (bottom-left,
    // bottom-right, top-right, top-left), computed by the loader.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    std::array<Vec2, 4> offsets{};

    // Mesh: vertices in the bone's space, `uvs` normalised over the region (0..1 each,
    // v down), triangles as vertex indices. A linked mesh shares its parent's geometry
    // and has its own region; `parentMesh` names the parent for the record.
    std::shared_ptr<const std::vector<Vec2>> vertices;
    std::shared_ptr<const std::vector<Vec2>> uvs;
    std::shared_ptr<const std::vector<uint16_t>> triangles;
    std::string parentMesh;

    // Region: recomputes `offsets` from the placement fields.
    void UpdateRegionOffsets();
    // A copy showing `newRegion` instead (meshes keep their geometry, shared).
    [[nodiscard]] std::shared_ptr<Attachment> CopyWithRegion(const TextureRegion& newRegion) const;
};

// A skin: (slot index, attachment name) → attachment. Mutable at run time; the authored
// skins inside SkeletonData are reached through shared_ptr<const Skin> only.
class Skin {
public:
    using Key = std::pair<int, std::string>;
    explicit Skin(std::string name) : _name(std::move(name)) {}
    [[nodiscard]] const std::string& Name() const { return _name; }
    void SetAttachment(int slot, const std::string& name, std::shared_ptr<const Attachment> attachment);
    // Null when absent.
    [[nodiscard]] const std::shared_ptr<const Attachment>* Find(int slot, const std::string& name) const;
    [[nodiscard]] const Attachment* Get(int slot, const std::string& name) const;
    // Copies every attachment of `other`, replacing entries with the same key.
    void AddAttachments(const Skin& other);
    void Clear() { _attachments.clear(); }
    [[nodiscard]] const std::map<Key, std::shared_ptr<const Attachment>>& Attachments() const { return _attachments; }
    [[nodiscard]] size_t Size() const { return _attachments.size(); }

private:
    std::string _name;
    std::map<Key, std::shared_ptr<const Attachment>> _attachments;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// ---- timelines ----

// Interpolation from a key to the next one. Bezier: the CSS cubic-bezier control points
// (x1, y1, x2, y2) over the normalised key interval, x1 and x2 within 0..1.
struct Curve {
    enum class Type { Linear, Stepped, Bezier };
    Type type = Type::Linear;
    float x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    // The eased fraction for `t` in 0..1.
    [[nodiscard]] float Apply(float t) const;
};

// A timeline of one bone property with one or two values per key.
struct BoneTimeline {
    enum class Type { Rotate, Translate, Scale, Shear };
    Type type = Type::Rotate;
    int bone = 0;
    struct Key {
        float time = 0;
        float a = 0, b = 0;  // rotate: a (degrees); others: (x, y)
        Curve curve;
    };
    std::vector<Key> keys;  // strictly increasing times
};

struct AttachmentTimeline {
    int slot = 0;
    struct Key {
        float time = 0;
        std::string name;  // "" hides the slot
    };
    std::vector<Key> keys;
};

struct ColorTimeline {
    int slot = 0;
    struct Key {
        float time = 0;
        Rgba color;
        Curve curve;
    };
    std::vector<Key> keys;
};

// Each key gives the whole draw order (slot indices, back to front); an empty order means
// the setup order.
struct DrawOrderTimeline {
    struct Key {
        float time = 0;
        std::vector<int> order;
    };
    std::vector<Key> keys;
};

struct EventKey {
    float time = 0;
    int event = 0;  // index into SkeletonData::events
    // Values of this key; default to the event's own.
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Animation {
    std::string name;
    float duration = 0;  // seconds: the last key of any timeline (or the authored value)
    std::vector<BoneTimeline> bones;
    std::vector<AttachmentTimeline> attachments;
    std::vector<ColorTimeline> colors;
    DrawOrderTimeline drawOrder;
    std::vector<EventKey> events;  // sorted by time (equal times keep authored order)
    // Every property some timeline sets (PropertyId), sorted: mixing asks whether the
    // animation mixed in keys what the one mixed out keyed.
    std::vector<uint32_t> properties;
    [[nodiscard]] bool HasEvent(const std::string& name, const std::vector<EventData>& eventData) const;
    [[nodiscard]] bool Keys(uint32_t property) const;
};

enum class PropertyKind : uint32_t { Rotate, Translate, Scale, Shear, Attachment, Color, DrawOrder };
[[nodiscard]] constexpr uint32_t PropertyId(PropertyKind kind, int index) {
    return (static_cast<uint32_t>(kind) << 24) | (static_cast<uint32_t>(index) & 0xffffffu);
}
[[nodiscard]] uint32_t PropertyOf(const BoneTimeline& timeline);

struct SkeletonData {
    std::string name;
    std::string file;             // where it was loaded from (for messages)
    float width = 0, height = 0;  // authored bounds, skeleton units
    std::vector<BoneData> bones;  // parents before children
    std::vector<SlotData> slots;  // setup draw order
    std::vector<std::shared_ptr<const Skin>> skins;
    std::shared_ptr<const Skin> defaultSkin;  // the skin named "default" (may be empty)
    std::vector<EventData> events;
    std::vector<Animation> animations;

    [[nodiscard]] int FindBone(const std::string& name) const;
    [[nodiscard]] int FindSlot(const std::string& name) const;
    [[nodiscard]] int FindEvent(const std::string& name) const;
    [[nodiscard]] const Skin* FindSkin(const std::string& name) const;
    [[nodiscard]] std::shared_ptr<const Skin> FindSkinShared(const std::string& name) const;
    [[nodiscard]] const Animation* FindAnimation(const std::string& name) const;
};

}  // namespace skeletal
