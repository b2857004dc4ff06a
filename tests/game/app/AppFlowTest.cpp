// Start-up and the menu screens, driven through the real frame loop and real input.
#include <filesystem>
#include <functional>
#include <optional>

#include "game/app/AppFixture.h"
#include "game/data/PropertyId.h"
#include "game/screens/SettingPanel.h"
#include "game/screens/UILoginPanel.h"
#include "game/services/StoreSDK.h"
#include "game/ui/UIWidgets.h"

namespace apptest {
namespace {

using game::UIPanelType;

TEST_F(AppTest, BackgroundAndLoginOpenOneFrameAfterTheStartHookBackgroundFirst) {
    Boot();
    eng->RunFrame(kDt);  // the start hook runs in this frame
    ASSERT_NE(game::App::Ins(), nullptr);
    ASSERT_NE(UI(), nullptr);
    EXPECT_EQ(game::Global::UI, UI());
    EXPECT_FALSE(Showing(UIPanelType::Bg));
    EXPECT_FALSE(Showing(UIPanelType::Login));
    eng->RunFrame(kDt);
    ASSERT_TRUE(Showing(UIPanelType::Bg));
    ASSERT_TRUE(Showing(UIPanelType::Login));
    // Both on their layers, nothing else open; the music started with the background.
    EXPECT_EQ(UI()->GetShowingPanel(UIPanelType::Bg)->Canvas.Get()->sortingOrder, 0);
    EXPECT_EQ(UI()->GetShowingPanel(UIPanelType::Login)->Canvas.Get()->sortingOrder, 1000);
    EXPECT_EQ(UI()->panelMap().size(), 2u);
    EXPECT_EQ(game::AudioHelper::PlayingBackground(), std::optional<std::string>("Sound/Background/Bg"));
    EXPECT_TRUE(Active("UILoginPanel/LoggingIn"));
    EXPECT_FALSE(Active("UILoginPanel/Login"));
}

// The other bracelets' backgrounds are rasterised ahead at the size the shown one is
// drawn, once, after the background's first frame (no frame waits for them later).
TEST_F(AppTest, TheBackgroundPanelPreloadsTheOtherBackgroundsOnce) {
    Boot();
    eng->RunFrame(kDt);
    eng->RunFrame(kDt);
    ASSERT_TRUE(Showing(UIPanelType::Bg));
    EXPECT_TRUE(headless->Preloads().empty());  // the shown one has the worker first
    eng->RunFrames(30, kDt);
    ASSERT_EQ(headless->Preloads().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& p = headless->Preloads()[static_cast<size_t>(i)];
        EXPECT_NE(p.file.find("UI/Bg/Bg" + std::to_string(i + 1)), std::string::npos) << p.file;
        EXPECT_EQ(p.size.x, 540);  // the headless screen, covered at the art's aspect ratio
        EXPECT_EQ(p.size.y, 960);
    }
}

TEST_F(AppTest, FirstStartConsentThenInteractiveLoginReachesTheMainMenu) {
    ToConsent();
    EXPECT_TRUE(Active("UILoginPanel/Login"));
    EXPECT_FALSE(Active("UILoginPanel/LoggingIn"));
    EXPECT_FALSE(Active("Login/Toggle/Gou"));
    // Agreeing ticks the box and closes the consent panel.
    Press("AgreeBtn");
    EXPECT_FALSE(Showing(UIPanelType::PrivacyTips));
    EXPECT_TRUE(Active("Login/Toggle/Gou"));
    // Unticking blocks the login button with the tip, and the store is not asked.
    Press("Login/Toggle");
    EXPECT_FALSE(Active("Login/Toggle/Gou"));
    Press("Login/LoginBtn", 0.2);
    EXPECT_TRUE(Showing(UIPanelType::BlueLightTips));
    EXPECT_EQ(Find("BlueLightTipsPanel/Image/Text")->GetComponent<engine::Text>()->GetText(), "请需要打勾阅读");
    EXPECT_EQ(Find("SignInSheet"), nullptr);
    Run(2.2);
    EXPECT_FALSE(Showing(UIPanelType::BlueLightTips));

    Press("Login/Toggle");
    Press("Login/LoginBtn");
    ASSERT_NE(Find("SignInSheet"), nullptr);
    Press("SignInSheet/Name");
    Type("newplayer");
    Press("SignInSheet/SignInBtn", 1.0);
    if (Find("RealNameSheet/AdultBtn")) {
        Press("RealNameSheet/AdultBtn");
        Press("Confirm/ConfirmBtn", 1.0);
    }
    EXPECT_TRUE(Showing(UIPanelType::Main));
    EXPECT_FALSE(Showing(UIPanelType::Login));
    EXPECT_FALSE(game::DataMgr::FileName().empty());
    // The twelve starting beads of each bracelet exist once the main menu is up.
    EXPECT_NE(game::DataMgr::GetCache<int>(game::PropertyId::MusicToggle), nullptr);
}

TEST_F(AppTest, CancellingTheStoreLoginBringsTheConsentPanelBack) {
    ToConsent();
    Press("AgreeBtn");
    Press("Login/LoginBtn");
    Press("SignInSheet/CancelBtn", 1.0);
    EXPECT_TRUE(Showing(UIPanelType::PrivacyTips));
    EXPECT_TRUE(Active("UILoginPanel/Login"));
    EXPECT_TRUE(Active("Login/Toggle/Gou"));  // the tick keeps its state
}

TEST_F(AppTest, TheConsentPanelsExitEndsTheApplication) {
    ToConsent();
    Press("ExitBtn", 0.1);
    EXPECT_TRUE(eng->QuitRequested());
}

TEST_F(AppTest, EscapeClosesTheConsentPanelButNotTheLoginPanel) {
    ToConsent();
    Key(engine::KeyCode::Escape);
    EXPECT_FALSE(Showing(UIPanelType::PrivacyTips));
    Key(engine::KeyCode::Escape);
    EXPECT_TRUE(Showing(UIPanelType::Login));
    EXPECT_FALSE(eng->QuitRequested());
}

TEST_F(AppTest, ARememberedAccountSignsInSilentlyAfterTwoSeconds) {
    SignUp("regular");
    ASSERT_TRUE(Showing(UIPanelType::Main));
    const std::string uid = game::DataMgr::FileName();

    Boot();
    Run(1.9);
    EXPECT_TRUE(Showing(UIPanelType::Login));
    EXPECT_TRUE(Active("UILoginPanel/LoggingIn"));
    EXPECT_FALSE(Showing(UIPanelType::Main));
    Run(0.6);
    EXPECT_TRUE(Showing(UIPanelType::Main));
    EXPECT_FALSE(Showing(UIPanelType::PrivacyTips));
    EXPECT_FALSE(Showing(UIPanelType::Login));
    EXPECT_EQ(game::DataMgr::FileName(), uid);
}

// The main menu must wait for the cloud archive's answer: a game opened before it has no
// beads, and a save made meanwhile would overwrite the cloud copy.
TEST_F(AppTest, TheMainMenuOpensOnlyOnceAPendingCloudLoadHasCompleted) {
    ToConsent();
    game::DataMgr::ArchiveAnswer held;
    game::DataMgr::SetArchiveRequester(
        [&held](const std::string&, game::DataMgr::ArchiveAnswer answer) { held = std::move(answer); });
    Press("AgreeBtn");
    Press("Login/LoginBtn");
    Press("SignInSheet/Name");
    Type("cloudy");
    Press("SignInSheet/SignInBtn", 1.0);
    if (Find("RealNameSheet/AdultBtn")) {
        Press("RealNameSheet/AdultBtn");
        Press("Confirm/ConfirmBtn", 1.0);
    }
    ASSERT_TRUE(held);
    ASSERT_TRUE(game::DataMgr::IsLoadPending());
    Run(3);
    EXPECT_TRUE(Showing(UIPanelType::Login));
    EXPECT_TRUE(Active("UILoginPanel/LoggingIn"));
    EXPECT_FALSE(Showing(UIPanelType::Main));
    // A pause in that window writes nothing.
    eng->SendPause(true);
    Frames(1);
    EXPECT_FALSE(SaveExists());

    held(std::nullopt);
    Frames(2);
    EXPECT_TRUE(Showing(UIPanelType::Main));
    EXPECT_FALSE(Showing(UIPanelType::Login));
}

TEST_F(AppTest, APauseSavesOnlyOnceSomeoneHasLoggedIn) {
    Boot();
    Run(0.5);
    eng->SendPause(true);
    Frames(1);
    EXPECT_TRUE(game::DataMgr::FileName().empty());
    EXPECT_FALSE(std::filesystem::exists(game::JsonSaver::GetPath("")) &&
                 std::filesystem::is_regular_file(game::JsonSaver::GetPath("")));
    Shutdown();

    SignUp();
    ASSERT_TRUE(Showing(UIPanelType::Main));
    std::filesystem::remove(SavePath());
    eng->SendPause(true);
    Frames(1);
    EXPECT_TRUE(SaveExists());
}

std::string TipText() {
    auto* text = engine::Scene::FindByPathSuffix("BlueLightTipsPanel/Image/Text");
    return text && text->ActiveInHierarchy() ? text->GetComponent<engine::Text>()->GetText() : "";
}

// A save that cannot be read is moved aside, and the player reads where it went before
// the new game's menu shows.
TEST_F(AppTest, AnUnreadableSaveIsToldWithItsNewNameBeforeTheMenuShows) {
    SignUp("regular");
    ASSERT_TRUE(Showing(UIPanelType::Main));
    const std::string path = SavePath();
    Shutdown();
    pbtest::WriteFile(path, "damaged");
    Boot();
    std::string tipWhenMenuOpened = "<menu never opened>";
    for (int i = 0; i < 80 && tipWhenMenuOpened == "<menu never opened>"; ++i) {
        Frames(1);
        if (Showing(UIPanelType::Main)) tipWhenMenuOpened = TipText();
    }
    const std::string kept = std::filesystem::path(path).filename().string() + ".unreadable-";
    EXPECT_EQ(tipWhenMenuOpened.rfind("存档无法读取，已保留为 " + kept, 0), 0u) << tipWhenMenuOpened;
    EXPECT_EQ(pbtest::ReadFile(path + tipWhenMenuOpened.substr(tipWhenMenuOpened.find(".unreadable-"))), "damaged");
}

class SettingsTest : public AppTest {
protected:
    game::SettingPanel* OpenSettings() {
        SignUp();
        EXPECT_TRUE(Showing(UIPanelType::Main));
        Press("PlayGameBtn", 1.0);
        EXPECT_TRUE(Showing(UIPanelType::Game));
        Press("Button/SettingBtn");
        game::SettingPanel* view = nullptr;
        if (auto* panel = UI()->GetShowingPanel(UIPanelType::Game))
            panel->ForComps<game::SettingPanel>([&view](game::SettingPanel* v) { view = v; });
        EXPECT_NE(view, nullptr);
        EXPECT_TRUE(Active("SettingPanel"));
        return view;
    }
};

TEST_F(SettingsTest, EachSwitchFlipsItsStoredToggleBothWays) {
    game::SettingPanel* view = OpenSettings();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* area;
        int id;
        std::function<game::UISliderComp*()> slider;
    };
    const Case cases[] = {
        {"ClickMusic", game::PropertyId::MusicToggle, [view] { return view->MusicComp(); }},
        {"ClickEffect", game::PropertyId::AudioToggle, [view] { return view->SoundEffectComp(); }},
        {"ClickVibrate", game::PropertyId::Vibrate, [view] { return view->VibrateComp(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        EXPECT_EQ(game::DataMgr::Get<int>(c.id), 1);
        EXPECT_EQ(c.slider()->Value(), 1.f);
        Press(std::string("SettingPanel/") + c.area);
        EXPECT_EQ(game::DataMgr::Get<int>(c.id), 0);
        EXPECT_EQ(c.slider()->Value(), 0.f);
        Press(std::string("SettingPanel/") + c.area);
        EXPECT_EQ(game::DataMgr::Get<int>(c.id), 1);
        EXPECT_EQ(c.slider()->Value(), 1.f);
    }
    // Showing the view again reads the stored values.
    game::DataMgr::SetValue<int>(game::PropertyId::Vibrate, 0);
    view->Setting();
    EXPECT_EQ(view->VibrateComp()->Value(), 0.f);
}

// A save that fails is told at once (a tip and the view's save line); the next save moment
// tries again and says so when it works.
TEST_F(SettingsTest, AFailedSaveShowsOnTheTipAndTheSaveLineUntilAWriteWorks) {
    ASSERT_NE(OpenSettings(), nullptr);
    auto saveLine = [] {
        return engine::Scene::FindByPathSuffix("SettingPanel/SaveLine")->GetComponent<engine::Text>()->GetText();
    };
    pbtest::WriteFile(dir.File("blocked"), "a file where the save folder should be");
    game::JsonSaver::SetFolder(dir.File("blocked/saves"));
    eng->SendPause(true);
    Frames(2);
    const std::string failed = "存档失败：its folder cannot be created。下次存档时会再试";
    EXPECT_EQ(TipText(), failed);
    EXPECT_EQ(saveLine(), failed);
    std::filesystem::remove(dir.File("blocked"));
    Run(6);  // the first tip is over
    eng->SendPause(true);
    Frames(2);
    EXPECT_EQ(TipText(), "存档已恢复正常");
    EXPECT_EQ(saveLine(), "进度已存档");
    EXPECT_TRUE(std::filesystem::is_regular_file(SavePath()));
}

TEST_F(SettingsTest, CloseButtonAndEscapeHideTheView) {
    ASSERT_NE(OpenSettings(), nullptr);
    Press("SettingPanel/CloseBtn");
    EXPECT_FALSE(Active("SettingPanel"));
    Press("Button/SettingBtn");
    ASSERT_TRUE(Active("SettingPanel"));
    Key(engine::KeyCode::Escape);
    EXPECT_FALSE(Active("SettingPanel"));
    EXPECT_TRUE(Showing(UIPanelType::Game));
}

TEST_F(SettingsTest, TheLanguageSwitchRewritesTheScreensTexts) {
    ASSERT_NE(OpenSettings(), nullptr);
    Press("LanguageRow/EnglishBtn");
    EXPECT_EQ(game::LanguageManager::Type(), game::LanguageType::English);
    EXPECT_EQ(Find("SettingPanel/QuitBtn/Text")->GetComponent<engine::Text>()->GetText(), "Quit game");
    Press("LanguageRow/ChineseBtn");
    EXPECT_EQ(Find("SettingPanel/QuitBtn/Text")->GetComponent<engine::Text>()->GetText(), "退出游戏");
}

// Logging out writes the account's beads first, then returns to the login panel, which
// finds no remembered account any more.
TEST_F(SettingsTest, LogoutSavesClosesTheGameAndComesBackToManualLogin) {
    ASSERT_NE(OpenSettings(), nullptr);
    std::filesystem::remove(SavePath());
    Press("SettingPanel/BackBtn", 0.1);
    EXPECT_TRUE(SaveExists());
    EXPECT_FALSE(Showing(UIPanelType::Game));
    EXPECT_TRUE(Showing(UIPanelType::Login));
    EXPECT_TRUE(Active("UILoginPanel/LoggingIn"));
    EXPECT_FALSE(game::SdkManager::Ins().Username().has_value());
    Run(2.5);
    EXPECT_TRUE(Active("UILoginPanel/Login"));
    EXPECT_TRUE(Showing(UIPanelType::PrivacyTips));
}

// Every way out of the application writes the save first.
TEST_F(SettingsTest, EveryQuitPathSavesAndOnlyTheRefusingAntiAddictionCodesQuit) {
    struct Case {
        const char* name;
        std::function<void()> act;
        bool quits;
    };
    auto antiAddiction = [](int code) {
        return [code]() {
            auto* store = dynamic_cast<game::StoreSDK*>(game::SdkManager::Ins().channel());
            ASSERT_NE(store, nullptr);
            store->OnAntiAddictionCallback(code, "test");
        };
    };
    const Case cases[] = {
        {"quit button", [this] { Press("SettingPanel/QuitBtn", 0.1); }, true},
        {"window closed", [this] { eng->RequestQuit(); }, true},
        {"anti-addiction 1030", antiAddiction(1030), true},
        {"anti-addiction 1050", antiAddiction(1050), true},
        {"anti-addiction 9002", antiAddiction(9002), true},
        {"anti-addiction 500", antiAddiction(500), false},
        {"anti-addiction -1", antiAddiction(-1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "quit button") {
            if (!OpenSettings()) return;
        } else {
            SignUp();
        }
        std::filesystem::remove(SavePath());
        {
            engine::LogCapture quiet;
            c.act();
            eng->RunFrames(1, kDt);
        }
        EXPECT_EQ(eng->QuitRequested(), c.quits);
        EXPECT_EQ(SaveExists(), c.quits);
        Shutdown();
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
    }
}

}  // namespace
}  // namespace apptest
