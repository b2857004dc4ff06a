// AntiAddiction: the store's real-name check and the minors' play limits.
//
// Each account has a real-name state. Startup(account) checks the signed-in player:
//   * unverified: the real-name sheet is shown once (adult / minor / close); closing
//     answers RealNameClosed (9002) and the state stays unverified; a choice is stored;
//   * adult: Passed (500);
//   * minor: PeriodRestricted (1030) outside the play window, DurationLimited (1050)
//     when today's budget is used up, else Passed (500) with the minutes left.
// A minor's play time counts from a passing start-up until Leave or Exit (Enter resumes
// it) and is stored per account and local day; every full minute of play it is written
// and the rules are checked again, answering only refusals. After a refusal, or after
// Exit (answered with Exited, 1000), nothing more is counted or reported.
//
// A refusal for the play limits (1030, 1050) is first explained to the player by a notice
// (ISheetPresenter::ShowLimitNotice, see RefusalNoticeParts) and reaches the callback only
// once the notice is dismissed; without a presenter it is reported at once. The notice
// also offers to switch account: that answers SwitchAccount (1001) instead of the refusal.
// Other results, 9002 included (the player closed the sheet himself), are reported
// without a notice.
//
// A minor who may play is told the minutes left (the day's budget or the window, whichever
// ends first) by a toast when the start-up check passes, and again 5 and 1 minutes before
// the end (ShowToast, StoreMessage::MinutesLeft / MinutesWarning); a warning whose moment
// has passed already at the start is not given.
//
// Every result reaches the callback given to Init through the poster, never inside the
// call. Play time is read from the injected clock's monotonic counter, the window from
// its local time. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "store/ISheetPresenter.h"
#include "store/IStoreBackend.h"
#include "store/Poster.h"
#include "store/SheetText.h"
#include "store/StoreClock.h"
#include "tasks/Owner.h"

namespace store {

struct AntiAddictionConfig {
    std::string gameIdentifier;
    bool useStoreLogin = true;
    bool showSwitchAccount = false;
};

using AntiAddictionCallback = std::function<void(int code, const std::string& message)>;

// The minors' limits, from the settings "store.minorDailyMinutes" (default 60),
// "store.minorWindowStart" / "store.minorWindowEnd" ("HH:MM", default "20:00"–"21:00",
// end after start, same day) and "store.minorDays" (comma-separated Mon…Sun, default
// "Fri,Sat,Sun"). A bad value logs a warning naming the key and keeps its default.
struct AntiAddictionRules {
    int minorDailyMinutes = 60;
    int windowStartMinute = 20 * 60;
    int windowEndMinute = 21 * 60;
    unsigned dayMask = (1u << 5) | (1u << 6) | (1u << 0);  // bit = LocalTime::weekday

    [[nodiscard]] static AntiAddictionRules FromSettings();
    [[nodiscard]] bool InWindow(const LocalTime& time) const;
    // "周五、周六、周日20:00-21:00"
    [[nodiscard]] std::string WindowText() const;
    // When a minor may next start playing after `now`: "今天20:00", "明天20:00", "周五20:00"
    // (later this week, Monday first), "下周五20:00" (next week); empty when no day is
    // allowed. `laterDay` skips what is left of today (its budget is used up).
    [[nodiscard]] std::string NextPlayText(const LocalTime& now, bool laterDay) const;
    // The notice message for refusal `code` (PeriodRestricted or DurationLimited) at `now`:
    // the reason and when play is possible again. Empty for any other code.
    [[nodiscard]] std::string RefusalNotice(int code, const LocalTime& now) const;

    // The same texts in parts (templates of StoreMessage, day names, clock times as
    // literals), for a presenter that phrases them itself; their Plain() is the text above.
    [[nodiscard]] SheetText WindowParts() const;
    [[nodiscard]] std::optional<SheetText> NextPlayParts(const LocalTime& now, bool laterDay) const;
    // Title NoticeTitle and the sentences: the reason, then "{0}就可以再来玩了。" when
    // play is possible again. No sentences for any other code.
    [[nodiscard]] SheetNotice RefusalNoticeParts(int code, const LocalTime& now) const;
};

class AntiAddiction {
public:
    // `backend` and `clock` must outlive this object.
    AntiAddiction(IStoreBackend& backend, const IStoreClock& clock, Poster poster, AntiAddictionRules rules);
    ~AntiAddiction();
    AntiAddiction(const AntiAddiction&) = delete;
    AntiAddiction& operator=(const AntiAddiction&) = delete;

    void Init(AntiAddictionConfig config, AntiAddictionCallback callback);
    [[nodiscard]] bool IsInitialised() const { return static_cast<bool>(_callback); }

    // Starts watching `account` (the signed-in one); a player watched before is dropped.
    // `presenter` (nullable) shows the real-name sheet; without one an unverified account
    // is answered InternalError. Refusal notices use the presenter of SetSheetPresenter.
    void Startup(const BackendAccount& account, ISheetPresenter* presenter);
    void Exit();
    void Enter();
    void Leave();
    // Call every frame (or at least once a minute): counts play time, re-checks.
    void Tick();

    // Told (on the main thread) when a real-name choice has been stored for an account.
    void SetRealNameStoredHook(std::function<void(const std::string& objectId, RealNameState)> hook) {
        _onRealNameStored = std::move(hook);
    }

    // Non-owning, nullable: shows the notice before a refusal (see above); must outlive
    // its use or be replaced.
    void SetSheetPresenter(ISheetPresenter* presenter) { _presenter = presenter; }

    // Stops watching and reports `code` (a refusal or InternalError) to the callback; a
    // refusal of the play limits waits for its notice to be dismissed.
    void Refuse(int code, std::string message);

    [[nodiscard]] bool IsCounting() const { return _counting; }
    [[nodiscard]] const AntiAddictionRules& Rules() const { return _rules; }

private:
    void Report(int code, std::string message);
    // Checks the rules for the watched player; `announce` also reports a pass.
    void Evaluate(bool announce);
    void OnRealNameChosen(int generation, RealNameChoice choice);
    // Writes whole seconds of counted play; `check` re-checks the rules with the total.
    void Record(bool check);

    // A backend completion that hops to the main thread and runs `body(result)` only
    // while this object lives and still watches the same player.
    template <class T, class F>
    BackendDone<T> OnMain(F body);

    IStoreBackend& _backend;
    const IStoreClock& _clock;
    Poster _poster;
    AntiAddictionRules _rules;
    AntiAddictionConfig _config;
    AntiAddictionCallback _callback;
    std::function<void(const std::string&, RealNameState)> _onRealNameStored;
    ISheetPresenter* _presenter = nullptr;
    tasks::Owner _owner;  // guards answers and sheet choices that come after it is gone

    int _generation = 0;  // bumped by Startup/Exit so answers for an older player are dropped
    std::string _objectId;
    RealNameState _realName = RealNameState::Unverified;
    bool _watching = false;
    bool _counting = false;
    double _lastCounter = 0;
    double _pendingSeconds = 0;
    double _endsAt = 0;    // play counter at which today's play ends for the watched minor
    int _warningsDue = 0;  // bit 0: the 5-minute warning, bit 1: the 1-minute one
    void PlanWarnings(double secondsLeft, bool announce);
    void Toast(const char* pattern, int minutes);
};

}  // namespace store
