/*
 * Turns the engine's per-frame hooks into timer steps and event raises, and keeps a small record
 * of pointer and key state. The timers, subscribers and input all sit in the static `_s`, so they
 * outlive the component, which itself owns just the two checks that tell the engine when to stay
 * awake. Input is stored as frame numbers, so FeedInput has to run in the same frame as the
 * queries that ask about a press or release.
 */
#include "game/core/Observable.h"

#include <algorithm>
#include <utility>

#include "engine/Engine.h"
#include "engine/Time.h"

namespace game {

void Observable::Awake() {
    // Timers tell an idle loop when it must wake: frame counts need every frame, periods
    // of game time their earliest end.
    _busy = engine::EngineCheck::Busy([] {
        return std::any_of(_s.timerInfos.begin(), _s.timerInfos.end(),
                           [](const auto& t) { return t->isFrame && !t->isPuase; });
    });
    // With 2.5 and 0.8 seconds left at time 10, the answer is 10.8; with no running timer of this
    // kind it is empty. The clamp covers a timer created with a zero or negative period, which is
    // due now and not in the past.
    _wake = engine::EngineCheck::Wake([]() -> std::optional<double> {
        std::optional<double> earliest;
        for (const auto& t : _s.timerInfos) {
            if (t->isFrame || t->isPuase) continue;
            const double due = engine::Time::Now() + std::max(0.f, t->current);
            if (!earliest || due < *earliest) earliest = due;
        }
        return earliest;
    });
}

// Only the checks go away here; the timers stay in `_s` and resume when another instance calls
// Update.
void Observable::OnDestroy() {
    _busy.Reset();
    _wake.Reset();
}

void Observable::Update() {
    OnUpdateTimer();
    OnUpdate.Raise();
}

void Observable::LateUpdate() { OnLateUpdate.Raise(); }
void Observable::OnApplicationPause(bool paused) { OnAppPause.Raise(paused); }
void Observable::OnApplicationFocus(bool focused) { OnAppFocus.Raise(focused); }
void Observable::OnApplicationQuit() { OnAppQuit.Raise(); }
void Observable::RaiseFixedUpdate() { OnFixedUpdate.Raise(); }

// [SECTION] Timers

int64_t Observable::GetGuid() {
    // Ids only need checking against live timers once the counter has wrapped (after four
    // billion timers in one run).
    do {
        // Unsigned overflow takes 4294967295 to 0, which is replaced by 1, so 0 is never handed
        // out as an id.
        ++_s.lastGuid;
        if (_s.lastGuid == 0) {
            _s.lastGuid = 1;
            _s.guidWrapped = true;
        }
    } while (_s.guidWrapped && HasTimer(_s.lastGuid));
    return _s.lastGuid;
}

bool Observable::HasTimer(int64_t guid) {
    return std::any_of(_s.timerInfos.begin(), _s.timerInfos.end(), [guid](const auto& t) { return t->guid == guid; });
}

std::shared_ptr<TimerInfo> Observable::AddTimer(float count, Action<> callback, int loopCount, bool isFrame,
                                                std::string flag) {
    auto timer = std::make_shared<TimerInfo>();
    timer->guid = GetGuid();
    // Starting with the full period means a NextFrame timer goes from 1 to 0 in its first pass and
    // fires there.
    timer->target = timer->current = count;
    timer->callback = std::move(callback);
    timer->loopCount = loopCount;
    timer->isFrame = isFrame;
    timer->flag = std::move(flag);
    _s.timerInfos.push_back(timer);
    return timer;
}

int64_t Observable::Delay(float second, Action<> callback, int loopCount, std::string flag) {
    return AddTimer(second, std::move(callback), loopCount, false, std::move(flag))->guid;
}

int64_t Observable::DelayLoop(float second, Action<> callback) { return Delay(second, std::move(callback), -1); }

int64_t Observable::DelayFrame(float frameCount, Action<> callback, int loopCount) {
    return AddTimer(frameCount, std::move(callback), loopCount, true)->guid;
}

int64_t Observable::NextFrame(Action<> callback) { return AddTimer(1, std::move(callback), 1, true)->guid; }

int64_t Observable::DelayFrameLoop(float frameCount, Action<> callback) {
    return DelayFrame(frameCount, std::move(callback), -1);
}

namespace {
template <typename Pred>
bool RemoveWhere(std::vector<std::shared_ptr<TimerInfo>>& timers, Pred pred) {
    const auto before = timers.size();
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const auto& t) { return pred(*t); }), timers.end());
    return timers.size() != before;
}
}  // namespace

bool Observable::RemoveTimer(int64_t guid) {
    return RemoveWhere(_s.timerInfos, [guid](const TimerInfo& t) { return t.guid == guid; });
}

// Takes out every timer whose callback compares equal, unlike FrameEvent::Remove, which drops one
// subscription.
bool Observable::RemoveTimer(const Action<>& callback) {
    return RemoveWhere(_s.timerInfos, [&callback](const TimerInfo& t) { return t.callback == callback; });
}

void Observable::RemoveTimersByFlag(const std::string& flag) {
    if (flag.empty()) return;
    RemoveWhere(_s.timerInfos, [&flag](const TimerInfo& t) { return t.flag == flag; });
}

void Observable::SetPause(int64_t guid, bool isPause) {
    for (const auto& t : _s.timerInfos) {
        if (t->guid == guid) {
            t->isPuase = isPause;
            return;
        }
    }
}

// Pauses are plain flags and don't nest: passing false also resumes timers that were paused one by
// one, and a timer added later starts unpaused.
void Observable::SetPauseAll(bool isPause) {
    for (const auto& t : _s.timerInfos) t->isPuase = isPause;
}

void Observable::OnUpdateTimer() {
    // Walks by index because a callback may add or remove timers, which would invalidate
    // iterators. The index is signed since removing the timer at position 0 takes it to -1 before
    // the loop steps on.
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(_s.timerInfos.size()); ++i) {
        TimerInfo& countdown = *_s.timerInfos[static_cast<std::size_t>(i)];
        if (countdown.isPuase) continue;
        countdown.current -= countdown.isFrame ? 1.f : engine::Time::DeltaTime();
        if (countdown.current > 0) continue;
        // Held from here: the last firing removes the timer before its callback runs.
        const std::shared_ptr<TimerInfo> t = _s.timerInfos[static_cast<std::size_t>(i)];
        // A count of 3 fires at 3, 2 and 1 and is removed at 1. A count of 0 or -1 moves further
        // below zero and so passes by that test.
        const int old = t->loopCount;
        t->loopCount = old - 1;
        // Count and period are renewed before the callback, so changes it makes to its own timer
        // are kept. With a period of 1.0, 0.3 left and a step of 0.5, the next period starts at
        // 1.0, not 0.8.
        t->current = t->target;
        if (old == 1) {
            RemoveTimer(t->guid);
            // The next timer has moved into this slot, so stepping back keeps it from being
            // skipped.
            i -= 1;
        }
        if (t->callback) t->callback();
    }
}

// [SECTION] Input

Observable::KeyState& Observable::Key(engine::KeyCode key) {
    // The table grows to fit the highest key asked for, even by a query. Growth can move the
    // entries, so a returned reference holds only until the next call.
    const auto index = static_cast<std::size_t>(key);
    if (_s.keys.size() <= index) _s.keys.resize(index + 1);
    return _s.keys[index];
}

void Observable::FeedInput(const engine::InputEvent& event) {
    const int64_t frame = engine::Time::FrameCount();
    switch (event.type) {
        case engine::InputEventType::PointerDown:
            _s.mousePos = event.position;
            if (!_s.pointer.held) _s.pointer.downFrame = frame;
            _s.pointer.held = true;
            break;
        case engine::InputEventType::PointerUp:
            _s.mousePos = event.position;
            // A release without a press before it leaves no stamp. Since press and release have
            // separate stamps, a tap that starts and ends within one frame reports both down and
            // up.
            if (_s.pointer.held) _s.pointer.upFrame = frame;
            _s.pointer.held = false;
            break;
        case engine::InputEventType::PointerMove: _s.mousePos = event.position; break;
        case engine::InputEventType::KeyDown: {
            KeyState& k = Key(event.key);
            if (!k.held) k.downFrame = frame;  // auto-repeat is not a new press
            k.held = true;
            break;
        }
        case engine::InputEventType::KeyUp: {
            KeyState& k = Key(event.key);
            if (k.held) k.upFrame = frame;
            k.held = false;
            break;
        }
        default: break;
    }
}

bool Observable::GetKey(engine::KeyCode key) { return Key(key).held; }
bool Observable::GetKeyDown(engine::KeyCode key) { return Key(key).downFrame == engine::Time::FrameCount(); }
bool Observable::GetKeyUp(engine::KeyCode key) { return Key(key).upFrame == engine::Time::FrameCount(); }
bool Observable::GetMouseButton(int index) { return index == 0 && _s.pointer.held; }
bool Observable::GetMouseButtonDown(int index) {
    return index == 0 && _s.pointer.downFrame == engine::Time::FrameCount();
}
bool Observable::GetMouseButtonUp(int index) { return index == 0 && _s.pointer.upFrame == engine::Time::FrameCount(); }

// `_s` is assigned in place, which keeps the public event references and the engine checks valid,
// as they name its members. Ids start again from 1, so one saved from before may match a new
// timer.
void Observable::Reset() {
    // Timers and subscribers die after the swap: a callback's captures see a fresh state.
    State old = std::exchange(_s, State{});
}

}  // namespace game
