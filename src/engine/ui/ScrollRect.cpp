#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Transform.h"
#include "engine/ui/UiRuntime.h"

namespace engine {

RectTransform* ScrollRect::View() const { return viewport ? viewport : gameObject()->rectTransform(); }

Vec2 ScrollRect::Overshoot() const {
    RectTransform* view = View();
    if (!content || !view) return {};
    // Content bounds in the view's local space.
    Vec2 c[4];
    content->GetWorldCorners(c);
    Vec2 lo = view->InverseTransformPoint(c[0]);
    Vec2 hi = view->InverseTransformPoint(c[2]);
    Rect v = view->GetRect();
    auto axis = [](float cMin, float cMax, float vMin, float vMax) {
        float cSize = cMax - cMin, vSize = vMax - vMin;
        if (cSize <= vSize) return vMax - cMax;  // short content sticks to the top / left edge
        if (cMin > vMin) return vMin - cMin;
        if (cMax < vMax) return vMax - cMax;
        return 0.f;
    };
    float ox = 0;
    if (horizontal) {
        if (hi.x - lo.x <= v.w || lo.x > v.x) ox = v.x - lo.x;  // short content sticks to the left edge
        else if (hi.x < v.x + v.w) ox = v.x + v.w - hi.x;
    }
    float oy = vertical ? axis(lo.y, hi.y, v.y, v.y + v.h) : 0;
    return {ox, oy};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!content || !IsActiveAndEnabled()) return;
    RectTransform* view = View();
    _dragging = true;
    _velocity = {};
    _pointerStartLocal = view->ScreenToLocal(e.position);
    _contentStart = content->AnchoredPosition();
    _prevPosition = _contentStart;
    UiRuntime::AddTicker(this, [this](float dt) { Tick(dt); });
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!_dragging || !content) return;
    RectTransform* view = View();
    Vec2 local = view->ScreenToLocal(e.position);
    Vec2 d = local - _pointerStartLocal;
    Vec2 pos = _contentStart;
    if (horizontal) pos.x += d.x;
    if (vertical) pos.y += d.y;
    content->SetAnchoredPosition(pos);
    if (movementType == MovementType::Clamped) content->SetAnchoredPosition(content->AnchoredPosition() + Overshoot());
    onValueChanged.Invoke({0, VerticalNormalizedPosition()});
}

void ScrollRect::OnEndDrag(PointerEventData& e) { _dragging = false; }

void ScrollRect::Tick(float dt) {
    if (!content || dt <= 0) return;
    Vec2 pos = content->AnchoredPosition();
    if (_dragging) {
        // Velocity tracks the drag, smoothed, for the release.
        Vec2 v = (pos - _prevPosition) / dt;
        _velocity = _velocity + (v - _velocity) * std::min(1.f, dt * 10);
        _prevPosition = pos;
        return;
    }
    const Vec2 before = pos;
    Vec2 over = Overshoot();
    bool moving = false;
    for (int axis = 0; axis < 2; ++axis) {
        float& p = axis == 0 ? pos.x : pos.y;
        float& v = axis == 0 ? _velocity.x : _velocity.y;
        float o = axis == 0 ? over.x : over.y;
        if (movementType == MovementType::Elastic && o != 0) {
            // Critically damped spring back to the edge within about `elasticity` seconds.
            float target = p + o;
            // Exponential approach with time constant `elasticity`: the same path at any
            // frame rate, never past the edge.
            float k = 1 - std::exp(-dt / std::max(elasticity, 1e-3f));
            p += (target - p) * k;
            v = 0;
            if (std::fabs(target - p) < 0.5f) p = target;
            else moving = true;
        } else if (inertia && v != 0) {
            v *= std::pow(decelerationRate, dt);
            if (std::fabs(v) < 1) v = 0;
            p += v * dt;
            moving = moving || v != 0;
        } else {
            v = 0;
        }
    }
    if (movementType == MovementType::Clamped) {
        content->SetAnchoredPosition(pos);
        Vec2 clamp = Overshoot();
        pos = pos + clamp;
        // Put back inside now: when the clamp lands exactly where the frame began, the
        // move below is skipped and the content would stay past the edge.
        content->SetAnchoredPosition(pos);
        // Stopped by an edge: the motion ends there instead of pushing against it.
        if (clamp.x != 0) _velocity.x = 0;
        if (clamp.y != 0) _velocity.y = 0;
        moving = _velocity.x != 0 || _velocity.y != 0;
    }
    if (!(pos == before)) {
        content->SetAnchoredPosition(pos);
        onValueChanged.Invoke({0, VerticalNormalizedPosition()});
    }
    if (!moving) UiRuntime::RemoveTicker(this);
}

float ScrollRect::VerticalNormalizedPosition() const {
    RectTransform* view = View();
    if (!content || !view) return 1;
    float overflow = content->GetRect().h - view->GetRect().h;
    if (overflow <= 0) return 1;
    Vec2 c[4];
    content->GetWorldCorners(c);
    float top = view->InverseTransformPoint(c[1]).y;
    Rect v = view->GetRect();
    float scrolled = top - (v.y + v.h);  // how far the content's top is above the view's top
    return std::clamp(1 - scrolled / overflow, 0.f, 1.f);
}

void ScrollRect::SetVerticalNormalizedPosition(float t) {
    RectTransform* view = View();
    if (!content || !view) return;
    float overflow = content->GetRect().h - view->GetRect().h;
    if (overflow <= 0) return;
    float current = VerticalNormalizedPosition();
    Vec2 p = content->AnchoredPosition();
    content->SetAnchoredPosition({p.x, p.y + (current - std::clamp(t, 0.f, 1.f)) * overflow});
}

void ScrollRect::OnDisable() {
    _dragging = false;
    _velocity = {};
    UiRuntime::RemoveTicker(this);
}

void ScrollRect::RemapReferences(const CloneMap& map) {
    if (content && map.Map(content->gameObject())) content = map.Map(content->gameObject())->rectTransform();
    if (viewport && map.Map(viewport->gameObject())) viewport = map.Map(viewport->gameObject())->rectTransform();
}

}  // namespace engine
