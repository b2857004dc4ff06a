/*
 * Lists skins and beads side by side and lets a drag put a skin on a bead. OnRefresh takes the
 * beads and skins from the rules layer into _beadList and _beadSkin, and the grids hand each entry
 * to an item along with a tap action. Left items report drags through static functions that Enable
 * sets and Disable clears. The panel then moves an image with the pointer, and on release finds
 * the bead beneath and writes the change to the item, the list and the store. _dragType and
 * _dragId tie start, move and end together, so moves and ends without a start are ignored.
 */
#include "game/screens/UISkinPanel.h"

#include <charconv>

#include "engine/Log.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "game/audio/AudioHelper.h"
#include "game/config/CfgSkin.h"
#include "game/config/ConfigManager.h"
#include "game/core/Observable.h"
#include "game/language/LanguageExtension.h"
#include "game/language/LanguageManager.h"
#include "game/language/LanguageText.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SkinInterface.h"
#include "game/services/SdkManager.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UIEventListeners.h"
#include "game/ui/UIHelper.h"
#include "game/ui/UIImageComp.h"
#include "game/ui/UIItemName.h"
#include "game/ui/UIRoot.h"
#include "game/ui/UISystem.h"
#include "game/ui/UITextComp.h"
#include "game/util/StringHelper.h"

namespace game {

namespace {

// Items of both grids come from one template, so this tag alone does not tell a bead from a skin;
// IsPinball also searches the right grid for the node.
constexpr const char* kPinballTag = "Pinball";
constexpr int kBeadsPerBracelet = 12;

// A reference whose object is absent or destroyed is skipped, so callers need no test of their
// own.
void ShowObject(const engine::ObjectRef& ref, bool active) {
    if (engine::GameObject* o = ref.Get()) o->SetActive(active);
}

// A whole decimal number that fits an int, nothing else ("7" yes; "07x", "99999999999" no).
std::optional<int> ParseIndex(const std::string& name) {
    if (!StringHelper::IsInteger(name)) return std::nullopt;
    int value = 0;
    const char* begin = name.data();
    const char* end = begin + name.size();
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over: "+7" gives
    // 7.
    if (*begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // Overflow shows up in ec, while text left unread shows up as ptr short of end; both have to
    // be checked.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

// ---- details view ------------------------------------------------------------------------

void UISkinContent::InitProperties() {
    // Emptied first, so that a repeated call does not list the stars twice.
    uIImageComps.clear();
    for (engine::GameObject* star : FindNodeChildCount("Stars"))
        if (UIImageComp* image = AddComp<UIImageComp>(star)) uIImageComps.push_back(image);
    _name = AddTextComp("Name");
    _index = AddTextComp("Index");
    _proficiency = AddTextComp("ProficiencyText");
    _exp = AddTextComp("NumbertList/Exp");
    _arousal = AddTextComp("NumbertList/Arousal");
    _luck = AddTextComp("NumbertList/Luck");
    _undertaking = AddTextComp("NumbertList/Undertaking");
    _affection = AddTextComp("NumbertList/Affection");
    _healthy = AddTextComp("NumbertList/Healthy");
}

// Each label is tested because the template may lack it; the others are still filled.
void UISkinContent::Setting(const SkinContent& skin) {
    if (_name) _name->SetText(skin.name);
    if (_index) _index->SetText(skin.index);
    if (_proficiency)
        _proficiency->SetText(skin.proficient == -1 ? std::string()
                                                    : LanguageExtension::ToLanguage("熟练度:{0}", skin.proficient));
    if (_exp) _exp->SetText(skin.exp);
    if (_arousal) _arousal->SetText(skin.arousal);
    SetStar(skin.starNum);
}

// With five stars and a count of 3, stars 0 to 2 are lit and 3 and 4 are dark. A count beyond the
// row lights them all. The index is cast to int because a negative count compared as unsigned
// would become huge and light every star instead of none.
void UISkinContent::SetStar(int count) {
    for (size_t i = 0; i < uIImageComps.size(); ++i)
        uIImageComps[i]->SetSprite(std::string("UI/") + (static_cast<int>(i) < count ? kStarOn : kStarOff), false);
}

// ---- left item ---------------------------------------------------------------------------

void UISkinBeadDargItem::InitProperties() {
    _iconComp = AddImageComp("Icon");
    _lightItem = FindNode("Light");
    _lockItem = FindNode("Lock");
    _unlockTips = AddTextComp("Text");
    auto* listener = UIHelper::CheckComp<UIDragOrScrollListener>(node());
    if (!listener) return;
    listener->onStartDragX = [this](engine::PointerEventData& e) { OnStartDragX(e); };
    listener->onDragX = [this](engine::PointerEventData& e) { OnDragX(e); };
    listener->onEndDragX = [this](engine::PointerEventData& e) { OnEndDragX(e); };
    listener->onClick = [this](engine::PointerEventData& e) { OnClick(e); };
    // A vertical drag that starts on an item scrolls the list it sits in.
    listener->onStartDragY = [](engine::PointerEventData& e) {
        // Asked for at the moment of the event, not captured, so after Reset or without a scroll
        // view the drag is dropped.
        if (auto* scroll = UISkinPanel::SkinScrollView()) scroll->OnBeginDrag(e);
    };
    listener->onDragY = [](engine::PointerEventData& e) {
        if (auto* scroll = UISkinPanel::SkinScrollView()) scroll->OnDrag(e);
    };
    listener->onEndDragY = [](engine::PointerEventData& e) {
        if (auto* scroll = UISkinPanel::SkinScrollView()) scroll->OnEndDrag(e);
    };
}

void UISkinBeadDargItem::Setting(std::shared_ptr<BeadSkin> skin,
                                 std::function<void(const std::shared_ptr<BeadSkin>&)> action) {
    _skin = std::move(skin);
    _callback = std::move(action);
    // Without a skin the item keeps its former look, but taps and drags do nothing because their
    // handlers test _skin.
    if (!_skin) return;
    // Worked out only here, so a change of level or advert count shows up after the next Setting.
    // A skin for level 3 with two adverts due stays locked for a bracelet of level 5 until its
    // count is 0.
    isUnlock = _skin->UnlockAd == 0 && PrayerBeadsInterface::GetBraceletLevel() >= _skin->UnlockLevel;
    if (_iconComp) {
        _iconComp->SetBeadSprite(_skin->Id);
        _iconComp->SetColor(isUnlock);
    }
    ShowObject(_lockItem, !isUnlock);
    TipsLock(*_skin);
}

// Reads isUnlock, so Setting has to work that out first. A skin for level 5 with three adverts due
// shows the level text at level 2 and the advert text with 3 at level 5.
void UISkinBeadDargItem::TipsLock(const BeadSkin& skin) {
    if (!_unlockTips) return;
    if (isUnlock) {
        _unlockTips->SetText(std::string());
    } else if (PrayerBeadsInterface::GetBraceletLevel() < skin.UnlockLevel) {
        // The level comes first, even when adverts are due as well.
        _unlockTips->SetText(LanguageExtension::ToLanguage("{0}级解锁", skin.UnlockLevel));
    } else if (skin.UnlockAd > 0) {
        _unlockTips->SetText(LanguageExtension::ToLanguage("广告X{0}", skin.UnlockAd));
    } else {
        // Coming from Setting, this is reached only with a negative UnlockAd: the level suffices,
        // but the count is neither zero nor something to show.
        _unlockTips->SetText(std::string());
    }
}

// The whole grid is given the same id, so the match lights up and the previous one goes dark in
// one pass. An item without a skin stays dark.
void UISkinBeadDargItem::SetLight(int id) { ShowObject(_lightItem, _skin && _skin->Id == id); }

void UISkinBeadDargItem::OnClick(engine::PointerEventData&) {
    if (_callback && _skin) _callback(_skin);
}

void UISkinBeadDargItem::OnStartDragX(engine::PointerEventData&) {
    // Locked skins can be tapped but not dragged. The static function is empty while no panel is
    // enabled, so it is tested before the call.
    if (isUnlock && _skin && UISkinPanel::onStartDrag) UISkinPanel::onStartDrag(_skin->Id);
}

void UISkinBeadDargItem::OnDragX(engine::PointerEventData&) {
    if (isUnlock && _skin && UISkinPanel::onDrag) UISkinPanel::onDrag(_skin->Id);
}

void UISkinBeadDargItem::OnEndDragX(engine::PointerEventData& e) {
    // pointerEnter is passed on unexamined; whether it belongs to a bead is decided by IsPinball.
    if (isUnlock && _skin && UISkinPanel::onEndDrag) UISkinPanel::onEndDrag(_skin, e.pointerEnter);
}

// ---- right item --------------------------------------------------------------------------

void UISkinBeadItem::InitProperties() {
    _lightItem = FindNode("Light");
    _iconComp = AddImageComp("Icon");
    // The shared template brings a lock and a text that a bead has no use for.
    if (engine::GameObject* lock = FindNode("Lock")) lock->SetActive(false);
    if (UITextComp* text = AddTextComp("Text")) text->SetText(std::string());
    UIClickListener::Get(node(), [this](engine::PointerEventData& e) { OnClickBeadItem(e); });
}

void UISkinBeadItem::Setting(const Bead& bead, std::function<void(const Bead&)> action) {
    // The item's name is the bead's place on the bracelet: a drop reads it back.
    if (engine::GameObject* n = node()) n->SetName(std::to_string(bead.Index));
    // This is a copy, so a later change of skin has to be written here too, as TryConfigureBead
    // does; otherwise a tap would report the old skin.
    _data = bead;
    _callBack = std::move(action);
    SetBeadSkin(bead.SkinId);
}

void UISkinBeadItem::SetLight(int index) { ShowObject(_lightItem, _data.Index == index); }

void UISkinBeadItem::OnClickBeadItem(engine::PointerEventData&) {
    if (_callBack) _callBack(_data);
}

void UISkinBeadItem::SetSprite(int id) {
    if (_iconComp) _iconComp->SetBeadSprite(id);
}

void UISkinBeadItem::SetBeadSkin(int beadId) { SetSprite(beadId); }

// ---- panel -------------------------------------------------------------------------------

void UISkinPanel::Register() { UIConfig::Register<UISkinPanel>(UIPanelType::Skin); }

// The functions capture a panel but live in statics, so they would outlast it if left set.
void UISkinPanel::Reset() {
    onStartDrag = nullptr;
    onDrag = nullptr;
    onEndDrag = nullptr;
    _skinScrollView = nullptr;
}

engine::ScrollRect* UISkinPanel::SkinScrollView() { return _skinScrollView.Get(); }

UISkinPanel::UISkinPanel() = default;

// Tokens still held by advert callbacks read as dead from here on, which keeps a late reward from
// touching the destroyed panel.
UISkinPanel::~UISkinPanel() { _owner.CancelAll(); }

void UISkinPanel::InitProperties() {
    LanguageText::Localize(node());
    _leftItemGrid = AddComp<UIItemGrid<UISkinBeadDargItem>>("LeftScrollView/Viewport/Content");
    _rightItemGrid = AddComp<UIItemGrid<UISkinBeadItem>>("RightScrollView/Viewport/Content");
    _leftSkinContent = AddComp<UISkinContent>("LeftTextView");
    _rightSkinContent = AddComp<UISkinContent>("RightTextView");
    if (engine::GameObject* scroll = FindNode("LeftScrollView"))
        _skinScrollView = UIHelper::CheckComp<engine::ScrollRect>(scroll);
    _ballIcon = AddImageComp("BallIcon");
    if (_ballIcon) {
        _ballIcon->SetRaycastTarget(false);  // the drop must see what lies under it
        _ballIcon->SetActive(false);
    }
    AddButtonComp("CloseBtn", [this] { OnClickCloseBtn(); });
    // A template without the grids is reported but not fatal; later uses test both pointers.
    if (!_leftItemGrid || !_rightItemGrid)
        engine::Log::Error(
            "UISkinPanel: the template lacks LeftScrollView/Viewport/Content or "
            "RightScrollView/Viewport/Content");
}

void UISkinPanel::Enable() {
    UIBasePanel<>::Enable();
    // There is one set of functions for all panels, so the panel enabled last receives the drags.
    onStartDrag = [this](int id) { OnStartDrag(id); };
    onDrag = [this](int id) { OnDrag(id); };
    onEndDrag = [this](const std::shared_ptr<BeadSkin>& skin, engine::GameObject* enter) { OnEndDrag(skin, enter); };
}

void UISkinPanel::Disable() {
    onStartDrag = nullptr;
    onDrag = nullptr;
    onEndDrag = nullptr;
    // A drag cut short by the hiding ends here, changing nothing.
    _dragType = DragType::none;
    _dragId = 0;
    if (_ballIcon) _ballIcon->SetActive(false);
    UIBasePanel<>::Disable();
}

void UISkinPanel::OnRefresh() {
    _beadList.clear();
    // A null result leaves the list empty, which the steps below treat as a bracelet with no
    // beads.
    if (const std::vector<Bead>* beads = PrayerBeadsInterface::GetBeads()) _beadList = *beads;
    _beadSkin = SkinInterface::GetBeads();
    RefreshLeft();
    if (_rightItemGrid)
        _rightItemGrid->OnRefresh(UIItemName::BeadSkin, static_cast<int>(_beadList.size()),
                                  [this](UISkinBeadItem* item, int i) { OnRefreshRightBeads(item, i); });
    // An empty list selects nothing and hides its details.
    if (_rightSkinContent) _rightSkinContent->SetActive(!_beadList.empty());
    if (_leftSkinContent) _leftSkinContent->SetActive(!_beadSkin.empty());
    // The overload follows the element type: a Bead fills the right view, a BeadSkin the left.
    // This comes after the grids are filled because the highlight is set on items that already
    // exist.
    if (!_beadList.empty()) SetSkinContent(_beadList.front());
    if (!_beadSkin.empty()) SetSkinContent(_beadSkin.front());
}

void UISkinPanel::RefreshLeft() {
    if (!_leftItemGrid) return;
    // Hands out the skins already held in _beadSkin without asking SkinInterface again, so a
    // lowered advert count shows only if it was changed in those same objects.
    _leftItemGrid->OnRefresh(UIItemName::BeadSkin, static_cast<int>(_beadSkin.size()),
                             [this](UISkinBeadDargItem* item, int i) { OnRefreshLeftBeads(item, i); });
}

void UISkinPanel::OnRefreshLeftBeads(UISkinBeadDargItem* item, int index) {
    // An index outside the list leaves the item as it was.
    if (!item || index < 0 || index >= static_cast<int>(_beadSkin.size())) return;
    item->Setting(_beadSkin[static_cast<size_t>(index)],
                  [this](const std::shared_ptr<BeadSkin>& skin) { SetSkinContent(skin); });
}

void UISkinPanel::OnRefreshRightBeads(UISkinBeadItem* item, int index) {
    if (!item || index < 0 || index >= static_cast<int>(_beadList.size())) return;
    item->Setting(_beadList[static_cast<size_t>(index)], [this](const Bead& bead) { SetSkinContent(bead); });
}

void UISkinPanel::SetSkinContent(const Bead& bead) {
    SkinContent content = GetContent(bead.SkinId);
    // GetContent knows only the skin, so the bead's place is added here.
    content.index = bead.Index;
    if (_rightSkinContent) _rightSkinContent->Setting(content);
    RightSelectedBead(bead.Index);
}

void UISkinPanel::SetSkinContent(const std::shared_ptr<BeadSkin>& beadSkin) {
    if (!beadSkin) return;
    if (_leftSkinContent) _leftSkinContent->Setting(GetContent(beadSkin->Id));
    LeftSelectedBead(beadSkin->Id);
    // A skin with no adverts due is done once its details are shown; the rest of the method is for
    // the advert.
    if (beadSkin->UnlockAd <= 0) return;
    engine::Log::Warning("播放广告");
    const int skinId = beadSkin->Id;
    // Taken before the video starts, so the callback can tell whether this panel outlived it.
    auto alive = _owner.Token();
    SdkManager::Ins().PlayExpressRewardVideoAd([this, skinId, alive](int) {
        // The count falls whatever became of the panel; its items only while they exist.
        SkinInterface::ReduceAd(skinId);
        // The token has to be tested first: IsShowing belongs to the panel and may be read only
        // while it exists.
        if (!tasks::Owner::Alive(alive) || !IsShowing) return;
        // Only the left items are rebuilt; OnRefresh would also move both selections back to the
        // first entries.
        RefreshLeft();
    });
}

SkinContent UISkinPanel::GetContent(int id) {
    SkinContent content;
    auto row = ConfigManager::GetCfg<CfgSkin>(id);
    if (!row) {
        engine::Log::Error("UISkinPanel: no CfgSkin row for skin " + std::to_string(id));
        // Marks the proficiency text as blank for UISkinContent::Setting; the name stays empty and
        // the numbers stay zero.
        content.proficient = -1;
        return content;
    }
    content.name = LanguageManager::GetConfigText("CfgSkin", std::to_string(id), "name", row->name);
    content.proficient = SkinInterface::GetProficiency(id);
    content.exp = row->exp;
    content.arousal = row->Savvy(1);
    content.starNum = SkinInterface::GetProficiencyStar(id);
    return content;
}

void UISkinPanel::RightSelectedBead(int index) {
    // Every item compares the index with its own bead, so an index found on no bead leaves the
    // grid without a highlight.
    if (_rightItemGrid) _rightItemGrid->ForComps([index](UISkinBeadItem* item, int) { item->SetLight(index); });
}

void UISkinPanel::LeftSelectedBead(int skinId) {
    if (_leftItemGrid) _leftItemGrid->ForComps([skinId](UISkinBeadDargItem* item, int) { item->SetLight(skinId); });
}

// ---- dragging ----------------------------------------------------------------------------

void UISkinPanel::OnStartDrag(int id) {
    if (!_ballIcon) return;
    // Set before the call to OnDrag below, which returns at once unless a drag is running. That
    // call puts the image under the pointer without waiting for the first move.
    _dragType = DragType::dragIng;
    _ballIcon->SetActive(true);
    _ballIcon->SetBeadSprite(id);
    _dragId = id;
    OnDrag(id);
}

void UISkinPanel::OnDrag(int) {
    if (!_ballIcon || _dragType != DragType::dragIng) return;
    // The event system's pointer, not the frame service's copy: that one is fed after the
    // UI has handled the event, so the image would trail the finger by one move.
    const engine::Vec2 mouse = engine::EventSystem::PointerPosition();
    // Goes from screen to world to UI coordinates. Without a UI camera the screen position is
    // passed on unchanged, and if World2UI fails the image stays where it was.
    engine::Vec3 world{mouse.x, mouse.y, 0};
    if (engine::Camera* camera = UIRoot::UICamera()) world = camera->ScreenToWorldPoint(world);
    engine::Vec2 local;
    if (UIRoot::World2UI(world, local))
        if (engine::RectTransform* rect = _ballIcon->uiRect()) rect->SetAnchoredPosition(local);
}

void UISkinPanel::OnEndDrag(const std::shared_ptr<BeadSkin>& bead, engine::GameObject* pointerEnter) {
    // Comes before the checks, so the image disappears however the drag ends.
    if (_ballIcon) _ballIcon->SetActive(false);
    // Only the drag this showing started: one cut short by a hide is over already.
    if (_dragType != DragType::dragIng || !bead || bead->Id != _dragId) return;
    _dragType = DragType::none;
    int index = 0;
    // If skin 4 is released over bead 7, IsPinball sets index to 7 and bead 7 gets skin 4. When it
    // returns false, only the drag state is cleared.
    if (IsPinball(pointerEnter, index)) TryConfigureBead(_dragId, index);
    _dragId = 0;
}

bool UISkinPanel::IsPinball(engine::GameObject* pointerEnter, int& index) const {
    index = 0;
    if (!pointerEnter || !_rightItemGrid) return false;
    // The pointer may rest on a child such as the icon, so the search climbs from there until a
    // node is the root of a right item.
    for (engine::GameObject* o = pointerEnter; o; o = o->Parent()) {
        for (UISkinBeadItem* item : _rightItemGrid->ToArray()) {
            // A hidden item is no target even if its node matches.
            if (item->node() != o || !o->ActiveSelf()) continue;
            const int beadIndex = item->Data().Index;
            const std::optional<int> named = ParseIndex(o->Name());
            // The first matching item settles the answer; a failed check here ends the search
            // instead of climbing on. An item named "7" holding bead 7 passes, while the same name
            // on bead 3 is refused.
            if (o->Tag() != kPinballTag || !named || *named != beadIndex) return false;
            if (beadIndex < 0 || beadIndex >= kBeadsPerBracelet) return false;
            // The bead must still exist in the store, since the grid may show an older state.
            if (!PrayerBeadsInterface::GetBeadItem(beadIndex)) return false;
            index = beadIndex;
            return true;
        }
    }
    return false;
}

// Three copies have to agree: the item's own bead, which a tap reports; _beadList, from which the
// right items are filled; and the store behind PrayerBeadsInterface. Leaving one out would bring
// the old skin back at the next tap or refill.
void UISkinPanel::TryConfigureBead(int beadId, int replaceIndex) {
    if (_rightItemGrid)
        _rightItemGrid->ForComps([beadId, replaceIndex](UISkinBeadItem* item, int) {
            // ForComps visits the whole grid, so items for other beads leave here unchanged.
            if (item->_data.Index != replaceIndex) return;
            item->SetSprite(beadId);
            item->_data.SkinId = beadId;
        });
    for (Bead& bead : _beadList)
        if (bead.Index == replaceIndex) bead.SkinId = beadId;
    PrayerBeadsInterface::ChangeSkinId(replaceIndex, beadId);
}

void UISkinPanel::OnClickCloseBtn() {
    // Nothing after this call uses the panel's members; the remaining steps go through UISystem
    // and AudioHelper.
    Close();
    if (UISystem* ui = UISystem::Ins()) ui->OpenPanel(UIPanelType::Game);
    AudioHelper::PlaySoundEffectAudio("Click");
}

}  // namespace game
