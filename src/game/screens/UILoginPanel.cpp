/*
 * Runs the login screen: two node groups take turns on screen while the SDK's answers and the
 * save's load decide when to leave. OnRefresh starts a delayed silent login, whose answer comes
 * back through the event that RegisterEvents subscribes to. A success starts the load, and both
 * the immediate path and NotifyLoadCompleted end in EnterMainMenu. The flag _waitingForLoad links
 * these steps and keeps the menu from being opened twice for one sign-in. OnUpdate runs beside all
 * this and only animates and lays out nodes.
 */
#include "game/screens/UILoginPanel.h"

#include <cmath>

#include "engine/Time.h"
#include "game/audio/AudioHelper.h"
#include "game/core/Observable.h"
#include "game/data/DataMgr.h"
#include "game/language/LanguageText.h"
#include "game/screens/LanguageSwitch.h"
#include "game/screens/UIGuidePanel.h"
#include "game/screens/UIPrivacyTipsPanel.h"
#include "game/services/SdkManager.h"
#include "game/ui/KeyboardNavigation.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIEventListeners.h"
#include "game/ui/UISystem.h"
#include "tasks/Awaitables.h"

namespace game {

namespace {
// Fixed sizes of the consent row, in the same units as the anchored positions OnUpdate sets; only
// the text's width is measured.
constexpr float kTickBoxWidth = 56;
constexpr float kTickGap = 16;
constexpr float kPulsePeriod = 2.4f;  // seconds of one slow breath of the bead
}  // namespace

void UILoginPanel::InitProperties() {
    LanguageText::Localize(node());
    _loggingIn = engine::ObjectRef(FindNode("LoggingIn"));
    _loginItem = engine::ObjectRef(FindNode("Login"));
    _selectItem = engine::ObjectRef(FindNode("Login/Toggle/Gou"));
    _bead = engine::ObjectRef(FindNode("LoggingIn/Bead"));
    _toggle = engine::ObjectRef(FindNode("Login/Toggle"));
    _privacyTips = engine::ObjectRef(FindNode("Login/PrivacyTips"));

    AddButtonComp("Login/LoginBtn", [this] { OnLoginBtn(); });
    KeyboardNavigation::MarkDefault(FindNode("Login/LoginBtn"));
    AddComp<LanguageSwitch>("LanguageSwitch");
    if (auto* toggle = FindNode("Login/Toggle"))
        UIClickListener::Get(toggle, [this](engine::PointerEventData& e) { OnClickToggleBtn(e); });
    if (auto* link = FindNode("Login/PrivacyTips/JumpHttp"))
        UIClickListener::Get(link, [this](engine::PointerEventData& e) { OnClickJumpHttp(e); });
}

void UILoginPanel::RegisterEvents() {
    SdkManager::Ins().OnLoginResponseEvent.Add(
        Action<const Sdk::LoginResult&>(this, &UILoginPanel::OnLoginResponseEvent));
    Observable::OnUpdate.Add(Action<>(this, &UILoginPanel::OnUpdate));
    // The pulsing bead is drawn by OnUpdate, so it needs every frame while it shows.
    _pulsing = engine::EngineCheck::Busy([this] {
        // Looked up at each check because the node may be gone. ActiveInHierarchy also turns false
        // when a parent is hidden, which ActiveSelf would not show.
        auto* loggingIn = _loggingIn.Get();
        return loggingIn != nullptr && loggingIn->ActiveInHierarchy();
    });
}

void UILoginPanel::UnregisterEvents() {
    // Names the same object and method as the Add in RegisterEvents; the two pairs have to change
    // together.
    SdkManager::Ins().OnLoginResponseEvent.Remove(
        Action<const Sdk::LoginResult&>(this, &UILoginPanel::OnLoginResponseEvent));
    Observable::OnUpdate.Remove(Action<>(this, &UILoginPanel::OnUpdate));
    _pulsing.Reset();
    // A hidden panel starts no login and leaves for no menu.
    _owner.CancelAll();
    // With the flag down, a load that completes after the hide no longer opens the menu through
    // NotifyLoadCompleted.
    _waitingForLoad = false;
}

void UILoginPanel::OnRefresh() {
    ShowLoggingIn();
    _waitingForLoad = false;
    // Started under _owner, so the CancelAll in UnregisterEvents ends the wait before AutoLogin is
    // reached.
    tasks::Start(Login(), _owner);
}

tasks::Task<void> UILoginPanel::Login() {
    co_await tasks::Delay(kAutoLoginDelayMs).BoundTo(_owner);
    SdkManager::Ins().AutoLogin();
}

void UILoginPanel::ShowLoggingIn() {
    if (auto* o = _loggingIn.Get()) o->SetActive(true);
    if (auto* o = _loginItem.Get()) o->SetActive(false);
}

bool UILoginPanel::IsTicked() const {
    auto* tick = _selectItem.Get();
    // A missing tick node counts as not ticked, so OnLoginBtn then shows the tip instead of
    // logging in.
    return tick && tick->ActiveSelf();
}

void UILoginPanel::OnLoginBtn() {
    if (IsTicked()) {
        SdkManager::Ins().OnLogin();
    } else if (UISystem* ui = UISystem::Ins()) {
        ui->ShowTips(kTickTip, 2);
    }
    AudioHelper::PlaySoundEffectAudio("Click");
}

void UILoginPanel::OnLoginResponseEvent(const Sdk::LoginResult& login) {
    if (_waitingForLoad) return;  // already signed in; the load decides what comes next
    if (!login) {
        OpenPrivacyTips();
        if (auto* o = _loginItem.Get()) o->SetActive(true);
        if (auto* o = _loggingIn.Get()) o->SetActive(false);
        return;
    }
    if (!login->isSuccess) return;

    ShowLoggingIn();
    // Raised before OnGameStartup because the load may complete inside that call.
    // NotifyLoadCompleted would then enter the menu and lower the flag, and the second test of the
    // flag below stops a repeat.
    _waitingForLoad = true;
    DataMgr::OnGameStartup(login->uid);
    // A local save loads at once; a cloud archive answers later (NotifyLoadCompleted).
    if (_waitingForLoad && !DataMgr::IsLoadPending()) EnterMainMenu();
}

void UILoginPanel::NotifyLoadCompleted() {
    UISystem* ui = UISystem::Ins();
    // Looks up the panel showing now instead of keeping a pointer, so a completion without a login
    // panel on screen does nothing.
    auto* panel = ui ? dynamic_cast<UILoginPanel*>(ui->GetShowingPanel(UIPanelType::Login)) : nullptr;
    if (panel && panel->_waitingForLoad) panel->EnterMainMenu();
}

void UILoginPanel::EnterMainMenu() {
    // Lowered first, so a completion reported while the panels are switching finds nobody waiting.
    _waitingForLoad = false;
    Close();
    if (UISystem* ui = UISystem::Ins()) ui->OpenPanel(UIPanelType::Main);
    UIGuidePanel::ShowOnce();
}

void UILoginPanel::OnClickToggleBtn(engine::PointerEventData& eventData) {
    (void)eventData;
    if (auto* tick = _selectItem.Get()) tick->SetActive(!tick->ActiveSelf());
    AudioHelper::PlaySoundEffectAudio("Click");
}

void UILoginPanel::OnClickJumpHttp(engine::PointerEventData& eventData) {
    (void)eventData;
    OpenPrivacyPolicy();
}

void UILoginPanel::OpenPrivacyTips() {
    UISystem* ui = UISystem::Ins();
    if (!ui) return;
    // The callback holds its own reference to the tick and not this panel, so it can run after the
    // panel has gone; Get is tested for that case.
    engine::ObjectRef tick = _selectItem;
    ui->OpenPanel<PrivacyTipsData>(UIPanelType::PrivacyTips, PrivacyTipsData{[tick] {
                                       if (auto* o = tick.Get()) o->SetActive(true);
                                   }});
}

void UILoginPanel::OnUpdate() {
    if (auto* loggingIn = _loggingIn.Get(); loggingIn && loggingIn->ActiveSelf()) {
        if (auto* bead = _bead.Get()) {
            // The phase runs from 0 up to 1 in each period, and the scale swings between 0.93 and
            // 1.07. At 3.0 s the remainder is 0.6, the phase 0.25, the sine 1 and the scale 1.07.
            const double phase = std::fmod(engine::Time::Now(), kPulsePeriod) / kPulsePeriod;
            const float s = 1.0f + 0.07f * static_cast<float>(std::sin(phase * 2 * 3.14159265358979));
            bead->transform().SetLocalScale({s, s, 1});
        }
    }
    // The tick box and the consent line sit centred as one row, whatever the language.
    auto* tips = _privacyTips.Get();
    auto* toggle = _toggle.Get();
    if (!tips || !toggle || !tips->ActiveInHierarchy()) return;
    auto* tipsRect = tips->rectTransform();
    auto* toggleRect = toggle->rectTransform();
    if (!tipsRect || !toggleRect) return;
    const float lineWidth = tipsRect->Width();
    const float left = -(kTickBoxWidth + kTickGap + lineWidth) / 2;
    const float y = tipsRect->AnchoredPosition().y;
    const engine::Vec2 tickPos{left + kTickBoxWidth / 2, toggleRect->AnchoredPosition().y};
    const engine::Vec2 linePos{left + kTickBoxWidth + kTickGap + lineWidth / 2, y};
    // Written only when off by more than half a unit, so a settled row is not moved again every
    // frame. Each node keeps its own y.
    if (std::abs(toggleRect->AnchoredPosition().x - tickPos.x) > 0.5f) toggleRect->SetAnchoredPosition(tickPos);
    if (std::abs(tipsRect->AnchoredPosition().x - linePos.x) > 0.5f) tipsRect->SetAnchoredPosition(linePos);
}

}  // namespace game
