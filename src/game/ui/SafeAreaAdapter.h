// SafeAreaAdapter: keeps a rectangle inside the screen's safe area.
//
// On its first enable it schedules Refresh on each of the next 10 frames (a frame timer of
// Observable); later safe-area changes are not followed. Refresh applies the safe area
// (engine::Platform::SafeArea, pixels, y up) when it differs from the last one applied.
// ApplySafeArea removes the same inset at the bottom and the top: inset = max(r.y,
// screen height − r.h), so anchors become (0, inset ÷ H) to (1, (H − inset) ÷ H); offsets
// are kept. The timer is removed with the component.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/scene/GameObject.h"

namespace game {

class SafeAreaAdapter : public engine::Component {
public:
    static constexpr int RefreshFrames = 10;

    std::vector<engine::ObjectRef> fullScreens;
    engine::Rect _lastSafeArea{};

    [[nodiscard]] engine::RectTransform* Panel() const;
    void Refresh();
    [[nodiscard]] static engine::Rect GetSafeArea();
    void ApplySafeArea(engine::Rect r);
    [[nodiscard]] static engine::Rect StandardSafeArea();
    // Anchor min and max for the safe area `r` on a `screen` of pixels.
    static void ComputeAnchors(engine::Rect r, engine::Vec2i screen, engine::Vec2& anchorMin, engine::Vec2& anchorMax);

    void OnEnable() override;
    void OnDestroy() override;
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;

private:
    bool _started = false;
    int64_t _timerId = 0;
};

}  // namespace game
