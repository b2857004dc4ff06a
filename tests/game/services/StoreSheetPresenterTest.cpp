/*
 * Drives the sign-in, real-name and notice sheets as a player would: input events go into a
 * headless backend, a zero-time frame follows each one, and the tests then look at the scene, the
 * callbacks and the log. Some tests call the presenter directly; others hand it to a store
 * channel, so that a login opens the sheets by itself. Channel work waits in `queue`, so those
 * tests alternate between pressing a control, draining the queue and running a frame. Objects are
 * found by the end of their scene path, so the sheets' object names are part of what is tested.
 */
#include <gtest/gtest.h>

#include "StoreSDKTestSupport.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRuntime.h"
#include "game/core/FrameStages.h"
#include "game/services/StoreSheetPresenter.h"

using engine::InputEvent;
using engine::InputEventType;
using engine::LogLevel;
using engine::Vec2;
using game::StoreSheetPresenter;
using namespace storesdktest;

namespace {

// Owns an engine on a 1080x1920 headless screen and one presenter per test. `eng` owns the backend
// and `headless` merely points into it, so the pointer is good for as long as `eng` lives.
// TearDown resets the engine while the presenter, a plain member, still exists.
class StoreSheetTest : public StoreSDKTestBase {
protected:
    void SetUp() override {
        StoreSDKTestBase::SetUp();
        // The sheets are built from templates under this root; without them a notice cannot be
        // shown, which one test below brings about by pointing the root at an empty folder.
        engine::Resources::SetRoot(pbtest::AssetsDir());
        auto backend = std::make_unique<engine::HeadlessBackend>();
        // Taken before the move below, which leaves `backend` empty; events are injected through
        // this pointer later.
        headless = backend.get();
        // The fixed tap points in the tests, such as {540, 1850} near the bottom edge, rely on
        // this size.
        EXPECT_TRUE(headless->Init(engine::BackendConfig{.size = {1080, 1920}}));
        eng = std::make_unique<engine::Engine>(std::move(backend));
        // Installed before the first frame, so that frame already runs with the game's stages.
        game::InstallFrameStages(*eng);
        Frame();
    }
    void TearDown() override {
        StoreSDKTestBase::TearDown();
        eng.reset();
    }

    // One frame of the engine's (no game time): input, tasks, layout, release of destroyed objects.
    void Frame() { eng->RunFrame(0); }

    // Injects one event and runs a frame at once, so its effects can be checked as soon as this
    // returns. Arguments left out stay neutral: no position, no text, unknown key.
    void Send(InputEventType type, Vec2 at = {}, const std::string& text = "",
              engine::KeyCode key = engine::KeyCode::Unknown) {
        InputEvent e;
        e.type = type;
        e.position = at;
        e.text = text;
        e.key = key;
        headless->InjectEvent(e);
        Frame();
    }
    // Press and release come in two separate frames at the same point, so a tap always costs two
    // frames.
    void Tap(Vec2 at) {
        Send(InputEventType::PointerDown, at);
        Send(InputEventType::PointerUp, at);
    }
    // Taps the object at `path`; fails the test when it is not on screen.
    void Press(const std::string& path) {
        auto at = engine::UiRuntime::ResolvePath(path);
        // ASSERT_TRUE returns from this helper, not from the test that called it: the test carries
        // on without the tap, and its later checks may fail as a result.
        ASSERT_TRUE(at) << path;
        Tap(*at);
    }
    void Type(const std::string& text) { Send(InputEventType::TextInput, {}, text); }
    void Key(engine::KeyCode key) { Send(InputEventType::KeyDown, {}, "", key); }
    // Tells whether the path resolves to a screen point, not whether a tap there would arrive:
    // controls of a sheet lying under another one count as shown too.
    static bool Shown(const std::string& path) { return engine::UiRuntime::ResolvePath(path).has_value(); }

    engine::HeadlessBackend* headless = nullptr;
    std::unique_ptr<engine::Engine> eng;
    StoreSheetPresenter presenter;
};

}  // namespace

TEST_F(StoreSheetTest, SheetsAreTopMostCanvasesWithTheStoreControls) {
    presenter.ShowSignIn([](std::string) {}, [] {});
    presenter.ShowRealName([](store::RealNameChoice) {});
    presenter.ShowNotice("防沉迷提示", "今天的游戏时间已经用完了。", [] {});
    // All three sheets are open together here, so none of the three kinds replaces another.
    for (const char* root : {"SignInSheet", "RealNameSheet", "NoticeSheet"}) {
        engine::GameObject* sheet = engine::Scene::FindByPathSuffix(root);
        ASSERT_NE(sheet, nullptr) << root;
        auto* canvas = sheet->GetComponent<engine::Canvas>();
        ASSERT_NE(canvas, nullptr);
        EXPECT_TRUE(canvas->IsRootCanvas());
        EXPECT_GE(canvas->sortingOrder, 30000);
    }
    for (const char* path :
         {"SignInSheet/Name", "SignInSheet/SignInBtn", "SignInSheet/CancelBtn", "RealNameSheet/AdultBtn",
          "RealNameSheet/MinorBtn", "RealNameSheet/CloseBtn", "NoticeSheet/OkBtn"})
        EXPECT_TRUE(Shown(path)) << path;
    // The error line stays hidden until a name has been refused.
    EXPECT_FALSE(Shown("SignInSheet/Error"));
    auto* placeholder = engine::Scene::FindByPathSuffix("SignInSheet/Name/Placeholder")->GetComponent<engine::Text>();
    EXPECT_EQ(placeholder->GetText(), "账号名称");
    // The notice is the store's last word: it lies above the other sheets.
    EXPECT_GT(engine::Scene::FindByPathSuffix("NoticeSheet")->GetComponent<engine::Canvas>()->sortingOrder,
              engine::Scene::FindByPathSuffix("RealNameSheet")->GetComponent<engine::Canvas>()->sortingOrder);
}

TEST_F(StoreSheetTest, TypedNameIsSentBySignInButtonOrReturnAndTheSheetGoes) {
    struct Case {
        // The second name has a space at both ends and is expected back with them: the sheet
        // passes on the text as typed, untrimmed.
        const char* name;
        bool byReturn;
    } cases[] = {{"小明", false}, {" Ann Lee ", true}};
    for (const auto& c : cases) {
        std::vector<std::string> names;
        int cancels = 0;
        presenter.ShowSignIn([&](std::string n) { names.push_back(n); }, [&] { ++cancels; });
        Press("SignInSheet/Name");
        Type(c.name);
        if (c.byReturn) Key(engine::KeyCode::Return);
        else Press("SignInSheet/SignInBtn");
        // Comparing the whole vector checks the text and the count together; a name sent twice
        // would fail.
        EXPECT_EQ(names, std::vector<std::string>{c.name});
        EXPECT_EQ(cancels, 0);
        EXPECT_EQ(presenter.SignInSheet(), nullptr);
        EXPECT_FALSE(Shown("SignInSheet"));
        Frame();
    }
}

TEST_F(StoreSheetTest, RefusedNameStaysOnTheSheetWithTheReason) {
    int answers = 0;
    // Both callbacks raise the same counter, so a refusal that wrongly cancelled the request would
    // show up as well.
    presenter.ShowSignIn([&](std::string) { ++answers; }, [&] { ++answers; });
    Press("SignInSheet/SignInBtn");  // empty field
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(Shown("SignInSheet/Error"));
    auto* error = engine::Scene::FindByPathSuffix("SignInSheet/Error")->GetComponent<engine::Text>();
    EXPECT_FALSE(error->GetText().empty());
    Press("SignInSheet/Name");
    Type("Ann");
    Press("SignInSheet/SignInBtn");
    // The refusal did not use up the request: the same sheet takes a second try and answers it
    // once.
    EXPECT_EQ(answers, 1);
}

TEST_F(StoreSheetTest, CancelAnswersOnceAndTheBackdropSwallowsTheGameBelow) {
    // A game button covering the whole screen under the sheet.
    auto* game = engine::Scene::Create("Game");
    game->AddComponent<engine::Canvas>();
    auto* under = engine::Scene::Create("Under", game);
    // Anchors at opposite corners with a zero size delta stretch the button over its whole parent
    // canvas.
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
    // The point is kept because the path no longer resolves once the sheet has gone, and the
    // second tap has to land on the same spot.
    auto cancelAt = engine::UiRuntime::ResolvePath("SignInSheet/CancelBtn");
    ASSERT_TRUE(cancelAt);
    Tap(*cancelAt);
    Tap(*cancelAt);  // the sheet is gone: this reaches the game
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(signIns, 0);
    // Of the four taps, two hit the backdrop and one hits Cancel, so just the last gets through to
    // the game.
    EXPECT_EQ(gameClicks, 1);
}

TEST_F(StoreSheetTest, RealNameButtonsAnswerTheirChoiceOnce) {
    struct Case {
        const char* button;
        bool confirmed;  // the age is asked twice; closing is not
        store::RealNameChoice choice;
    } cases[] = {{"RealNameSheet/AdultBtn", true, store::RealNameChoice::Adult},
                 {"RealNameSheet/MinorBtn", true, store::RealNameChoice::Minor},
                 {"RealNameSheet/CloseBtn", false, store::RealNameChoice::Close}};
    for (const auto& c : cases) {
        std::vector<store::RealNameChoice> heard;
        presenter.ShowRealName([&](store::RealNameChoice choice) { heard.push_back(choice); });
        auto at = engine::UiRuntime::ResolvePath(c.button);
        ASSERT_TRUE(at) << c.button;
        Tap(*at);
        if (c.confirmed) {
            // The first tap merely opens the confirmation panel.
            EXPECT_TRUE(heard.empty()) << c.button << ": nothing is decided by one tap";
            auto confirm = engine::UiRuntime::ResolvePath("Confirm/ConfirmBtn");
            ASSERT_TRUE(confirm);
            Tap(*confirm);
            // A second tap at the same point, after the answer was given; if it counted, `heard`
            // would hold two entries.
            Tap(*confirm);
        } else {
            Tap(*at);
        }
        EXPECT_EQ(heard, std::vector<store::RealNameChoice>{c.choice}) << c.button;
        EXPECT_EQ(presenter.RealNameSheet(), nullptr);
        Frame();
    }
}

TEST_F(StoreSheetTest, TheAgeConfirmationNamesTheChoiceAndBackLetsThePlayerChooseAgain) {
    std::vector<store::RealNameChoice> heard;
    presenter.ShowRealName([&](store::RealNameChoice choice) { heard.push_back(choice); });
    Press("RealNameSheet/MinorBtn");  // the mis-tap
    ASSERT_TRUE(Shown("RealNameSheet/Confirm"));
    EXPECT_TRUE(Shown("Confirm/MinorText"));
    EXPECT_FALSE(Shown("Confirm/AdultText"));
    Press("Confirm/BackBtn");
    EXPECT_FALSE(Shown("RealNameSheet/Confirm"));
    // Back closes the confirmation without answering, and the sheet under it stays open for
    // another choice.
    EXPECT_TRUE(heard.empty());
    Press("RealNameSheet/AdultBtn");
    EXPECT_TRUE(Shown("Confirm/AdultText"));
    EXPECT_FALSE(Shown("Confirm/MinorText"));
    Press("Confirm/ConfirmBtn");
    EXPECT_EQ(heard, std::vector<store::RealNameChoice>{store::RealNameChoice::Adult});
}

TEST_F(StoreSheetTest, ASecondSignInRequestCancelsTheOpenSheet) {
    int firstCancels = 0;
    std::vector<std::string> second;
    presenter.ShowSignIn([](std::string) {}, [&] { ++firstCancels; });
    presenter.ShowSignIn([&](std::string n) { second.push_back(n); }, [] {});
    // Checked without running a frame: the first request is cancelled inside the second ShowSignIn
    // call, so its caller is not left waiting. Notices behave differently, as a replaced one is
    // answered with the OK of its successor.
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
    // Runs the channel's waiting work; answers and follow-up sheets appear after such a drain.
    queue.Drain();
    ASSERT_TRUE(Shown("SignInSheet/SignInBtn"));
    Press("SignInSheet/Name");
    Type("小明");
    Press("SignInSheet/SignInBtn");
    queue.Drain();
    // The login is answered before the player has chosen an age; the real-name result comes later,
    // as a log line of its own. ASSERT is used because the lines below dereference the result.
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(answer.result->name, "小明");
    EXPECT_EQ(answer.result->uid, channel->Client().SignedInUser()->ObjectId());
    EXPECT_TRUE(log.Has(LogLevel::Info, "LoginResponse  uid:" + answer.result->uid + "  name:小明"));

    Frame();
    Press("RealNameSheet/AdultBtn");
    Press("Confirm/ConfirmBtn");
    queue.Drain();
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "code: 500 error Message: "), 1);
    EXPECT_FALSE(Shown("RealNameSheet"));
}

TEST_F(StoreSheetTest, CancelOnTheSheetIsTheStoresCancelledLogin) {
    auto channel = MakeChannel(&presenter);
    Answer answer;
    channel->OnLogin(answer.Callback());
    // No drain is needed before this press, as the sheet opens within OnLogin itself. The
    // cancellation does need one before it reaches the callback.
    Press("SignInSheet/CancelBtn");
    queue.Drain();
    EXPECT_EQ(answer.calls, 1);
    // A cancelled login still calls back once, with an empty result.
    EXPECT_FALSE(answer.result);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "encounter exception:80002 message:登录已取消"));
    EXPECT_TRUE(log.Has(LogLevel::Info, "登录取消"));
    // The store accepts a new login afterwards.
    channel->OnLogin(answer.Callback());
    EXPECT_TRUE(Shown("SignInSheet/SignInBtn"));
}

TEST_F(StoreSheetTest, NoticeShowsItsTextsAndOkAnswersOnceAfterTheSheetIsGone) {
    std::vector<std::string> heard;
    presenter.ShowNotice("第一", "旧的消息", [&] { heard.push_back("first"); });
    presenter.ShowNotice("防沉迷提示", "明天20:00就可以再来玩了。", [&] {
        // By the time the callback runs, the presenter has already let go of the sheet.
        EXPECT_EQ(presenter.NoticeSheet(), nullptr) << "answered before the sheet went";
        heard.push_back("second");
    });
    Frame();
    EXPECT_TRUE(heard.empty()) << "a replaced notice waits for the OK";
    auto text = [](const char* path) {
        engine::GameObject* object = engine::Scene::FindByPathSuffix(path);
        // A missing object gives a readable mismatch instead of a null dereference.
        return object ? object->GetComponent<engine::Text>()->GetText() : std::string("<missing>");
    };
    EXPECT_EQ(text("NoticeSheet/Title"), "防沉迷提示");
    EXPECT_EQ(text("NoticeSheet/Message"), "明天20:00就可以再来玩了。");
    EXPECT_EQ(text("NoticeSheet/OkBtn/Label"), "确定");

    Tap({540, 1850});  // the backdrop does not dismiss it
    EXPECT_TRUE(heard.empty());
    auto ok = engine::UiRuntime::ResolvePath("NoticeSheet/OkBtn");
    ASSERT_TRUE(ok);
    Tap(*ok);
    Tap(*ok);
    // One OK answers both requests, oldest first, and the second tap adds nothing.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(Shown("NoticeSheet"));
}

TEST_F(StoreSheetTest, NoticeThatCannotBeBuiltIsAnsweredAtOnce) {
    pbtest::TempDir assets;
    engine::Resources::SetRoot(assets.Path());  // no templates at all
    int closes = 0;
    presenter.ShowNotice("防沉迷提示", "消息", [&] { ++closes; });
    // The callback has run before ShowNotice returns. A caller that waits for the OK before going
    // on, like the quit in the next test, would otherwise wait forever.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(presenter.NoticeSheet(), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Error, "store: the notice \"防沉迷提示\" cannot be shown; it is answered at once"));
}

// Through the store channel: a minor signs in outside the play window; the game quits
// only once the player has read the notice and pressed OK.
TEST_F(StoreSheetTest, OutsideThePlayWindowTheNoticeComesBeforeTheQuit) {
    // The quit is looked for on this second engine, while input and frames still go through the
    // fixture's `eng`.
    engine::Engine engine(std::make_unique<engine::HeadlessBackend>());
    // A Monday, 10 * 60 = 600 minutes into the day, so 10:00. The window named in the message is
    // 20:00 to 21:00 from Friday to Sunday, hence Friday as the next opening.
    auto channel = MakeChannel(&presenter, std::make_unique<FakeClock>(store::LocalTime{"2024-03-04", 1, 10 * 60}));
    Answer answer;
    channel->OnLogin(answer.Callback());
    Press("SignInSheet/Name");
    Type("Kid");
    Press("SignInSheet/SignInBtn");
    queue.Drain();
    Frame();
    Press("RealNameSheet/MinorBtn");
    Press("Confirm/ConfirmBtn");
    queue.Drain();
    Frame();

    ASSERT_TRUE(Shown("NoticeSheet/OkBtn"));
    auto* message = engine::Scene::FindByPathSuffix("NoticeSheet/Message")->GetComponent<engine::Text>();
    EXPECT_EQ(message->GetText(),
              "现在不是未成年人的游戏时段哦，未成年人仅可在周五、周六、周日20:00-21:00游戏。周五20:00就可以再来玩了。");
    // With the notice still open, neither the quit nor the 1030 log line may have come.
    EXPECT_FALSE(engine.QuitRequested());
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "code: 1030 error Message: "), 0);

    Press("NoticeSheet/OkBtn");
    EXPECT_FALSE(Shown("NoticeSheet"));
    // OK removes the sheet at once, but the quit is checked after the channel's queue has been
    // drained.
    queue.Drain();
    EXPECT_TRUE(engine.QuitRequested());
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "code: 1030 error Message: "), 1);
}

TEST_F(StoreSheetTest, TheNameFieldClipsALongNameShowsItsEndAndCountsTowardsItsLimit) {
    presenter.ShowSignIn([](std::string) {}, [] {});
    Frame();
    auto text = [](const char* path) { return engine::Scene::FindByPathSuffix(path)->GetComponent<engine::Text>(); };
    EXPECT_EQ(text("Name/Count")->GetText(), "0/32");
    Type("Ann");  // the field has the focus from the start
    EXPECT_EQ(text("Name/Count")->GetText(), "3/32");
    EXPECT_EQ(text("Name/Viewport/Text")->alignment, engine::TextAlign::MiddleLeft)
        << "a short name reads from its start";
    // These are 36 characters on top of the 3 already there. Of the 39, the field keeps 32, so the
    // last 7 are dropped.
    Type("abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(text("Name/Count")->GetText(), "32/32") << "the limit holds and shows";
    EXPECT_EQ(text("Name/Count")->color, engine::Color::Hex(0xC0392B));
    EXPECT_EQ(text("Name/Viewport/Text")->alignment, engine::TextAlign::MiddleRight) << "the end, where the caret is";
    EXPECT_NE(engine::Scene::FindByPathSuffix("Name/Viewport")->GetComponent<engine::RectMask2D>(), nullptr)
        << "the front is clipped at the field, not drawn past its border";
}

TEST_F(StoreSheetTest, ANameWithAnEmojiIsRefusedWithAMessageThatSaysSo) {
    int signIns = 0;
    presenter.ShowSignIn([&](std::string) { ++signIns; }, [] {});
    Frame();
    // The emoji gets into the field and is refused on pressing the button. The letters of "pray"
    // take positions 1 to 4, so the message names character 5, counting from one.
    Type("pray🙏");
    Press("SignInSheet/SignInBtn");
    EXPECT_EQ(signIns, 0);
    auto* error = engine::Scene::FindByPathSuffix("SignInSheet/Error");
    // Finding the object is not enough, since the error line may exist while hidden; it must also
    // be active.
    ASSERT_TRUE(error && error->ActiveSelf());
    EXPECT_EQ(error->GetComponent<engine::Text>()->GetText(), "名字不能含有表情符号（第5个字符）");
}
