/*
 * Drives skeletal animation widgets of the UI by handing calls to the player, or to the graphic,
 * rect or node behind it. Those objects are looked up anew on each call and checked for null, so a
 * setter without its target does nothing and a getter gives a default. The one piece that runs
 * over time is the fill-phase flash, a coroutine bound to _owner and guarded by
 * isPlayingFillPhase. The role helpers at the end hold no state and dress a component by sending
 * slot and path pairs through ChangeShin.
 */
#include "game/skeleton/UISkeletonComp.h"

#include "tween/TweenManager.h"

namespace game {

// ---- UISkeletonComp ----

void UISkeletonComp::OnRetrieve() {
    // A running flash is ended before the fields are reset, and its flag is cleared here instead
    // of being left to the coroutine's last line; a stale true would make the reused component
    // ignore new flashes.
    _owner.CancelAll();
    isPlayingFillPhase = false;
    animName.clear();
    id.clear();
    UISkeletonCompBase::OnRetrieve();
}

bool UISkeletonComp::IsFreeze() const {
    auto* s = skeleton();
    return s && s->freeze;
}

void UISkeletonComp::SetIsFreeze(bool freeze) {
    if (auto* s = skeleton()) s->freeze = freeze;
}

void UISkeletonComp::SetPosition(float x, float y) {
    if (auto* r = uiRect()) r->SetLocalPosition({x, y, 0});
}

void UISkeletonComp::SetScale(engine::Vec3 scale) {
    if (auto* n = node()) n->transform().SetLocalScale(scale);
}

void UISkeletonComp::InvokeClickCallback() {
    if (auto* p = widget(); p && p->OnClick) {
        // Called through a copy, because the callback may assign a new OnClick while it runs,
        // which would destroy the function being executed.
        auto callback = p->OnClick;
        callback();
    }
}

// Goes straight to the player: it neither takes the tap lock nor sets animName, unlike
// OnClickEvent.
void UISkeletonComp::PlayClickAnim() {
    if (auto* p = widget()) p->PlayAnim(DIANJI_ANIM_NAME, false);
}

void UISkeletonComp::SetIsClick(bool isClick) {
    if (auto* s = skeleton()) s->raycastTarget = isClick;
}

void UISkeletonComp::SetColor(engine::Color color) {
    if (auto* s = skeleton()) s->color = color;
}

void UISkeletonComp::PlayAnimGroup(const std::string& playAnim, const std::string& addAnim, float delay) {
    if (auto* p = widget()) p->PlayAnimGroup(playAnim, addAnim, delay);
}

void UISkeletonComp::SetSkeletonPlayer(const std::string& path, const std::string& anim, const std::string& skin,
                                       bool isLoop) {
    auto* p = widget();
    if (!p) return;
    if (p->IsHasSkeleton()) {
        // With data loaded, `path` and `skin` are ignored and the current skin stays.
        PlayAnim(anim, isLoop);
        return;
    }
    p->SetSkeletonAsset(path, anim, isLoop);
    p->SetSkin(skin);
}

void UISkeletonComp::SetClickDefaultAnim(std::function<void()> onClick, std::function<void()> onCompleted) {
    _onClick = std::move(onClick);
    _onCompleted = std::move(onCompleted);
    // The player gets only a forwarder; OnClickEvent reads the stored callbacks at tap time, so
    // calling this again replaces both.
    if (auto* p = widget()) p->OnClick = [this] { OnClickEvent(); };
}

void UISkeletonComp::SetFillPhase(float value) {
    if (auto* s = skeleton()) s->fillPhase = value;
}

float UISkeletonComp::GetFillPhase() const {
    auto* s = skeleton();
    return s ? s->fillPhase : 0.f;
}

void UISkeletonComp::PlayFillPhaseTween(float start, float end, float duration) {
    if (isPlayingFillPhase) return;
    tasks::Start(FillPhaseFlash(start, end, duration), _owner);
}

tasks::Task<void> UISkeletonComp::FillPhaseFlash(float start, float end, float duration) {
    isPlayingFillPhase = true;
    // The setter outlives this call inside the tween, so it reaches the graphic through a Ref and
    // skips the write once that gives null.
    engine::Ref<engine::SkeletonGraphic> graphic(skeleton());
    auto set = [graphic](float v) {
        if (auto* g = graphic.Get()) g->fillPhase = v;
    };
    // Keyed on the graphic: a newer flash of the same graphic replaces this one's tween,
    // which ends this wait as a kill does.
    const tween::TweenKey key{graphic.Get(), 1};
    // With start 0, end 1 and duration 0.4 this rises to 1 in 0.2 s, and the next line returns to
    // 0 in another 0.2 s. The flag stays set across both waits.
    co_await tween::TweenManager::To(start, end, duration * 0.5f, set, key).Wait().BoundTo(_owner);
    co_await tween::TweenManager::To(end, start, duration * 0.5f, set, key).Wait().BoundTo(_owner);
    isPlayingFillPhase = false;
}

// ---- UISkeletonAnimationComp ----

engine::Transform* UISkeletonAnimationComp::SkeletonTransform() const {
    auto* p = widget();
    return p ? &p->gameObject()->transform() : nullptr;
}

// Moves the skeleton through its player, whereas UISkeletonComp moves its own UI rectangle.
void UISkeletonAnimationComp::SetPosition(float x, float y) {
    if (auto* p = widget()) p->SetPosition(x, y);
}

void UISkeletonAnimationComp::SetRotate(bool isRotate) {
    if (auto* p = widget()) p->SetRotate(isRotate);
}

void UISkeletonAnimationComp::SetSortingLayer(int layer) {
    if (auto* p = widget()) p->SetSortingLayer(layer);
}

void UISkeletonAnimationComp::SetSkin(const std::string& skin) {
    if (auto* p = widget()) p->SetSkin(skin);
}

void UISkeletonAnimationComp::ChangeShin(const std::string& slot, const std::string& attachmentName,
                                         const std::string& path) {
    if (auto* p = widget()) p->ChangeShin(slot, attachmentName, path);
}

void UISkeletonAnimationComp::ChangeShin(const std::string& slot, const std::string& attachmentName,
                                         AtlasType atlasType, const std::string& spriteName) {
    if (auto* p = widget()) p->ChangeShin(slot, attachmentName, atlasType, spriteName);
}

void UISkeletonAnimationComp::SetSkeletonPlayer(const std::string& path, const std::string& playName,
                                                const std::string& skin, bool isLoop) {
    auto* p = widget();
    if (!p) return;
    p->SetSkeletonAsset(path, playName, isLoop);
    if (auto* s = p->skeleton()) s->initialSkinName = skin;
    p->SetSkin(skin);
    // Played again after the skin change, through the base method so that animName is recorded
    // too.
    PlayAnim(playName, isLoop);
}

// ---- RolesSkeleton ----

namespace {
void Dress(UISkeletonAnimationComp* comp, const std::string& slot, const std::string& path) {
    if (comp) comp->ChangeShin(slot, slot, path);
}
// For example, part "Head" with skinId 3 gives "UI/DressUp/Body/3/Head".
std::string BodyPath(const char* part, int skinId) { return "UI/DressUp/Body/" + std::to_string(skinId) + "/" + part; }
}  // namespace

void RolesSkeleton::Stature(UISkeletonAnimationComp* comp, int skinId, const std::string& hair) {
    Dress(comp, "Head", BodyPath("Head", skinId));
    Dress(comp, "Body", BodyPath("Body", skinId));
    // Left and right share one sprite, here and for the legs; only the slot differs.
    Dress(comp, "L_Hand", BodyPath("Hand", skinId));
    Dress(comp, "R_Hand", BodyPath("Hand", skinId));
    Dress(comp, "L_Leg", BodyPath("Leg", skinId));
    Dress(comp, "R_Leg", BodyPath("Leg", skinId));
    Dress(comp, "Hair", hair);
}

void RolesSkeleton::ChangeHead(UISkeletonAnimationComp* comp, int id, const std::string& hairs) {
    // Ids of 0 or less mean nothing is worn, the same test as IsHaveEquip, so the hair is shown.
    if (id <= 0) {
        Dress(comp, "TK_Head", "");
        Dress(comp, "Hair", hairs);
    } else {
        Dress(comp, "Hair", "");
    }
}

void RolesSkeleton::ChangeClothing(UISkeletonAnimationComp* comp, int id) {
    if (id > 0) return;
    Dress(comp, "L_Shoulder", "");
    Dress(comp, "R_Shoulder", "");
    Dress(comp, "KJ_Body", "");
}

void RolesSkeleton::CloseWeapons(UISkeletonAnimationComp* comp) {
    // All four slots are reset, so the caller needn't know which weapon was held.
    for (const char* slot : {"R_Sword", "R_Bow", "R_Ward", "R_Axe"}) Dress(comp, slot, "");
}

void RolesSkeleton::ChangeBack(UISkeletonAnimationComp* comp, int id) {
    if (id <= 0) Dress(comp, "Back_Body", "");
}

}  // namespace game
