/*
 * Enforces the play limits for one watched player at a time. Startup settles the real-name state,
 * through the sheet if needed, and Evaluate then answers at once for an adult or asks the backend
 * for a minor's total of the day before counting begins. Tick drives the warnings and has Record
 * write the played time and re-check the rules about once a minute; a refusal ends the watch.
 * Backend answers return through OnMain, which drops those for an earlier player, so the
 * generation must change whenever the player does. The rules struct does the calendar arithmetic
 * and words the notices.
 */
#include "store/AntiAddiction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "store/StoreCodes.h"

namespace store {
namespace {

// Both tables are indexed by LocalTime::weekday, 0 being Sunday, which is also the bit number in
// dayMask; their order must not change.
constexpr const char* kDayKeys[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr const char* kDayNames[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};

std::string Lower(std::string text) {
    // Only ASCII letters are folded, so the result doesn't depend on the locale.
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// "HH:MM" (00:00 … 24:00) as minutes since midnight; -1 when malformed.
int ParseClockTime(const std::string& text) {
    int hours = 0, minutes = 0;
    char extra = 0;
    // The trailing %c catches leftovers: "20:00" converts two fields, "20:00x" three, and only
    // exactly two is accepted.
    if (std::sscanf(text.c_str(), "%d:%d%c", &hours, &minutes, &extra) != 2) return -1;
    // The total is limited as well as the minutes, so "24:00" gives 1440 and passes while "24:01"
    // is refused.
    if (hours < 0 || minutes < 0 || minutes > 59 || hours * 60 + minutes > 24 * 60) return -1;
    return hours * 60 + minutes;
}

// "Fri,Sat,Sun" as a weekday mask; nullopt when a name is unknown.
std::optional<unsigned> ParseDays(const std::string& text) {
    unsigned mask = 0;
    size_t start = 0;
    // `<=` lets a trailing comma yield one last empty piece, which is then refused as an unknown
    // day.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string day =
            Lower(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        bool found = false;
        for (int i = 0; i < 7; ++i) {
            if (day == kDayKeys[i]) {
                mask |= 1u << i;
                found = true;
            }
        }
        // An empty piece is accepted only when it is the whole text. A blank setting thus gives
        // mask 0, no day allowed, while "Fri," or "Fri,,Sun" is an error. "Fri,Sat,Sun" sets bits
        // 5, 6 and 0, which is 0x61.
        if (!found && !(day.empty() && comma == std::string::npos && start == 0)) return std::nullopt;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return mask;
}

std::string ClockText(int minute) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
    return text;
}

}  // namespace

AntiAddictionRules AntiAddictionRules::FromSettings() {
    AntiAddictionRules rules;
    auto warn = [](const char* key, const std::string& value, const char* expected) {
        engine::Log::Warning(std::string("settings: \"") + key + "\" = \"" + value + "\" is not " + expected +
                             "; using the default");
    };
    if (auto value = engine::Settings::Get("store.minorDailyMinutes")) {
        char* end = nullptr;
        long minutes = std::strtol(value->c_str(), &end, 10);
        // Rejects text without digits, trailing characters such as "60m", and values outside one
        // day. Numbers too large for a long are clamped by strtol and fail the range test too. 0
        // is valid and leaves no play time.
        if (end == value->c_str() || *end != '\0' || minutes < 0 || minutes > 24 * 60) {
            warn("store.minorDailyMinutes", *value, "a number of minutes from 0 to 1440");
        } else {
            rules.minorDailyMinutes = static_cast<int>(minutes);
        }
    }
    // The two ends are taken as a pair. Each falls back to its default when its setting is absent,
    // but a malformed one becomes -1 and keeps both defaults: "18:00" with "9pm" leaves 20:00 to
    // 21:00.
    int start = rules.windowStartMinute, end = rules.windowEndMinute;
    if (auto value = engine::Settings::Get("store.minorWindowStart")) {
        start = ParseClockTime(*value);
        if (start < 0) warn("store.minorWindowStart", *value, "a time \"HH:MM\"");
    }
    if (auto value = engine::Settings::Get("store.minorWindowEnd")) {
        end = ParseClockTime(*value);
        if (end < 0) warn("store.minorWindowEnd", *value, "a time \"HH:MM\"");
    }
    if (start >= 0 && end >= 0) {
        if (end > start) {
            rules.windowStartMinute = start;
            rules.windowEndMinute = end;
        } else {
            warn("store.minorWindowEnd", ClockText(end), "later than store.minorWindowStart on the same day");
        }
    }
    if (auto value = engine::Settings::Get("store.minorDays")) {
        if (auto mask = ParseDays(*value)) {
            rules.dayMask = *mask;
        } else {
            warn("store.minorDays", *value, "a comma-separated list of Mon, Tue, Wed, Thu, Fri, Sat, Sun");
        }
    }
    return rules;
}

bool AntiAddictionRules::InWindow(const LocalTime& time) const {
    // The weekday's range is tested before it is used as a shift count.
    bool dayAllowed = time.weekday >= 0 && time.weekday < 7 && (dayMask & (1u << time.weekday)) != 0;
    // The end minute is excluded: a window of 20:00 to 21:00 admits 20:59 but not 21:00.
    return dayAllowed && time.minuteOfDay >= windowStartMinute && time.minuteOfDay < windowEndMinute;
}

SheetText AntiAddictionRules::WindowParts() const {
    std::vector<SheetText> days;
    for (int i : {1, 2, 3, 4, 5, 6, 0}) {  // Monday first, as a calendar reads
        if ((dayMask & (1u << i)) != 0) days.push_back(SheetText::Phrase(kDayNames[i]));
    }
    return SheetText::Phrase(StoreMessage::WindowSpan, {SheetText::List(StoreMessage::DaySeparator, std::move(days)),
                                                        SheetText::Literal(ClockText(windowStartMinute)),
                                                        SheetText::Literal(ClockText(windowEndMinute))});
}

std::string AntiAddictionRules::WindowText() const { return WindowParts().Plain(); }

std::optional<SheetText> AntiAddictionRules::NextPlayParts(const LocalTime& now, bool laterDay) const {
    if (now.weekday < 0 || now.weekday > 6) return std::nullopt;
    // Offset 7 is the same weekday a week on, needed when today is the only allowed day and its
    // start has passed. An empty mask runs through the loop and yields nullopt.
    for (int offset = 0; offset <= 7; ++offset) {
        const int day = (now.weekday + offset) % 7;
        if ((dayMask & (1u << day)) == 0) continue;
        // Today counts only while its window has yet to open; once it has, the search moves on to
        // a later day.
        if (offset == 0 && (laterDay || now.minuteOfDay >= windowStartMinute)) continue;
        SheetText at = SheetText::Literal(ClockText(windowStartMinute));
        if (offset == 0) return SheetText::Phrase(StoreMessage::TodayAt, {std::move(at)});
        if (offset == 1) return SheetText::Phrase(StoreMessage::TomorrowAt, {std::move(at)});
        // Weeks start on Monday: a day past Sunday belongs to the next week.
        const int mondayFirst = (now.weekday + 6) % 7;
        SheetText dayAt = SheetText::Phrase(StoreMessage::DayAt, {SheetText::Phrase(kDayNames[day]), std::move(at)});
        if (mondayFirst + offset >= 7) return SheetText::Phrase(StoreMessage::NextWeek, {std::move(dayAt)});
        return dayAt;
    }
    return std::nullopt;
}

std::string AntiAddictionRules::NextPlayText(const LocalTime& now, bool laterDay) const {
    auto next = NextPlayParts(now, laterDay);
    return next ? next->Plain() : std::string();
}

SheetNotice AntiAddictionRules::RefusalNoticeParts(int code, const LocalTime& now) const {
    SheetNotice notice{SheetText::Phrase(StoreMessage::NoticeTitle), {}};
    std::optional<SheetText> next;
    if (code == AntiAddictionCode::PeriodRestricted) {
        // Before today's window opens the answer may still be today; a used-up budget, below,
        // rules today out.
        next = NextPlayParts(now, false);
        // `next` is empty here only when no weekday is allowed, so there is no window to name.
        notice.sentences.push_back(next ? SheetText::Phrase(StoreMessage::PeriodNotice, {WindowParts()})
                                        : SheetText::Phrase(StoreMessage::NoWindowNotice));
    } else if (code == AntiAddictionCode::DurationLimited) {
        next = NextPlayParts(now, true);
        notice.sentences.push_back(
            SheetText::Phrase(StoreMessage::DurationNotice, {SheetText::Literal(std::to_string(minorDailyMinutes))}));
    } else {
        return notice;
    }
    if (next) notice.sentences.push_back(SheetText::Phrase(StoreMessage::PlayAgainAt, {std::move(*next)}));
    return notice;
}

std::string AntiAddictionRules::RefusalNotice(int code, const LocalTime& now) const {
    return RefusalNoticeParts(code, now).PlainMessage();
}

AntiAddiction::AntiAddiction(IStoreBackend& backend, const IStoreClock& clock, Poster poster, AntiAddictionRules rules)
    : _backend(backend), _clock(clock), _poster(std::move(poster)), _rules(rules) {}

// Answers and sheet choices may still be queued at this point; cancelling lets them find their
// token dead instead of using this object.
AntiAddiction::~AntiAddiction() { _owner.CancelAll(); }

template <class T, class F>
BackendDone<T> AntiAddiction::OnMain(F body) {
    // Token and generation are taken when the request is made, not when it is answered, so the
    // answer can be matched with the player it was asked for.
    auto alive = _owner.Token();
    int generation = _generation;
    Poster poster = _poster;
    return [alive, generation, poster, this, body](BackendResult<T> result) {
        poster([alive, generation, this, body, result = std::move(result)]() mutable {
            // The token has to be tested first: reading _generation goes through `this`, which may
            // be gone by then.
            if (!tasks::Owner::Alive(alive) || generation != _generation) return;
            body(std::move(result));
        });
    };
}

void AntiAddiction::Init(AntiAddictionConfig config, AntiAddictionCallback callback) {
    _config = std::move(config);
    _callback = std::move(callback);
}

void AntiAddiction::Report(int code, std::string message) {
    if (!_callback) return;
    auto alive = _owner.Token();
    // The callback is copied, so a later Init doesn't redirect a report already queued. There is
    // no generation test, which lets a refusal or Exited still arrive after the player has
    // changed.
    _poster([alive, callback = _callback, code, message = std::move(message)] {
        if (tasks::Owner::Alive(alive)) callback(code, message);
    });
}

void AntiAddiction::Refuse(int code, std::string message) {
    // Cleared before any notice is shown, so that Tick stands still and backend answers arriving
    // meanwhile are ignored while the player reads.
    _watching = false;
    _counting = false;
    const bool limit = code == AntiAddictionCode::PeriodRestricted || code == AntiAddictionCode::DurationLimited;
    if (!limit || _presenter == nullptr || !_callback) return Report(code, std::move(message));

    // The game quits on these codes; the player learns why before it does, and on a
    // shared computer another player may sign in instead. The first answer is taken.
    auto report = std::make_shared<std::function<void(int, const std::string&)>>(
        [this](int reported, const std::string& text) { Report(reported, text); });
    auto answer = _owner.Guard([report](int reported, const std::string& text) {
        // Both buttons share one function. It is emptied before it runs, so a second press, even
        // from within the first answer, does nothing.
        if (*report) std::exchange(*report, nullptr)(reported, text);
    });
    _presenter->ShowLimitNotice(
        _rules.RefusalNoticeParts(code, _clock.Now()), [answer, code, message]() mutable { answer(code, message); },
        [answer]() mutable { answer(AntiAddictionCode::SwitchAccount, std::string(StoreMessage::SwitchAccount)); });
}

void AntiAddiction::Toast(const char* pattern, int minutes) {
    if (_presenter) _presenter->ShowToast(SheetText::Phrase(pattern, {SheetText::Literal(std::to_string(minutes))}), 4);
}

void AntiAddiction::PlanWarnings(double secondsLeft, bool announce) {
    _endsAt = _clock.PlaySeconds() + secondsLeft;
    // A warning is due only if its moment lies strictly ahead: 3600 seconds left sets both bits,
    // exactly 300 only the 1-minute one, 60 neither.
    _warningsDue = (secondsLeft > 5 * 60 ? 1 : 0) | (secondsLeft > 60 ? 2 : 0);
    // Rounded up, so 90 seconds are announced as 2 minutes.
    if (announce) Toast(StoreMessage::MinutesLeft, static_cast<int>(std::ceil(secondsLeft / 60)));
}

void AntiAddiction::Startup(const BackendAccount& account, ISheetPresenter* presenter) {
    if (!IsInitialised()) {
        engine::Log::Warning("store: anti-addiction start-up before its initialisation; ignored");
        return;
    }
    // Must come before the generation and _objectId change: Record books the time on the current
    // _objectId, and its answer is then dropped as outdated.
    if (_counting) Record(false);
    ++_generation;
    _objectId = account.user.ObjectId();
    _realName = account.realName;
    _watching = true;
    _counting = false;
    // The previous player's unwritten fraction of a second must not be charged to the new one.
    _pendingSeconds = 0;
    if (_realName != RealNameState::Unverified) return Evaluate(true);
    if (presenter == nullptr) return Refuse(AntiAddictionCode::InternalError, "无法显示实名认证界面");

    // Taken by the sheet's first answer, as above.
    int generation = _generation;
    auto choose = std::make_shared<std::function<void(RealNameChoice)>>(
        [this, generation](RealNameChoice choice) { OnRealNameChosen(generation, choice); });
    presenter->ShowRealName(_owner.Guard([choose](RealNameChoice choice) {
        if (*choose) std::exchange(*choose, nullptr)(choice);
    }));
}

void AntiAddiction::OnRealNameChosen(int generation, RealNameChoice choice) {
    if (generation != _generation || !_watching) return;
    if (choice == RealNameChoice::Close) return Refuse(AntiAddictionCode::RealNameClosed, StoreMessage::RealNameClosed);
    RealNameState state = choice == RealNameChoice::Adult ? RealNameState::Adult : RealNameState::Minor;
    // _realName changes only once the choice is stored. A failed write refuses with InternalError
    // and leaves the player unverified.
    _backend.SetRealName(_objectId, state, OnMain<bool>([this, state](BackendResult<bool> result) {
                             if (!result.value) {
                                 return Refuse(AntiAddictionCode::InternalError,
                                               result.error ? result.error->message : StoreMessage::StorageUnavailable);
                             }
                             _realName = state;
                             if (_onRealNameStored) _onRealNameStored(_objectId, state);
                             Evaluate(true);
                         }));
}

void AntiAddiction::Evaluate(bool announce) {
    if (!_watching) return;
    if (_realName == RealNameState::Adult) {
        // Counting stays off for an adult, so Tick, Enter and Leave have no effect.
        if (announce) Report(AntiAddictionCode::Passed, StoreMessage::AdultPassed);
        return;
    }
    // The window is checked first because it needs no backend call.
    if (!_rules.InWindow(_clock.Now())) {
        return Refuse(AntiAddictionCode::PeriodRestricted,
                      "当前不在可游戏时段，未成年人仅可在" + _rules.WindowText() + "游戏");
    }
    const bool wasCounting = _counting;
    _counting = false;  // until the day's total is known
    // Adding 0 seconds changes nothing and returns the total for the day.
    _backend.AddPlaySeconds(
        _objectId, _clock.Now().date, 0, OnMain<int>([this, announce, wasCounting](BackendResult<int> result) {
            if (!_watching) return;
            if (!result.value) {
                return Refuse(AntiAddictionCode::InternalError,
                              result.error ? result.error->message : StoreMessage::StorageUnavailable);
            }
            const int budget = _rules.minorDailyMinutes * 60;
            if (*result.value >= budget)
                return Refuse(AntiAddictionCode::DurationLimited, StoreMessage::DurationLimited);
            // Whole minutes, rounded up: with 3600 seconds allowed and 1230 played, 2370 remain
            // and (2370 + 59) / 60 gives 40. At 20:45 the window leaves 15, so 15 is reported.
            const int budgetLeft = (budget - *result.value + 59) / 60;
            const int windowLeft = _rules.windowEndMinute - _clock.Now().minuteOfDay;
            if (announce) {
                char message[96];
                std::snprintf(message, sizeof message, "未成年人今日还可游戏%d分钟", std::min(budgetLeft, windowLeft));
                Report(AntiAddictionCode::Passed, message);
            }
            // Uses exact seconds rather than the rounded minutes; in that example min(2370, 900)
            // ends play in 900 seconds.
            PlanWarnings(std::min<double>(budget - *result.value, windowLeft * 60.0), announce);
            // Two quick Enter calls can both be waiting for an answer; the second to arrive must
            // not restart the count.
            if (!_counting) {
                _counting = true;
                if (!wasCounting) _lastCounter = _clock.PlaySeconds();
            }
        }));
}

void AntiAddiction::Record(bool check) {
    const double now = _clock.PlaySeconds();
    // A counter that has not advanced adds nothing, so the pending time never shrinks here.
    if (now > _lastCounter) _pendingSeconds += now - _lastCounter;
    _lastCounter = now;
    const int whole = static_cast<int>(std::floor(_pendingSeconds));
    // With `check` the call goes out even for 0 seconds, since the day's total is needed for the
    // rules.
    if (whole <= 0 && !check) return;
    // Only whole seconds are sent and the fraction is kept: 60.4 writes 60 and carries 0.4 into
    // the next write.
    _pendingSeconds -= whole;
    _backend.AddPlaySeconds(_objectId, _clock.Now().date, whole, OnMain<int>([this, check](BackendResult<int> result) {
                                if (!_watching) return;
                                if (!result.value) {
                                    if (!check) return;  // a lost write on the way out is logged by the backend
                                    return Refuse(
                                        AntiAddictionCode::InternalError,
                                        result.error ? result.error->message : StoreMessage::StorageUnavailable);
                                }
                                if (!check) return;
                                // The window takes precedence: when it has closed and the budget
                                // is used up as well, PeriodRestricted is the answer.
                                if (!_rules.InWindow(_clock.Now())) {
                                    return Refuse(AntiAddictionCode::PeriodRestricted,
                                                  "当前不在可游戏时段，未成年人仅可在" + _rules.WindowText() + "游戏");
                                }
                                if (*result.value >= _rules.minorDailyMinutes * 60) {
                                    Refuse(AntiAddictionCode::DurationLimited, StoreMessage::DurationLimited);
                                }
                            }));
}

void AntiAddiction::Tick() {
    if (!_counting) return;
    const double now = _clock.PlaySeconds();
    const double left = _endsAt - now;
    // Clearing the bit gives each warning once per plan. After a long gap between calls both can
    // appear in the same call.
    if ((_warningsDue & 1) != 0 && left <= 5 * 60) {
        _warningsDue &= ~1;
        Toast(StoreMessage::MinutesWarning, 5);
    }
    if ((_warningsDue & 2) != 0 && left <= 60) {
        _warningsDue &= ~2;
        Toast(StoreMessage::MinutesWarning, 1);
    }
    // Counts the carried fraction too. Record moves _lastCounter forward, so the next check falls
    // about a minute later. Reaching _endsAt refuses nothing by itself; the refusal comes from
    // this check.
    if (now - _lastCounter + _pendingSeconds >= 60) Record(true);
}

void AntiAddiction::Leave() {
    if (!_counting) return;
    // Books the time up to now without re-checking. The time until Enter isn't counted, because
    // Enter moves _lastCounter.
    Record(false);
    _counting = false;
}

void AntiAddiction::Enter() {
    // After a refusal _watching is false, so Enter can't resume play; that takes a new Startup.
    if (!_watching || _counting || _realName != RealNameState::Minor) return;
    _lastCounter = _clock.PlaySeconds();
    // The window or the day may have changed while away, so the rules are checked again; a pass
    // stays silent and only a refusal is reported.
    Evaluate(false);
}

void AntiAddiction::Exit() {
    if (_counting) Record(false);
    // Tests the id rather than _watching, so a player already refused still gets Exited, while a
    // second Exit in a row reports nothing.
    const bool wasWatched = !_objectId.empty();
    ++_generation;
    _watching = false;
    _counting = false;
    _objectId.clear();
    if (wasWatched) Report(AntiAddictionCode::Exited, StoreMessage::Exited);
}

}  // namespace store
