// A minor on a shared computer, through the real frame loop: the age is confirmed, the
// minutes left are shown, and the play-limit notice lets the next player sign in.
#include <fstream>

#include "engine/ui/Graphic.h"
#include "game/app/AppFixture.h"

namespace apptest {
namespace {

using game::UIPanelType;

// The tests write the limits first and sign up afterwards, so settings.json already holds them
// when the minor's age is confirmed.
class MinorsTest : public AppTest {
protected:
    // Minors may play every day at any hour, for `minutes` a day.
    void MinorsMayPlay(int minutes) {
        // The raw string is split so that the number lands unquoted in the JSON: 10 gives
        // "minorDailyMinutes": 10. The full-day window and all seven days leave the minutes as the
        // only limit, so the result does not depend on when the test runs. The unnamed stream
        // closes at the end of the statement, which puts the whole file on disk before the caller
        // goes on.
        std::ofstream(dir.File("settings.json"))
            << R"({"store": {"minorDailyMinutes": )" << minutes
            << R"(, "minorWindowStart": "00:00", "minorWindowEnd": "24:00", "minorDays": "Mon,Tue,Wed,Thu,Fri,Sat,Sun"}})";
    }
    // Walks from the consent panel to the confirmed age. An ASSERT that fails in here leaves only
    // this helper, and the calling test still runs on to its own checks.
    void SignUpAsMinor() {
        ToConsent();
        Press("AgreeBtn");
        Press("Login/LoginBtn");
        // No field is pressed first: the text goes to the name field, which has the focus when the
        // sheet opens.
        Type("kid");
        Press("SignInSheet/SignInBtn", 1.0);
        ASSERT_NE(Find("RealNameSheet/MinorBtn"), nullptr);
        Press("RealNameSheet/MinorBtn");
        ASSERT_TRUE(Active("RealNameSheet/Confirm")) << "one tap decides nothing";
        Press("Confirm/ConfirmBtn", 1.0);
    }
    static std::string Label(const std::string& suffix) {
        auto* o = Find(suffix);
        auto* text = o && o->ActiveInHierarchy() ? o->GetComponent<engine::Text>() : nullptr;
        return text ? text->GetText() : "<none>";
    }
};

TEST_F(MinorsTest, AMinorSeesTheMinutesLeftOnEntry) {
    MinorsMayPlay(10);
    SignUpAsMinor();
    EXPECT_TRUE(Showing(UIPanelType::Main));
    const std::string tip = Label("BlueLightTipsPanel/Image/Text");
    // rfind with position 0 matches only at the start, so this is a "starts with" check. The
    // number of minutes between this prefix and the unit is not compared.
    EXPECT_EQ(tip.rfind("未成年人今日还可游戏", 0), 0u) << tip;
    EXPECT_NE(tip.find("分钟"), std::string::npos) << tip;
}

// With 0 minutes a day the limit is already reached at sign-up, so the notice comes up without any
// time having to be played.
TEST_F(MinorsTest, ThePlayLimitNoticeOffersToSwitchAccountInsteadOfQuitting) {
    MinorsMayPlay(0);
    SignUpAsMinor();
    ASSERT_TRUE(Active("NoticeSheet/SwitchBtn"));
    EXPECT_EQ(Label("NoticeSheet/SwitchBtn/Label"), "切换账号");
    EXPECT_TRUE(Active("NoticeSheet/OkBtn")) << "beside OK";
    // Switching has to do three things at once: close the notice, sign the minor out and go back
    // to the login panel, all without asking the engine to quit.
    Press("NoticeSheet/SwitchBtn", 0.2);
    EXPECT_FALSE(eng->QuitRequested());
    EXPECT_EQ(Find("NoticeSheet"), nullptr);
    EXPECT_TRUE(Showing(UIPanelType::Login));
    EXPECT_FALSE(Showing(UIPanelType::Main));
    EXPECT_FALSE(game::SdkManager::Ins().Username().has_value()) << "signed out";
    Run(2.6);  // the silent login finds nobody now: the manual login for the next player
    EXPECT_TRUE(Active("UILoginPanel/Login"));
    EXPECT_FALSE(eng->QuitRequested());
    // The next player signs in as an adult and plays.
    Press("AgreeBtn");
    Press("Login/LoginBtn");
    Type("parent");
    Press("SignInSheet/SignInBtn", 1.0);
    Press("RealNameSheet/AdultBtn");
    Press("Confirm/ConfirmBtn", 1.0);
    // The limit in settings.json is still 0 minutes, so reaching the main panel shows that it
    // binds minors and not the adult who follows.
    EXPECT_TRUE(Showing(UIPanelType::Main));
}

// The counterpart of the switch button: the same notice, but OK asks the engine to quit.
TEST_F(MinorsTest, OkOnTheNoticeStillEndsTheGame) {
    MinorsMayPlay(0);
    SignUpAsMinor();
    Press("NoticeSheet/OkBtn", 0.2);
    EXPECT_TRUE(eng->QuitRequested());
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

class NoBrowserTest : public AppTest {
protected:
    static std::string Shown(const std::string& suffix) {
        auto* o = Find(suffix);
        auto* text = o && o->ActiveInHierarchy() ? o->GetComponent<engine::Text>() : nullptr;
        return text ? text->GetText() : "<none>";
    }
};

// Each locale goes through the whole path: the link on the consent panel, Escape, then the link on
// the login screen and the close button.
TEST_F(NoBrowserTest, WhereNoBrowserOpensThePolicyItIsReadInTheGame) {
    struct Case {
        const char* locale;
        const char* expect;  // a line of the policy
    } cases[] = {{"zh_CN.UTF-8", "使用内置的商店服务（默认设置）时，所有信息都只保存在这台电脑上"},
                 {"en_US.UTF-8", "With the built-in store (the default), everything stays on this computer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        locale = c.locale;
        ToConsent();
        // Set after ToConsent in each round and before the press, so that the link meets a browser
        // that fails to open.
        headless->SetBrowserAvailable(false);
        Press("Box/JumpHttp");
        ASSERT_EQ(headless->OpenedUrls().size(), 1u) << "the browser is tried first";
        const std::string policy = Shown("PrivacyPolicyView/View/Content/Text");
        EXPECT_NE(policy.find(c.expect), std::string::npos) << policy;
        EXPECT_NE(policy.find(dir.Path()), std::string::npos) << "where the data lives, named";
        // The placeholder must be gone from the text, with the real data folder in its place, as
        // the check before this one requires.
        EXPECT_EQ(policy.find("{DataFolder}"), std::string::npos);
        EXPECT_NE(policy.find("store.db"), std::string::npos);
        // Longer than its view: it scrolls.
        auto* view = Find("PrivacyPolicyView/View");
        auto* content = Find("PrivacyPolicyView/View/Content");
        ASSERT_TRUE(view && content);
        // Content no taller than the view would leave nothing to scroll.
        EXPECT_GT(content->rectTransform()->Height(), view->rectTransform()->Height());
        Key(engine::KeyCode::Escape);
        EXPECT_EQ(Find("PrivacyPolicyView"), nullptr);
        EXPECT_TRUE(Showing(UIPanelType::PrivacyTips)) << "Escape closed only the policy";
        // The login screen's link too, and its close button.
        Press("AgreeBtn");
        Press("Login/PrivacyTips/JumpHttp");
        ASSERT_NE(Find("PrivacyPolicyView"), nullptr);
        Press("PrivacyPolicyView/CloseBtn");
        EXPECT_EQ(Find("PrivacyPolicyView"), nullptr);
    }
}

// The press is the same as in the test without a browser, but here one opened address is the whole
// result and no policy view is built.
TEST_F(NoBrowserTest, WithABrowserThePolicyOpensThereAndNotInTheGame) {
    ToConsent();
    Press("Box/JumpHttp");
    EXPECT_EQ(headless->OpenedUrls().size(), 1u);
    EXPECT_EQ(Find("PrivacyPolicyView"), nullptr);
}

TEST_F(NoBrowserTest, WhereNoBrowserOpensTheChatLinkItIsCopiedAndShown) {
    SignUp();
    Press("PlayGameBtn", 1.0);
    headless->SetBrowserAvailable(false);
    Press("Button/AddQQBtn", 0.2);
    const std::string url = engine::Settings::GetString("web.chatGroup");
    // An empty setting would also equal an empty clipboard, so the comparison below means
    // something only once this holds.
    ASSERT_FALSE(url.empty());
    EXPECT_EQ(headless->Clipboard(), url);
    EXPECT_EQ(Shown("BlueLightTipsPanel/Image/Text"), "未能打开浏览器，群链接已复制：" + url);
}

}  // namespace
}  // namespace apptest
