#include "game/app/App.h"

#include <filesystem>
#include <memory>
#include <random>

#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Time.h"
#include "engine/events/EventSystem.h"
#include "engine/ui/UiRuntime.h"
#include "game/app/GameReset.h"
#include "game/audio/AudioHelper.h"
#include "game/core/FrameStages.h"
#include "game/core/Global.h"
#include "game/core/Observable.h"
#include "game/data/DataMgr.h"
#include "game/language/LanguageExtension.h"
#include "game/language/LanguageManager.h"
#include "game/rules/Common.h"
#include "game/rules/SaveRecords.h"
#include "game/screens/BlueLightTipsPanel.h"
#include "game/screens/BraceletView.h"
#include "game/screens/PracticeView.h"
#include "game/screens/PrivacyPolicyView.h"
#include "game/screens/SettingPanel.h"
#include "game/screens/UIBgPanel.h"
#include "game/screens/UIGamePanel.h"
#include "game/screens/UIGuidePanel.h"
#include "game/screens/UILoginPanel.h"
#include "game/screens/UIMainPanel.h"
#include "game/screens/UIPrivacyTipsPanel.h"
#include "game/screens/UISkinPanel.h"
#include "game/services/AdsSDK.h"
#include "game/services/SdkManager.h"
#include "game/services/StoreSDK.h"
#include "game/services/StoreSheetPresenter.h"
#include "game/ui/Gallery.h"
#include "game/ui/KeyboardNavigation.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UISystem.h"
#include "tasks/Tasks.h"
#include "tween/TweenManager.h"

namespace game {

// ---- Global start-up --------------------------------------------------------------------

namespace {

tasks::Task<void> StartUpSequence() {
    Global::UI = Global::AddSystem<UISystem>(true);
    // The next engine frame, whichever stage this runs in (a plain next-frame wait
    // registered during the update stage would resume in this frame's task stage).
    const auto startFrame = engine::Time::FrameCount();
    co_await tasks::WaitUntil([startFrame] { return engine::Time::FrameCount() > startFrame; });
    Global::EnterInitScene();
}

}  // namespace

void Global::StartUp() { tasks::Start(StartUpSequence()); }

void Global::SwitchAccount() {
    // The account's beads reach its file before it is signed out, as on a logout.
    App::SaveIfLoaded();
    SdkManager::Ins().OnLogout();
    UISystem* ui = UI ? UI : UISystem::Ins();
    if (!ui) return;
    for (UIPanelType type : {UIPanelType::Guide, UIPanelType::Skin, UIPanelType::Game, UIPanelType::Main})
        if (ui->IsShowing(type)) ui->ClosePanel(type, false);
    // A fresh login panel: its silent login finds nobody and offers the manual one.
    if (ui->IsShowing(UIPanelType::Login)) ui->ClosePanel(UIPanelType::Login, false);
    ui->OpenPanel(UIPanelType::Login);
}

void Global::EnterInitScene() {
    UISystem* ui = UI ? UI : UISystem::Ins();
    if (!ui) {
        engine::Log::Error("start-up: no UI system to open the first panels with");
        return;
    }
    ui->OpenPanel(UIPanelType::Bg);
    ui->OpenPanel(UIPanelType::Login);
}

// ---- App --------------------------------------------------------------------------------

void App::Start() {
    _s.ins = this;
    Observable::Delay(kFirstSaveSeconds, Action<>(&DataMgr::Serialize2Disk), 1);
    // A crash or a power cut loses at most the last minute of counting.
    Observable::DelayLoop(kAutoSaveSeconds, Action<>(&SaveIfChanged));
    RegisterPanels();
    SdkManager::Ins().OnInitialize();
    Global::StartUp();
}

void App::OnApplicationPause(bool paused) {
    if (paused) DataMgr::Serialize2Disk();
}

void App::OnApplicationQuit() {
    DataMgr::OnAppQuit();
    SaveIfLoaded();
}

void App::OnDestroy() {
    if (_s.ins == this) _s.ins = nullptr;
}

void App::SaveIfChanged() { (void)DataMgr::SaveIfChanged(); }

void App::SaveIfLoaded() {
    if (DataMgr::FileName().empty() || DataMgr::IsLoadPending()) return;
    DataMgr::Serialize2Disk();
}

void App::RegisterPanels() {
    UIConfig::Register<UIBgPanel>(UIPanelType::Bg);
    UIConfig::Register<UIMainPanel>(UIPanelType::Main);
    UIConfig::Register<UILoginPanel>(UIPanelType::Login);
    UIConfig::Register<UIPrivacyTipsPanel>(UIPanelType::PrivacyTips);
    UIConfig::Register<BlueLightTipsPanel>(UIPanelType::BlueLightTips);
    UIConfig::Register<UIGamePanel>(UIPanelType::Game);
    UIConfig::Register<UISkinPanel>(UIPanelType::Skin);
    UIConfig::Register<UIGuidePanel>(UIPanelType::Guide);
}

void App::InstallServices(uint32_t adSeed) {
    if (!_s.presenter) _s.presenter = std::make_unique<StoreSheetPresenter>();
    StoreSDK::InstallAsStoreChannel(_s.presenter.get());
    if (!_s.adPresenter) {
        _s.adPresenter = std::make_unique<ads::AdOverlayPresenter>();
        _s.adPresenter->SetLanguageQuery([] { return LanguageManager::Type() == LanguageType::English; });
    }
    AdsSDK::InstallAsAdsChannel(_s.adPresenter.get(), adSeed);
    DataMgr::SetArchiveRequester([](const std::string& path, DataMgr::ArchiveAnswer answer) {
        SdkManager::Ins().InitArchive(
            path, [answer = std::move(answer)](std::optional<std::string> json) { answer(std::move(json)); });
    });
    DataMgr::SetOnLoadCompleted(&UILoginPanel::NotifyLoadCompleted);
    DataMgr::SetSaveNoticeHook(&App::OnSaveNotice);
}

void App::OnSaveNotice(const DataMgr::SaveNotice& notice) {
    using Kind = DataMgr::SaveNotice::Kind;
    std::string tip;
    switch (notice.kind) {
        case Kind::WriteFailed: tip = SettingPanel::SaveLineText(); break;
        case Kind::Written:
            if (_s.lastWriteFailed) tip = LanguageExtension::ToLanguage("存档已恢复正常");
            break;
        case Kind::SetAside: {
            const std::string kept = std::filesystem::path(notice.detail).filename().string();
            tip = LanguageExtension::ToLanguage("存档无法读取，已保留为 {0}", kept);
            break;
        }
    }
    if (notice.kind != Kind::SetAside) _s.lastWriteFailed = notice.kind == Kind::WriteFailed;
    UISystem* ui = UISystem::Ins();
    if (!ui) return;
    if (!tip.empty()) ui->ShowTips(tip, kSaveTipSeconds);
    if (UIPanel* game = ui->GetShowingPanel(UIPanelType::Game))
        game->ForComps<SettingPanel>([](SettingPanel* view) { view->ShowSaveLine(); });
}

bool App::OnEscape() {
    if (PrivacyPolicyView::Close()) return true;
    UISystem* ui = UISystem::Ins();
    if (!ui) return false;
    // The guide opens over everything else, the settings included.
    if (UIPanel* guide = ui->GetShowingPanel(UIPanelType::Guide)) {
        guide->Close();
        return true;
    }
    if (UIPanel* game = ui->GetShowingPanel(UIPanelType::Game)) {
        bool left = false;
        game->ForComps<PracticeView>([&left](PracticeView* view) {
            if (left) return;
            if (view->IsFocus()) view->ExitFocus();
            else if (view->IsSessionCardOpen()) view->CloseSessionCard();
            else return;
            left = true;
        });
        if (left) return true;
        bool closed = false;
        game->ForComps<SettingPanel>([&closed](SettingPanel* view) {
            if (!closed && view->ActiveSelf()) {
                view->OnClickCloseBtn();
                closed = true;
            }
        });
        if (closed) return true;
        game->ForComps<BraceletView>([&closed](BraceletView* view) {
            if (!closed && view->ActiveSelf()) {
                view->OnClickCloseBtn();
                closed = true;
            }
        });
        if (closed) return true;
    }
    for (UIPanelType dialog : {UIPanelType::Skin, UIPanelType::PrivacyTips}) {
        if (UIPanel* panel = ui->GetShowingPanel(dialog)) {
            panel->Close();
            return true;
        }
    }
    // On the play screen with nothing over it, Escape is the way to the settings (and so
    // to quitting), as on most desktop games.
    if (auto* game = dynamic_cast<UIGamePanel*>(ui->GetShowingPanel(UIPanelType::Game))) {
        engine::GameObject* gear = game->FindNode("Button/SettingBtn");
        if (gear && KeyboardNavigation::IsReachable(gear)) {
            game->OnClickSettingBtn();
            return true;
        }
    }
    return false;
}

void App::InstallEscapeKey() {
    if (_s.escapeListener) return;
    _s.escapeListener = engine::EventSystem::AddKeyListener([](engine::KeyCode key, bool down) {
        if (key == engine::KeyCode::F11) {
            if (down) engine::Platform::ToggleFullscreen();
            return true;
        }
        return key == engine::KeyCode::Escape && down && OnEscape();
    });
}

void App::Reset() {
    if (_s.escapeListener) engine::EventSystem::RemoveKeyListener(_s.escapeListener);
    _s = State{};
}

// ---- composition ------------------------------------------------------------------------

// The systems, the services and the panels hold timers, sheets and scene objects kept in
// other class-wide state; the registry's phases tear them down before that state, while
// the engine is still alive, so every destructor runs on live objects. Tasks still
// waiting (a floating text's fade, a button's lock) own their coroutine frames: they go
// first, or they leak at every exit.
void ShutdownGame() { ResetGame(); }

void InstallGame(engine::Engine& engine, const StartOptions& options) {
    // Each run draws its own bonus chances unless a seed asks for a repeatable one.
    const uint32_t seed = options.seed ? *options.seed : std::random_device{}();
    Common::Seed(seed);
    RegisterSaveRecords();
    InstallFrameStages(engine);
    AudioHelper::Install(engine);
    LanguageManager::Install(engine);
    if (!options.lang.empty()) (void)LanguageManager::SetLanguage(std::string_view(options.lang));
    if (!UISystem::Translate)
        UISystem::Translate = [](const std::string& text) { return LanguageExtension::ToLanguage(text); };

    if (options.gallery) {
        ui::BuildGallery();
        return;
    }
    App::InstallServices(seed ^ 0x5eed0ad5u);
    App::RegisterPanels();
    // Before the ring's own Space and Return: a focused button or a dialog's default
    // button takes them first.
    KeyboardNavigation::Install(engine);
    App::InstallEscapeKey();
    engine.AddBehaviour(std::make_shared<App>());
}

}  // namespace game
