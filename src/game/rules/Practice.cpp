/*
 * Counts beads per bracelet into the stored Practice record and into a session tally in memory,
 * and answers questions about those counts. RepairLoaded has to run after a load, because the
 * other methods index the four-entry lists without checking their size. OnBead first rolls the
 * day, then adds to the totals, the day's line and the open round. The reading methods do not
 * roll: they work out the counting day themselves and leave the record as it is.
 */
#include "game/rules/Practice.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "engine/Log.h"
#include "game/data/DataMgr.h"

namespace game {

namespace {

struct PracticeState {
    std::function<std::time_t()> now;
    std::function<long(std::time_t)> utcOffset;
    std::array<int, 4> session{};
};

PracticeState& S() {
    static PracticeState state;
    return state;
}

long SystemOffset(std::time_t t) {
    std::tm tm{};
    // A time that cannot be converted is treated as UTC.
    if (!localtime_r(&t, &tm)) return 0;
    return tm.tm_gmtoff;
}

bool InRange(int index) { return index >= 0 && index < 4; }

// Saturating sum for b >= 0. The test comes before the addition because signed overflow is
// undefined: INT_MAX - 1 plus 5 gives INT_MAX.
int Add(int a, int b) { return a > INT_MAX - b ? INT_MAX : a + b; }

void Fit(std::vector<int>& v, int fill) {
    // A longer list keeps its first four values; a shorter one is padded with `fill`.
    if (v.size() != 4) v.resize(4, fill);
}

// Returns the line that counts for `day`, adding one only when `day` is later than the last line.
// If the last line is already later, the count goes there, which keeps Days strictly increasing.
// The reference holds only until Days is next changed.
PracticeDay& DayEntry(Practice& p, int day) {
    if (p.Days.empty() || p.Days.back().Day < day) {
        p.Days.push_back(PracticeDay{day, 0, 0});
        // Drops the oldest lines: with 401 entries the first one goes. The new line is at the back
        // and stays.
        if (p.Days.size() > static_cast<size_t>(PracticeInterface::kKeptDays))
            p.Days.erase(p.Days.begin(), p.Days.end() - PracticeInterface::kKeptDays);
    }
    return p.Days.back();
}

// Searches from the newest line and stops at the first earlier day, so it relies on Days being in
// increasing order. Looking for 6 in 5, 7, 8 stops at 5 and gives null.
const PracticeDay* FindDay(const Practice& p, int day) {
    for (auto it = p.Days.rbegin(); it != p.Days.rend(); ++it) {
        if (it->Day == day) return &*it;
        if (it->Day < day) break;
    }
    return nullptr;
}

// The day counts go to: the current local day, unless the clock went back.
int CountingDay(const Practice& p) { return std::max(PracticeInterface::CurrentDay(), p.Day); }

// CountingDay is never below p.Day, so a difference means a later day. Day and Today change
// together; otherwise old counts would pass for the new day's. Days is left alone, so a day
// without beads gets no line.
void Roll(Practice& p) {
    const int day = CountingDay(p);
    if (day != p.Day) {
        p.Day = day;
        std::fill(p.Today.begin(), p.Today.end(), 0);
    }
}

}  // namespace

void PracticeInterface::SetClock(std::function<std::time_t()> now, std::function<long(std::time_t)> utcOffset) {
    S().now = std::move(now);
    S().utcOffset = std::move(utcOffset);
}

int PracticeInterface::LocalDay(std::time_t t) {
    // The offset is asked for at `t` itself, so a change such as summer time applies from its own
    // moment.
    const long offset = S().utcOffset ? S().utcOffset(t) : SystemOffset(t);
    const long long local = static_cast<long long>(t) + offset;
    // Floor division: a moment before 1970 is still on its own day.
    long long day = local / 86400;
    // Division truncates toward zero: local = -1 gives day 0 with remainder -1, and the correction
    // makes it day -1.
    if (local % 86400 < 0) --day;
    return static_cast<int>(day);
}

int PracticeInterface::CurrentDay() { return LocalDay(S().now ? S().now() : std::time(nullptr)); }

std::shared_ptr<Practice> PracticeInterface::Get() {
    auto prop = DataMgr::GetCache<Practice>(kId);
    return prop ? prop->Value() : nullptr;
}

// The order matters: list sizes are fixed first because the loop indexes all four slots, and each
// round length is fixed before the open round is compared with it.
void PracticeInterface::RepairLoaded() {
    DataMgr::SetValueIfEmpty<Practice>(kId, std::make_shared<Practice>());
    auto prop = DataMgr::GetCache<Practice>(kId);
    if (!prop) return;
    // The element may be there while its value is null, so the value is checked separately before
    // it is dereferenced.
    if (!prop->Value()) prop->SetValue(std::make_shared<Practice>());
    Practice& p = *prop->Value();
    int repairs = 0;
    auto fit = [&repairs](std::vector<int>& v, int fill) {
        if (v.size() != 4) ++repairs;
        Fit(v, fill);
    };
    fit(p.Lifetime, 0);
    fit(p.Today, 0);
    fit(p.RoundLength, kDefaultRoundLength);
    fit(p.RoundBeads, 0);
    fit(p.Rounds, 0);
    for (int i = 0; i < 4; ++i) {
        auto& length = p.RoundLength[static_cast<size_t>(i)];
        if (std::find(std::begin(kRoundLengths), std::end(kRoundLengths), length) == std::end(kRoundLengths)) {
            length = kDefaultRoundLength;
            ++repairs;
        }
        for (auto* v : {&p.Lifetime, &p.Today, &p.RoundBeads, &p.Rounds}) {
            auto& n = (*v)[static_cast<size_t>(i)];
            if (n < 0) {
                n = 0;
                ++repairs;
            }
        }
        auto& open = p.RoundBeads[static_cast<size_t>(i)];
        // An open round holds fewer beads than its length. With 60 beads and a length of 54 the
        // open round restarts at 0, and Rounds is not raised for it.
        if (open >= length) {
            open = 0;
            ++repairs;
        }
    }
    if (p.DailyGoal < 0) {
        p.DailyGoal = 0;
        ++repairs;
    }
    // Days must be strictly increasing for the look-ups; keep the last of any disorder.
    if (!std::is_sorted(p.Days.begin(), p.Days.end(),
                        [](const PracticeDay& a, const PracticeDay& b) { return a.Day <= b.Day; })) {
        // The stable sort keeps the saved order within one day, so the later entry of a day is the
        // one that survives below. Days 5, 7, 5, 6 become 5, 6, 7 with the second 5 kept.
        std::stable_sort(p.Days.begin(), p.Days.end(),
                         [](const PracticeDay& a, const PracticeDay& b) { return a.Day < b.Day; });
        // Unique over the reversed list keeps the last entry of each day, packed at the end.
        auto kept = std::unique(p.Days.rbegin(), p.Days.rend(),
                                [](const PracticeDay& a, const PracticeDay& b) { return a.Day == b.Day; });
        // base() of the reverse iterator is the first kept entry in forward order; all before it
        // is left over.
        p.Days.erase(p.Days.begin(), kept.base());
        ++repairs;
    }
    if (repairs > 0)
        engine::Log::Warning("save repaired: " + std::to_string(repairs) + " value(s) of the practice record");
}

PracticeInterface::BeadOutcome PracticeInterface::OnBead(int index) {
    BeadOutcome outcome;
    auto p = Get();
    if (!p || !InRange(index)) return outcome;
    const auto i = static_cast<size_t>(index);
    // Has to come before any count: it clears Today and sets p->Day, so the bead is added to the
    // new day and DayEntry below gets the same day.
    Roll(*p);
    p->Lifetime[i] = Add(p->Lifetime[i], 1);
    p->Today[i] = Add(p->Today[i], 1);
    S().session[i] = Add(S().session[i], 1);
    PracticeDay& day = DayEntry(*p, p->Day);
    day.Beads = Add(day.Beads, 1);
    // Needs no saturation, since the count stays below the round length, at most 108.
    p->RoundBeads[i] += 1;
    // With a length of 108 and 107 beads in the round, this bead makes 108: the open round returns
    // to 0 and both round counts rise by one.
    if (p->RoundBeads[i] >= p->RoundLength[i]) {
        p->RoundBeads[i] = 0;
        p->Rounds[i] = Add(p->Rounds[i], 1);
        day.Rounds = Add(day.Rounds, 1);
        outcome.roundClosed = true;
    }
    outcome.round = p->Rounds[i];
    return outcome;
}

void PracticeInterface::RollDay() {
    if (auto p = Get()) Roll(*p);
}

int PracticeInterface::Today(int index) {
    auto p = Get();
    if (!p || !InRange(index)) return 0;
    // After midnight and before the next Roll, the stored counts belong to an earlier day, so the
    // answer is 0.
    return CountingDay(*p) == p->Day ? p->Today[static_cast<size_t>(index)] : 0;
}

int PracticeInterface::TodayAll() {
    int sum = 0;
    for (int i = 0; i < 4; ++i) sum = Add(sum, Today(i));
    return sum;
}

int PracticeInterface::Session(int index) { return InRange(index) ? S().session[static_cast<size_t>(index)] : 0; }

int PracticeInterface::SessionAll() {
    int sum = 0;
    for (int n : S().session) sum = Add(sum, n);
    return sum;
}

int PracticeInterface::Lifetime(int index) {
    auto p = Get();
    return p && InRange(index) ? p->Lifetime[static_cast<size_t>(index)] : 0;
}

// Four int totals can exceed an int together, so the sum is wider and does not saturate as the
// other sums do.
long long PracticeInterface::LifetimeAll() {
    long long sum = 0;
    for (int i = 0; i < 4; ++i) sum += Lifetime(i);
    return sum;
}

int PracticeInterface::RoundLength(int index) {
    auto p = Get();
    return p && InRange(index) ? p->RoundLength[static_cast<size_t>(index)] : kDefaultRoundLength;
}

bool PracticeInterface::SetRoundLength(int index, int length) {
    auto p = Get();
    if (!p || !InRange(index)) return false;
    if (std::find(std::begin(kRoundLengths), std::end(kRoundLengths), length) == std::end(kRoundLengths)) return false;
    const auto i = static_cast<size_t>(index);
    p->RoundLength[i] = length;
    // A shorter round than the beads already in the open one closes at its next bead.
    if (p->RoundBeads[i] >= length) p->RoundBeads[i] = length - 1;
    return true;
}

int PracticeInterface::Rounds(int index) {
    auto p = Get();
    return p && InRange(index) ? p->Rounds[static_cast<size_t>(index)] : 0;
}

int PracticeInterface::RoundBeads(int index) {
    auto p = Get();
    return p && InRange(index) ? p->RoundBeads[static_cast<size_t>(index)] : 0;
}

void PracticeInterface::NewRound(int index) {
    auto p = Get();
    if (!p || !InRange(index)) return;
    p->Rounds[static_cast<size_t>(index)] = 0;
    p->RoundBeads[static_cast<size_t>(index)] = 0;
}

int PracticeInterface::DailyGoal() {
    auto p = Get();
    return p ? p->DailyGoal : 0;
}

void PracticeInterface::SetDailyGoal(int beads) {
    if (auto p = Get()) p->DailyGoal = std::max(0, beads);
}

int PracticeInterface::Streak() {
    auto p = Get();
    if (!p) return 0;
    int day = CountingDay(*p);
    const PracticeDay* today = FindDay(*p, day);
    // Without a closed round today the count starts from yesterday. Rounds on days 10, 11 and 12
    // and none on 13 give a streak of 3.
    if (!today || today->Rounds == 0) --day;
    int streak = 0;
    // Ends at the first day that has no line or has a line without a closed round.
    for (const PracticeDay* d = FindDay(*p, day); d && d->Rounds > 0; d = FindDay(*p, --day)) ++streak;
    return streak;
}

// Days without a line stay 0, and a count of 0 or less gives an empty list. For 7 days ending on
// day 100, slot 0 is day 94 and slot 6 is day 100.
std::vector<int> PracticeInterface::LastDays(int days) {
    std::vector<int> out(static_cast<size_t>(std::max(0, days)), 0);
    auto p = Get();
    if (!p) return out;
    const int last = CountingDay(*p);
    for (int k = 0; k < days; ++k)
        if (const PracticeDay* d = FindDay(*p, last - (days - 1 - k))) out[static_cast<size_t>(k)] = d->Beads;
    return out;
}

// Drops the injected clock and the session counts; the stored record belongs to DataMgr and is not
// touched.
void PracticeInterface::Reset() { S() = PracticeState{}; }

}  // namespace game
