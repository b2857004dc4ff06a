// UI skeleton components: skeletal animations as widgets of the component tree.
//
// UISkeletonComp wraps a SkeletonGraphicPlayer (a skeleton inside the UI canvas) and adds
// a fill-phase flash (the graphic's colour mixed toward white, its own, not shared);
// UISkeletonAnimationComp wraps a SkeletonAnimationPlayer and adds its dressing. Both add
// the tap protocol — a tap plays "dianji" once, further taps are ignored until it has
// completed, then "moren" loops again — and completion callbacks counted on the
// animation's "over" events.
//
// Completion: an "over" event calls onPlayCompleted while onPlayCompletedTimes > 0. An
// awaited, non-looping animation that reaches its end without an "over" event is
// completed there as if one had arrived, once, with a warning naming the asset and the
// animation (otherwise the tap protocol would stay locked for good).
//
// Pooling: OnRetrieve resets the event state and the tap lock (a component taken back
// mid-tap accepts taps again); Disable unloads the skeleton, so a re-enabled component
// must be given its asset again. Callbacks given to the player point at this component
// and are taken back from the player when it is retrieved or destroyed.
#pragma once

#include <functional>
#include <string>

#include "engine/Log.h"
#include "engine/Math.h"
#include "game/skeleton/SkeletonPlayers.h"
#include "game/ui/UIBaseComp.h"
#include "game/ui/UIHelper.h"
#include "tasks/Owner.h"
#include "tasks/Task.h"

namespace game {

template <typename Player>
class UISkeletonCompBase : public UIWidgetComp<Player> {
public:
    static constexpr const char* DEFAULT_ANIM_NAME = "moren";
    static constexpr const char* DIANJI_ANIM_NAME = "dianji";
    static constexpr const char* OVER_EVENT_NAME = "over";

    bool isInitEvent = false;
    std::function<void()> onPlayCompleted;
    int onPlayCompletedTimes = 0;
    std::string id;
    std::string animName;

    ~UISkeletonCompBase() override { ReleasePlayer(); }

    [[nodiscard]] bool IsHasSkeletonData() const {
        auto* p = this->widget();
        return p && p->IsHasSkeleton();
    }
    [[nodiscard]] engine::SkeletonGraphic* skeleton() const {
        auto* p = this->widget();
        return p ? p->skeleton() : nullptr;
    }
    // World position of the component's rectangle (window pixels).
    [[nodiscard]] engine::Vec3 Position() const {
        auto* n = this->node();
        return n ? n->transform().Position() : engine::Vec3{};
    }
    // True while a tap animation runs (taps are ignored).
    [[nodiscard]] bool IsPlaySkeleton() const { return _isPlaySkeleton; }

    void InitProperties() override {
        UIHelper::CheckComp<Player>(this->node());
        UIWidgetComp<Player>::InitProperties();
    }
    void OnRetrieve() override {
        ReleasePlayer();
        isInitEvent = false;
        onPlayCompleted = nullptr;
        onPlayCompletedTimes = 0;
        _isPlaySkeleton = false;
        _onClick = nullptr;
        _onCompleted = nullptr;
        UIWidgetComp<Player>::OnRetrieve();
    }
    void Disable() override {
        if (auto* p = this->widget()) p->Clear();
        UIWidgetComp<Player>::Disable();
    }
    void Destroy() override {
        ReleasePlayer();
        UIWidgetComp<Player>::Destroy();
    }

    void SetClickEvent(std::function<void()> callback) {
        if (auto* p = this->widget()) p->OnClick = std::move(callback);
    }
    void SetSkeleton(const std::string& path, const std::string& anim, bool isLoop) {
        if (auto* p = this->widget()) p->SetSkeletonAsset(path, anim, isLoop);
    }
    void PlayAnim(const std::string& anim, bool isLoop) {
        animName = anim;
        if (auto* p = this->widget()) p->PlayAnim(anim, isLoop);
    }
    // Plays `anim` once, then `addAnim` (looping or not) once its "over" has come, then
    // calls `onCompleted`.
    void PlayAnimOutOne(const std::string& anim, const std::string& addAnim, bool isLoop,
                        std::function<void()> onCompleted) {
        PlayAnim(anim, false);
        SetPlayCompleted(
            [this, addAnim, isLoop, onCompleted] {
                PlayAnim(addAnim, isLoop);
                if (onCompleted) onCompleted();
            },
            1);
    }
    // The tap protocol.
    void OnClickEvent() {
        if (_isPlaySkeleton) return;
        _isPlaySkeleton = true;
        if (_onClick) _onClick();
        PlayAnim(DIANJI_ANIM_NAME, false);
        SetPlayCompleted(
            [this] {
                _isPlaySkeleton = false;
                if (_onCompleted) _onCompleted();
                PlayAnim(DEFAULT_ANIM_NAME, true);
            },
            1);
    }
    void SetPlayCompleted(std::function<void()> onCompleted, int times) {
        if (!isInitEvent) {
            if (auto* p = this->widget()) {
                p->onAnimEvent = [this](const std::string& name) { OnAnimEventCallback(name); };
                p->onAnimComplete = [this](const skeletal::TrackEntry& entry) { OnAnimComplete(entry); };
                isInitEvent = true;
            }
        }
        onPlayCompleted = std::move(onCompleted);
        onPlayCompletedTimes = times;
    }
    void OnAnimEventCallback(const std::string& eventName) {
        if (eventName != OVER_EVENT_NAME) return;
        if (!onPlayCompleted || onPlayCompletedTimes <= 0) return;
        auto callback = onPlayCompleted;  // a copy: it may set a new one
        --onPlayCompletedTimes;
        if (onPlayCompletedTimes == 0) {
            onPlayCompleted = nullptr;
            onPlayCompletedTimes = -1;
        }
        callback();
    }
    void ClearEvent() {
        onPlayCompleted = nullptr;
        onPlayCompletedTimes = -1;
    }

protected:
    void OnAnimComplete(const skeletal::TrackEntry& entry) {
        if (entry.Loop() || !onPlayCompleted || onPlayCompletedTimes <= 0) return;
        auto* p = this->widget();
        auto* s = skeleton();
        if (!p || !s || !s->Data() || entry.GetAnimation().HasEvent(OVER_EVENT_NAME, s->Data()->events)) return;
        engine::Log::Warning(p->assetPath + ": animation \"" + entry.Name() +
                             "\" has no \"over\" event; completed at its end");
        OnAnimEventCallback(OVER_EVENT_NAME);
    }
    // Takes this component's callbacks back from the player.
    void ReleasePlayer() {
        if (!isInitEvent) return;
        if (auto* p = this->widget()) {
            p->onAnimEvent = nullptr;
            p->onAnimComplete = nullptr;
        }
        isInitEvent = false;
    }

    bool _isPlaySkeleton = false;
    std::function<void()> _onClick;
    std::function<void()> _onCompleted;
};

class UISkeletonComp : public UISkeletonCompBase<SkeletonGraphicPlayer> {
public:
    static constexpr const char* FillPhase = "_FillPhase";  // the flash's property, by name
    bool isPlayingFillPhase = false;

    void OnRetrieve() override;
    [[nodiscard]] bool IsFreeze() const;
    void SetIsFreeze(bool freeze);
    void SetPosition(float x, float y);
    void SetPosition(engine::Vec2 p) { SetPosition(p.x, p.y); }
    void SetScale(float scale) { SetScale(engine::Vec3{scale, scale, scale}); }
    void SetScale(engine::Vec3 scale);
    void PlayDefaultAnim() { PlayAnim(DEFAULT_ANIM_NAME, true); }
    void InvokeClickCallback();
    void PlayClickAnim();
    void SetIsClick(bool isClick);
    void SetColor(engine::Color color);
    void PlayAnimGroup(const std::string& playAnim, const std::string& addAnim, float delay);
    // With skeleton data already loaded only plays `anim`; otherwise loads `path`, plays
    // `anim` and shows `skin`.
    void SetSkeletonPlayer(const std::string& path, const std::string& anim, const std::string& skin, bool isLoop);
    // Taps on the skeleton run the tap protocol, calling `onClick` when accepted and
    // `onCompleted` when the tap animation has completed.
    void SetClickDefaultAnim(std::function<void()> onClick, std::function<void()> onCompleted);
    // Rises from `start` to `end` in duration/2 s and falls back in duration/2 s; ignored
    // while a flash runs.
    void PlayFillPhaseTween(float start, float end, float duration);
    void SetFillPhase(float value);
    [[nodiscard]] float GetFillPhase() const;

private:
    tasks::Task<void> FillPhaseFlash(float start, float end, float duration);
    tasks::Owner _owner;
};

class UISkeletonAnimationComp : public UISkeletonCompBase<SkeletonAnimationPlayer> {
public:
    [[nodiscard]] engine::Transform* SkeletonTransform() const;
    void SetPosition(float x, float y);
    void SetPosition(engine::Vec2 p) { SetPosition(p.x, p.y); }
    void SetRotate(bool isRotate);
    void SetSortingLayer(int layer);
    void SetSkin(const std::string& skin);
    void SetSkin(int skin) { SetSkin(std::to_string(skin)); }
    void ChangeShin(const std::string& slot, const std::string& attachmentName, const std::string& path);
    void ChangeShin(const std::string& slot, const std::string& attachmentName, AtlasType atlasType,
                    const std::string& spriteName);
    // Loads `path` playing `playName`, shows `skin`, then plays `playName` again (always).
    void SetSkeletonPlayer(const std::string& path, const std::string& playName, const std::string& skin, bool isLoop);
};

// Dresses a role skeleton from fixed slot names and sprite paths (slot and attachment
// share a name; an empty path puts the template attachment back).
enum class RolePlayAnimationName {
    Idle = 0,
    Run = 1,
    AttackNone = 2,
    AttackSword = 3,
    AttackBow = 4,
    AttackMagic = 5,
    AttackAxe = 6,
    Death = 7
};

class RolesSkeleton {
public:
    static void Stature(UISkeletonAnimationComp* comp, int skinId, const std::string& hair);
    static void ChangeHead(UISkeletonAnimationComp* comp, int id, const std::string& hairs);
    [[nodiscard]] static bool IsHaveEquip(int id) { return id > 0; }
    static void ChangeClothing(UISkeletonAnimationComp* comp, int id);
    static void ChangeWeapons(UISkeletonAnimationComp* comp, int id) { CloseWeapons(comp); }
    static void CloseWeapons(UISkeletonAnimationComp* comp);
    static void ChangeBack(UISkeletonAnimationComp* comp, int id);
};

}  // namespace game
