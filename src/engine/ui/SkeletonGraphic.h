// SkeletonGraphic: a skeletal animation drawn as a graphic of the UI canvas, and
// SkeletonAnimation, the same placed as a world-space object (a plain transform allowed,
// mirrored by a 180° turn about y, its own sorting order).
//
// The skeleton's origin sits at the object's pivot and one skeleton unit is one local
// unit (times `scale`), so the canvas scaler sizes it like any widget. While enabled, not
// frozen and shown it advances by the frame's scaled game time (Time::DeltaTime) × timeScale
// (shown: the latest draw list drew it; one that leaves it out — a group or tint at alpha
// 0, clipped away — stops it, and it keeps no frame busy until it is drawn again):
// the animation state updates (listeners run then), the pose is applied and the world
// transforms computed. Draw emits one Triangles command per batch of the runtime
// (vertex colours × `color` × the canvas-group alpha), carrying this graphic's own
// `fillPhase`, so a flash on one graphic tints no other.
//
// The data is shared; the skeleton and the animation state are this graphic's own.
// Without data it draws nothing and is not hit. A clone shares the data and starts a
// fresh instance in the setup pose.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "skeletal/AnimationState.h"
#include "skeletal/Batch.h"
#include "skeletal/Skeleton.h"

namespace engine {

class SkeletonGraphic : public Graphic {
public:
    bool freeze = false;
    float timeScale = 1;
    float scale = 1;              // local units per skeleton unit
    float fillPhase = 0;          // 0..1, see the header comment
    std::string initialSkinName;  // applied by SetSkeletonData when not empty
    // Set on track 0 by SetSkeletonData when not empty (templates start animations so).
    std::string startAnimation;
    bool startLoop = true;

    SkeletonGraphic() { raycastTarget = true; }
    // Replaces the instance (null clears it): a new skeleton in the setup pose, with
    // `initialSkinName` when the data has it, and an animation state playing
    // `startAnimation` when set and known. Listeners of the previous state are not carried
    // over.
    void SetSkeletonData(std::shared_ptr<const skeletal::SkeletonData> data);
    [[nodiscard]] bool HasData() const { return _data != nullptr; }
    [[nodiscard]] const std::shared_ptr<const skeletal::SkeletonData>& Data() const { return _data; }
    // Null without data.
    [[nodiscard]] skeletal::Skeleton* Skeleton() { return _skeleton.get(); }
    [[nodiscard]] skeletal::AnimationState* State() { return _state.get(); }
    // Bumped by every SetSkeletonData (players re-subscribe to the new state).
    [[nodiscard]] int Generation() const { return _generation; }

    // Advances by `dt` seconds (already scaled by the caller) and poses the skeleton.
    void Advance(float dt);
    // Applies the state to the skeleton again without advancing time.
    void RefreshPose();
    // The mirroring this graphic applies (SkeletonAnimation: a 180° turn about y).
    [[nodiscard]] virtual bool Mirrored() const { return false; }

    void Draw(DrawList& list, float alpha) const override;
    [[nodiscard]] bool HitTest(Vec2 screen) const override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    void CopyInto(SkeletonGraphic& copy) const;

private:
    std::shared_ptr<const skeletal::SkeletonData> _data;
    std::unique_ptr<skeletal::Skeleton> _skeleton;
    std::unique_ptr<skeletal::AnimationState> _state;
    int _generation = 0;
    mutable std::vector<skeletal::TriangleBatch> _batches;
    // UiRuntime::DrawListCount when it was last drawn, and when it was enabled.
    mutable uint64_t _drawnIn = 0;
    uint64_t _enabledIn = 0;
    [[nodiscard]] bool Hidden() const;
};

class ComponentTable;

// Template components "SkeletonGraphic" and "SkeletonAnimation" (assets/Prefab/README.md).
void RegisterSkeletonComponents(ComponentTable& table);

class SkeletonAnimation : public SkeletonGraphic {
public:
    int sortingOrder = 0;  // kept for the owner; draw order is the canvas's
    [[nodiscard]] bool Mirrored() const override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override;
};

}  // namespace engine
