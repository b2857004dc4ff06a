// RotationImageItem: one bead of the ring (RotationImage2D), a pooled item of the template
// "Prefab/UI/Main/Item/RotationImageItem" (a rectangle with an image).
//
// PosId is the ring position (0 = front) the bead occupies. ChangeID moves it by `symbol`
// positions modulo `total` and, when the bead arrives at position 0, broadcasts
// EventsType::OnClickBead with its Bead at once (listeners run inside the call).
// SetItemPos tweens the anchored position and the scale to the position over `aniTime`
// seconds of game time (the newest move of a bead wins) and applies the drawing order
// (sibling index) halfway through the move.
//
// Lifetime: the tweens and the pending drawing-order wait are bound to this item; both
// are dropped when the item is disabled (given back to the pool) or destroyed, so none
// reaches an object that is gone or already shown elsewhere. Main thread only.
#pragma once

#include <functional>

#include "engine/Math.h"
#include "engine/events/EventSystem.h"
#include "game/rules/Beads.h"
#include "game/ui/UIBaseComp.h"
#include "tasks/Tasks.h"

namespace game {

class UIImageComp;

// One ring position: horizontal offset (UI units), uniform scale, sibling index.
struct ItemPosData {
    float x = 0;
    float scale = 1;
    int order = 0;
};

// A position id with its (unused) order id, sorted by scale while the positions are built.
struct ItemData {
    int PosId = 0;
    int orderId = 0;
};

class RotationImageItem : public UIBaseComp {
public:
    int PosId = 0;
    float offset = 0;
    float aniTime = 0.5f;  // seconds of one move
    std::function<void(float)> actionMove;

    void InitProperties() override;
    void Disable() override;
    void Destroy() override;

    // Places the item under `parent` (the ring) with the size `itemSize`, puts the ring at
    // its own parent's origin (local position zero) and shows the bead's sprite
    // "UI/FoZhu/<SkinId>".
    void Setting(const Bead& bead, engine::GameObject* parent, engine::Vec2 itemSize);
    void ChangeID(int symbol, int total);
    void SetItemPos(const ItemPosData& data);
    // A step in the pointer's horizontal direction of the last frame (+1 right, −1 otherwise).
    void OnPointerClick(const engine::PointerEventData& eventData);
    void SetAction(std::function<void(float)> action) { actionMove = std::move(action); }
    // Shows or hides the head-bead marker (the item's child "Head", when it has one).
    void SetHead(bool head);
    [[nodiscard]] bool IsHead() const;

    [[nodiscard]] const Bead& beadData() const { return _beadData; }
    [[nodiscard]] UIImageComp* icon() const { return _icon; }

private:
    tasks::Task<> Wait(int order);
    void StopMotion();

    UIImageComp* _icon = nullptr;
    Bead _beadData;
    tasks::Owner _owner;
};

}  // namespace game
