/*
 * Turns each object's local placement into a world matrix and, for UI rectangles, a resolved
 * rectangle. Setters store local values and raise flags; nothing is recomputed until a getter
 * calls EnsureResolved() for one path or ResolveSubtree() walks a whole tree. Both end in the
 * virtual ResolveSelf(), which builds on the parent's result, so parents must resolve before
 * children. _dirty means an object's own result is stale, while _subtreeDirty tells the tree walk
 * that there may be work at or below it.
 */
#include "engine/scene/Transform.h"

#include <cmath>
#include <vector>

#include "engine/scene/Canvas.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;
// The factor is separate per axis and not clamped, so anchors outside 0..1 land outside the
// parent.
Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
}  // namespace

// ---- Affine2 ----

Affine2 Affine2::operator*(const Affine2& o) const {
    // The right operand applies first: a translation by 10 times a scale of 2 maps x = 1 to 12,
    // while the reverse order gives 22.
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine2 Affine2::Inverse() const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return {};
    float id = 1.f / det;
    Affine2 r{d * id, -b * id, -c * id, a * id, 0, 0};
    // The translation needs the inverted linear part, so it is filled in last. For scale 2 and
    // translation 10, a is 0.5 and tx is -5, which takes 12 back to 1.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

// Scales first, then rotates, then translates. (a, b) is the image of the x axis and (c, d) that
// of the y axis; WorldRotationZ() and LossyScale() read them back.
Affine2 Affine2::TRS(Vec2 t, float degrees, Vec2 s) {
    float cs = 1, sn = 0;
    if (degrees != 0) {
        cs = std::cos(degrees * kDegToRad);
        sn = std::sin(degrees * kDegToRad);
    }
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

// ---- Transform ----

Vec3 Transform::LocalPosition() const { return _position; }

void Transform::SetLocalPosition(Vec3 p) {
    _position = p;
    MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
    if (_scale == s) return;
    _scale = s;
    MarkDirty();
}

void Transform::SetLocalEulerAngles(Vec3 e) {
    if (_euler == e) return;
    _euler = e;
    MarkDirty();
}

void Transform::MarkDirty() {
    _dirty = true;
    _subtreeDirty = true;
    // Flags the ancestors so that ResolveSubtree() can find this object from the root. Stopping at
    // the first flagged one relies on its own ancestors being flagged already.
    for (GameObject* p = _owner ? _owner->Parent() : nullptr; p; p = p->Parent()) {
        if (p->transform()._subtreeDirty) break;
        p->transform()._subtreeDirty = true;
    }
}

void Transform::MarkChildrenChanged() {
    if (_subtreeDirty) return;  // and so is every ancestor
    // _dirty stays as it is, so the next walk passes through this object without recomputing its
    // matrix.
    _subtreeDirty = true;
    for (GameObject* p = _owner ? _owner->Parent() : nullptr; p; p = p->Parent()) {
        if (p->transform()._subtreeDirty) break;
        p->transform()._subtreeDirty = true;
    }
}

// Runs after this object resolves, since the children's matrices were built on its old one. It
// reaches one level; grandchildren are marked when their own parent resolves.
void Transform::MarkChildrenDirty() {
    if (!_owner) return;
    for (GameObject* c : _owner->Children()) {
        Transform& t = c->transform();
        t._dirty = true;
        t._subtreeDirty = true;
    }
    // EnsureResolved() follows a single path, so siblings beside it stay dirty and the later tree
    // walk must still find them.
    if (_owner->ChildCount() > 0) _subtreeDirty = true;
}

void Transform::EnsureResolved() const {
    // Resolve the path from the topmost dirty ancestor down to this object.
    std::vector<Transform*> chain;
    for (GameObject* o = _owner; o; o = o->Parent()) chain.push_back(&o->transform());
    size_t top = chain.size();
    // The chain runs from this object at index 0 to the root, so searching from the end finds the
    // topmost dirty one. With {button, panel, root} and a dirty panel, top is 1 and panel then
    // button are resolved.
    for (size_t i = chain.size(); i-- > 0;)
        if (chain[i]->_dirty) {
            top = i;
            break;
        }
    if (top == chain.size()) return;
    for (size_t i = top + 1; i-- > 0;) {
        Transform* t = chain[i];
        t->ResolveSelf();
        t->_dirty = false;
        t->MarkChildrenDirty();
    }
}

void Transform::ResolveSubtree() {
    if (!_subtreeDirty && !_dirty) return;
    if (_dirty) {
        ResolveSelf();
        _dirty = false;
        MarkChildrenDirty();
    }
    // Cleared after MarkChildrenDirty(), which raises it, and before the children, so that a
    // MarkDirty() made while they resolve can raise it again.
    _subtreeDirty = false;
    if (!_owner) return;
    for (GameObject* c : _owner->Children()) c->transform().ResolveSubtree();
}

void Transform::ResolveSelf() {
    Affine2 parent;
    if (GameObject* p = _owner->Parent()) parent = p->transform().LocalToWorld();
    _world = parent * Affine2::TRS(_position.XY(), _euler.z, {_scale.x, _scale.y});
}

const Affine2& Transform::LocalToWorld() const {
    EnsureResolved();
    return _world;
}

Vec3 Transform::Position() const {
    const Affine2& m = LocalToWorld();
    float z = 0;
    // The matrix is 2D, so depth is summed separately up the parents.
    for (GameObject* o = _owner; o; o = o->Parent()) z += o->transform().LocalPosition().z;
    return {m.tx, m.ty, z};
}

void Transform::SetPosition(Vec3 world) {
    Vec2 local = world.XY();
    float parentZ = 0;
    if (GameObject* p = _owner->Parent()) {
        local = p->transform().InverseTransformPoint(world.XY());
        parentZ = p->transform().Position().z;
    }
    // The virtual call lets a RectTransform turn the local point into an anchored position.
    SetLocalPosition({local.x, local.y, world.z - parentZ});
}

float Transform::WorldRotationZ() const {
    const Affine2& m = LocalToWorld();
    // atan2 gives -180 to 180, so a root set to 350 degrees reads as -10.
    return std::atan2(m.b, m.a) / kDegToRad;
}

void Transform::SetWorldRotationZ(float degrees) {
    float parent = _owner->Parent() ? _owner->Parent()->transform().WorldRotationZ() : 0;
    SetLocalEulerAngles({_euler.x, _euler.y, degrees - parent});
}

Vec2 Transform::LossyScale() const {
    const Affine2& m = LocalToWorld();
    // Lengths of the axis columns, so the sign is lost: a scale of -2 reads as 2.
    return {std::sqrt(m.a * m.a + m.b * m.b), std::sqrt(m.c * m.c + m.d * m.d)};
}

// ---- RectTransform ----

void RectTransform::SetScreenRect(Rect screen) { _screen = screen; }

Vec2 RectTransform::OffsetMin() const {
    return {_anchored.x - _sizeDelta.x * _pivot.x, _anchored.y - _sizeDelta.y * _pivot.y};
}
Vec2 RectTransform::OffsetMax() const {
    return {_anchored.x + _sizeDelta.x * (1 - _pivot.x), _anchored.y + _sizeDelta.y * (1 - _pivot.y)};
}

void RectTransform::SetAnchorMin(Vec2 v) {
    if (_anchorMin == v) return;
    _anchorMin = v;
    MarkDirty();
}
void RectTransform::SetAnchorMax(Vec2 v) {
    if (_anchorMax == v) return;
    _anchorMax = v;
    MarkDirty();
}
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    if (_anchorMin == min && _anchorMax == max) return;
    _anchorMin = min;
    _anchorMax = max;
    MarkDirty();
}
void RectTransform::SetPivot(Vec2 v) {
    if (_pivot == v) return;
    _pivot = v;
    MarkDirty();
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
    if (_anchored == v) return;
    _anchored = v;
    MarkDirty();
}
void RectTransform::SetAnchoredPosition3D(Vec3 v) {
    _anchored = v.XY();
    _position.z = v.z;
    MarkDirty();
}
void RectTransform::SetSizeDelta(Vec2 v) {
    if (_sizeDelta == v) return;
    _sizeDelta = v;
    MarkDirty();
}

// Moves the lower-left edges and keeps OffsetMax(). With pivot 0.5, anchored 0 and size delta 100,
// changing the minimum from -50 to -30 gives size delta 80 and anchored 10, so the maximum stays
// 50.
void RectTransform::SetOffsetMin(Vec2 v) {
    Vec2 off = v - OffsetMin();
    _sizeDelta = _sizeDelta - off;
    _anchored = _anchored + Vec2{off.x * (1 - _pivot.x), off.y * (1 - _pivot.y)};
    MarkDirty();
}

void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 off = v - OffsetMax();
    _sizeDelta = _sizeDelta + off;
    _anchored = _anchored + Vec2{off.x * _pivot.x, off.y * _pivot.y};
    MarkDirty();
}

void RectTransform::SetWidth(float w) {
    Rect p = ParentRect();
    // The anchors' span already supplies part of the width: in a parent 400 wide with anchors 0.25
    // and 0.75, a width of 250 stores 50.
    _sizeDelta.x = w - p.w * (_anchorMax.x - _anchorMin.x);
    MarkDirty();
}

void RectTransform::SetHeight(float h) {
    Rect p = ParentRect();
    _sizeDelta.y = h - p.h * (_anchorMax.y - _anchorMin.y);
    MarkDirty();
}

Rect RectTransform::GetRect() const {
    EnsureResolved();
    return _rect;
}

Rect RectTransform::ParentRect() const {
    EnsureResolved();
    return _parentRect;
}

Vec3 RectTransform::LocalPosition() const {
    EnsureResolved();
    return {_localPos.x, _localPos.y, _position.z};
}

void RectTransform::SetLocalPosition(Vec3 p) {
    // _localPos must match the current _anchored before they are subtracted, or the reference
    // point would be wrong.
    EnsureResolved();
    // anchored = local − reference point; the reference point does not depend on anchored.
    Vec2 ref = _localPos - _anchored;
    _anchored = p.XY() - ref;
    _position.z = p.z;
    MarkDirty();
}

void RectTransform::ResolveSelf() {
    GameObject* parentObj = _owner->Parent();
    Affine2 parentWorld;
    Rect parent = parentObj ? Rect{} : _screen;
    const Canvas* canvas = _owner->GetComponent<Canvas>();
    bool rootCanvas = canvas && canvas->IsRootCanvas();
    if (parentObj) {
        parentWorld = parentObj->transform().LocalToWorld();
        // _rect can be read directly because LocalToWorld() above has just resolved the parent.
        if (auto* prt = parentObj->rectTransform()) parent = prt->_rect;
    }
    if (rootCanvas) {
        // A root canvas covers the screen, scaled by its CanvasScaler.
        float scale = 1;
        if (auto* scaler = _owner->GetComponent<CanvasScaler>())
            scale = scaler->ComputeScale({static_cast<int>(_screen.w), static_cast<int>(_screen.h)});
        // These fields are overwritten on every resolve, so values set from outside do not last on
        // a root canvas. At scale 0.5 a 1080 pixel screen becomes 2160 units, which the scale
        // brings back to 1080.
        _anchorMin = _anchorMax = {0.5f, 0.5f};
        _pivot = {0.5f, 0.5f};
        _anchored = {};
        _sizeDelta = {_screen.w / scale, _screen.h / scale};
        _scale = {scale, scale, 1};
        _euler = {};
        parentWorld = {};
        parent = _screen;
    }
    Vec2 pSize{parent.w, parent.h};
    Vec2 aMin = Lerp({}, pSize, _anchorMin);
    Vec2 aMax = Lerp({}, pSize, _anchorMax);
    Vec2 size = (aMax - aMin) + _sizeDelta;
    Vec2 ref = Lerp(aMin, aMax, _pivot);
    _parentRect = parent;
    // The parent's rectangle is relative to its pivot, so its corner is added. For a parent at x
    // -100, width 200, centred anchors and anchored 30, this gives -100 + 100 + 30 = 30.
    _localPos = Vec2{parent.x, parent.y} + ref + _anchored;
    _rect = {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
    _world = parentWorld * Affine2::TRS(_localPos, _euler.z, {_scale.x, _scale.y});
    // Notified last, when the rectangle and matrix are both up to date.
    for (const auto& c : _owner->Components()) c->OnRectChanged();
}

void RectTransform::GetWorldCorners(Vec2 out[4]) const {
    Rect r = GetRect();
    const Affine2& m = LocalToWorld();
    out[0] = m.Apply({r.x, r.y});
    out[1] = m.Apply({r.x, r.y + r.h});
    out[2] = m.Apply({r.x + r.w, r.y + r.h});
    out[3] = m.Apply({r.x + r.w, r.y});
}

Rect RectTransform::WorldRect() const {
    Vec2 c[4];
    GetWorldCorners(c);
    // Rotation can make any corner the extreme one, so all four are compared.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::fmin(x0, c[i].x);
        x1 = std::fmax(x1, c[i].x);
        y0 = std::fmin(y0, c[i].y);
        y1 = std::fmax(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    // Scaled to nothing on an axis it covers no point; the singular matrix's identity
    // inverse would test the raw screen point against the rectangle instead.
    const Affine2& m = LocalToWorld();
    // Keep this threshold equal to the one in Inverse().
    if (std::fabs(m.a * m.d - m.b * m.c) < 1e-12f) return false;
    Rect r = GetRect();
    return r.Contains(ScreenToLocal(screen));
}

}  // namespace engine
