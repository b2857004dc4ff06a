// Sessions and focus mode on the play screen: a timed session rings the bell when its game
// time is up, a target session when its rounds are done; focus mode fades the interface,
// takes taps anywhere, and leaves on a long press or Escape.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Canvas.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "game/app/App.h"
#include "game/language/LanguageManager.h"
#include "game/rules/Practice.h"
#include "game/screens/BraceletView.h"
#include "game/screens/GameScreenFixture.h"
#include "game/screens/PracticeStats.h"
#include "game/screens/PracticeView.h"
#include "game/screens/UIGamePanel.h"
#include "game/ui/UIToggleGroupComp.h"

namespace {

using namespace game;

// Opens the play screen with a fixed calendar and the language table loaded. Sessions run on game
// time, which moves with the frames, while bead counts belong to the calendar day, so minutes can
// pass in a test without the day changing.
class PracticeFocusTest : public gamescreen::GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        // The clock stands still at one in the morning with a zero offset from UTC, so today's
        // count cannot roll over midnight during a long Run.
        PracticeInterface::SetClock([] { return std::time_t{1767225600 + 3600}; }, [](std::time_t) { return 0L; });
        // The table comes before Open, so that the panel finds its texts when it is built.
        LanguageManager::Create(pbtest::ReadFile(pbtest::AssetsDir() + "/TextAsset/Language/Language.txt"));
        panel = Open();
        ASSERT_NE(panel, nullptr);
        view = panel->practiceView();
        ASSERT_NE(view, nullptr);
        Run(1);
    }
    // One press and release counts one bead. The release matters: the next call needs a fresh key
    // press.
    void Space() {
        Key(engine::KeyCode::Space, true);
        Key(engine::KeyCode::Space, false);
    }
    std::string Line() const { return Child(panel, "PracticeView/Count")->GetComponent<engine::Text>()->GetText(); }
    // A node without a canvas group cannot be faded by one, so it counts as fully opaque. The path
    // must exist, as the child is not checked.
    float Alpha(const std::string& path) const {
        auto* group = Child(panel, path)->GetComponent<engine::CanvasGroup>();
        return group ? group->alpha : 1.f;
    }
    UIGamePanel* panel = nullptr;
    PracticeView* view = nullptr;
};

TEST_F(PracticeFocusTest, ATimedSessionCountsDownInGameTimeAndEndsWithTheBell) {
    Tap(Centre(Child(panel, "PracticeView/SessionBtn")));
    ASSERT_TRUE(Child(panel, "SessionCard")->ActiveSelf());
    Run(0.6);
    Tap(Centre(Child(panel, "SessionCard/TimedRow/M5")));
    EXPECT_FALSE(Child(panel, "SessionCard")->ActiveSelf());
    EXPECT_EQ(view->sessionKind(), PracticeView::SessionKind::Timed);
    EXPECT_NE(Line().find("剩余 5:00"), std::string::npos) << Line();
    // 300 s less 61 s leaves 239 s, shown as 3:59.
    Run(61);
    EXPECT_NE(Line().find("剩余 3:59"), std::string::npos) << Line();
    // 61 + 238.9 is 299.9 s, so the session must still be running; the next 0.2 s carry it to
    // 300.1 s and over the end.
    Run(238.9);
    EXPECT_EQ(Plays("Sound/Effect/Bell"), 0) << "a tenth of a second early";
    Run(0.2);
    EXPECT_EQ(Plays("Sound/Effect/Bell"), 1);
    EXPECT_EQ(view->sessionKind(), PracticeView::SessionKind::None);
    EXPECT_EQ(gamescreen::RecordingTips::shown.back(), "本次练习完成");
    Run(10);
    EXPECT_EQ(Plays("Sound/Effect/Bell"), 1) << "the bell rings once";
}

TEST_F(PracticeFocusTest, ATargetSessionEndsWhenItsRoundsAreDoneAndAStoppedOneNeverRings) {
    // The shortened round keeps the key presses few: two rounds are 42 beads.
    ASSERT_TRUE(PracticeInterface::SetRoundLength(0, 21));
    view->StartTimedSession(5);
    view->StartRoundsSession(2);  // replaces the timed one: its time runs out silently
    for (int i = 0; i < 21; ++i) Space();
    EXPECT_EQ(view->SessionRoundsLeft(), 1);
    EXPECT_NE(Line().find("还有 1 圈"), std::string::npos) << Line();
    // 21 + 20 is 41 beads, one short of the target. The bell must wait for the next one.
    for (int i = 0; i < 20; ++i) Space();
    EXPECT_EQ(Plays("Sound/Effect/Bell"), 0);
    Space();
    EXPECT_EQ(Plays("Sound/Effect/Bell"), 1);
    EXPECT_EQ(view->sessionKind(), PracticeView::SessionKind::None);
    // 400 s is well past the 300 s of the five-minute session, so a timer left over from it would
    // have rung by now.
    Run(400);
    EXPECT_EQ(Plays("Sound/Effect/Bell"), 1) << "the replaced timed session";

    view->StartTimedSession(10);
    view->StopSession();
    // Ten minutes are 600 s; the one play still counted is the bell of the target session.
    Run(700);
    EXPECT_EQ(Plays("Sound/Effect/Bell"), 1);
}

TEST_F(PracticeFocusTest, FocusFadesTheInterfaceTakesTapsAnywhereAndLeavesOnALongPressOrEscape) {
    Tap(Centre(Child(panel, "PracticeView/FocusBtn")));
    ASSERT_TRUE(view->IsFocus());
    // The fade must be over before the alphas are compared exactly.
    Run(PracticeView::kFadeSeconds + 0.1);
    for (const char* faded :
         {"Name", "Level", "ExpBar", "Button", "LeftArrow", "PracticeView/NewRoundBtn", "PracticeView/Count"})
        EXPECT_FLOAT_EQ(Alpha(faded), 0.f) << faded;
    // The ring stays fully visible, since it is what the player still watches and turns.
    EXPECT_FLOAT_EQ(Alpha("Ring"), 1.f);
    EXPECT_FLOAT_EQ(Alpha("PracticeView/FocusShade"), PracticeView::kShadeAlpha);
    EXPECT_TRUE(Child(panel, "PracticeView/FocusCount")->ActiveSelf());

    // A tap where the skin button was counts a bead and opens nothing.
    const int before = PracticeInterface::TodayAll();
    // Vibrations are recorded from the start of the test, so the check is on how many are added:
    // one for each counted tap.
    const size_t pulses = headless->Vibrations().size();
    Tap(Centre(Child(panel, "Button/SkinBtn")));
    Tap({40, 40});
    EXPECT_EQ(PracticeInterface::TodayAll(), before + 2);
    EXPECT_EQ(headless->Vibrations().size(), pulses + 2);
    // Two beads into a round of 108, the length in force as this test sets none.
    EXPECT_EQ(Child(panel, "PracticeView/FocusCount")->GetComponent<engine::Text>()->GetText(), "2 / 108");

    // A long press leaves, without counting.
    Send(engine::InputEventType::PointerDown, {300, 300});
    // The press is held for 0.5 s, too short to leave, then for 0.9 s in all, which is enough.
    // Focus ends while the finger is still down, and the release that follows must not count as a
    // tap.
    Run(0.5);
    EXPECT_TRUE(view->IsFocus());
    Run(0.4);
    EXPECT_FALSE(view->IsFocus());
    Send(engine::InputEventType::PointerUp, {300, 300});
    EXPECT_EQ(PracticeInterface::TodayAll(), before + 2);
    Run(PracticeView::kFadeSeconds + 0.1);
    for (const char* back : {"Name", "Button", "PracticeView/NewRoundBtn"}) EXPECT_FLOAT_EQ(Alpha(back), 1.f) << back;
    // With the catcher hidden, taps reach the buttons again instead of counting beads anywhere.
    EXPECT_FALSE(Child(panel, "PracticeView/FocusCatcher")->ActiveSelf());

    // Escape leaves too, before it would open the settings.
    view->EnterFocus();
    Run(1);
    // Calls the Escape handler directly; true means something took the key. Here that is focus
    // mode, so the settings stay shut.
    EXPECT_TRUE(App::OnEscape());
    EXPECT_FALSE(view->IsFocus());
    EXPECT_FALSE(Child(panel, "SettingPanel")->ActiveSelf());
}

}  // namespace

namespace {

using namespace game;

// Leaves the panel closed and the clock unset, so that a test can count beads on several days
// before the page is first opened.
class PracticeStatsTest : public gamescreen::GameScreenTest {
protected:
    // The tests' clock reads this field on every call, so assigning to it moves the calendar.
    std::time_t now = 1767225600 + 12 * 3600;  // 2026-01-01 12:00 UTC, offset 0
};

TEST_F(PracticeStatsTest, ThePageShowsTodayTheStreakTheLifetimeAndBarsOfTheLastDays) {
    PracticeInterface::SetClock([this] { return now; }, [](std::time_t) { return 0L; });
    LanguageManager::Create(pbtest::ReadFile(pbtest::AssetsDir() + "/TextAsset/Language/Language.txt"));
    ASSERT_TRUE(PracticeInterface::SetRoundLength(0, 21));
    // Five days ago 42 beads (two rounds), then 21 a day for three days, today 10.
    const int beadsPerDay[] = {42, 0, 21, 21, 21, 10};
    for (int d = 0; d < 6; ++d) {
        // The offset comes to d days: d = 0 is January 1 and d = 5 is January 6. The last value
        // stays, which makes January 6 today for the rest of the test.
        now = 1767225600 + (d - 5 + 5) * 86400 + 12 * 3600;
        for (int i = 0; i < beadsPerDay[d]; ++i) (void)PracticeInterface::OnBead(0);
    }
    auto* panel = Open();
    ASSERT_NE(panel, nullptr);
    Run(1);
    // The chart button opens the bracelet view on its practice tab.
    Tap(Centre(Child(panel, "PracticeView/StatsBtn")));
    BraceletView* bracelets = panel->GetBraceletView();
    ASSERT_NE(bracelets, nullptr);
    ASSERT_TRUE(bracelets->node()->ActiveSelf());
    EXPECT_EQ(bracelets->TabGroup()->CurrentIndex, BraceletView::kPracticeTab);
    EXPECT_TRUE(Child(panel, "BraceletView/Tabs/4/Select")->ActiveSelf());
    PracticeStats* stats = bracelets->Views()->GetView<PracticeStats>(BraceletView::kPracticeTab);
    ASSERT_NE(stats, nullptr);
    ASSERT_TRUE(stats->node()->ActiveInHierarchy());
    auto text = [&](const std::string& path) {
        return stats->node()->Find(path)->GetComponent<engine::Text>()->GetText();
    };
    EXPECT_EQ(text("Today/Value"), "10");
    // January 3, 4 and 5 have a full round of 21 each; the empty January 2 ends the run before the
    // 42 of January 1.
    EXPECT_EQ(text("Streak/Value"), "3 天") << "today has no round yet; the three days before do";
    // 42 + 0 + 21 + 21 + 21 + 10 is 115.
    EXPECT_EQ(text("Lifetime/Value"), "115");
    // A bar's height is its fill's upper anchor, a share of the highest day. A missing bar gives
    // -1, so it cannot pass for an empty day's 0.
    auto share = [&](const std::string& chart, int bar) {
        auto* fill = stats->node()->Find(chart + "/Bars/Bar" + std::to_string(bar) + "/Fill");
        return fill ? fill->rectTransform()->AnchorMax().y : -1.f;
    };
    // Seven bars, oldest first: day -6 (nothing), -5 (42, the highest) … today (10).
    EXPECT_FLOAT_EQ(share("Chart7", 0), 0.f);
    EXPECT_FLOAT_EQ(share("Chart7", 1), 1.f);
    EXPECT_FLOAT_EQ(share("Chart7", 2), 0.f);
    // Bar 3 is January 3: 21 of the highest day's 42 is a half.
    EXPECT_FLOAT_EQ(share("Chart7", 3), 0.5f);
    EXPECT_FLOAT_EQ(share("Chart7", 6), 10.f / 42.f);
    EXPECT_EQ(text("Chart7/Bars/Bar6/Date"), "1/6");
    EXPECT_EQ(text("Chart7/Bars/Bar1/Count"), "42");
    // Thirty bars end with today at index 29; the scale is the same because January 1 is the
    // highest day here too.
    EXPECT_FLOAT_EQ(share("Chart30", 29), 10.f / 42.f);
    EXPECT_FLOAT_EQ(share("Chart30", 0), 0.f);
    EXPECT_EQ(text("Chart30/Last"), "1/6");
    // 29 days before January 6 is December 8.
    EXPECT_EQ(text("Chart30/First"), "12/8");
    EXPECT_TRUE(App::OnEscape());
    EXPECT_FALSE(bracelets->node()->ActiveSelf());

    // Counted beads show on the next opening, from the practice tab itself too.
    for (int i = 0; i < 5; ++i) (void)PracticeInterface::OnBead(0);
    Run(0.6);  // buttons take one click per half second
    Tap(Centre(Child(panel, "Button/AttributeBtn")));
    // The attribute button leads to the first tab, so the next tap is a real change of tab, not a
    // second opening on the practice one.
    EXPECT_EQ(bracelets->TabGroup()->CurrentIndex, 0);
    Tap(Centre(Child(panel, "BraceletView/Tabs/4")));
    EXPECT_EQ(bracelets->TabGroup()->CurrentIndex, BraceletView::kPracticeTab);
    EXPECT_EQ(bracelets->Views()->GetView<PracticeStats>(BraceletView::kPracticeTab), stats) << "made once";
    EXPECT_EQ(text("Today/Value"), "15");
    EXPECT_EQ(text("Lifetime/Value"), "120");
    // The first bracelet's page must give way, or it would lie over the statistics.
    EXPECT_FALSE(bracelets->BraceletPage(0)->ActiveSelf());
}

}  // namespace

namespace {

using namespace game;

// English counts one of a thing in the singular: the streak's day, a session's last round.
TEST_F(PracticeStatsTest, OneDayAndOneRoundLeftAreSingularInEnglish) {
    PracticeInterface::SetClock([this] { return now; }, [](std::time_t) { return 0L; });
    LanguageManager::Create(pbtest::ReadFile(pbtest::AssetsDir() + "/TextAsset/Language/Language.txt"));
    LanguageManager::ChangeLanguage(LanguageType::English);
    ASSERT_TRUE(PracticeInterface::SetRoundLength(0, 21));
    auto* panel = Open();
    ASSERT_NE(panel, nullptr);
    Run(1);
    panel->practiceView()->StartRoundsSession(2);
    // 21 beads finish one round of the two, which leaves one to go. The same round is today's
    // first full one, so it also makes the streak of one day checked below.
    for (int i = 0; i < 21; ++i) {
        Key(engine::KeyCode::Space, true);
        Key(engine::KeyCode::Space, false);
    }
    const std::string line = Child(panel, "PracticeView/Count")->GetComponent<engine::Text>()->GetText();
    EXPECT_NE(line.find("· 1 round to go"), std::string::npos) << line;
    Tap(Centre(Child(panel, "PracticeView/StatsBtn")));
    PracticeStats* stats = panel->GetBraceletView()->Views()->GetView<PracticeStats>(BraceletView::kPracticeTab);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->node()->Find("Streak/Value")->GetComponent<engine::Text>()->GetText(), "1 day");
    // The language is held statically, so it is put back to Chinese, which other tests' texts
    // expect.
    LanguageManager::ChangeLanguage(LanguageType::Chinese);
}

}  // namespace

// The session card ends under its last row when there is no session to stop, as far below
// it as the title is below the card's top, and makes room for the stop button during one;
// its close button sits inside the card's border.
TEST_F(PracticeFocusTest, TheSessionCardEndsUnderItsLastRowAndMakesRoomForStopDuringASession) {
    // World rectangles put the card and its children in one coordinate space, whatever their
    // anchors. Here y is the lower edge and y + h the upper one.
    auto rect = [&](const char* path) {
        return Child(panel, std::string("SessionCard/") + path)->rectTransform()->WorldRect();
    };
    // The inner rectangle must keep the margin on all four sides; with a margin of 0 the edges may
    // touch.
    auto inside = [](const engine::Rect& inner, const engine::Rect& outer, float margin) {
        return inner.x >= outer.x + margin && inner.y >= outer.y + margin &&
               inner.x + inner.w <= outer.x + outer.w - margin && inner.y + inner.h <= outer.y + outer.h - margin;
    };
    Tap(Centre(Child(panel, "PracticeView/SessionBtn")));
    ASSERT_TRUE(Child(panel, "SessionCard")->ActiveSelf());
    ASSERT_FALSE(Child(panel, "SessionCard/StopBtn")->ActiveSelf());
    // Kept by value, so that the card without a session can be compared with the taller one later.
    const engine::Rect idle = rect("Card");
    // The gap from the card's top edge down to the title's; the gap below the last row is measured
    // against it, to within one unit.
    const float above = idle.y + idle.h - (rect("Title").y + rect("Title").h);
    EXPECT_NEAR(rect("RoundsRow").y - idle.y, above, 1) << "an empty band under the rounds";
    EXPECT_TRUE(inside(rect("CloseBtn"), idle, 16));

    Run(0.6);
    // Picking five minutes starts a session and closes the card, so it has to be opened again to
    // show the stop button.
    Tap(Centre(Child(panel, "SessionCard/TimedRow/M5")));
    Run(0.6);
    Tap(Centre(Child(panel, "PracticeView/SessionBtn")));
    ASSERT_TRUE(Child(panel, "SessionCard/StopBtn")->ActiveSelf());
    const engine::Rect running = rect("Card");
    // The upper edge is fixed, so the room for the button comes from moving the lower edge down.
    EXPECT_FLOAT_EQ(running.y + running.h, idle.y + idle.h) << "the top stays where it was";
    // The stop button is now the last row and takes over the gap that the rounds row had.
    EXPECT_NEAR(rect("StopBtn").y - running.y, above, 1);
    // The rounds row must still lie within the card after the change of height; no border is asked
    // of it.
    EXPECT_TRUE(inside(rect("RoundsRow"), running, 0));
}
