// Transform and RectTransform: where an object sits.
//
// Units: "world" space is window pixels with y up (the UI camera is an identity
// orthographic camera, see Camera in Canvas.h), so world == screen for UI objects. Local
// values are in the parent's units (UI units under a scaled canvas). Rotation is Euler
// degrees; only z (counter-clockwise) is used by the 2D renderer.
//
// RectTransform: anchors (normalised, in the parent rectangle), pivot (normalised, in its
// own rectangle), anchored position (pivot relative to the anchor reference point) and
// size delta (size minus the anchors' span) — the usual UI rectangle model. Offsets are
// derived: offsetMin = anchored − sizeDelta·pivot, offsetMax = anchored + sizeDelta·(1−pivot).
// A RectTransform whose parent has none (or that is a root) resolves against the parent's
// rectangle as given by its Canvas (see Canvas.h) or, lacking one, the screen.
//
// Resolution is lazy: setters mark the subtree dirty; getters of resolved values (Rect,
// world matrix, world position) resolve the path from the topmost dirty ancestor down;
// UiRuntime::Layout resolves all remaining dirty subtrees once per frame. Clean subtrees
// are never visited twice.
#pragma once

#include "engine/Math.h"

namespace engine {

class GameObject;

// 2D affine transform: p' = (a·x + c·y + tx, b·x + d·y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    [[nodiscard]] Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    [[nodiscard]] Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    [[nodiscard]] Affine2 operator*(const Affine2& o) const;  // this ∘ o
    [[nodiscard]] Affine2 Inverse() const;                    // identity-safe when singular
    static Affine2 TRS(Vec2 translation, float degrees, Vec2 scale);
};

class Transform {
public:
    explicit Transform(GameObject* owner) : _owner(owner) {}
    virtual ~Transform() = default;
    [[nodiscard]] GameObject* gameObject() const { return _owner; }
    [[nodiscard]] virtual bool IsRect() const { return false; }

    // ---- local ----
    [[nodiscard]] virtual Vec3 LocalPosition() const;
    virtual void SetLocalPosition(Vec3 position);
    [[nodiscard]] Vec3 LocalScale() const { return _scale; }
    void SetLocalScale(Vec3 scale);
    [[nodiscard]] Vec3 LocalEulerAngles() const { return _euler; }
    void SetLocalEulerAngles(Vec3 degrees);

    // ---- world ----
    [[nodiscard]] const Affine2& LocalToWorld() const;
    [[nodiscard]] Affine2 WorldToLocal() const { return LocalToWorld().Inverse(); }
    [[nodiscard]] Vec3 Position() const;  // world position (z = local z sum)
    void SetPosition(Vec3 world);
    [[nodiscard]] float WorldRotationZ() const;  // degrees
    void SetWorldRotationZ(float degrees);
    [[nodiscard]] Vec2 LossyScale() const;
    [[nodiscard]] Vec2 TransformPoint(Vec2 local) const { return LocalToWorld().Apply(local); }
    [[nodiscard]] Vec2 InverseTransformPoint(Vec2 world) const { return WorldToLocal().Apply(world); }

    // Internal (layout).
    void MarkDirty();
    // A child came, went or moved among its siblings: the layouts of this object run again,
    // but its own place is unchanged, so its children's stay valid (a panel with thousands
    // of children does not re-place them all for each one that comes or goes).
    void MarkChildrenChanged();
    [[nodiscard]] bool IsDirty() const { return _dirty; }
    [[nodiscard]] bool IsDirtySubtree() const { return _subtreeDirty; }
    void EnsureResolved() const;
    void ResolveSubtree();

protected:
    friend class GameObject;
    virtual void ResolveSelf();  // computes _world from the parent (and rect for RectTransform)
    void MarkChildrenDirty();
    GameObject* _owner;
    Vec3 _position;  // plain transform: the local position; RectTransform: z only (xy derived)
    Vec3 _scale{1, 1, 1};
    Vec3 _euler;
    Affine2 _world;
    bool _dirty = true;
    bool _subtreeDirty = true;
};

class RectTransform : public Transform {
public:
    using Transform::Transform;
    [[nodiscard]] bool IsRect() const override { return true; }

    [[nodiscard]] Vec2 AnchorMin() const { return _anchorMin; }
    [[nodiscard]] Vec2 AnchorMax() const { return _anchorMax; }
    [[nodiscard]] Vec2 Pivot() const { return _pivot; }
    [[nodiscard]] Vec2 AnchoredPosition() const { return _anchored; }
    [[nodiscard]] Vec3 AnchoredPosition3D() const { return {_anchored.x, _anchored.y, _position.z}; }
    [[nodiscard]] Vec2 SizeDelta() const { return _sizeDelta; }
    [[nodiscard]] Vec2 OffsetMin() const;
    [[nodiscard]] Vec2 OffsetMax() const;
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 v);
    void SetAnchoredPosition(Vec2 v);
    void SetAnchoredPosition3D(Vec3 v);
    void SetSizeDelta(Vec2 v);
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    // Sets the size along one axis keeping anchors (the engine's SetSizeWithCurrentAnchors).
    void SetWidth(float w);
    void SetHeight(float h);

    // Resolved rectangle in local units, relative to the pivot: (−pivot·size, size).
    [[nodiscard]] Rect GetRect() const;
    [[nodiscard]] float Width() const { return GetRect().w; }
    [[nodiscard]] float Height() const { return GetRect().h; }
    // The parent rectangle this one resolved against, in the parent's local units.
    [[nodiscard]] Rect ParentRect() const;
    // World-space (window pixel) corners: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec2 out[4]) const;
    // Axis-aligned bounds of the world corners.
    [[nodiscard]] Rect WorldRect() const;
    // Screen point (window pixels, y up) → local point relative to the pivot.
    [[nodiscard]] Vec2 ScreenToLocal(Vec2 screen) const { return InverseTransformPoint(screen); }
    [[nodiscard]] bool ContainsScreenPoint(Vec2 screen) const;

    [[nodiscard]] Vec3 LocalPosition() const override;
    void SetLocalPosition(Vec3 position) override;

    // The rectangle roots resolve against: the screen in window pixels (UiRuntime::Layout
    // sets it each frame; 1080 x 1920 until then).
    static void SetScreenRect(Rect screen);
    [[nodiscard]] static Rect ScreenRect() { return _screen; }

protected:
    void ResolveSelf() override;

private:
    Vec2 _anchorMin{0.5f, 0.5f};
    Vec2 _anchorMax{0.5f, 0.5f};
    Vec2 _pivot{0.5f, 0.5f};
    Vec2 _anchored;
    Vec2 _sizeDelta{100, 100};
    Rect _rect;
    Rect _parentRect;
    Vec2 _localPos;
    static inline Rect _screen{0, 0, 1080, 1920};
};

}  // namespace engine
