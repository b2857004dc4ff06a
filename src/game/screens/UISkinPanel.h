// UISkinPanel: the skin screen (UIPanelType::Skin) — dresses the current bracelet. On the
// left a scrolling grid of the bracelet's skins (locked, unlocked, or waiting for
// adverts), on the right its twelve beads; a details view under each. Dragging an
// unlocked skin from the left onto a bead gives the bead that skin; tapping a skin or a
// bead shows its details, and tapping a skin that still needs adverts starts a rewarded
// video (each verified reward lowers its remaining count by one). Closing returns to the
// game panel, whose refresh rebuilds the ring with the new skins.
//
// Both grids use the item template "Prefab/UI/Skin/UISkinBeadItem" (children "Icon",
// "Light", "Text", "Lock"; its root takes the pointer and carries the tag "Pinball").
// The left items decide per drag (UIDragOrScrollListener, 30 window pixels): horizontal
// drags a skin, vertical scrolls the list (forwarded to the static SkinScrollView), a
// tap selects. The static drag actions are set only while the panel is shown.
//
// Drops: the object under the pointer is walked up to an item of the right grid; its
// bead's Index (which must be 0..11, name the item — parsed with overflow checks — and
// belong to a bead of the current bracelet) is the bead re-skinned, on screen and in the
// data store. Anything else (empty space, a left item, a stale object) changes nothing.
//
// Adverts: the reward callback lowers the skin's count in the store even when the panel
// has been hidden or destroyed meanwhile; the panel's items are refreshed only while the
// panel lives and is shown.
//
// Empty bracelet: without skins or beads the lists stay empty, nothing is selected and
// the details views are hidden. A drag still going on when the panel hides ends there:
// the drag image is hidden and nothing changes. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/events/EventSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/ScrollRect.h"
#include "game/rules/BeadSkin.h"
#include "game/rules/Beads.h"
#include "game/ui/UIItemGrid.h"
#include "game/ui/UIPanel.h"
#include "tasks/Owner.h"

namespace game {

class UIImageComp;
class UITextComp;

// The details shown by a UISkinContent.
struct SkinContent {
    int index = 0;
    std::string name;
    int proficient = 0;  // -1: no proficiency text
    int exp = 0;
    int arousal = 0;
    int luck = 0;
    int undertaking = 0;
    int affection = 0;
    int healthy = 0;
    int starNum = 0;
};

class UISkinContent : public UIBaseView {
public:
    static constexpr const char* kStarOff = "xingxing_001";
    static constexpr const char* kStarOn = "xingxing_002";

    std::vector<UIImageComp*> uIImageComps;  // one per child of "Stars", in order

    void InitProperties() override;
    void Setting(const SkinContent& skin);
    // Lights the first `count` stars.
    void SetStar(int count);
    [[nodiscard]] bool IsActiveSelf() const { return ActiveSelf(); }

private:
    UITextComp* _name = nullptr;
    UITextComp* _index = nullptr;
    UITextComp* _proficiency = nullptr;
    UITextComp* _exp = nullptr;
    UITextComp* _arousal = nullptr;
    UITextComp* _luck = nullptr;
    UITextComp* _undertaking = nullptr;
    UITextComp* _affection = nullptr;
    UITextComp* _healthy = nullptr;
};

enum class DragType { none = 0, dragIng = 1 };

// One skin on the left.
class UISkinBeadDargItem : public UIBaseComp {
public:
    bool isUnlock = false;

    void InitProperties() override;
    void Setting(std::shared_ptr<BeadSkin> skin, std::function<void(const std::shared_ptr<BeadSkin>&)> action);
    void TipsLock(const BeadSkin& skin);
    void SetLight(int id);
    void OnClick(engine::PointerEventData& e);
    void OnStartDragX(engine::PointerEventData& e);
    void OnDragX(engine::PointerEventData& e);
    void OnEndDragX(engine::PointerEventData& e);
    [[nodiscard]] const std::shared_ptr<BeadSkin>& Skin() const { return _skin; }

private:
    UIImageComp* _iconComp = nullptr;
    std::shared_ptr<BeadSkin> _skin;
    std::function<void(const std::shared_ptr<BeadSkin>&)> _callback;
    engine::ObjectRef _lightItem;
    engine::ObjectRef _lockItem;
    UITextComp* _unlockTips = nullptr;
};

// One bead on the right.
class UISkinBeadItem : public UIBaseComp {
public:
    void InitProperties() override;
    void Setting(const Bead& bead, std::function<void(const Bead&)> action);
    void SetLight(int index);
    void OnClickBeadItem(engine::PointerEventData& e);
    void SetSprite(int id);
    void SetBeadSkin(int beadId);
    [[nodiscard]] const Bead& Data() const { return _data; }

private:
    friend class UISkinPanel;
    UIImageComp* _iconComp = nullptr;
    std::function<void(const Bead&)> _callBack;
    Bead _data;
    engine::ObjectRef _lightItem;
};

class UISkinPanel : public UIBasePanel<> {
public:
    static void Register();
    // Forgets the drag actions and the scroll view (the reset registry's step).
    static void Reset();

    // How the left items reach the panel that shows them (set while it is enabled).
    static inline std::function<void(int)> onStartDrag;
    static inline std::function<void(int)> onDrag;
    static inline std::function<void(const std::shared_ptr<BeadSkin>&, engine::GameObject*)> onEndDrag;
    static engine::ScrollRect* SkinScrollView();

    UISkinPanel();
    ~UISkinPanel() override;

    [[nodiscard]] bool IsBgClose() const override { return false; }
    void InitProperties() override;
    void Enable() override;
    void Disable() override;
    void OnRefresh() override;

    void OnRefreshLeftBeads(UISkinBeadDargItem* item, int index);
    void OnRefreshRightBeads(UISkinBeadItem* item, int index);
    void SetSkinContent(const Bead& bead);
    void SetSkinContent(const std::shared_ptr<BeadSkin>& beadSkin);
    [[nodiscard]] static SkinContent GetContent(int id);
    void RightSelectedBead(int index);
    void LeftSelectedBead(int skinId);
    void OnStartDrag(int id);
    void OnDrag(int id);
    void OnEndDrag(const std::shared_ptr<BeadSkin>& bead, engine::GameObject* pointerEnter);
    // Whether `pointerEnter` is (inside) a bead item of the right grid; `index` its bead.
    [[nodiscard]] bool IsPinball(engine::GameObject* pointerEnter, int& index) const;
    void TryConfigureBead(int beadId, int replaceIndex);
    void OnClickCloseBtn();

    // ---- what tests read ----
    [[nodiscard]] UIItemGrid<UISkinBeadDargItem>* LeftGrid() const { return _leftItemGrid; }
    [[nodiscard]] UIItemGrid<UISkinBeadItem>* RightGrid() const { return _rightItemGrid; }
    [[nodiscard]] UISkinContent* LeftContent() const { return _leftSkinContent; }
    [[nodiscard]] UISkinContent* RightContent() const { return _rightSkinContent; }
    [[nodiscard]] UIImageComp* BallIcon() const { return _ballIcon; }
    [[nodiscard]] bool IsDragging() const { return _dragType == DragType::dragIng; }
    [[nodiscard]] int DragId() const { return _dragId; }

private:
    void RefreshLeft();

    UIItemGrid<UISkinBeadDargItem>* _leftItemGrid = nullptr;
    UIItemGrid<UISkinBeadItem>* _rightItemGrid = nullptr;
    UISkinContent* _leftSkinContent = nullptr;
    UISkinContent* _rightSkinContent = nullptr;
    UIImageComp* _ballIcon = nullptr;
    int _dragId = 0;
    DragType _dragType = DragType::none;
    std::vector<Bead> _beadList;
    std::vector<std::shared_ptr<BeadSkin>> _beadSkin;
    tasks::Owner _owner;  // guards the advert's answer, which may come after the panel is gone

    static inline engine::Ref<engine::ScrollRect> _skinScrollView;
};

}  // namespace game
