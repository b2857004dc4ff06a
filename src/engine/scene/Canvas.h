// Canvas, CanvasScaler, CanvasGroup, RectMask2D, Camera: how UI trees become pixels.
//
// A root Canvas covers the screen: its RectTransform is sized by its CanvasScaler (or 1 UI
// unit per pixel without one) and centred on the screen. Canvases nested in it draw with
// it unless `overrideSorting` is on, in which case they form their own sorting group.
// Draw order: sorting groups by `sortingOrder` (ties: tree order, depth first), then
// within a group objects in sibling order. Hit testing walks the reverse order.
#pragma once

#include <memory>

#include "engine/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {

class Canvas : public Component {
public:
    bool overrideSorting = false;
    int sortingOrder = 0;
    bool pixelPerfect = false;
    std::string sortingLayerName = "Default";

    // True for a canvas without a Canvas ancestor.
    [[nodiscard]] bool IsRootCanvas() const;
    // True when it starts its own sorting group (a root canvas or override sorting).
    [[nodiscard]] bool IsSortingGroup() const { return IsRootCanvas() || overrideSorting; }
    // Screen pixels per UI unit of the root canvas this one belongs to.
    [[nodiscard]] float ScaleFactor() const;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
    void OnEnable() override { Scene::BumpVersion(gameObject()); }
    void OnDisable() override { Scene::BumpVersion(gameObject()); }
};

// Scales a root canvas from a reference resolution.
//   MatchWidthOrHeight: scale = lerp in log space between w/refW (match 0) and h/refH (1).
//   Expand (default): scale = min(w/refW, h/refH): the whole reference area always fits,
//     the canvas grows in the other direction (portrait phones and landscape windows are
//     never cut off).
//   Shrink: scale = max(w/refW, h/refH).
//   ConstantPixelSize: scale = scaleFactor.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;

    // Screen pixels per UI unit for a `screen` of that many pixels (> 0; 1 for an empty screen).
    [[nodiscard]] float ComputeScale(Vec2i screen) const;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// Multiplies the alpha of every graphic below it; `blocksRaycasts` false makes the subtree
// transparent to the pointer; `interactable` false disables its selectables.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    void SetAlpha(float a) { alpha = a; }
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// Clips drawing and hits of its descendants to its own rectangle.
class RectMask2D : public Component {
public:
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// The UI camera: orthographic and identity, so world == screen pixels. It exists so game
// code can convert points the way an engine camera does.
class Camera : public Component {
public:
    [[nodiscard]] Vec3 WorldToScreenPoint(Vec3 world) const { return world; }
    [[nodiscard]] Vec3 ScreenToWorldPoint(Vec3 screen) const { return screen; }
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// Point conversions between screen pixels and rectangles (the engine's RectTransformUtility).
namespace RectUtility {
// Screen point → point local to `rect` (relative to its pivot). Always succeeds for the
// identity camera; `camera` may be null.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* camera, Vec2& local);
bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* camera, Vec3& world);
[[nodiscard]] bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen, const Camera* camera = nullptr);
[[nodiscard]] Vec2 WorldToScreenPoint(const Camera* camera, Vec3 world);
}  // namespace RectUtility

}  // namespace engine
