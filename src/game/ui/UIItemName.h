// UIItemName: template paths of the pooled list items.
#pragma once

namespace game {

struct UIItemName {
    static constexpr const char* HudItem = "Prefab/UI/UIHudTextItem";
    static constexpr const char* RotationItem = "Prefab/UI/Main/Item/RotationImageItem";
    static constexpr const char* BeadSkin = "Prefab/UI/Skin/UISkinBeadItem";
};

}  // namespace game
