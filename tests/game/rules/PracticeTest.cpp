// The practice counts: today / session / lifetime per bracelet, rounds, the streak and the
// local day under an injected clock and time zone, and old saves without the record.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "../data/DataFixture.h"
#include "engine/Log.h"
#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/rules/Practice.h"

namespace {

using game::DataMgr;
using game::PracticeInterface;

// Seconds in one day. Dividing a local time by it gives a day number, which is how the expected
// days below are worked out.
constexpr std::time_t kDay = 86400;
// An exact multiple of kDay: 1767225600 / 86400 = 20454, so kJan1 / kDay loses nothing to rounding
// and kJan1 + d * kDay is again a local midnight at offset 0.
constexpr std::time_t kJan1 = 1767225600;  // 2026-01-01 00:00:00 UTC, a local midnight at offset 0

// Holds the time and the zone offset that the practice rules read. A test moves through time by
// assigning now or offset; nothing has to be installed again.
class PracticeTest : public pbtest::DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        // Both lambdas capture this and read the members at each call, so later assignments take
        // effect at once. The offset lambda ignores the instant it is given: one offset holds for
        // all times until a test changes it. They go in before the new game is set up, so a clock
        // read there gets the injected time.
        PracticeInterface::SetClock([this] { return now; }, [this](std::time_t) { return offset; });
        DataMgr::TryInitProperty();  // a new game: the practice record with zeros
    }
    // Drops the outcome of each bead; a test that needs to see a round close calls OnBead itself.
    void Beads(int bracelet, int n) {
        for (int i = 0; i < n; ++i) (void)PracticeInterface::OnBead(bracelet);
    }

    std::time_t now = kJan1 + 10 * 3600;  // 10:00
    long offset = 0;
};

TEST_F(PracticeTest, CountsTodaySessionAndLifetimePerBraceletAndInAll) {
    Beads(0, 5);
    Beads(2, 3);
    EXPECT_EQ(PracticeInterface::Today(0), 5);
    EXPECT_EQ(PracticeInterface::Today(2), 3);
    EXPECT_EQ(PracticeInterface::TodayAll(), 8);
    EXPECT_EQ(PracticeInterface::Session(0), 5);
    EXPECT_EQ(PracticeInterface::SessionAll(), 8);
    EXPECT_EQ(PracticeInterface::Lifetime(2), 3);
    EXPECT_EQ(PracticeInterface::LifetimeAll(), 8);
    // Out of range: nothing counted, nothing thrown.
    EXPECT_FALSE(PracticeInterface::OnBead(4).roundClosed);
    // Bracelets run from 0 to 3, so 4 is the first index out of range. The sum must still be 5 +
    // 3.
    EXPECT_EQ(PracticeInterface::LifetimeAll(), 8);
}

TEST_F(PracticeTest, ASessionOverMidnightStartsANewDayButKeepsTheSessionAndLifetime) {
    now = kJan1 + kDay - 60;  // 23:59
    Beads(0, 7);
    now = kJan1 + kDay + 60;  // 00:01 the next day
    // Read before the next bead on purpose: the change of day has to show in a plain read, not
    // just when a bead is counted.
    EXPECT_EQ(PracticeInterface::Today(0), 0) << "today is read as the new day before any bead";
    Beads(0, 2);
    EXPECT_EQ(PracticeInterface::Today(0), 2);
    EXPECT_EQ(PracticeInterface::Session(0), 9);
    EXPECT_EQ(PracticeInterface::Lifetime(0), 9);
    // The list runs from the oldest day to today and fills days without beads with 0: nothing on
    // 31 December, 7 before midnight, 2 after it.
    EXPECT_EQ(PracticeInterface::LastDays(3), (std::vector<int>{0, 7, 2}));
}

TEST_F(PracticeTest, TheLocalDayFollowsTheTimeZoneAndNeverGoesBack) {
    // 22:00 UTC is already the next day at UTC+8.
    now = kJan1 + 22 * 3600;
    EXPECT_EQ(PracticeInterface::CurrentDay(), kJan1 / kDay);
    offset = 8 * 3600;
    // 22:00 plus 8 hours is 06:00 on the next day, so the day number goes from 20454 to 20455 with
    // the clock standing still.
    EXPECT_EQ(PracticeInterface::CurrentDay(), kJan1 / kDay + 1);
    Beads(1, 4);
    // Flying west back over midnight: the beads still go to the latest day, counted once.
    offset = -5 * 3600;
    // At UTC-5 it is 17:00 on day 20454, one day before the stored 20455. The bead joins the
    // stored day, giving 4 + 1 = 5, and adds no second entry.
    Beads(1, 1);
    EXPECT_EQ(PracticeInterface::Today(1), 5);
    EXPECT_EQ(PracticeInterface::Get()->Day, kJan1 / kDay + 1);
    ASSERT_EQ(PracticeInterface::Get()->Days.size(), 1u);
    EXPECT_EQ(PracticeInterface::Get()->Days[0].Beads, 5);
    // A moment before 1970 in a zone behind UTC is on day -1, not 0.
    EXPECT_EQ(PracticeInterface::LocalDay(3600), -1);
}

TEST_F(PracticeTest, RoundsCloseAtTheirLengthAndANewRoundTouchesNothingElse) {
    ASSERT_EQ(PracticeInterface::RoundLength(0), 108);
    int closed = 0;
    // 216 is twice 108, so rounds must close at i = 107 and i = 215 and leave no open beads.
    for (int i = 0; i < 216; ++i) {
        auto outcome = PracticeInterface::OnBead(0);
        if (outcome.roundClosed) {
            ++closed;
            // The outcome carries the number of the round just closed, counted from 1.
            EXPECT_EQ(outcome.round, closed);
            EXPECT_EQ(i + 1, closed * 108);
        }
    }
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(PracticeInterface::Rounds(0), 2);
    EXPECT_EQ(PracticeInterface::RoundBeads(0), 0);

    struct Case {
        int length;
        bool accepted;
    };
    // The four accepted lengths come first, with 108 last, so the refused ones that follow can be
    // seen to leave 108 in place.
    for (const Case c : {Case{21, true}, Case{27, true}, Case{54, true}, Case{108, true}, Case{12, false},
                         Case{0, false}, Case{-21, false}, Case{109, false}}) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(PracticeInterface::SetRoundLength(1, c.length), c.accepted);
    }
    EXPECT_EQ(PracticeInterface::RoundLength(1), 108) << "the last accepted length stays";
    ASSERT_TRUE(PracticeInterface::SetRoundLength(1, 21));
    // With a length of 21 the round closes at bead 21, and the other 30 - 21 = 9 beads stay in the
    // open one.
    Beads(1, 30);
    EXPECT_EQ(PracticeInterface::Rounds(1), 1);
    EXPECT_EQ(PracticeInterface::RoundBeads(1), 9);
    // Shortening below the open round's beads closes it at the next bead, not later.
    Beads(3, 50);
    // The 50 beads fit in a round of 108, so it is still open when the length drops to 27. Bead 51
    // is already past 27, so closing must test for reaching or passing the length, not for
    // equality.
    ASSERT_TRUE(PracticeInterface::SetRoundLength(3, 27));
    EXPECT_TRUE(PracticeInterface::OnBead(3).roundClosed);

    // Clears the rounds and open beads of this bracelet alone; its 30 beads stay in the day and
    // lifetime counts.
    PracticeInterface::NewRound(1);
    EXPECT_EQ(PracticeInterface::Rounds(1), 0);
    EXPECT_EQ(PracticeInterface::RoundBeads(1), 0);
    EXPECT_EQ(PracticeInterface::Lifetime(1), 30);
    EXPECT_EQ(PracticeInterface::Today(1), 30);
    EXPECT_EQ(PracticeInterface::Rounds(0), 2) << "another bracelet's rounds";
}

TEST_F(PracticeTest, TheStreakCountsDaysWithARoundAndASkippedDayBreaksIt) {
    // The shortest accepted length, so 21 beads are enough to make a day count.
    ASSERT_TRUE(PracticeInterface::SetRoundLength(0, 21));
    // Noon keeps each step well inside its local day at offset 0.
    auto dayAt = [this](int d) { now = kJan1 + d * kDay + 12 * 3600; };
    dayAt(0);
    Beads(0, 21);
    dayAt(1);
    Beads(0, 21);
    dayAt(2);
    Beads(0, 5);  // beads, but no round: that day does not count
    EXPECT_EQ(PracticeInterface::Streak(), 2) << "today without a round yet keeps yesterday's streak";
    dayAt(3);
    EXPECT_EQ(PracticeInterface::Streak(), 0) << "day 2 had no round";
    // 5 beads from day 2 plus 16 now make 21. The round counts for the day on which it closes, so
    // day 3 starts a new streak and day 2 stays without one.
    Beads(0, 16);  // closes the round opened on day 2
    EXPECT_EQ(PracticeInterface::Streak(), 1);
    dayAt(4);
    Beads(0, 21);
    EXPECT_EQ(PracticeInterface::Streak(), 2);
    dayAt(6);  // day 5 skipped
    EXPECT_EQ(PracticeInterface::Streak(), 0);
    Beads(0, 21);
    EXPECT_EQ(PracticeInterface::Streak(), 1);
    // Days 0 to 6 by beads, not rounds: day 2 shows its 5, day 3 its 16, and the skipped day 5
    // shows 0.
    EXPECT_EQ(PracticeInterface::LastDays(7), (std::vector<int>{21, 21, 5, 16, 21, 0, 21}));
}

TEST_F(PracticeTest, AnOldSaveWithoutTheRecordLoadsWithZerosAndTheRecordRoundTrips) {
    // A save from before the counts were kept: the toggles and nothing else.
    DataMgr::DeserializeFormDisk(R"([{"TypeName":"System.Int32","Elements":[{"id":1,"value":1}]}])");
    // Loading a save without the record must still leave one in place, since the calls below read
    // and write it.
    ASSERT_TRUE(PracticeInterface::Get());
    EXPECT_EQ(PracticeInterface::LifetimeAll(), 0);
    EXPECT_EQ(PracticeInterface::RoundLength(3), 108);

    Beads(0, 3);
    PracticeInterface::SetDailyGoal(500);
    ASSERT_TRUE(PracticeInterface::SetRoundLength(2, 54));
    const std::string saved = DataMgr::SerializeDocument();
    EXPECT_NE(saved.find("Server.Practice"), std::string::npos);
    // Loads the document back over the running state. Today stays at 3 because the clock has not
    // moved since the beads were counted.
    DataMgr::DeserializeFormDisk(saved);
    EXPECT_EQ(PracticeInterface::Lifetime(0), 3);
    EXPECT_EQ(PracticeInterface::Today(0), 3);
    EXPECT_EQ(PracticeInterface::DailyGoal(), 500);
    EXPECT_EQ(PracticeInterface::RoundLength(2), 54);
}

TEST_F(PracticeTest, ABadRecordIsRepairedAndLogged) {
    // The record is JSON text held inside a JSON string, so its quotes carry backslashes; the raw
    // literals pass these through unchanged.
    const std::string bad =
        R"({\"Lifetime\":[5,-2],\"RoundLength\":[13,21,27,54],\"RoundBeads\":[200,0,0,0],\"DailyGoal\":-4,)"
        R"(\"Days\":[{\"Day\":9,\"Beads\":1},{\"Day\":3,\"Beads\":2},{\"Day\":9,\"Beads\":4}]})";
    engine::LogCapture capture;
    DataMgr::DeserializeFormDisk(R"([{"TypeName":"Server.Practice","Elements":[{"id":9998,"value":")" + bad +
                                 R"("}]}])");
    auto p = PracticeInterface::Get();
    ASSERT_TRUE(p);
    // The negative count becomes 0 and the two missing bracelets are filled in with 0.
    EXPECT_EQ(p->Lifetime, (std::vector<int>{5, 0, 0, 0}));
    // 13 is not an accepted length, so that entry falls back to 108 while its valid neighbours
    // stay.
    EXPECT_EQ(p->RoundLength, (std::vector<int>{108, 21, 27, 54}));
    // 200 open beads cannot fit in a round of 108, so the open round starts again from 0.
    EXPECT_EQ(p->RoundBeads[0], 0);
    EXPECT_EQ(p->DailyGoal, 0);
    // The days arrive as 9, 3, 9 and must end up in rising order with one entry per day: 3, then
    // 9.
    ASSERT_EQ(p->Days.size(), 2u);
    EXPECT_EQ(p->Days[0].Day, 3);
    EXPECT_EQ(p->Days[1].Beads, 4) << "the last of two entries for one day";
    EXPECT_TRUE(capture.CountContaining(engine::LogLevel::Warning, "practice record") > 0);
}

}  // namespace
