#include <gtest/gtest.h>

#include "engine/Resources.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/services/StoreSheetPresenter.h"
#include "StoreSDKTestSupport.h"

using engine::InputEvent;
using engine::InputEventType;
using engine::LogLevel;
using engine::Vec2;
using game::StoreSheetPresenter;
using namespace storesdktest;

namespace {

class StoreSheetTest : public StoreSDKTestBase {
protected:
    void SetUp() override {
        StoreSDKTestBase::SetUp();
        engine::UiSystem::ResetAll();
        engine::Resources::SetRoot(pbtest::AssetsDir());
        engine::UiSystem::Layout({1080, 1920});
    }
    void TearDown() override {
        engine::UiSystem::ResetAll();
        StoreSDKTestBase::TearDown();
    }

    static void Send(InputEventType type, Vec2 at = {}, const std::string& text = "",
                     engine::KeyCode key = engine::KeyCode::Unknown) {
        InputEvent e;
        e.type = type;
        e.position = at;
        e.text = text;
        e.key = key;
        engine::UiSystem::Layout(engine::UiSystem::ScreenSize());
        engine::UiSystem::Dispatch(e);
    }
    static void Tap(Vec2 at) {
        Send(InputEventType::PointerDown, at);
        Send(InputEventType::PointerUp, at);
    }
    // Taps the object at `path`; fails the test when it is not on screen.
    static void Press(const std::string& path) {
        engine::UiSystem::Layout(engine::UiSystem::ScreenSize());
        auto at = engine::UiSystem::ResolvePath(path);
        ASSERT_TRUE(at) << path;
        Tap(*at);
    }
    static void Type(const std::string& text) { Send(InputEventType::TextInput, {}, text); }
    static void Key(engine::KeyCode key) { Send(InputEventType::KeyDown, {}, "", key); }
    static bool Shown(const std::string& path) { return engine::UiSystem::ResolvePath(path).has_value(); }

    StoreSheetPresenter presenter;
};

}  // namespace

TEST_F(StoreSheetTest, SheetsAreTopMostCanvasesWithTheStoreControls) {
    presenter.ShowSignIn([](std::string) {}, [] {});
    presenter.ShowRealName([](store::RealNameChoice) {});
    for (const char* root : {"SignInSheet", "RealNameSheet"}) {
        engine::GameObject* sheet = engine::Scene::FindByPathSuffix(root);
        ASSERT_NE(sheet, nullptr) << root;
        auto* canvas = sheet->GetComponent<engine::Canvas>();
        ASSERT_NE(canvas, nullptr);
        EXPECT_TRUE(canvas->IsRootCanvas());
        EXPECT_GE(canvas->sortingOrder, 30000);
    }
    for (const char* path : {"SignInSheet/Name", "SignInSheet/SignInBtn", "SignInSheet/CancelBtn", "RealNameSheet/AdultBtn",
                             "RealNameSheet/MinorBtn", "RealNameSheet/CloseBtn"})
        EXPECT_TRUE(Shown(path)) << path;
    EXPECT_FALSE(Shown("SignInSheet/Error"));
    auto* placeholder = engine::Scene::FindByPathSuffix("SignInSheet/Name/Placeholder")->GetComponent<engine::Text>();
    EXPECT_EQ(placeholder->GetText(), "账号名称");
}

TEST_F(StoreSheetTest, TypedNameIsSentBySignInButtonOrReturnAndTheSheetGoes) {
    struct Case {
        const char* name;
        bool byReturn;
    } cases[] = {{"小明", false}, {" Ann Lee ", true}};
    for (const auto& c : cases) {
        std::vector<std::string> names;
        int cancels = 0;
        presenter.ShowSignIn([&](std::string n) { names.push_back(n); }, [&] { ++cancels; });
        Press("SignInSheet/Name");
        Type(c.name);
        if (c.byReturn)
            Key(engine::KeyCode::Return);
        else
            Press("SignInSheet/SignInBtn");
        EXPECT_EQ(names, std::vector<std::string>{c.name});
        EXPECT_EQ(cancels, 0);
        EXPECT_EQ(presenter.SignInSheet(), nullptr);
        EXPECT_FALSE(Shown("SignInSheet"));
        engine::Scene::FlushDestroyed();
    }
}

TEST_F(StoreSheetTest, RefusedNameStaysOnTheSheetWithTheReason) {
    int answers = 0;
    presenter.ShowSignIn([&](std::string) { ++answers; }, [&] { ++answers; });
    Press("SignInSheet/SignInBtn");  // empty field
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(Shown("SignInSheet/Error"));
    auto* error = engine::Scene::FindByPathSuffix("SignInSheet/Error")->GetComponent<engine::Text>();
    EXPECT_FALSE(error->GetText().empty());
    Press("SignInSheet/Name");
    Type("Ann");
    Press("SignInSheet/SignInBtn");
    EXPECT_EQ(answers, 1);
}

TEST_F(StoreSheetTest, CancelAnswersOnceAndTheBackdropSwallowsTheGameBelow) {
    // A game button covering the whole screen under the sheet.
    auto* game = engine::Scene::Create("Game");
    game->AddComponent<engine::Canvas>();
    auto* under = engine::Scene::Create("Under", game);
    under->rectTransform()->SetAnchors({0, 0}, {1, 1});
    under->rectTransform()->SetSizeDelta({0, 0});
    under->AddComponent<engine::Image>();
    int gameClicks = 0;
    under->AddComponent<engine::Button>()->onClick.AddListener([&] { ++gameClicks; });

    int cancels = 0, signIns = 0;
    presenter.ShowSignIn([&](std::string) { ++signIns; }, [&] { ++cancels; });
    Tap({540, 1850});  // outside the card, on the backdrop
    Tap({20, 20});
    EXPECT_EQ(gameClicks, 0);
    EXPECT_TRUE(Shown("SignInSheet"));
    auto cancelAt = engine::UiSystem::ResolvePath("SignInSheet/CancelBtn");
    ASSERT_TRUE(cancelAt);
    Tap(*cancelAt);
    Tap(*cancelAt);  // the sheet is gone: this reaches the game
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(signIns, 0);
    EXPECT_EQ(gameClicks, 1);
}

TEST_F(StoreSheetTest, RealNameButtonsAnswerTheirChoiceOnce) {
    struct Case {
        const char* button;
        store::RealNameChoice choice;
    } cases[] = {{"RealNameSheet/AdultBtn", store::RealNameChoice::Adult},
                 {"RealNameSheet/MinorBtn", store::RealNameChoice::Minor},
                 {"RealNameSheet/CloseBtn", store::RealNameChoice::Close}};
    for (const auto& c : cases) {
        std::vector<store::RealNameChoice> heard;
        presenter.ShowRealName([&](store::RealNameChoice choice) { heard.push_back(choice); });
        auto at = engine::UiSystem::ResolvePath(c.button);
        ASSERT_TRUE(at) << c.button;
        Tap(*at);
        Tap(*at);
        EXPECT_EQ(heard, std::vector<store::RealNameChoice>{c.choice}) << c.button;
        EXPECT_EQ(presenter.RealNameSheet(), nullptr);
        engine::Scene::FlushDestroyed();
    }
}

TEST_F(StoreSheetTest, ASecondSignInRequestCancelsTheOpenSheet) {
    int firstCancels = 0;
    std::vector<std::string> second;
    presenter.ShowSignIn([](std::string) {}, [&] { ++firstCancels; });
    presenter.ShowSignIn([&](std::string n) { second.push_back(n); }, [] {});
    EXPECT_EQ(firstCancels, 1);
    Press("SignInSheet/Name");
    Type("Bo");
    Press("SignInSheet/SignInBtn");
    EXPECT_EQ(second, std::vector<std::string>{"Bo"});
}

// The whole way through the store channel: the player types a name on the sheet, the
// store creates the account, the real-name sheet follows, and the login answers.
TEST_F(StoreSheetTest, InteractiveLoginThroughTheSheets) {
    auto channel = MakeChannel(&presenter);
    Answer answer;
    channel->OnLogin(answer.Callback());
    queue.Drain();
    ASSERT_TRUE(Shown("SignInSheet/SignInBtn"));
    Press("SignInSheet/Name");
    Type("小明");
    Press("SignInSheet/SignInBtn");
    queue.Drain();
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(answer.result->name, "小明");
    EXPECT_EQ(answer.result->uid, channel->Client().SignedInUser()->ObjectId());
    EXPECT_TRUE(log.Has(LogLevel::Info, "LoginResponse  uid:" + answer.result->uid + "  name:小明"));

    engine::Scene::FlushDestroyed();
    Press("RealNameSheet/AdultBtn");
    queue.Drain();
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "code: 500 error Message: "), 1);
    EXPECT_FALSE(Shown("RealNameSheet"));
}

TEST_F(StoreSheetTest, CancelOnTheSheetIsTheStoresCancelledLogin) {
    auto channel = MakeChannel(&presenter);
    Answer answer;
    channel->OnLogin(answer.Callback());
    Press("SignInSheet/CancelBtn");
    queue.Drain();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.result);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "encounter exception:80002 message:登录已取消"));
    EXPECT_TRUE(log.Has(LogLevel::Info, "登录取消"));
    // The store accepts a new login afterwards.
    channel->OnLogin(answer.Callback());
    EXPECT_TRUE(Shown("SignInSheet/SignInBtn"));
}
