/*
 * Holds one instance's pose as local bone values, derives world matrices from them on request and
 * resolves slot attachments by name through the skins. Changing a pose does not refresh the
 * matrices, so UpdateWorldTransform must follow before `world` is read. Setup resets, skin changes
 * and SetAttachment all go through ShowAttachment, which compares a version counter to avoid
 * repeated lookups.
 */
#include "skeletal/Skeleton.h"

#include <cmath>

namespace skeletal {

void Bone::SetToSetupPose() {
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
    shearX = data->shearX;
    shearY = data->shearY;
}

Affine Bone::Local() const {
    // Each axis has its own angle, so shear on one leaves the other alone. Rotation 90 with scaleX
    // 2 gives x axis (0, 2) and y axis (-1, 0).
    const float rx = (rotation + shearX) * kDegRad, ry = (rotation + 90 + shearY) * kDegRad;
    return {std::cos(rx) * scaleX, std::cos(ry) * scaleY, std::sin(rx) * scaleX, std::sin(ry) * scaleY, x, y};
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : _data(std::move(data)) {
    _bones.resize(_data->bones.size());
    for (size_t i = 0; i < _bones.size(); ++i) {
        // Points into the shared data's vector, which `_data` keeps alive as long as this
        // skeleton.
        _bones[i].data = &_data->bones[i];
        _bones[i].parent = _data->bones[i].parent;
    }
    _slots.resize(_data->slots.size());
    for (size_t i = 0; i < _slots.size(); ++i) _slots[i].data = &_data->slots[i];
    SetToSetupPose();
    UpdateWorldTransform();
}

Bone* Skeleton::FindBone(const std::string& name) {
    int i = _data->FindBone(name);
    return i < 0 ? nullptr : &_bones[i];
}

Slot* Skeleton::FindSlot(const std::string& name) {
    int i = _data->FindSlot(name);
    return i < 0 ? nullptr : &_slots[i];
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (auto& b : _bones) b.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    _drawOrder.resize(_slots.size());
    for (size_t i = 0; i < _slots.size(); ++i) {
        _drawOrder[i] = static_cast<int>(i);
        _slots[i].color = _slots[i].data->color;
        ShowAttachment(static_cast<int>(i), _slots[i].data->attachment);
    }
}

void Skeleton::UpdateWorldTransform() {
    // With x = 100 and scaleX = -1, a root bone at x = 10 ends up at 90.
    const Affine placement{scaleX, 0, 0, scaleY, x, y};
    // Parents come first in the data, so one pass suffices.
    for (auto& b : _bones) b.world = (b.parent < 0 ? placement : _bones[b.parent].world) * b.Local();
}

bool Skeleton::SetSkin(const std::string& name) {
    auto skin = _data->FindSkinShared(name);
    // The overload below takes null as a request for the default skin only, so an unknown name
    // must stop here to leave the current skin in place.
    if (!skin) return false;
    SetSkin(std::move(skin));
    return true;
}

void Skeleton::SetSkin(std::shared_ptr<const Skin> skin) {
    _skin = std::move(skin);
    // Must come before the loop: the names are unchanged, so without a new version ShowAttachment
    // would return early for slots already up to date.
    ++_skinVersion;
    for (size_t i = 0; i < _slots.size(); ++i) ShowAttachment(static_cast<int>(i), _slots[i].attachmentName);
}

std::shared_ptr<const Attachment> Skeleton::GetAttachment(int slot, const std::string& name) const {
    if (name.empty()) return nullptr;
    if (_skin)
        if (const auto* found = _skin->Find(slot, name)) return *found;
    if (_data->defaultSkin)
        if (const auto* found = _data->defaultSkin->Find(slot, name)) return *found;
    return nullptr;
}

void Skeleton::ShowAttachment(int slot, const std::string& attachmentName) {
    Slot& s = _slots[slot];
    // Slots start at version 0 and the skeleton at 1, so the first call always looks up. A name
    // that was not found is remembered too, and is searched again only after a skin change.
    if (s.skinVersion == _skinVersion && s.attachmentName == attachmentName) return;
    s.attachmentName = attachmentName;
    s.attachment = GetAttachment(slot, attachmentName);
    s.skinVersion = _skinVersion;
}

bool Skeleton::SetAttachment(const std::string& slotName, const std::string& attachmentName) {
    int i = _data->FindSlot(slotName);
    if (i < 0) return false;
    ShowAttachment(i, attachmentName);
    return true;
}

}  // namespace skeletal
