/*
 * Fits the owner's rectangle to the safe area by moving its anchors. OnEnable starts a frame timer
 * that calls Refresh, which compares the platform's area with the last one applied and passes a
 * changed one to ApplySafeArea; ComputeAnchors does the arithmetic without touching any state.
 */
#include "game/ui/SafeAreaAdapter.h"

#include <algorithm>

#include "engine/Platform.h"
#include "engine/scene/Transform.h"
#include "game/core/Observable.h"

namespace game {

engine::RectTransform* SafeAreaAdapter::Panel() const { return gameObject() ? gameObject()->rectTransform() : nullptr; }

void SafeAreaAdapter::Refresh() {
    const engine::Rect area = GetSafeArea();
    if (area != _lastSafeArea) ApplySafeArea(area);
}

engine::Rect SafeAreaAdapter::GetSafeArea() { return engine::Platform::SafeArea(); }

void SafeAreaAdapter::ComputeAnchors(engine::Rect r, engine::Vec2i screen, engine::Vec2& anchorMin,
                                     engine::Vec2& anchorMax) {
    const float w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
    // The larger inset is used at both ends, keeping the panel centred. On 1080 x 1920 with r.y 60
    // and r.h 1800, inset is max(60, 120) = 120, giving anchors (0, 0.0625) to (1, 0.9375).
    const float inset = std::max(r.y, h - r.h);
    const engine::Rect safe{0, inset, w, h - 2 * inset};
    anchorMin = {safe.x / w, safe.y / h};
    anchorMax = {(safe.x + safe.w) / w, (safe.y + safe.h) / h};
}

void SafeAreaAdapter::ApplySafeArea(engine::Rect r) {
    _lastSafeArea = r;
    const engine::Vec2i screen = engine::Platform::ScreenSize();
    // Both sizes are divisors in ComputeAnchors.
    if (screen.x <= 0 || screen.y <= 0) return;
    engine::Vec2 min, max;
    ComputeAnchors(r, screen, min, max);
    if (auto* panel = Panel()) {
        // Offsets stay as they are: set them back after the anchors moved.
        const engine::Vec2 offMin = panel->OffsetMin(), offMax = panel->OffsetMax();
        panel->SetAnchors(min, max);
        panel->SetOffsetMin(offMin);
        panel->SetOffsetMax(offMax);
    }
}

engine::Rect SafeAreaAdapter::StandardSafeArea() {
    const engine::Vec2i screen = engine::Platform::ScreenSize();
    const float h = static_cast<float>(screen.y);
    return {0, h * (28.f / 1080.f), static_cast<float>(screen.x), h};
}

void SafeAreaAdapter::OnEnable() {
    // Enabling again after a disable must not start a second timer.
    if (_started) return;
    _started = true;
    _timerId = Observable::DelayFrame(1, Action<>(this, &SafeAreaAdapter::Refresh), RefreshFrames);
}

void SafeAreaAdapter::OnDestroy() {
    if (_timerId) Observable::RemoveTimer(_timerId);
    _timerId = 0;
}

// The copy gets default state, so it starts its own timer instead of sharing this one's id.
std::shared_ptr<engine::Component> SafeAreaAdapter::Clone() const { return std::make_shared<SafeAreaAdapter>(); }

}  // namespace game
