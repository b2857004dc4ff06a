// The desktop's keys, through the real frame loop: F11, Escape to the settings, the arrow
// keys, Return on the dialog on top and Tab's focus ring.
#include "engine/ui/Selectable.h"
#include "game/app/AppFixture.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/ui/KeyboardNavigation.h"

namespace apptest {
namespace {

using engine::KeyCode;
using game::UIPanelType;

class DesktopKeysTest : public AppTest {
protected:
    void ToGame() {
        SignUp();
        ASSERT_TRUE(Showing(UIPanelType::Main));
        Press("PlayGameBtn", 1.0);
        ASSERT_TRUE(Showing(UIPanelType::Game));
    }
    // The name of the button under the focus ring ("" without one), checked to carry it.
    static std::string Focus() {
        engine::GameObject* focus = game::KeyboardNavigation::Focused();
        if (!focus) return "";
        engine::GameObject* ring = focus->Find(game::KeyboardNavigation::kRingName);
        EXPECT_TRUE(ring && ring->ActiveInHierarchy()) << "the focus ring shows on " << focus->Name();
        return focus->Name();
    }
};

TEST_F(DesktopKeysTest, F11SwitchesFullScreenBothWays) {
    ToConsent();
    EXPECT_FALSE(headless->IsFullscreen());
    Key(KeyCode::F11);
    EXPECT_TRUE(headless->IsFullscreen());
    Key(KeyCode::F11);
    EXPECT_FALSE(headless->IsFullscreen());
    EXPECT_TRUE(Showing(UIPanelType::PrivacyTips)) << "F11 is not Escape";
}

TEST_F(DesktopKeysTest, EscapeOnThePlayScreenOpensTheSettingsOnlyWhenNothingCoversIt) {
    ToGame();
    Key(KeyCode::Escape);
    EXPECT_TRUE(Active("SettingPanel")) << "the way to the settings and to quitting";
    Key(KeyCode::Escape);
    EXPECT_FALSE(Active("SettingPanel"));
    EXPECT_TRUE(Showing(UIPanelType::Game));
    // A store sheet over the game takes Escape's settings away.
    game::App::Presenter()->ShowNotice("防沉迷提示", "x", [] {});
    Frames(1);
    Key(KeyCode::Escape);
    EXPECT_FALSE(Active("SettingPanel"));
    Press("NoticeSheet/OkBtn");
    Key(KeyCode::Escape);
    EXPECT_TRUE(Active("SettingPanel"));
}

TEST_F(DesktopKeysTest, EscapeClosesTheBraceletViewBeforeAnythingElse) {
    ToGame();
    Press("Button/AttributeBtn");
    ASSERT_TRUE(Active("BraceletView"));
    Key(KeyCode::Escape);
    EXPECT_FALSE(Active("BraceletView")) << "the view covers the gear, so Escape is its only way out by key";
    EXPECT_FALSE(Active("SettingPanel"));
    Key(KeyCode::Escape);
    EXPECT_TRUE(Active("SettingPanel"));
}

TEST_F(DesktopKeysTest, ArrowKeysSwitchBraceletsLikeTheArrows) {
    ToGame();
    EXPECT_EQ(game::PrayerBeadsInterface::GetBraceletIndex(), 0);
    Key(KeyCode::Left);
    EXPECT_EQ(game::PrayerBeadsInterface::GetBraceletIndex(), 3);
    Key(KeyCode::Right);
    Key(KeyCode::Right);
    EXPECT_EQ(game::PrayerBeadsInterface::GetBraceletIndex(), 1);
    Press("Button/SettingBtn");
    Key(KeyCode::Right);
    EXPECT_EQ(game::PrayerBeadsInterface::GetBraceletIndex(), 1) << "the settings card covers the arrows";
}

TEST_F(DesktopKeysTest, ReturnPressesTheDefaultButtonOfTheDialogOnTop) {
    ToConsent();
    Key(KeyCode::Return);  // Agree, not the login button under the consent panel
    EXPECT_FALSE(Showing(UIPanelType::PrivacyTips));
    EXPECT_TRUE(Active("Login/Toggle/Gou"));
    EXPECT_EQ(Find("SignInSheet"), nullptr);
    Run(0.6);
    Key(KeyCode::Return);  // the login button
    ASSERT_NE(Find("SignInSheet"), nullptr);
    Type("keyboarder");  // the name field has the focus at once
    Key(KeyCode::Return);
    Run(1.0);
    EXPECT_EQ(Find("SignInSheet"), nullptr);
    ASSERT_NE(Find("RealNameSheet"), nullptr);
    Key(KeyCode::Return);
    EXPECT_NE(Find("RealNameSheet"), nullptr) << "the age has no default: it is chosen, never guessed";
}

TEST_F(DesktopKeysTest, TabMovesAVisibleFocusRingInReadingOrderAndReturnPressesIt) {
    ToConsent();
    EXPECT_EQ(Focus(), "");
    // Top to bottom, left before right; the login screen's buttons below are covered.
    for (const char* want : {"ChineseBtn", "EnglishBtn", "ExitBtn", "AgreeBtn", "ChineseBtn"}) {
        Key(KeyCode::Tab);
        EXPECT_EQ(Focus(), want);
    }
    // A pointer press hides the ring; Return then goes to the default button again.
    headless->InjectPointerDown({5, 5});
    headless->InjectPointerUp({5, 5});
    Frames(2);
    EXPECT_EQ(Focus(), "");
    EXPECT_EQ(Find("FocusRing"), nullptr);
    for (int i = 0; i < 4; ++i) Key(KeyCode::Tab);
    ASSERT_EQ(Focus(), "AgreeBtn");
    Key(KeyCode::Return);
    EXPECT_FALSE(Showing(UIPanelType::PrivacyTips));
    EXPECT_FALSE(eng->QuitRequested());
    Run(0.6);
    // On the login screen the ring walks its own buttons; Space presses one too.
    for (const char* want : {"ChineseBtn", "EnglishBtn", "LoginBtn"}) {
        Key(KeyCode::Tab);
        EXPECT_EQ(Focus(), want);
    }
    Key(KeyCode::Space);
    EXPECT_NE(Find("SignInSheet"), nullptr);
}

TEST_F(DesktopKeysTest, SpaceStillTurnsTheRingWhenNoButtonHasTheFocus) {
    ToGame();
    const int before = game::PrayerBeadsInterface::GetBraceletExp();
    Key(KeyCode::Space);
    EXPECT_GT(game::PrayerBeadsInterface::GetBraceletExp(), before);
    Key(KeyCode::Tab);
    EXPECT_FALSE(Focus().empty());
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

class FirstLanguageTest : public AppTest {
protected:
    static std::string Label(const std::string& suffix) {
        auto* o = Find(suffix);
        auto* text = o ? o->GetComponent<engine::Text>() : nullptr;
        return text ? text->GetText() : "<none>";
    }
};

TEST_F(FirstLanguageTest, AFirstStartSpeaksTheSystemsLanguageUntilThePlayerChooses) {
    struct Case {
        const char* locale;
        const char* agree;
    } cases[] = {{"en_US.UTF-8", "Agree"}, {"zh_CN.UTF-8", "同意"}, {"fr_FR.UTF-8", "Agree"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        locale = c.locale;
        ToConsent();
        EXPECT_EQ(Label("UIPrivacyTipsPanel/AgreeBtn/Text"), c.agree);
        EXPECT_FALSE(engine::Platform::HasPref("LanguageType")) << "nothing chosen yet";
    }
}

TEST_F(FirstLanguageTest, TheSwitchOnTheConsentAndLoginScreensIsThePlayersChoice) {
    locale = "en_US.UTF-8";
    ToConsent();
    Press("UIPrivacyTipsPanel/LanguageSwitch/ChineseBtn");
    EXPECT_EQ(Label("UIPrivacyTipsPanel/AgreeBtn/Text"), "同意");
    EXPECT_EQ(Label("UILoginPanel/Login/LoginBtn/Text"), "登录") << "the screen below follows";
    EXPECT_EQ(engine::Platform::GetPrefInt("LanguageType"), 1);
    Press("AgreeBtn");
    Press("UILoginPanel/LanguageSwitch/EnglishBtn");
    EXPECT_EQ(game::LanguageManager::Type(), game::LanguageType::English);
    EXPECT_EQ(engine::Platform::GetPrefInt("LanguageType"), 2);
    // The choice outlives the run and wins over the locale.
    locale = "zh_CN.UTF-8";
    ToConsent();
    EXPECT_EQ(Label("UIPrivacyTipsPanel/AgreeBtn/Text"), "Agree");
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

// Where tips land: between the experience bar and the ring, never over the realm title,
// the bar or the icon column, at any window shape.
TEST_F(AppTest, TipsLandBetweenTheBarAndTheRingAtEveryWindowShape) {
    SignUp();
    ASSERT_TRUE(Showing(UIPanelType::Main));
    Press("PlayGameBtn", 1.0);
    for (engine::Vec2i size : {engine::Vec2i{540, 960}, engine::Vec2i{1080, 1920}, engine::Vec2i{1366, 768}}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        headless->SetScreenSize(size);
        Frames(2);
        game::UISystem::Ins()->ShowTips("达成境界：初发心，一段足够长的提示文字，长到要折成两行才放得下的样子", 2);
        Frames(2);
        auto rectOf = [](const std::string& suffix) {
            engine::GameObject* o = Find(suffix);
            EXPECT_NE(o, nullptr) << suffix;
            return o ? o->rectTransform()->WorldRect() : engine::Rect{};
        };
        const engine::Rect tip = rectOf("BlueLightTipsPanel/Image");
        auto overlaps = [](engine::Rect a, engine::Rect b) {
            return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
        };
        for (const char* covered : {"UIGamePanel/Level", "UIGamePanel/ExpBar", "UIGamePanel/Exp", "Button/SettingBtn",
                                    "Button/SaveBtn", "Button/AddQQBtn", "UIGamePanel/Name"})
            EXPECT_FALSE(overlaps(tip, rectOf(covered))) << covered;
        EXPECT_GT(tip.y, rectOf("Ring/RotationImage2D").Center().y) << "above the ring's beads";
        Run(2.5);
    }
}

}  // namespace
}  // namespace apptest
