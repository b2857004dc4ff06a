// HudText: the floating plus-number label of the game panel, a pooled item of the
// template "Prefab/UI/UIHudTextItem" whose child "Hp" is the text.
//
// PlayTween(text, unitTransform) shows the text at the parent's origin (local 0, 0, 0),
// sets its alpha to 1 and fades it to 0 over 1.5 s, moves the item's local y to
// unitTransform's local y + 190 over 1.2 s (in-out quadratic), and completes after 1.5 s
// of game time. The caller returns the item to the pool when it completes. The tweens
// hold the item weakly: an item destroyed meanwhile is left alone; a new PlayTween on the
// same item replaces the running tweens. Main thread only.
#pragma once

#include <string>

#include "engine/Math.h"
#include "engine/scene/Transform.h"
#include "game/ui/UIBaseComp.h"
#include "tasks/Tasks.h"

namespace game {

class UITextComp;

class HudText : public UIBaseComp {
public:
    static constexpr float kRise = 190;  // UI units above the ring
    static constexpr float kMoveSeconds = 1.2f;
    static constexpr float kFadeSeconds = 1.5f;
    static constexpr const char* kItemPath = "Prefab/UI/UIHudTextItem";

    void InitProperties() override;
    void Disable() override;
    void Destroy() override;

    // Text colour (alpha is driven by the tween).
    void SetColor(engine::Color color);
    [[nodiscard]] tasks::Task<> PlayTween(std::string conent, const engine::Transform* unitTransform);

    [[nodiscard]] UITextComp* text() const { return _uIText; }

private:
    void StopMotion();

    UITextComp* _uIText = nullptr;
};

}  // namespace game
