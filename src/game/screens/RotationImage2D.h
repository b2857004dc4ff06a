// RotationImage2D: the bead ring of the game panel — the current bracelet's beads on one
// horizontal line, their offset, scale and drawing order making a ring seen edge-on.
//
// Geometry (UI units of the ring's rectangle): with n beads the ring length is
// L = (offset + itemSize.x) × 12; position i has ratio r = i/n (for twelve beads the
// single-precision sum of i additions of 1/12, so the positions are exactly the shipped
// ones), x = GetX(r, L) (a triangle wave: 0 at the front, L/4 at a quarter turn, 0 at the
// back, −L/4 at three quarters) and scale = GetScale(r, 1.3, 0.5) (falling linearly to
// the back and rising again). Drawing order = rank of the scale (stable), smallest first.
//
// Input: a pointer press on the ring's object remembers the pointer height; a release at
// or below it turns the ring one step (−1: the bead right of the front comes to the
// front), and vibrates once when the stored int Vibrate is 1. Space or Return (key down)
// turn it the same way while the ring is shown and nothing covers its centre. A release above the press does nothing.
//
// One step: every bead's PosId moves by the step modulo n; the one bead arriving at 0 is
// broadcast as EventsType::OnClickBead inside the call, before the moves start.
//
// A bracelet that does not hold twelve beads is shown with as many positions as beads
// (a warning is logged); an empty or missing bracelet shows nothing and a step counts
// nothing. The ring never indexes past its lists.
// Items come from the UI item pool (UIItemName::RotationItem) and go back on every rebuild
// and when the ring is destroyed. Main thread only.
#pragma once

#include <vector>

#include "engine/Math.h"
#include "game/screens/RotationImageItem.h"
#include "game/ui/UIPanel.h"

namespace game {

class RotationImage2D : public UIBaseView {
public:
    static constexpr int kPositions = 12;
    static constexpr float kRatioStep = 0.083333336f;  // 1/12 in single precision
    static constexpr const char* kItemPath = "Prefab/UI/Main/Item/RotationImageItem";

    engine::Vec2 itemSize{128, 128};
    float offset = -30;
    float spriteMaxScale = 1.3f;
    float spriteMinScale = 0.5f;
    std::vector<ItemPosData> posDatas;
    std::vector<RotationImageItem*> itemList;
    std::vector<ItemData> itemDatas;
    float valueY = 0;

    // The number of positions of a full bracelet; nothing reads it.
    [[nodiscard]] int count() const { return kPositions; }

    void InitProperties() override;
    void RegisterEvents() override;
    void UnregisterEvents() override;
    void Destroy() override;

    void Setting() { Reset(); }
    void Reset();
    void Create();
    void CalculatePos();
    void SetItemData();
    void Change(float symbol) { Change(symbol > 0 ? 1 : -1); }
    void Change(int symbol);
    void OnMouseDown();
    void OnMouseUp();
    // A tap: one step towards the player, and a vibration when the setting is on (what a
    // release on the ring, Space and Return do).
    void Tap();
    // The head bead: the one whose arrival at the front closes the round, `beadsToClose`
    // counted beads from now. It is marked (the item's "Head" child) on the last turn only,
    // so a marked bead reaching the front always closes the round; 0 or less marks none.
    void SetHeadBead(int beadsToClose);
    [[nodiscard]] int beadsToClose() const { return _beadsToClose; }

    // Ratios outside 0..1 log the error "比列必须在0-1之间" and give 0.
    [[nodiscard]] static float GetX(float ratio, float length);
    [[nodiscard]] static float GetScale(float ratio, float max, float min);

private:
    void PutItems();
    void ApplyHeadBead();

    int _keyListener = 0;
    bool _spaceHeld = false, _returnHeld = false;
    int _beadsToClose = 0;
    bool _stepping = false;
};

}  // namespace game
