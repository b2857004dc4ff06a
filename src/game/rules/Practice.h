// Practice: what the player has counted, beside the bracelets' experience — beads today, in
// this session and in a lifetime, per bracelet; rounds of a chosen length with their own
// count; a daily goal; and one line per local day for the streak and the charts.
//
// Saved as a save record of its own (game/data/SaveRecord.h) under Const::PRACTICE_ID; a
// save without it loads with a new record (all zeros, rounds of 108). Experience and
// levels are the game panel's and are never touched here.
//
// "Today" is the player's local day: days since 1970-01-01 in local time, from an injected
// clock (seconds since the epoch) and the local offset from UTC at that moment (so tests
// cross midnight, skip days and change time zone). The day only moves forward: a clock or
// zone that goes back keeps counting into the latest day, so no day is counted twice.
//
// The session counts (since the program started, or the last Reset) live in memory only.
// Main thread only. PracticeInterface::Reset() restores a fresh process (tests).
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "game/data/SaveRecord.h"

namespace game {

// One local day of practice, over all bracelets.
struct PracticeDay {
    int Day = 0;     // days since 1970-01-01, local time
    int Beads = 0;   // beads counted that day
    int Rounds = 0;  // rounds closed that day
};

constexpr auto SaveFields(record::Of<PracticeDay>) {
    return record::Fields(record::Field("Day", &PracticeDay::Day), record::Field("Beads", &PracticeDay::Beads),
                          record::Field("Rounds", &PracticeDay::Rounds));
}

struct Practice {
    std::vector<int> Lifetime = std::vector<int>(4, 0);       // beads ever counted, per bracelet
    std::vector<int> Today = std::vector<int>(4, 0);          // beads counted on Day, per bracelet
    int Day = 0;                                              // the local day Today belongs to
    std::vector<int> RoundLength = std::vector<int>(4, 108);  // 21, 27, 54 or 108
    std::vector<int> RoundBeads = std::vector<int>(4, 0);     // beads into the open round
    std::vector<int> Rounds = std::vector<int>(4, 0);         // rounds closed since the last "new round"
    int DailyGoal = 0;                                        // beads a day over all bracelets; 0: none
    std::vector<PracticeDay> Days;                            // oldest first, at most kKeptDays
};

constexpr auto SaveFields(record::Of<Practice>) {
    return record::Fields(record::Field("Lifetime", &Practice::Lifetime), record::Field("Today", &Practice::Today),
                          record::Field("Day", &Practice::Day), record::Field("RoundLength", &Practice::RoundLength),
                          record::Field("RoundBeads", &Practice::RoundBeads),
                          record::Field("Rounds", &Practice::Rounds), record::Field("DailyGoal", &Practice::DailyGoal),
                          record::Field("Days", &Practice::Days));
}

class PracticeInterface {
public:
    static constexpr int kId = 9998;  // data id of the Practice element
    static constexpr int kKeptDays = 400;
    static constexpr int kRoundLengths[] = {21, 27, 54, 108};
    static constexpr int kDefaultRoundLength = 108;

    // What one counted bead did.
    struct BeadOutcome {
        bool roundClosed = false;
        int round = 0;  // the round count after it (the closed round's number when closed)
    };

    // The clock: seconds since the epoch, and the local offset from UTC in seconds at a
    // moment. Unset parts use the system's (time(), localtime_r's tm_gmtoff).
    static void SetClock(std::function<std::time_t()> now, std::function<long(std::time_t)> utcOffset = {});
    // The local day (days since 1970-01-01) at `t`.
    [[nodiscard]] static int LocalDay(std::time_t t);
    [[nodiscard]] static int CurrentDay();

    // The stored record; null before the first load.
    [[nodiscard]] static std::shared_ptr<Practice> Get();
    // After a load: lengths, sizes and counts made safe (logged); a new record when none.
    static void RepairLoaded();

    // One bead of bracelet `index` (0..3) counted now.
    static BeadOutcome OnBead(int index);
    // Moves Today to the current day when the day has changed (nothing else).
    static void RollDay();

    [[nodiscard]] static int Today(int index);
    [[nodiscard]] static int TodayAll();
    [[nodiscard]] static int Session(int index);
    [[nodiscard]] static int SessionAll();
    [[nodiscard]] static int Lifetime(int index);
    [[nodiscard]] static long long LifetimeAll();
    [[nodiscard]] static int RoundLength(int index);
    // Only one of kRoundLengths; anything else is refused (false).
    static bool SetRoundLength(int index, int length);
    [[nodiscard]] static int Rounds(int index);
    [[nodiscard]] static int RoundBeads(int index);
    // A new round: the round count and the open round go back to 0; nothing else changes.
    static void NewRound(int index);
    [[nodiscard]] static int DailyGoal();
    static void SetDailyGoal(int beads);  // below 0 reads as 0 (no goal)
    // Days in a row, up to today, with at least one round; a day without one yet today
    // does not break the streak that ended yesterday.
    [[nodiscard]] static int Streak();
    // Beads of the last `days` local days, oldest first, today last.
    [[nodiscard]] static std::vector<int> LastDays(int days);

    static void Reset();
};

}  // namespace game
