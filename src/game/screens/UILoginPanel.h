// UILoginPanel: between start-up and the main menu.
//
// Every open shows "LoggingIn" and, 2 s of game time later, asks the store for a silent
// login (SdkManager::AutoLogin). An absent response shows the manual controls "Login"
// with the privacy-consent panel over them; "Login/LoginBtn" starts the interactive login
// only while the tick "Login/Toggle/Gou" is shown, else the tip "请需要打勾阅读" (2 s).
// A success hands the uid to DataMgr::OnGameStartup.
//
// While that account's save still comes from the cloud archive (DataMgr::IsLoadPending)
// the panel stays in "LoggingIn": the main panel opens only once the load has completed
// (NotifyLoadCompleted, wired to DataMgr's load-completed callback), so Play never
// reaches an empty game and no save made meanwhile can overwrite the cloud copy.
//
// Responses are heard only while the panel is enabled; hiding it also drops the pending
// 2 s wait, so a hidden panel never starts a login. Main thread only.
#pragma once

#include "engine/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/services/LoginResponse.h"
#include "game/ui/UIPanel.h"
#include "tasks/Owner.h"
#include "tasks/Task.h"

namespace engine {
struct PointerEventData;
}

namespace game {

class UILoginPanel : public UIBasePanel<> {
public:
    static constexpr double kAutoLoginDelayMs = 2000;
    static constexpr const char* kTickTip = "请需要打勾阅读";

    [[nodiscard]] bool IsBgClose() const override { return false; }
    void InitProperties() override;
    void RegisterEvents() override;
    void UnregisterEvents() override;
    void OnRefresh() override;

    tasks::Task<void> Login();
    void OnLoginBtn();
    void OnLoginResponseEvent(const Sdk::LoginResult& login);
    void OnClickToggleBtn(engine::PointerEventData& eventData);
    void OnClickJumpHttp(engine::PointerEventData& eventData);
    void OpenPrivacyTips();

    // The login's load has completed: leaves for the main panel when waiting for it.
    static void NotifyLoadCompleted();
    [[nodiscard]] bool IsWaitingForLoad() const { return _waitingForLoad; }
    [[nodiscard]] bool IsTicked() const;

private:
    void ShowLoggingIn();
    void EnterMainMenu();
    void OnUpdate();

    engine::ObjectRef _selectItem;
    engine::ObjectRef _loginItem;
    engine::ObjectRef _loggingIn;
    engine::ObjectRef _bead;
    engine::EngineCheck _pulsing;
    engine::ObjectRef _toggle;
    engine::ObjectRef _privacyTips;
    bool _waitingForLoad = false;
    tasks::Owner _owner;
};

}  // namespace game
