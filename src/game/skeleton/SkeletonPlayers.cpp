// [SECTION] index: common player, graphic player, dressing player.
#include "game/skeleton/SkeletonPlayers.h"

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/assets/RuntimeTextures.h"
#include "engine/assets/SkeletonCache.h"
#include "engine/assets/SpriteCache.h"
#include "engine/scene/Transform.h"
#include "game/core/Observable.h"
#include "skeletal/AnimationState.h"
#include "skeletal/Repack.h"

namespace game {

// ---------------------------------------------------------------------------------------
// [SECTION] Common to both players
// ---------------------------------------------------------------------------------------

engine::SkeletonGraphic* SkeletonPlayerBase::skeleton() const {
    // The cached reference is tried first. When it is empty, before Awake or after the component
    // has gone, the object is searched again, and the result is not stored.
    if (auto* s = _skeleton.Get()) return s;
    return gameObject() ? gameObject()->GetComponent<engine::SkeletonGraphic>() : nullptr;
}

skeletal::AnimationState* SkeletonPlayerBase::State() const {
    auto* s = skeleton();
    return s ? s->State() : nullptr;
}

bool SkeletonPlayerBase::IsHasSkeleton() const {
    auto* s = skeleton();
    return s && s->HasData();
}

void SkeletonPlayerBase::Awake() {
    // A skeleton that already carries data is subscribed here, without SetSkeletonAsset. One
    // without data is disabled, and stays so until PlayAnim enables it.
    _skeleton = gameObject()->GetComponent<engine::SkeletonGraphic>();
    auto* s = _skeleton.Get();
    if (!s) return;
    if (!s->HasData()) {
        s->SetEnabled(false);
        return;
    }
    Subscribe();
}

void SkeletonPlayerBase::OnDestroy() {
    if (isInited) Unsubscribe();
}

void SkeletonPlayerBase::Subscribe() {
    auto* s = skeleton();
    if (!s || !s->State()) return;
    // At most one listener per animation state, or each callback would run twice. With a listener
    // added at generation 2, a second call at generation 2 returns here, while a call at
    // generation 3 goes on and subscribes to the new state.
    if (_listener != 0 && _listenerGeneration == s->Generation()) return;
    // The listener holds a Ref, not a bare this, so an event that arrives after the player has
    // gone finds null and is dropped.
    engine::Ref<SkeletonPlayerBase> self(this);
    _listener = s->State()->AddListener([self](const skeletal::AnimationEvent& e) {
        SkeletonPlayerBase* p = self.Get();
        if (!p) return;
        if (e.type == skeletal::EventType::Event && p->onAnimEvent) {
            auto callback = p->onAnimEvent;  // a copy: the callback may replace itself
            callback(e.data->name);
        } else if (e.type == skeletal::EventType::Complete && p->onAnimComplete) {
            auto callback = p->onAnimComplete;
            callback(*e.entry);
        }
    });
    _listenerGeneration = s->Generation();
}

void SkeletonPlayerBase::Unsubscribe() {
    auto* s = _skeleton.Get();
    // A listener of a replaced state went with it.
    if (s && s->State() && _listenerGeneration == s->Generation()) s->State()->RemoveListener(_listener);
    // Both fields go back to their initial values, so the next Subscribe adds a listener even if
    // the generation has not changed.
    _listener = 0;
    _listenerGeneration = -1;
}

void SkeletonPlayerBase::SetSkeletonAsset(const std::string& assetName, const std::string& initAnimatorName,
                                          bool isLoop) {
    // Asking for the loaded path again is a no-op as a whole: initAnimatorName is not played
    // either. Call PlayAnim for that, or Clear first to force a reload.
    if (assetName.empty() || assetName == assetPath) return;
    Clear();
    engine::SkeletonGraphic* s = _skeleton.Get();
    // Awake may have found no component. The one EnsureSkeleton finds or adds is cached below,
    // because Unsubscribe looks only at _skeleton.
    if (!s) s = EnsureSkeleton();
    _skeleton = s;
    s->SetEnabled(false);
    assetPath = assetName;
    // Clear returns early while assetPath is empty, yet Awake may have subscribed to data the
    // object came with. That listener is removed here, before its state is replaced.
    Unsubscribe();
    s->SetSkeletonData(engine::SkeletonCache::Get(assetName));  // a failure is logged there
    // The listener belongs to the state made for the new data, so this follows SetSkeletonData. It
    // precedes PlayAnim so that the first animation's events are heard.
    Subscribe();
    isInited = true;
    if (!initAnimatorName.empty()) PlayAnim(initAnimatorName, isLoop);
    // Runs last, when data, listener and first animation are in place; SkeletonAnimationPlayer
    // starts its skin dressing from this hook.
    OnAssetLoaded();
}

// Acts only on an asset loaded by path: with assetPath empty, a skeleton that came with its own
// data keeps it. The listener is removed first, while the state holding it still exists.
void SkeletonPlayerBase::Clear() {
    if (assetPath.empty()) return;
    Unsubscribe();
    if (auto* s = skeleton()) s->SetSkeletonData(nullptr);
    assetPath.clear();
}

void SkeletonPlayerBase::PlayAnim(const std::string& animName, bool isLoop) {
    auto* s = skeleton();
    if (!s) return;
    s->SetEnabled(true);
    if (auto* state = s->State()) {
        // An unknown name is only logged. The skeleton has been enabled by then, and its pose is
        // refreshed all the same.
        if (!state->SetAnimation(0, animName, isLoop))
            engine::Log::Warning(assetPath + ": no animation \"" + animName + "\"");
        // Shown posed at once, not one frame late in the setup pose.
        s->RefreshPose();
    }
}

void SkeletonPlayerBase::SetSkin(const std::string& skinName) {
    auto* s = skeleton();
    if (!s || !s->Skeleton() || skinName.empty()) return;  // no skin asked for
    if (!s->Skeleton()->SetSkin(skinName)) {
        engine::Log::Warning(assetPath + ": no skin \"" + skinName + "\"");
        return;
    }
    // The reset follows the skin change so that it works on the new skin, and the world transforms
    // come last because they are computed from the pose just reset.
    s->Skeleton()->SetToSetupPose();
    s->Skeleton()->UpdateWorldTransform();
}

void SkeletonPlayerBase::OnPointerClick(engine::PointerEventData&) {
    // Called through a copy, as the animation callbacks are, so that a handler may clear or
    // replace OnClick while it runs.
    if (OnClick) {
        auto callback = OnClick;
        callback();
    }
}

// ---------------------------------------------------------------------------------------
// [SECTION] SkeletonGraphicPlayer
// ---------------------------------------------------------------------------------------

engine::SkeletonGraphic* SkeletonGraphicPlayer::EnsureSkeleton() {
    return gameObject()->GetOrAddComponent<engine::SkeletonGraphic>();
}

// For a 1 s playAnim, a delay of 0.5 starts addAnim half a second in, 0 starts it at the end, and
// -0.2 starts it at 0.8 s. Without loaded data State() is null and nothing is queued.
void SkeletonGraphicPlayer::PlayAnimGroup(const std::string& playAnim, const std::string& addAnim, float delay) {
    PlayAnim(playAnim, false);
    if (auto* state = State()) state->AddAnimation(0, addAnim, true, delay);
}

std::shared_ptr<engine::Component> SkeletonGraphicPlayer::Clone() const {
    // A copy starts unloaded: its Awake takes the copied skeleton component.
    return std::make_shared<SkeletonGraphicPlayer>();
}

// ---------------------------------------------------------------------------------------
// [SECTION] SkeletonAnimationPlayer and its dressing
// ---------------------------------------------------------------------------------------

SkeletonAnimationPlayer::~SkeletonAnimationPlayer() { ReleaseRuntimeAtlas(); }

// The lookup is by the base type, so a SkeletonGraphic already on the object is used as it is and
// no second component is added. SetSortingLayer has no effect on such a plain one.
engine::SkeletonGraphic* SkeletonAnimationPlayer::EnsureSkeleton() {
    if (auto* s = gameObject()->GetComponent<engine::SkeletonGraphic>()) return s;
    return gameObject()->AddComponent<engine::SkeletonAnimation>();
}

std::shared_ptr<engine::Component> SkeletonAnimationPlayer::Clone() const {
    auto copy = std::make_shared<SkeletonAnimationPlayer>();
    // Only the setting is copied. The runtime texture has one owner that releases it, and the
    // timer and working skin belong to this object, so the copy starts without them.
    copy->applyPma = applyPma;
    return copy;
}

void SkeletonAnimationPlayer::OnDestroy() {
    SkeletonPlayerBase::OnDestroy();
    // The pending timer goes before the runtime texture, so no rebuild starts on a destroyed
    // player.
    if (_resetTimer != 0) Observable::RemoveTimer(_resetTimer);
    _resetTimer = 0;
    ReleaseRuntimeAtlas();
}

void SkeletonAnimationPlayer::ReleaseRuntimeAtlas() {
    // Reached from OnDestroy, the destructor and each repack. Clearing the name makes a repeated
    // call harmless, since an empty name releases nothing.
    if (!_runtimeAtlas.empty()) engine::RuntimeTextures::Release(_runtimeAtlas);
    _runtimeAtlas.clear();
}

void SkeletonAnimationPlayer::SetRotate(bool isRotate) {
    // Half a turn about the vertical axis shows the skeleton mirrored left to right.
    gameObject()->transform().SetLocalEulerAngles({0, isRotate ? 180.f : 0.f, 0});
}

void SkeletonAnimationPlayer::SetSortingLayer(int layer) {
    if (auto* a = dynamic_cast<engine::SkeletonAnimation*>(skeleton())) a->sortingOrder = layer;
}

void SkeletonAnimationPlayer::SetPosition(float x, float y) { gameObject()->transform().SetLocalPosition({x, y, 0}); }

void SkeletonAnimationPlayer::InitSkinDressing() {
    auto* s = skeleton();
    // Null when the load failed; ChangeShin and OptimizeSkin then return without doing anything.
    _skeletonData = s ? s->Data() : nullptr;
    _sourceTexture.clear();
    if (_skeletonData) {
        for (const auto& [key, attachment] : _skeletonData->defaultSkin->Attachments())
            if (!attachment->region.texture.empty()) {
                _sourceTexture = attachment->region.texture;
                break;
            }
    }
    ReSetSkin();
}

void SkeletonAnimationPlayer::ReSetSkin() {
    if (_resetTimer != 0) Observable::RemoveTimer(_resetTimer);
    engine::Ref<SkeletonAnimationPlayer> self(this);
    _resetTimer = Observable::Delay(ReSetSkinDelay, Action<>([self] {
                                        SkeletonAnimationPlayer* p = self.Get();
                                        if (!p) return;
                                        // The timer has fired, so its id is forgotten; otherwise a
                                        // later ReSetSkin or OnDestroy would remove a timer that
                                        // no longer exists.
                                        p->_resetTimer = 0;
                                        auto* s = p->skeleton();
                                        if (!s || !s->Skeleton()) return;
                                        const auto& current = s->Skeleton()->GetSkin();
                                        p->templateSkinName = current ? current->Name() : "moren";
                                        // Dressing works on a skin of its own, filled from the
                                        // template, because the template belongs to data shared
                                        // through SkeletonCache and must stay as loaded.
                                        p->_equipsSkin = std::make_shared<skeletal::Skin>("Equips");
                                        if (const skeletal::Skin* tmpl = s->Data()->FindSkin(p->templateSkinName))
                                            p->_equipsSkin->AddAttachments(*tmpl);
                                        s->Skeleton()->SetSkin(p->_equipsSkin);
                                        p->RefreshSkeletonAttachments();
                                    }));
}

const engine::Sprite* SkeletonAnimationPlayer::GetSprite(const std::string& path) {
    // An empty path gives null, which ChangeShin takes as a request to put the template's
    // attachment back.
    return path.empty() ? nullptr : engine::SpriteCache::Get(path);
}

const engine::Sprite* SkeletonAnimationPlayer::GetSprite(AtlasType atlasType, const std::string& spriteName) {
    return AssetsManager::GetSprite(AtlasTypeName(atlasType), spriteName);
}

void SkeletonAnimationPlayer::ChangeShin(const std::string& slot, const std::string& attachmentName,
                                         const std::string& path) {
    ChangeShin(slot, attachmentName, GetSprite(path));
}

void SkeletonAnimationPlayer::ChangeShin(const std::string& slot, const std::string& attachmentName,
                                         AtlasType atlasType, const std::string& spriteName) {
    ChangeShin(slot, attachmentName, GetSprite(atlasType, spriteName));
}

void SkeletonAnimationPlayer::ChangeShin(const std::string& slot, const std::string& attachmentName,
                                         const engine::Sprite* sprite) {
    auto* s = skeleton();
    if (!s || !_skeletonData || !_equipsSkin) return;  // dressing starts once ReSetSkin ran
    const int slotIndex = _skeletonData->FindSlot(slot);
    auto attachment = GenerateAttachment(slotIndex, templateSkinName, attachmentName, sprite);
    // Null has two meanings: the template has no such attachment (logged), or no sprite was given
    // and GenerateAttachment has already restored the template's. Neither leads to a repack.
    if (!attachment) return;
    _equipsSkin->SetAttachment(slotIndex, attachmentName, attachment);
    // The unpacked skin goes on before OptimizeSkin, which releases the previous runtime texture;
    // the skeleton has then stopped using it. If the repack fails, this skin simply stays.
    s->Skeleton()->SetSkin(_equipsSkin);
    RefreshSkeletonAttachments();
    OptimizeSkin();
}

std::shared_ptr<const skeletal::Attachment> SkeletonAnimationPlayer::GenerateAttachment(
    int slotIndex, const std::string& tSkinName, const std::string& attachmentName, const engine::Sprite* sprite) {
    const skeletal::Skin* tmpl = _skeletonData ? _skeletonData->FindSkin(tSkinName) : nullptr;
    // A negative slotIndex never reaches Find; it ends in the same logged error as an unknown skin
    // or attachment name.
    const auto* found = tmpl && slotIndex >= 0 ? tmpl->Find(slotIndex, attachmentName) : nullptr;
    if (!found) {
        engine::Log::Error("skin :" + tSkinName + " slotIndex :" + std::to_string(slotIndex) +
                           " attachmentName :" + attachmentName + " ==》attachment=null");
        return nullptr;
    }
    const std::shared_ptr<const skeletal::Attachment>& templateAttachment = *found;
    if (!sprite) {
        if (auto* s = skeleton(); s && _equipsSkin) {
            _equipsSkin->SetAttachment(slotIndex, attachmentName, templateAttachment);
            s->Skeleton()->SetSkin(_equipsSkin);
        }
        return nullptr;
    }
    // The sprite's own texture and size replace the template's region.
    skeletal::TextureRegion region;
    region.name = sprite->path;
    region.texture = sprite->file;
    // rect.w alone decides the source of both dimensions, so they never mix. A rect of 100 × 60
    // gives 100 × 60; with rect.w 0 and a native size of 256 × 128, the region is 256 × 128.
    const int w = static_cast<int>(sprite->rect.w > 0 ? sprite->rect.w : sprite->nativeSize.x);
    const int h = static_cast<int>(sprite->rect.w > 0 ? sprite->rect.h : sprite->nativeSize.y);
    // The page is the whole image file and the region a part of it. If the file's size cannot be
    // read, the page is taken to be as large as the region, which suits a sprite that fills its
    // file.
    auto page = engine::ReadImageSize(sprite->file);
    region.pageWidth = page ? static_cast<int>(page->x) : w;
    region.pageHeight = page ? static_cast<int>(page->y) : h;
    region.x = static_cast<int>(sprite->rect.x);
    region.y = static_cast<int>(sprite->rect.y);
    region.width = w;
    region.height = h;
    auto copy = templateAttachment->CopyWithRegion(region);
    // A region attachment takes the sprite's size, and its offsets are recomputed after width and
    // height because they depend on them. Other types keep the template's dimensions and change
    // only their region.
    if (copy->type == skeletal::Attachment::Type::Region) {
        copy->width = static_cast<float>(w);
        copy->height = static_cast<float>(h);
        copy->UpdateRegionOffsets();
    } else {
        copy->parentMesh = templateAttachment->name;  // a linked mesh of the template
    }
    return copy;
}

void SkeletonAnimationPlayer::RefreshSkeletonAttachments() {
    auto* s = skeleton();
    if (!s || !s->Skeleton()) return;
    // Setting a skin does not by itself settle what the slots show: they are reset to take their
    // attachments from the current skin, then the pose is refreshed so the change is visible at
    // once.
    s->Skeleton()->SetSlotsToSetupPose();
    s->RefreshPose();
}

void SkeletonAnimationPlayer::OptimizeSkin() {
    auto* s = skeleton();
    if (!s || !s->Skeleton() || !_skeletonData || !_equipsSkin) return;
    _collectedSkin = std::make_shared<skeletal::Skin>("Collected skin");
    // The default skin is packed along with the dressed one, so that attachments from both end up
    // in the same texture.
    _collectedSkin->AddAttachments(*_skeletonData->defaultSkin);
    _collectedSkin->AddAttachments(*_equipsSkin);
    // Released before the new page is made, so the player never owns two. After a failed repack
    // the name is empty and the next call has nothing to free.
    ReleaseRuntimeAtlas();
    skeletal::RepackResult packed =
        skeletal::RepackSkin(*_collectedSkin, "Repacked skin", engine::RuntimeTextures::NewName(), 1024, 2);
    // The collected skin is only input for the repack; emptying it drops its hold on the
    // attachments, on success and on failure alike.
    _collectedSkin->Clear();
    if (!packed.skin) {
        engine::Log::Error("OptimizeSkin 异常：" + packed.error);
        return;
    }
    // RepackSkin returns a description, not a texture: a page size and a list of copies from
    // source textures. It is carried over into the engine's own type, which RuntimeTextures turns
    // into the page.
    engine::RuntimeTexture page;
    page.name = packed.texture.name;
    page.width = packed.texture.width;
    page.height = packed.texture.height;
    for (const auto& c : packed.texture.copies)
        page.copies.push_back({c.texture, c.sx, c.sy, c.width, c.height, c.dx, c.dy});
    // The page is created before the packed skin is set, so that the texture its regions name
    // exists when the refresh poses the skeleton.
    _runtimeAtlas = engine::RuntimeTextures::Create(std::move(page));
    s->Skeleton()->SetSkin(packed.skin);
    RefreshSkeletonAttachments();
}

}  // namespace game
