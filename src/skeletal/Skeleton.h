// Skeleton: one instance's pose over shared SkeletonData.
//
// Bones hold a local transform (setup values changed by animations) and, after
// UpdateWorldTransform, a world matrix: parent world × local, the root under the
// skeleton's own placement (x, y, scaleX, scaleY; a negative scale mirrors). A local
// transform is translate(x, y) · the axes rotated by rotation + shearX (x axis) and
// rotation + 90 + shearY (y axis), scaled by scaleX and scaleY.
//
// Slots show one attachment each, looked up by name in the current skin, then in the
// data's default skin. Changing the skin looks every shown attachment up again by name.
// The instance never changes its data; two instances of one data are independent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "skeletal/SkeletonData.h"

namespace skeletal {

struct Bone {
    const BoneData* data = nullptr;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    Affine world;  // skeleton units → the skeleton's placement space
    void SetToSetupPose();
    [[nodiscard]] Affine Local() const;
};

struct Slot {
    const SlotData* data = nullptr;
    Rgba color;
    std::string attachmentName;                    // "" shows nothing
    std::shared_ptr<const Attachment> attachment;  // null when none or not found
    uint64_t skinVersion = 0;                      // the skin the lookup was made in
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    [[nodiscard]] const SkeletonData& Data() const { return *_data; }
    [[nodiscard]] const std::shared_ptr<const SkeletonData>& DataPtr() const { return _data; }
    [[nodiscard]] std::vector<Bone>& Bones() { return _bones; }
    [[nodiscard]] const std::vector<Bone>& Bones() const { return _bones; }
    [[nodiscard]] std::vector<Slot>& Slots() { return _slots; }
    [[nodiscard]] const std::vector<Slot>& Slots() const { return _slots; }
    // Slot indices back to front.
    [[nodiscard]] std::vector<int>& DrawOrder() { return _drawOrder; }
    [[nodiscard]] const std::vector<int>& DrawOrder() const { return _drawOrder; }
    [[nodiscard]] Bone* FindBone(const std::string& name);
    [[nodiscard]] Slot* FindSlot(const std::string& name);

    // Placement of the root bone's parent space.
    float x = 0, y = 0, scaleX = 1, scaleY = 1;
    Rgba color;

    void SetToSetupPose();
    void SetBonesToSetupPose();
    // Colours, attachments and the draw order back to the setup values.
    void SetSlotsToSetupPose();
    void UpdateWorldTransform();

    // The skin by name in the data; false (nothing changed) when there is none.
    bool SetSkin(const std::string& name);
    // Any skin (authored or made at run time); null goes back to the default skin only.
    // A skin changed in place must be set again for slots to see the change.
    void SetSkin(std::shared_ptr<const Skin> skin);
    [[nodiscard]] const std::shared_ptr<const Skin>& GetSkin() const { return _skin; }
    // The attachment `name` of slot `slot` in the current skin, else the default skin.
    [[nodiscard]] std::shared_ptr<const Attachment> GetAttachment(int slot, const std::string& name) const;
    // Shows `attachmentName` ("" for none) on the slot; false when the slot is unknown.
    bool SetAttachment(const std::string& slotName, const std::string& attachmentName);
    void ShowAttachment(int slot, const std::string& attachmentName);

private:
    std::shared_ptr<const SkeletonData> _data;
    std::vector<Bone> _bones;
    std::vector<Slot> _slots;
    std::vector<int> _drawOrder;
    std::shared_ptr<const Skin> _skin;
    // Bumped by every SetSkin (also of the same, since changed, skin) so that a slot looks
    // its attachment up again only when the name or the skin changed.
    uint64_t _skinVersion = 1;
};

}  // namespace skeletal
