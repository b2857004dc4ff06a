// ScrollRect: a vertical (optionally horizontal) scroll view.
//
// `content` moves inside `viewport` (clipping comes from a RectMask2D on the viewport,
// which templates add). Dragging moves the content one to one; on release it keeps moving
// with the release velocity decaying by `decelerationRate` per second, and springs back
// inside the bounds (clamped at once when movementType is Clamped). OnBeginDrag/OnDrag/
// OnEndDrag are public so a child that handles drags itself can forward the pointer data
// it got (the game's scrolling lists do that). Per-frame motion runs in UiRuntime::Update.
// Units: positions in the content's parent units, velocity in those units per second.
// While dragging, the velocity follows the content's motion per frame (smoothed); after
// release it decays to `decelerationRate` of itself per second and stops below 1 unit/s.
// Elastic: an overshoot springs back exponentially with time constant `elasticity` (the
// velocity is dropped). Clamped: the content never leaves the bounds and an edge stops
// the motion on that axis. Content shorter than the view rests against its top (left).
#pragma once

#include "engine/events/EventSystem.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class RectTransform;

class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };
    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;  // null: this object's rectangle
    bool vertical = true;
    bool horizontal = false;
    MovementType movementType = MovementType::Elastic;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    float elasticity = 0.1f;          // seconds to spring back
    UiEvent<Vec2> onValueChanged;     // normalised position

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    [[nodiscard]] Vec2 Velocity() const { return _velocity; }
    void StopMovement() { _velocity = {}; }
    // 1 = top, 0 = bottom (the engine's convention).
    [[nodiscard]] float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float t);
    [[nodiscard]] bool IsDragging() const { return _dragging; }

    void Tick(float dt);
    void OnDisable() override;
    void RemapReferences(const CloneMap& map) override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    [[nodiscard]] RectTransform* View() const;
    // How far the content is outside the allowed range (UI units, content space).
    [[nodiscard]] Vec2 Overshoot() const;
    bool _dragging = false;
    Vec2 _pointerStartLocal;
    Vec2 _contentStart;
    Vec2 _velocity;
    Vec2 _prevPosition;
};

}  // namespace engine
