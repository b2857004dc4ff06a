/*
 * Asks for consent before login and gives access to the policy text. The panel knows nothing of
 * its opener: agreeing reaches it only through the callback in the panel's data, which the login
 * panel uses to set its tick.
 */
#include "game/screens/UIPrivacyTipsPanel.h"

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "game/audio/AudioHelper.h"
#include "game/core/Global.h"
#include "game/language/LanguageText.h"
#include "game/screens/LanguageSwitch.h"
#include "game/screens/PrivacyPolicyView.h"
#include "game/ui/KeyboardNavigation.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIEventListeners.h"

namespace game {

// Shared by the link on this card and the one on the login panel, so both fall back to the in-game
// copy in the same way.
void OpenPrivacyPolicy() {
    const std::string url = engine::Settings::GetString("web.privacyPolicy");
    if (url.empty()) {
        engine::Log::Warning("privacy policy: the setting web.privacyPolicy is missing; showing the game's own copy");
        PrivacyPolicyView::Show();
        return;
    }
    // Where no browser opens it, the player still gets to read what he agrees to.
    (void)engine::Platform::OpenUrl(url, [] { PrivacyPolicyView::Show(); });
}

void UIPrivacyTipsPanel::InitProperties() {
    LanguageText::Localize(node());
    // The link is optional: a template without this node simply gets no listener.
    if (auto* link = FindNode("Box/JumpHttp"))
        UIClickListener::Get(link, [this](engine::PointerEventData& e) { OnClickJumpHttp(e); });
    AddButtonComp("ExitBtn", [this] { OnClickExitBtn(); });
    AddButtonComp("AgreeBtn", [this] { OnClickAgreeBtn(); });
    KeyboardNavigation::MarkDefault(FindNode("AgreeBtn"));
    AddComp<LanguageSwitch>("LanguageSwitch");
}

void UIPrivacyTipsPanel::OnClickJumpHttp(engine::PointerEventData& eventData) {
    (void)eventData;
    OpenPrivacyPolicy();
}

void UIPrivacyTipsPanel::OnClickExitBtn() { Global::Quit(); }

void UIPrivacyTipsPanel::OnClickAgreeBtn() {
    // Copied first: the callback may reopen this panel with new data.
    auto callBack = arg.CallBack;
    // Runs before Close, so the opener's state is already updated when the card goes away. An
    // empty function is skipped, since calling one would throw.
    if (callBack) callBack();
    AudioHelper::PlaySoundEffectAudio("Click");
    Close();
}

}  // namespace game
