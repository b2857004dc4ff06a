/*
 * Checks the rules for the four bracelets, their beads and the skin records, plus the random and
 * rotation helpers they share. DataMgr holds the state: TryInitProperty fills in what a new game
 * needs, and the two interfaces then read and change the stored objects. Most bracelet calls act
 * on the current index set by ChangeBraceletIndex, so the order of calls decides which list or
 * slot is touched. Many cases use a missing record, an index out of range or a value at the limit,
 * where the rules must hold without a crash.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "../data/DataFixture.h"
#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/rules/Common.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SkinInterface.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using game::DataMgr;
using game::PrayerBeadsInterface;
using game::SkinInterface;

class BraceletRules : public pbtest::DataFixture {};

TEST_F(BraceletRules, ANewGameHasTwelveStartingBeadsPerBracelet) {
    DataMgr::TryInitProperty();
    auto beads = PrayerBeadsInterface::GetBeadsData();
    // Each bracelet starts with its own skin, three ids apart: bracelet 2 starts with 201 + 2 * 3
    // = 207.
    const int start[] = {201, 204, 207, 210};
    for (int i = 0; i < 4; ++i) {
        const auto& list = *beads->GetBeads(static_cast<game::SkinType>(i));
        // An assertion rather than an expectation, because the loop below indexes twelve entries
        // and must not run on a shorter list.
        ASSERT_EQ(list.size(), 12u);
        for (int b = 0; b < 12; ++b) {
            EXPECT_EQ(list[static_cast<size_t>(b)].Index, b);
            EXPECT_EQ(list[static_cast<size_t>(b)].SkinId, start[i]);
            EXPECT_EQ(list[static_cast<size_t>(b)].Level, 1);
            EXPECT_EQ(list[static_cast<size_t>(b)].Ad, 0);
            EXPECT_GE(list[static_cast<size_t>(b)].Uid, 100000);
            EXPECT_LE(list[static_cast<size_t>(b)].Uid, 165535);
        }
        EXPECT_EQ(beads->Exp[static_cast<size_t>(i)], 0);
        // The slot holds 0 while GetBraceletLevel reports 1 below: the getter never shows a new
        // bracelet as lower than level 1.
        EXPECT_EQ(beads->Level[static_cast<size_t>(i)], 0);
        PrayerBeadsInterface::ChangeBraceletIndex(i);
        EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), 1);
    }
}

TEST_F(BraceletRules, InitItemAddsNothingWhenTheFirstBraceletHasBeads) {
    auto beads = std::make_shared<game::Beads>();
    // One bead in the first list is enough to mark the data as filled. InitItem then leaves the
    // other lists alone too, even though they are empty.
    beads->BeasMerit.push_back(game::Bead{1, 1, 0, 202, 0});
    DataMgr::SetValue<game::Beads>(9999, beads);
    PrayerBeadsInterface::InitItem();
    EXPECT_EQ(beads->BeasMerit.size(), 1u);
    EXPECT_TRUE(beads->BeasLuck.empty());
}

TEST_F(BraceletRules, TheCurrentBraceletSelectsListAndSlots) {
    DataMgr::TryInitProperty();
    PrayerBeadsInterface::ChangeBraceletExp(7);
    PrayerBeadsInterface::ChangeBraceletIndex(2);
    // The earlier 7 went to bracelet 0, the index in force at the start, and this 40 goes to
    // bracelet 2. That gives {7, 0, 40, 0}, with no spill into the neighbouring slots.
    PrayerBeadsInterface::ChangeBraceletExp(40);
    auto beads = PrayerBeadsInterface::GetBeadsData();
    EXPECT_EQ(beads->Exp, (std::vector<int>{7, 0, 40, 0}));
    // The result points at the stored list itself, not at a copy, so changes made through it reach
    // the saved data.
    EXPECT_EQ(PrayerBeadsInterface::GetBeads(), &beads->BeasAffection);
    PrayerBeadsInterface::ChangeBraceletLevel(0);
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), 1);
    PrayerBeadsInterface::ChangeBraceletLevel(12);
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), 12);
    // Twelve beads have the indices 0 to 11, so 12 is the first one past the end.
    EXPECT_EQ(PrayerBeadsInterface::GetBeadItem(12), nullptr);
    EXPECT_EQ(PrayerBeadsInterface::GetBeadItem(-1), nullptr);
    PrayerBeadsInterface::ChangeSkinId(4, 209);
    EXPECT_EQ(beads->BeasAffection[4].SkinId, 209);
    LogCapture log;
    PrayerBeadsInterface::ChangeSkinId(12, 209);  // no such bead: a warning, no crash
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "no bead 12"), 1);
}

TEST_F(BraceletRules, OperationsAreSafeBeforeALoadAndOutsideTheRange) {
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), 1);
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletExp(), 0);
    EXPECT_EQ(PrayerBeadsInterface::GetBeads(), nullptr);
    // Nothing is loaded yet, so there is no slot to add to; the call just has to return.
    PrayerBeadsInterface::ChangeBraceletExp(5);
    DataMgr::TryInitProperty();
    // There are four bracelets, 0 to 3. With index 7 the list is null, added experience is dropped
    // and the getter reads 0.
    PrayerBeadsInterface::ChangeBraceletIndex(7);
    EXPECT_EQ(PrayerBeadsInterface::GetBeads(), nullptr);
    PrayerBeadsInterface::ChangeBraceletExp(5);
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletExp(), 0);
}

TEST_F(BraceletRules, SkinRecordsUnlockByAdvertsAndCollectStars) {
    SkinInterface::SeedSkins();
    SkinInterface::AddBeadSkin(500, 1, 2, 1);
    SkinInterface::ReduceAd(500);
    SkinInterface::ReduceAd(500);
    // One call more than there are adverts to take off: UnlockAd stops at 0 and does not go
    // negative.
    SkinInterface::ReduceAd(500);
    EXPECT_EQ(DataMgr::Get<game::BeadSkin>(500)->UnlockAd, 0);

    // The counted-bead rule with a need of 10.
    auto count = [](int skin) {
        // The interface adds points and raises stars in separate calls, and the caller compares
        // the points with the need. From star 0, ten counts bring the points to 10, and the
        // upgrade then gives star 1 and sets them back to 0.
        SkinInterface::ChangeProficiencyExp(skin);
        if (SkinInterface::GetProficiency(skin) >= 10) SkinInterface::UpGradeProficiency(skin);
    };
    for (int i = 0; i < 10; ++i) count(500);
    EXPECT_EQ(SkinInterface::GetProficiencyStar(500), 1);
    EXPECT_EQ(SkinInterface::GetProficiency(500), 0);
    // Fifty more counts at ten a star add five stars, 1 + 5 = 6, which is the highest: the ten
    // after that change nothing in the star.
    for (int i = 0; i < 50; ++i) count(500);
    EXPECT_EQ(SkinInterface::GetProficiencyStar(500), 6);
    for (int i = 0; i < 10; ++i) count(500);
    EXPECT_EQ(SkinInterface::GetProficiencyStar(500), 6);
    const int before = SkinInterface::GetProficiency(500);
    // At six stars a count is worth two points instead of one, and the upgrade no longer clears
    // them, so the total keeps growing.
    count(500);
    EXPECT_EQ(SkinInterface::GetProficiency(500), before + 2);

    // AddBeadSkin replaces; GetBeads filters by the current bracelet in store order.
    SkinInterface::AddBeadSkin(500, 1, 0, 1);
    EXPECT_EQ(SkinInterface::GetProficiencyStar(500), 0);
    PrayerBeadsInterface::ChangeBraceletIndex(1);
    std::vector<int> ids;
    for (const auto& s : SkinInterface::GetBeads()) ids.push_back(s->Id);
    // Skin 500 was added for bracelet 1, so it is listed with that bracelet's table skins, at the
    // end because the list follows store order.
    EXPECT_EQ(ids, (std::vector<int>{204, 205, 206, 216, 217, 218, 500}));
}

// A save may hold any int: points at the top of the range stay there instead of
// overflowing on the next counted bead.
TEST_F(BraceletRules, ProficiencyPointsFromASaveAtTheTopOfTheRangeDoNotOverflow) {
    SkinInterface::AddBeadSkin(500, 1, 0, 1);
    auto record = DataMgr::Get<game::BeadSkin>(500);
    // The two values cover both ways of adding: one point at star 0 and two at star 6. Either sum
    // would pass INT_MAX, and signed overflow is undefined behaviour, so the points must be capped
    // before the addition.
    for (int star : {0, 6}) {
        SCOPED_TRACE(star);
        // The record is shared with the store, so writing through this pointer is seen by the
        // SkinInterface calls below.
        record->proficiencyStar = star;
        record->proficiencyExp = INT_MAX;
        SkinInterface::ChangeProficiencyExp(500);
        EXPECT_EQ(SkinInterface::GetProficiency(500), INT_MAX);
        // At star 0 the upgrade gives star 1 and clears the points. At star 6 it leaves both as
        // they are.
        SkinInterface::UpGradeProficiency(500);
        EXPECT_EQ(SkinInterface::GetProficiencyStar(500), star == 6 ? 6 : 1);
        EXPECT_EQ(SkinInterface::GetProficiency(500), star == 6 ? INT_MAX : 0);
    }
}

TEST_F(BraceletRules, SkinOperationsOnAMissingRecordLogAndChangeNothing) {
    LogCapture log;
    SkinInterface::ReduceAd(999);
    SkinInterface::ChangeProficiencyExp(999);
    SkinInterface::UpGradeProficiency(999);
    EXPECT_EQ(SkinInterface::GetProficiency(999), 0);
    EXPECT_EQ(SkinInterface::GetProficiencyStar(999), 0);
    // Five calls but four warnings: the calls do not each log exactly once. The count is exact, so
    // adding or removing a warning in one of them fails here.
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "no record for skin 999"), 4);
    EXPECT_FALSE(DataMgr::IsFindItem<game::BeadSkin>(999));  // no empty element left behind
}

TEST_F(BraceletRules, SeedingRunsOnlyOnAnEmptyStoreButLoadsAddNewTableSkins) {
    SkinInterface::AddBeadSkin(201, 1, 0, 0);
    // The star rises although the record has no points, since UpGradeProficiency does not check
    // the need itself.
    SkinInterface::UpGradeProficiency(201);
    SkinInterface::SeedSkins();
    EXPECT_EQ(SkinInterface::GetBeadSkins()->size(), 1u);
    DataMgr::TryInitProperty();
    // The load adds the 23 skins the store lacks to the one already there. SeedSkins above added
    // none because the store was not empty.
    EXPECT_EQ(SkinInterface::GetBeadSkins()->size(), 24u);
    EXPECT_EQ(SkinInterface::GetProficiencyStar(201), 1);  // the existing record is kept
    EXPECT_EQ(DataMgr::Get<game::BeadSkin>(203)->UnlockAd, 4);
}

TEST_F(BraceletRules, RandomHelpersAreSeededAndClamped) {
    game::Common::Seed(11);
    std::vector<int> first;
    for (int i = 0; i < 5; ++i) first.push_back(game::Common::RandomNumber());
    game::Common::Seed(11);
    // The same seed has to repeat the same sequence, or a run could not be reproduced.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(game::Common::RandomNumber(), first[static_cast<size_t>(i)]);
    for (int i = 0; i < 200; ++i) {
        // Chances at or below zero must fail and those beyond the top must succeed whatever number
        // is drawn. The 200 rounds make a stray result likely to show.
        EXPECT_FALSE(game::Common::IsRandomRangePer(-5));
        EXPECT_TRUE(game::Common::IsRandomRangePer(500));
        EXPECT_FALSE(game::Common::IsRandomRangeF(0));
        EXPECT_TRUE(game::Common::IsRandomRangeF(2));
        EXPECT_FALSE(game::Common::IsRandomRange(0));
        EXPECT_TRUE(game::Common::IsRandomRange(20000));
        const int n = game::Common::RandomNumber();
        EXPECT_TRUE(n >= 0 && n <= 9999);
    }
    EXPECT_TRUE(game::Common::IsZero({0, 0}));
    EXPECT_FALSE(game::Common::IsZero({0, 1}));
}

TEST_F(BraceletRules, RotateAroundTurnsAboutThePivot) {
    // In the first case the offset from the pivot is (1, 0, 0); a quarter turn about y makes it
    // (0, 0, -1), and adding the pivot back gives (1, 1, -1). The last case fixes the order of the
    // axes: x first leaves (1, 0, 0) alone and y then gives (0, 0, -1), while y before x would end
    // at (0, 1, 0).
    struct Case {
        engine::Vec3 point, pivot, euler, expected;
    } cases[] = {
        {{2, 1, 0}, {1, 1, 0}, {0, 90, 0}, {1, 1, -1}},
        {{1, 2, 0}, {1, 1, 0}, {90, 0, 0}, {1, 1, 1}},
        {{2, 0, 0}, {0, 0, 0}, {0, 0, 90}, {0, 2, 0}},
        {{1, 0, 0}, {0, 0, 0}, {90, 90, 0}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        auto r = game::Common::RotateAround(c.point, c.pivot, c.euler);
        // Compared with a tolerance, as the sine and cosine of a right angle are not exact in
        // floating point.
        EXPECT_NEAR(r.x, c.expected.x, 1e-5);
        EXPECT_NEAR(r.y, c.expected.y, 1e-5);
        EXPECT_NEAR(r.z, c.expected.z, 1e-5);
    }
}

}  // namespace
