// BlueLightTipsPanel: one line of tip text in a pill near the top (layer Top), opened by
// UISystem::ShowTips. Each refresh shows the newest text and restarts the close timer:
// the panel closes `duration` seconds of game time after the latest tip (2 s when the
// duration given is not positive). It fades in over 0.2 s when it appears and out over
// the last 0.2 s. Hiding it cancels the timers. It never takes pointer input.
#pragma once

#include <cstdint>

#include "game/ui/UIPanel.h"

namespace game {

class UITextComp;

class BlueLightTipsPanel : public UIBasePanel<BlueLightTipsInfo> {
public:
    static constexpr float kDefaultDuration = 2;
    static constexpr float kFadeSeconds = 0.2f;

    [[nodiscard]] bool IsBgClose() const override { return false; }
    [[nodiscard]] bool IsBlackBg() const override { return false; }
    void InitProperties() override;
    void OnRefresh() override;
    void Disable() override;

    [[nodiscard]] int64_t TimerId() const { return _timerId; }

private:
    void CancelTimers();
    void Fade(float to);

    UITextComp* _textContent = nullptr;
    int64_t _timerId = 0;
    int64_t _fadeTimerId = 0;
    bool _visible = false;
};

}  // namespace game
