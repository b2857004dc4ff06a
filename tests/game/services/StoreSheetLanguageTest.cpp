// The store's sheets in the interface language: their labels, the refused name's reason and
// the play-limit notice, read from the sheets as built, in Chinese and in English, with the
// game's own phrase table.
#include <gtest/gtest.h>

#include "StoreSDKTestSupport.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRuntime.h"
#include "game/core/FrameStages.h"
#include "game/language/LanguageManager.h"
#include "game/services/StoreSheetPresenter.h"
#include "store/AccountName.h"
#include "store/AntiAddiction.h"
#include "store/StoreCodes.h"

using engine::InputEvent;
using engine::InputEventType;
using engine::LogLevel;
using game::LanguageManager;
using game::LanguageType;
using game::StoreSheetPresenter;
namespace AntiAddictionCode = store::AntiAddictionCode;
using store::AntiAddictionRules;
using store::LocalTime;
using namespace storesdktest;

namespace {

// Runs the real sheet presenter on a headless 1080x1920 engine instead of a scripted one. Tests
// find sheet parts by the end of their scene path, send input as events and read the texts back
// from the built objects. Destroyed sheets leave the scene only when a frame runs, so a test that
// builds several in turn has to call Frame() between them.
class StoreSheetLanguageTest : public StoreSDKTestBase {
protected:
    void SetUp() override {
        // Comes first because it resets the game; the engine, the frame stages and the phrase
        // table have to be set up after that reset.
        StoreSDKTestBase::SetUp();
        engine::Resources::SetRoot(pbtest::AssetsDir());
        auto backend = std::make_unique<engine::HeadlessBackend>();
        // Taken before the move, since the engine owns the backend from then on.
        headless = backend.get();
        EXPECT_TRUE(headless->Init(engine::BackendConfig{.size = {1080, 1920}}));
        eng = std::make_unique<engine::Engine>(std::move(backend));
        game::InstallFrameStages(*eng);
        Frame();
        auto phrases = engine::Resources::LoadText("TextAsset/Language/Language");
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // phrases.
        ASSERT_TRUE(phrases.has_value());
        LanguageManager::Create(phrases);
    }
    void TearDown() override {
        // Resets the game while the engine still exists; only then is the engine destroyed, and
        // the headless pointer with it becomes invalid.
        StoreSDKTestBase::TearDown();
        eng.reset();
    }

    // One frame of the engine's (no game time): input, tasks, layout, release of destroyed objects.
    void Frame() { eng->RunFrame(0); }

    // Runs a frame right after injecting the event, so its effect on the scene can be read as soon
    // as this returns.
    void Send(InputEventType type, engine::Vec2 at = {}, const std::string& text = "") {
        InputEvent e;
        e.type = type;
        e.position = at;
        e.text = text;
        headless->InjectEvent(e);
        Frame();
    }
    // Clicks the place where the object is now, with press and release in separate frames. If the
    // path does not resolve, the assertion ends only this helper and the calling test goes on, so
    // later failures may follow from the first.
    void Press(const std::string& path) {
        auto at = engine::UiRuntime::ResolvePath(path);
        ASSERT_TRUE(at) << path;
        Send(InputEventType::PointerDown, *at);
        Send(InputEventType::PointerUp, *at);
    }
    // Carries no position, so the text goes to whichever field has the focus; tests press the
    // field first.
    void Type(const std::string& text) { Send(InputEventType::TextInput, {}, text); }
    static std::string Text(const std::string& path) {
        engine::GameObject* object = engine::Scene::FindByPathSuffix(path);
        auto* text = object ? object->GetComponent<engine::Text>() : nullptr;
        // A missing object or Text gives a marker with the path, never an empty string, so that a
        // wrong path cannot pass for an empty label and the failure names it.
        return text ? text->GetText() : "<none: " + path + ">";
    }

    // Borrowed from the engine and valid only as long as eng holds it.
    engine::HeadlessBackend* headless = nullptr;
    std::unique_ptr<engine::Engine> eng;
    // For tests that keep one set of sheets open throughout; those that loop over languages or
    // cases build their own in a block.
    StoreSheetPresenter presenter;
};

// Day 1 at 10 * 60 = 600 minutes after midnight, so Monday 10:00. The next opening under the
// default rules is Friday at 20:00, which the notice below has to name.
const LocalTime kMonday10{"2024-03-04", 1, 10 * 60};
const char* const kMondayNoticeEnglish =
    "It is not play time for minors now. Minors may play only on Friday, Saturday, Sunday from 20:00 to 21:00. "
    "You can play again Friday at 20:00.";

// One label by the end of its path, with the exact text expected in each language.
struct LabelCase {
    const char* path;
    const char* chinese;
    const char* english;
};

// Covers the three sheets at once, which the test opens together. The notice message depends on
// kMonday10 and the default rules, so a change to either needs new text here.
const LabelCase kLabels[] = {
    {"SignInSheet/Title", "登录游戏账号", "Log in to your game account"},
    {"SignInSheet/Hint", "输入账号名称即可登录；新的名称会创建新的账号。",
     "Enter an account name to log in. A new name creates a new account."},
    {"SignInSheet/Name/Placeholder", "账号名称", "Account name"},
    {"SignInSheet/SignInBtn/Label", "登录", "Log in"},
    {"SignInSheet/CancelBtn/Label", "取消", "Cancel"},
    {"RealNameSheet/Title", "实名认证", "Age check"},
    {"RealNameSheet/Info",
     "按照防沉迷规定，未成年人只能在规定时段内游戏。请选择您是否已年满 18 "
     "周岁。这里不会询问、也不会保存您的姓名、证件号码等任何个人信息。",
     "By the rules against gaming addiction, minors may play only at set hours. Please tell us whether you are 18 or "
     "older. No personal details such as your name or ID number are asked for or kept."},
    {"RealNameSheet/AdultBtn/Label", "我已成年", "I am 18 or older"},
    {"RealNameSheet/MinorBtn/Label", "我未成年", "I am under 18"},
    {"RealNameSheet/CloseBtn/Label", "关闭", "Close"},
    {"NoticeSheet/Title", "防沉迷提示", "Play-time notice"},
    {"NoticeSheet/Message",
     "现在不是未成年人的游戏时段哦，未成年人仅可在周五、周六、周日20:00-21:00游戏。周五20:00就可以再来玩了。",
     kMondayNoticeEnglish},
    {"NoticeSheet/OkBtn/Label", "确定", "OK"},
};

}  // namespace

TEST_F(StoreSheetLanguageTest, EverySheetTextIsInTheLanguageChosenBeforeTheSheetIsBuilt) {
    for (LanguageType language : {LanguageType::Chinese, LanguageType::English}) {
        const bool english = language == LanguageType::English;
        SCOPED_TRACE(english ? "English" : "Chinese");
        LanguageManager::ChangeLanguage(language);
        {
            // Built after the language change and destroyed at the end of the block, so each pass
            // reads labels created in its own language.
            StoreSheetPresenter sheets;
            // The callbacks do nothing because no button is pressed; only the texts are read.
            sheets.ShowSignIn([](std::string) {}, [] {});
            sheets.ShowRealName([](store::RealNameChoice) {});
            sheets.ShowNoticeParts(
                AntiAddictionRules().RefusalNoticeParts(AntiAddictionCode::PeriodRestricted, kMonday10), [] {});
            for (const LabelCase& c : kLabels) EXPECT_EQ(Text(c.path), english ? c.english : c.chinese) << c.path;
            EXPECT_EQ(Text("Name/Viewport/Text"), "|") << "the field itself starts empty, focused (its caret)";
        }
        // Releases the destroyed sheets, or the next pass could find the old labels under the same
        // paths.
        Frame();
    }
}

TEST_F(StoreSheetLanguageTest, SwitchingTheLanguageWithASheetOpenRephrasesItsLabels) {
    presenter.ShowSignIn([](std::string) {}, [] {});
    LanguageManager::ChangeLanguage(LanguageType::English);
    // Read without a frame in between: the open sheet has to change its labels inside
    // ChangeLanguage.
    EXPECT_EQ(Text("SignInSheet/Title"), "Log in to your game account");
    EXPECT_EQ(Text("SignInSheet/Name/Placeholder"), "Account name");
    // Switching back checks that labels are phrased anew from their source text and not from the
    // English now on display.
    LanguageManager::ChangeLanguage(LanguageType::Chinese);
    EXPECT_EQ(Text("SignInSheet/Title"), "登录游戏账号");
}

TEST_F(StoreSheetLanguageTest, EachRefusalNoticeReadsAsOneEnglishTextAndItsChineseIsTheStoresOwn) {
    AntiAddictionRules weekend;  // Fri, Sat, Sun 20:00-21:00, 60 minutes
    AntiAddictionRules never = weekend;
    // With no day set there is no next opening to announce, which needs a sentence of its own.
    never.dayMask = 0;
    AntiAddictionRules saturdays = weekend;
    // Bit n stands for day n, counted from Sunday as 0, so bit 6 is Saturday alone.
    saturdays.dayMask = 1u << 6;
    // 19 * 60 + 30 = 1170 minutes, so 19:30; the closing time of 21:00 is kept from the copied
    // rules.
    saturdays.windowStartMinute = 19 * 60 + 30;
    const std::string window =
        "It is not play time for minors now. Minors may play only on Friday, Saturday, Sunday "
        "from 20:00 to 21:00. ";
    struct Case {
        AntiAddictionRules rules;
        int code;
        LocalTime now;
        std::string english;
    };
    // The rows step through the ways to name the next opening. On Friday at 10:00 it is still
    // today; at 21:30 the window has closed, so tomorrow. With the minutes used up at 20:30 the
    // open window no longer counts, so tomorrow again, and on Sunday next Friday. When Saturday is
    // the only day and it is 22:00, the answer is next Saturday.
    const Case cases[] = {
        {weekend, AntiAddictionCode::PeriodRestricted, kMonday10, window + "You can play again Friday at 20:00."},
        {weekend, AntiAddictionCode::PeriodRestricted, {"", 5, 10 * 60}, window + "You can play again today at 20:00."},
        {weekend,
         AntiAddictionCode::PeriodRestricted,
         {"", 5, 21 * 60 + 30},
         window + "You can play again tomorrow at 20:00."},
        {weekend,
         AntiAddictionCode::DurationLimited,
         {"", 5, 20 * 60 + 30},
         "Today's 60 minutes of play time are used up. Time for a good rest. You can play again tomorrow at 20:00."},
        {weekend,
         AntiAddictionCode::DurationLimited,
         {"", 0, 20 * 60 + 30},
         "Today's 60 minutes of play time are used up. Time for a good rest. You can play again next Friday at 20:00."},
        {saturdays,
         AntiAddictionCode::PeriodRestricted,
         {"", 6, 22 * 60},
         "It is not play time for minors now. Minors may play only on Saturday from 19:30 to 21:00. "
         "You can play again next Saturday at 19:30."},
        {never, AntiAddictionCode::PeriodRestricted, kMonday10,
         "There are no hours in which minors may play at the moment. Please take a rest."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        // Made once and phrased in both languages below, so the parts must not depend on the
        // language in force when they were built.
        const store::SheetNotice notice = c.rules.RefusalNoticeParts(c.code, c.now);
        LanguageManager::ChangeLanguage(LanguageType::Chinese);
        // The store also builds the Chinese notice as one string; joining the parts has to give
        // the same text, so the two cannot drift apart.
        EXPECT_EQ(StoreSheetPresenter::Phrase(notice.sentences), c.rules.RefusalNotice(c.code, c.now));
        EXPECT_EQ(StoreSheetPresenter::Phrase(notice.title), "防沉迷提示");
        LanguageManager::ChangeLanguage(LanguageType::English);
        EXPECT_EQ(StoreSheetPresenter::Phrase(notice.sentences), c.english);
        EXPECT_EQ(StoreSheetPresenter::Phrase(notice.title), "Play-time notice");
    }
}

TEST_F(StoreSheetLanguageTest, PhrasesFillArgumentsKeepLiteralsAndSpaceOnlyLatinSentences) {
    using store::SheetText;
    // A pattern added just for this test, with its slot between two characters, to show how
    // arguments are put in.
    LanguageManager::AddLanguageValue(LanguageType::English, "甲{0}乙", "A {0} B");
    LanguageManager::ChangeLanguage(LanguageType::English);
    struct Case {
        std::vector<SheetText> sentences;
        std::string expected;
    };
    // The phrase without a translation stays Chinese. A space follows a sentence only if that
    // sentence ends in Latin text: "Friday" gets one before the Chinese sentence, while the
    // Chinese full stop gets none before "Friday". An empty literal adds no second space, and a
    // list of one item or none shows no separator.
    const Case cases[] = {
        {{SheetText::Phrase("甲{0}乙", {SheetText::Literal("周五")})}, "A 周五 B"},  // literals are never phrased
        {{SheetText::Phrase("甲{0}乙", {SheetText::Phrase("周五")})}, "A Friday B"},
        {{SheetText::Phrase("甲{0}乙")}, "A {0} B"},  // a missing argument stays as written
        {{SheetText::Phrase("没有译文。"), SheetText::Phrase("周五")}, "没有译文。Friday"},
        {{SheetText::Phrase("周五"), SheetText::Phrase("没有译文。")}, "Friday 没有译文。"},
        {{SheetText::Phrase("周五"), SheetText::Literal(""), SheetText::Phrase("周六")}, "Friday Saturday"},
        {{SheetText::List("、", {SheetText::Phrase("周一")})}, "Monday"},
        {{SheetText::List("、", {})}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StoreSheetPresenter::Phrase(c.sentences), c.expected);
}

TEST_F(StoreSheetLanguageTest, ARefusedNameShowsItsReasonInTheInterfaceLanguage) {
    struct Case {
        std::string typed;
        std::string chinese;
        std::string english;
    };
    // Positions count from 1: in "ab/c" the slash has index 2 and is reported as character 3.
    // Blanks alone count as an empty name, and 33 letters are one over the limit of 32.
    const Case cases[] = {
        {"   ", "名字不能为空", "Please enter a name"},
        {"ab/c", "名字含有不允许的字符“/”（第3个字符）", "The name may not contain \"/\" (character 3)"},
        {"a\x01", "名字含有控制字符（第2个字符）", "The name contains a control character (character 2)"},
        {std::string(33, 'a'), "名字最多32个字符", "A name may have at most 32 characters"},
    };
    for (LanguageType language : {LanguageType::Chinese, LanguageType::English}) {
        LanguageManager::ChangeLanguage(language);
        for (const Case& c : cases) {
            const std::string& expected = language == LanguageType::English ? c.english : c.chinese;
            const store::AccountNameCheck check = store::CheckAccountName(c.typed);
            EXPECT_EQ(check.error, c.chinese) << "the store's own text stays Chinese";
            EXPECT_EQ(StoreSheetPresenter::Phrase(check.reason), expected);
            // size() counts bytes, which equals characters here because the names are plain ASCII.
            // The long name is therefore checked only through CheckAccountName above.
            if (c.typed.size() > store::kAccountNameMaxChars) continue;  // the field takes no more
            int signedIn = 0;
            {
                // A new sheet for each name, so that the error read below cannot be left over from
                // the case before.
                StoreSheetPresenter sheets;
                sheets.ShowSignIn([&](std::string) { ++signedIn; }, [] {});
                Press("SignInSheet/Name");
                Type(c.typed);
                Press("SignInSheet/SignInBtn");
                // The refusal must keep the callback from running and leave the sheet open with
                // the reason on it.
                EXPECT_EQ(signedIn, 0) << c.typed;
                EXPECT_EQ(Text("SignInSheet/Error"), expected);
            }
            // Releases the closed sheet before the next one is built under the same paths.
            Frame();
        }
    }
}

// Through the store channel: the notice a minor gets outside the play window is English
// when the game is.
TEST_F(StoreSheetLanguageTest, TheStoresPlayLimitNoticeIsPhrasedByTheGame) {
    LanguageManager::ChangeLanguage(LanguageType::English);
    // The quit request is read from this second engine, while the fixture's engine goes on running
    // the frames and the input.
    engine::Engine engine(std::make_unique<engine::HeadlessBackend>());
    auto channel = MakeChannel(&presenter, std::make_unique<FakeClock>(kMonday10));
    Answer answer;
    // The sign-in sheet must already be open when this returns, since nothing is drained before
    // the field is pressed.
    channel->OnLogin(answer.Callback());
    Press("SignInSheet/Name");
    Type("Kid");
    Press("SignInSheet/SignInBtn");
    // Finishes the login and brings up the real-name sheet; the frame after it lays the sheet out
    // so that its buttons can be pressed.
    queue.Drain();
    Frame();
    Press("RealNameSheet/MinorBtn");
    // Choosing an age only opens the confirmation; the store hears the choice after this second
    // button.
    Press("Confirm/ConfirmBtn");
    queue.Drain();
    Frame();
    EXPECT_EQ(Text("NoticeSheet/Title"), "Play-time notice");
    EXPECT_EQ(Text("NoticeSheet/Message"), kMondayNoticeEnglish);
    // The quit is checked after the notice has been acknowledged and the queue drained.
    Press("NoticeSheet/OkBtn");
    queue.Drain();
    EXPECT_TRUE(engine.QuitRequested());
}

// The confirmation is a sheet of its own height: its title, the chosen text (never cut), the
// two buttons right under it, and the question it stands in for out of sight, in both
// languages and at the sizes the game runs at.
TEST_F(StoreSheetLanguageTest, TheAgeConfirmationFitsItsTextWithTheButtonsRightUnderIt) {
    struct Step {
        const char* button;
        const char* text;
    };
    const Step steps[] = {{"RealNameSheet/AdultBtn", "Confirm/AdultText"},
                          {"RealNameSheet/MinorBtn", "Confirm/MinorText"}};
    // Two portrait sizes and a landscape one, whose 768 pixels of height leave the least room for
    // the sheet.
    for (engine::Vec2i size : {engine::Vec2i{540, 960}, engine::Vec2i{1080, 1920}, engine::Vec2i{1366, 768}}) {
        headless->SetScreenSize(size);
        // Lays the scene out at the new size before any sheet is built.
        Frame();
        for (LanguageType language : {LanguageType::Chinese, LanguageType::English}) {
            LanguageManager::ChangeLanguage(language);
            for (const Step& step : steps) {
                SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y) + " " +
                             (language == LanguageType::English ? "English " : "Chinese ") + step.text);
                // A new presenter for each button, because pressing one replaces the question with
                // its confirmation.
                StoreSheetPresenter sheets;
                sheets.ShowRealName([](store::RealNameChoice) {});
                // Gives the new sheet its layout so that Press finds the button, and releases the
                // sheet of the step before.
                Frame();
                Press(step.button);
                // A missing or inactive object gives an empty rectangle, so a width of 0 below
                // means out of sight.
                auto rect = [](const std::string& path) {
                    engine::GameObject* object = engine::Scene::FindByPathSuffix(path);
                    return object && object->ActiveInHierarchy() ? object->rectTransform()->WorldRect()
                                                                 : engine::Rect{};
                };
                const engine::Rect sheet = rect("RealNameSheet/Confirm");
                ASSERT_GT(sheet.w, 0) << "the confirmation is shown";
                // The confirmation is 900 units wide, so at 450 pixels one unit would be half a
                // pixel. Dividing by this lets the same limits hold at all three window sizes.
                const float unit = sheet.w / 900;  // window pixels per UI unit
                // y grows upwards: sheet.y is the lower edge and sheet.y + sheet.h the upper one,
                // and both must lie within the window.
                EXPECT_GE(sheet.y, 0);
                EXPECT_LE(sheet.y + sheet.h, static_cast<float>(size.y));
                EXPECT_EQ(rect("RealNameSheet/Sheet").w, 0) << "the question's own sheet would show around it";
                EXPECT_EQ(rect("RealNameSheet/AdultBtn").w, 0);

                const auto* text = engine::Scene::FindByPathSuffix(step.text)->GetComponent<engine::Text>();
                const engine::Rect shown = rect(step.text);
                // The text reports its preferred height in units; this turns it into pixels to
                // compare with the rectangle.
                const float needed = text->PreferredSize().y * unit;
                // Half a pixel of slack absorbs rounding in the layout.
                EXPECT_GE(shown.h + 0.5f, needed) << "the text is cut";
                const engine::Rect confirm = rect("Confirm/ConfirmBtn");
                const engine::Rect back = rect("Confirm/BackBtn");
                // Lower edge of the text itself, measured down from the top of its box, which may
                // be taller. A box from 300 to 500 with 150 needed gives 350; if the button's top
                // is at 330 and a unit is 0.5 pixels, the gap is 40 units, within the 64 allowed.
                const float lastLine = shown.y + shown.h - needed;
                EXPECT_LE((lastLine - (confirm.y + confirm.h)) / unit, 64) << "a gap above the buttons";
                // The limit above would also accept a negative gap, so this rules out text running
                // into the button.
                EXPECT_GE(lastLine, confirm.y + confirm.h);
                EXPECT_GT(confirm.y, back.y + back.h) << "the buttons one above the other, apart";
                EXPECT_NEAR((back.y - sheet.y) / unit, 80, 1) << "the same margin under the buttons as the question";
                // The title has to sit near the top edge, which shows that the sheet's height
                // follows its content there too.
                EXPECT_LE((sheet.y + sheet.h - (rect("Confirm/Title").y + rect("Confirm/Title").h)) / unit, 70);
            }
            // Releases the last sheet before the language or the window size changes.
            Frame();
        }
    }
}
