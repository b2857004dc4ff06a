// Skeleton players: the game's small vocabulary over a skeleton on a scene object — load
// a skeleton by resource path, play a named animation, change the skin, hear the
// animation's events and pointer clicks as plain callbacks.
//
// SkeletonGraphicPlayer drives an engine::SkeletonGraphic inside the UI canvas;
// SkeletonAnimationPlayer drives an engine::SkeletonAnimation (world-space) and adds skin
// dressing: attachments of a template skin ("moren" unless the skeleton shows another)
// replaced by sprites at run time, the mixed skin repacked into one runtime texture of at
// most 1024 × 1024 (2 px between regions) so that it draws in one batch. Each repack
// frees the previous runtime texture; a repack that fails logs "OptimizeSkin 异常：…" and
// leaves the unpacked working skin on the skeleton.
//
// Both are components on the object carrying the skeleton component; when it has none,
// loading an asset adds one. Callbacks run on the main thread inside the frame's update
// of the skeleton (events) or the event system's delivery (clicks); they may load, play
// or clear. The data is shared through engine::SkeletonCache; a player never changes it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/events/EventSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/SkeletonGraphic.h"
#include "game/ui/AssetsManager.h"
#include "skeletal/SkeletonData.h"

namespace engine {
struct Sprite;
}

namespace skeletal {
class TrackEntry;
}

namespace game {

class SkeletonPlayerBase : public engine::Component, public engine::IPointerClickHandler {
public:
    std::string assetPath;  // empty: none loaded
    bool isInited = false;
    std::function<void()> OnClick;
    std::function<void(const std::string&)> onAnimEvent;
    // Every completion of an animation (each loop of a looping one); the components use it
    // for animations that lack an "over" event.
    std::function<void(const skeletal::TrackEntry&)> onAnimComplete;

    [[nodiscard]] bool IsHasSkeleton() const;
    // Loads `assetName` (a skeleton resource path) unless it is empty or already loaded,
    // then plays `initAnimatorName` when given (otherwise the skeleton stays disabled
    // until the first PlayAnim). A path that loads nothing leaves no skeleton (logged).
    void SetSkeletonAsset(const std::string& assetName, const std::string& initAnimatorName, bool isLoop);
    // Unloads the asset (assetPath empty); isInited stays.
    void Clear();
    // Enables the skeleton and plays `animName` on track 0, replacing what plays there.
    void PlayAnim(const std::string& animName, bool isLoop);
    // The skin by name, then the setup pose; an unknown skin is logged and changes nothing,
    // an empty name changes nothing.
    void SetSkin(const std::string& skinName);
    void SetSkin(int skinName) { SetSkin(std::to_string(skinName)); }

    // The skeleton component on this object; null when there is none.
    [[nodiscard]] engine::SkeletonGraphic* skeleton() const;
    [[nodiscard]] skeletal::AnimationState* State() const;

    void Awake() override;
    void OnDestroy() override;
    void OnPointerClick(engine::PointerEventData& e) override;

protected:
    // The skeleton component, added when the object has none.
    virtual engine::SkeletonGraphic* EnsureSkeleton() = 0;
    virtual void OnAssetLoaded() {}
    void Subscribe();
    void Unsubscribe();

    engine::Ref<engine::SkeletonGraphic> _skeleton;

private:
    int _listener = 0;
    int _listenerGeneration = -1;
};

class SkeletonGraphicPlayer : public SkeletonPlayerBase {
public:
    // PlayAnim(playAnim, false), then `addAnim` queued on track 0, looping, to start `delay`
    // seconds after the first (≤ 0: at its end, plus delay).
    void PlayAnimGroup(const std::string& playAnim, const std::string& addAnim, float delay);
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;

protected:
    engine::SkeletonGraphic* EnsureSkeleton() override;
};

class SkeletonAnimationPlayer : public SkeletonPlayerBase {
public:
    static constexpr float ReSetSkinDelay = 0.2f;  // seconds after loading

    bool applyPma = true;  // kept for callers; our textures are straight alpha
    std::string templateSkinName;

    ~SkeletonAnimationPlayer() override;
    void SetRotate(bool isRotate);
    void SetSortingLayer(int layer);
    void SetPosition(float x, float y);
    void SetPosition(engine::Vec2 position) { SetPosition(position.x, position.y); }

    void InitSkinDressing();
    // Rebuilds the working skin from the template skin 0.2 s later (one timer; a newer
    // call replaces a pending one).
    void ReSetSkin();
    void ChangeShin(const std::string& slot, const std::string& attachmentName, const std::string& path);
    void ChangeShin(const std::string& slot, const std::string& attachmentName, AtlasType atlasType,
                    const std::string& spriteName);
    void ChangeShin(const std::string& slot, const std::string& attachmentName, const engine::Sprite* sprite);
    // A copy of the template attachment on `sprite` (at the sprite's own size); without a
    // sprite the template itself goes back into the working skin and null is returned.
    std::shared_ptr<const skeletal::Attachment> GenerateAttachment(int slotIndex, const std::string& tSkinName,
                                                                   const std::string& attachmentName,
                                                                   const engine::Sprite* sprite);
    [[nodiscard]] static const engine::Sprite* GetSprite(const std::string& path);
    [[nodiscard]] static const engine::Sprite* GetSprite(AtlasType atlasType, const std::string& spriteName);
    void RefreshSkeletonAttachments();
    void OptimizeSkin();

    // What the dressing holds (tests, tools).
    [[nodiscard]] const std::shared_ptr<skeletal::Skin>& EquipsSkin() const { return _equipsSkin; }
    [[nodiscard]] const std::string& RuntimeAtlas() const { return _runtimeAtlas; }
    [[nodiscard]] int64_t ReSetSkinTimer() const { return _resetTimer; }

    void OnDestroy() override;
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;

protected:
    engine::SkeletonGraphic* EnsureSkeleton() override;
    void OnAssetLoaded() override { InitSkinDressing(); }

private:
    void ReleaseRuntimeAtlas();
    std::shared_ptr<const skeletal::SkeletonData> _skeletonData;
    std::string _sourceTexture;  // the texture of the data's first textured attachment
    std::shared_ptr<skeletal::Skin> _equipsSkin;
    std::shared_ptr<skeletal::Skin> _collectedSkin;
    std::string _runtimeAtlas;  // runtime texture of the last repack; released before the next
    int64_t _resetTimer = 0;
};

}  // namespace game
