/*
 * Answers questions about canvas nesting and scale, and converts points between the screen and
 * rectangles. The nesting queries walk the parent chain on each call and cache nothing, so they
 * follow reparenting at once. ComputeScale derives a number from a screen size and leaves applying
 * it to its caller. The point conversions treat screen and world as the same pixels and ignore the
 * camera.
 */
#include "engine/scene/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Transform.h"

namespace engine {

bool Canvas::IsRootCanvas() const {
    for (GameObject* p = gameObject() ? gameObject()->Parent() : nullptr; p; p = p->Parent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

float Canvas::ScaleFactor() const {
    const Canvas* root = this;
    for (GameObject* p = gameObject() ? gameObject()->Parent() : nullptr; p; p = p->Parent())
        if (auto* c = p->GetComponent<Canvas>()) root = c;
    // The walk went on to the top, so the outermost canvas is the one read here; its x scale
    // stands for both axes.
    return root->transform().LossyScale().x;
}

float CanvasScaler::ComputeScale(Vec2i screen) const {
    if (screen.x <= 0 || screen.y <= 0) return 1;
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    float rw = referenceResolution.x > 0 ? referenceResolution.x : 1;
    float rh = referenceResolution.y > 0 ? referenceResolution.y : 1;
    float sx = static_cast<float>(screen.x) / rw;
    float sy = static_cast<float>(screen.y) / rh;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand: return std::min(sx, sy);
        case ScreenMatchMode::Shrink: return std::max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight: {
            float t = std::clamp(matchWidthOrHeight, 0.f, 1.f);
            // Averaging logarithms balances ratios: sx 2 and sy 0.5 at t 0.5 give 2^0 = 1, where a
            // plain average would give 1.25.
            return std::pow(2.f, std::log2(sx) * (1 - t) + std::log2(sy) * t);
        }
    }
    return 1;
}

namespace RectUtility {

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* camera, Vec2& local) {
    local = rect.ScreenToLocal(screen);
    return true;
}

bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* camera, Vec3& world) {
    world = {screen.x, screen.y, rect.Position().z};
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen, const Camera* camera) {
    return rect.ContainsScreenPoint(screen);
}

Vec2 WorldToScreenPoint(const Camera* camera, Vec3 world) { return world.XY(); }

}  // namespace RectUtility

}  // namespace engine
