// UIPrivacyTipsPanel: the privacy-consent card over the login controls.
//
// "AgreeBtn" runs the data's CallBack (when set), then closes the panel; "ExitBtn" quits
// the application; "Box/JumpHttp" opens the privacy-policy page (setting
// "web.privacyPolicy"). A tap on the backdrop does nothing. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "game/ui/UIPanel.h"

namespace engine {
struct PointerEventData;
}

namespace game {

struct PrivacyTipsData {
    std::function<void()> CallBack;
};

// Opens the privacy-policy page from the setting "web.privacyPolicy" in the browser; where
// no browser opens it (or the setting is missing, with a warning) the policy is shown in
// the game (PrivacyPolicyView).
void OpenPrivacyPolicy();

class UIPrivacyTipsPanel : public UIBasePanel<PrivacyTipsData> {
public:
    [[nodiscard]] bool IsBgClose() const override { return false; }
    void InitProperties() override;

    void OnClickJumpHttp(engine::PointerEventData& eventData);
    void OnClickExitBtn();
    void OnClickAgreeBtn();
};

}  // namespace game
