// The practice layer on the play screen: rounds closed by the head bead with their chime,
// pulses and tip, the count line, the new-round control, the daily goal's ring, the level
// cap's text, and the saves at once after a level-up and a skin change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/language/LanguageManager.h"
#include "game/rules/Practice.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/screens/GameScreenFixture.h"
#include "game/screens/PracticeView.h"
#include "game/screens/RotationImage2D.h"
#include "game/screens/UIGamePanel.h"

namespace {

using namespace game;

// Drives the panel with simulated keys and taps, then checks both what the player sees and what
// the rules have stored. The clock and language table set up here are shared by the tests of this
// class.
class PracticePanelTest : public gamescreen::GameScreenTest {
protected:
    // The base fixture comes first because the rest builds on it. Both clock functions return
    // constants, so today's count cannot move to another day during a run. The language table is
    // loaded before a panel opens, as the tests compare finished sentences.
    void SetUp() override {
        GameScreenTest::SetUp();
        PracticeInterface::SetClock([] { return std::time_t{1767225600 + 3600}; }, [](std::time_t) { return 0L; });
        LanguageManager::Create(pbtest::ReadFile(pbtest::AssetsDir() + "/TextAsset/Language/Language.txt"));
    }
    std::string Text(UIGamePanel* panel, const std::string& path) const {
        auto* o = Child(panel, path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->GetText() : "<none>";
    }
    // The release matters: a key that stays down counts one bead however often its key-down
    // repeats, so presses without it would stop counting after the first.
    void Space() {
        Key(engine::KeyCode::Space, true);
        Key(engine::KeyCode::Space, false);
    }
    // Finds the head bead by scanning all items rather than stopping at the first, so that a
    // second mark is noticed. Null means no bead is marked; with several, the check fails and the
    // last one is returned.
    static RotationImageItem* Marked(UIGamePanel* panel) {
        RotationImageItem* found = nullptr;
        int marked = 0;
        for (auto* item : panel->rotationImage()->itemList)
            if (item->IsHead()) {
                found = item;
                ++marked;
            }
        EXPECT_LE(marked, 1);
        return found;
    }
};

TEST_F(PracticePanelTest, TwoHundredSixteenSpacePressesCloseTwoRoundsOfOneHundredEight) {
    UIGamePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    Run(1);
    // The pulse list keeps growing, so its length is noted here and the part before it is left out
    // of the counts below.
    const size_t pulsesBefore = headless->Vibrations().size();
    for (int i = 0; i < 216; ++i) {
        Space();
        Frame(0.05);
    }
    Run(1);
    EXPECT_EQ(Plays("Sound/Effect/Round"), 2);
    std::vector<std::string> rounds;
    // Other tips may be recorded as well; the prefix keeps those that announce a round, in the
    // order they were shown.
    for (const auto& tip : gamescreen::RecordingTips::shown)
        if (tip.rfind("第 ", 0) == 0) rounds.push_back(tip);
    EXPECT_EQ(rounds, (std::vector<std::string>{"第 1 圈", "第 2 圈"}));
    // One short pulse per bead; two long ones per closed round.
    std::vector<int> pulses(headless->Vibrations().begin() + static_cast<long>(pulsesBefore),
                            headless->Vibrations().end());
    int longOnes = 0, shortOnes = 0;
    // The conditional yields one of the two counters itself, which is then raised by one. Whatever
    // is not exactly the round pulse length counts as short, so 216 beads and 2 rounds must give
    // 216 and 4.
    for (int ms : pulses) (ms == UIGamePanel::kRoundPulseMilliseconds ? longOnes : shortOnes) += 1;
    EXPECT_EQ(shortOnes, 216);
    EXPECT_EQ(longOnes, 4);
    EXPECT_EQ(PracticeInterface::Rounds(0), 2);
    EXPECT_EQ(PracticeInterface::TodayAll(), 216);
    // The closed rounds are 2, so the line already names round 3 with no beads in it.
    EXPECT_EQ(Text(panel, "PracticeView/Count"), "今日 216 · 第 3 圈 · 0/108");
}

TEST_F(PracticePanelTest, TheHeadBeadIsMarkedOnTheLastTurnAndItsArrivalClosesTheRound) {
    ASSERT_TRUE(PracticeInterface::SetRoundLength(0, 21));
    UIGamePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Marked(panel), nullptr) << "21 beads to go: more than one turn";
    // 21 - 9 leaves 12 beads, exactly one turn of the twelve positions, which is the first moment
    // the closing bead can be told.
    for (int i = 0; i < 9; ++i) Space();
    RotationImageItem* head = Marked(panel);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->PosId, 0) << "12 to go: the bead at the front now comes back to close it";
    // A press lowers PosId by one and wraps from 0 to 11, so five presses take the head from 0
    // through 11, 10, 9 and 8 to 7.
    for (int i = 0; i < 5; ++i) Space();
    ASSERT_EQ(Marked(panel), head) << "the mark stays on its bead as the ring turns";
    EXPECT_EQ(head->PosId, 7);
    // Six more presses bring it from 7 to 1. That makes 20 beads, one short of the round, so no
    // round may be closed yet.
    for (int i = 0; i < 6; ++i) Space();
    EXPECT_EQ(head->PosId, 1);
    EXPECT_EQ(PracticeInterface::Rounds(0), 0);
    Space();
    EXPECT_EQ(head->PosId, 0);
    EXPECT_EQ(PracticeInterface::Rounds(0), 1);
    EXPECT_EQ(Marked(panel), nullptr) << "a new round of 21: no mark until its last turn";
}

TEST_F(PracticePanelTest, NewRoundResetsTheRoundCountButNotTheExperience) {
    ASSERT_TRUE(PracticeInterface::SetRoundLength(0, 21));
    UIGamePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    // 25 beads with a length of 21 close one round and leave 4 in the next, so the reset has both
    // a round and a partial round to clear.
    for (int i = 0; i < 25; ++i) Space();
    // Taken after the beads and before the tap, so a difference later can come from the new-round
    // control alone.
    const int exp = PrayerBeadsInterface::GetBraceletExp();
    const int level = PrayerBeadsInterface::GetBraceletLevel();
    ASSERT_EQ(PracticeInterface::Rounds(0), 1);
    Run(1);  // clicks are filtered right after the press of another button
    Tap(Centre(Child(panel, "PracticeView/NewRoundBtn")));
    EXPECT_EQ(PracticeInterface::Rounds(0), 0);
    EXPECT_EQ(PracticeInterface::RoundBeads(0), 0);
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletExp(), exp);
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), level);
    // The lifetime count and today's count in the line below keep all 25 beads; the reset touches
    // the round numbers and nothing else checked here.
    EXPECT_EQ(PracticeInterface::Lifetime(0), 25);
    EXPECT_EQ(Text(panel, "PracticeView/Count"), "今日 25 · 第 1 圈 · 0/21");
}

TEST_F(PracticePanelTest, TheDailyGoalRingShowsOnlyWithAGoalAndFillsWithTodaysBeads) {
    UIGamePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(Child(panel, "PracticeView/Goal")->ActiveSelf());
    PracticeInterface::SetDailyGoal(40);
    // 10 of 40 beads fill a quarter. The goal was set while the panel was open, so the beads also
    // have to bring the hidden ring into view.
    for (int i = 0; i < 10; ++i) Space();
    ASSERT_TRUE(Child(panel, "PracticeView/Goal")->ActiveSelf());
    EXPECT_FLOAT_EQ(Child(panel, "PracticeView/Goal/Fill")->GetComponent<engine::Image>()->fillAmount, 0.25f);
    EXPECT_EQ(Text(panel, "PracticeView/Goal/Text"), "25%");
    // This makes 50 beads against a goal of 40, a ratio of 1.25; the fill and the percentage must
    // both stop at full.
    for (int i = 0; i < 40; ++i) Space();
    EXPECT_FLOAT_EQ(Child(panel, "PracticeView/Goal/Fill")->GetComponent<engine::Image>()->fillAmount, 1.f);
    EXPECT_EQ(Text(panel, "PracticeView/Goal/Text"), "100%");
}

TEST_F(PracticePanelTest, AtTheCapTheBarIsFullAndTheTextSaysCompleteWithTheLifetimeCount) {
    // The level and experience are set before the panel opens, so it starts at the cap rather than
    // reaching it through a level-up.
    PrayerBeadsInterface::ChangeBraceletLevel(30);
    PrayerBeadsInterface::ChangeBraceletExp(5);
    UIGamePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 3; ++i) Space();
    EXPECT_EQ(Text(panel, "Exp"), "圆满 · 3颗");
    EXPECT_FLOAT_EQ(Child(panel, "ExpBar/Handle")->GetComponent<engine::Image>()->fillAmount, 1.f);
    EXPECT_GT(PrayerBeadsInterface::GetBraceletExp(), 5) << "experience is still collected";
    // No bead follows the switch, so the texts on the open panel have to be rewritten by the
    // language change itself.
    ASSERT_TRUE(LanguageManager::SetLanguage(std::string_view("en")));
    EXPECT_EQ(Text(panel, "Exp"), "Complete · 3 beads");
    EXPECT_EQ(Text(panel, "PracticeView/Count"), "Today 3 · Round 1 · 3/108");
}

TEST_F(PracticePanelTest, ALevelUpAndASkinChangeAreWrittenAtOnce) {
    UIGamePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(DataMgr::LastWrite().has_value());
    Space();  // a bead without a level-up is not written on its own
    EXPECT_FALSE(DataMgr::LastWrite().has_value());
    // Just short of the first level's need: the next bead completes it.
    PrayerBeadsInterface::ChangeBraceletExp(1000000);
    // The experience was changed directly in the rules, not through a bead, so the panel is
    // refreshed before the next press.
    panel->OnRefresh();
    Space();
    // Even with this much experience one bead raises the level to 2 and no further.
    ASSERT_EQ(PrayerBeadsInterface::GetBraceletLevel(), 2);
    ASSERT_TRUE(DataMgr::LastWrite().has_value());
    EXPECT_EQ(DataMgr::LastWrite()->kind, DataMgr::SaveNotice::Kind::Written);
    EXPECT_FALSE(DataMgr::SaveIfChanged()) << "the level-up's write holds everything";
    PrayerBeadsInterface::ChangeBraceletExp(0);  // no second level-up at the next bead
    panel->OnRefresh();
    // Clearing the experience is itself an unsaved change. Writing it here leaves nothing pending,
    // so the false result after the skin change can be credited to that change's own write.
    EXPECT_TRUE(DataMgr::SaveIfChanged());

    PrayerBeadsInterface::ChangeSkinId(3, 202);
    EXPECT_FALSE(DataMgr::SaveIfChanged()) << "the skin change was written at once";
    Space();
    EXPECT_TRUE(DataMgr::SaveIfChanged()) << "a counted bead is a change for the periodic save";
    // The call before has just written the bead, so a second one finds nothing new.
    EXPECT_FALSE(DataMgr::SaveIfChanged());
}

}  // namespace

namespace {

using namespace game;

// Uses the base fixture as it is. No bead is counted in its test, so no fixed clock is needed.
class PracticeSettingsTest : public gamescreen::GameScreenTest {};

// The cases run in order on one open panel and build on each other: once L54 is chosen, the goal
// buttons must leave the length at 54.
TEST_F(PracticeSettingsTest, TheSettingsChooseTheRoundLengthPerBraceletAndTheDailyGoal) {
    auto* panel = Open();
    ASSERT_NE(panel, nullptr);
    Run(0.6);
    Tap(Centre(Child(panel, "Button/SettingBtn")));
    ASSERT_TRUE(Child(panel, "SettingPanel")->ActiveInHierarchy());
    struct Case {
        const char* button;
        // The whole state expected after the tap, not merely the value that the button stands for.
        int length, goal;
    };
    for (const Case& c : {Case{"RoundRow/L21", 21, 0}, Case{"RoundRow/L54", 54, 0}, Case{"GoalRow/G540", 54, 540},
                          Case{"GoalRow/G0", 54, 0}, Case{"GoalRow/G1080", 54, 1080}}) {
        SCOPED_TRACE(c.button);
        Run(0.6);
        Tap(Centre(Child(panel, std::string("SettingPanel/") + c.button)));
        EXPECT_EQ(PracticeInterface::RoundLength(0), c.length);
        EXPECT_EQ(PracticeInterface::DailyGoal(), c.goal);
        EXPECT_EQ(Child(panel, "PracticeView/Goal")->ActiveSelf(), c.goal > 0);
        auto* chosen = Child(panel, std::string("SettingPanel/") + c.button)->GetComponent<engine::Image>();
        // L108 is not tapped in any case and the length has already moved away from it, so it
        // serves as the unchosen look for both rows. Comparing the red channel is enough to tell
        // them apart.
        auto* other = Child(panel, "SettingPanel/RoundRow/L108")->GetComponent<engine::Image>();
        EXPECT_NE(chosen->color.r, other->color.r) << "the chosen option stands out";
    }
    EXPECT_EQ(PracticeInterface::RoundLength(1), 108) << "another bracelet keeps its own length";
    auto* count = Child(panel, "PracticeView/Count")->GetComponent<engine::Text>();
    // The open count line has followed the new length without a bead being counted.
    EXPECT_EQ(count->GetText(), "今日 0 · 第 1 圈 · 0/54");
}

}  // namespace
