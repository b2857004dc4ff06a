// Observable: the game's per-frame driver and its timers.
//
// As an engine::Behaviour placed once in the start scene, its hooks become static
// events: Update runs the timers (OnUpdateTimer) then raises OnUpdate; LateUpdate
// raises OnLateUpdate; application pause / focus / quit raise OnAppPause / OnAppFocus /
// OnAppQuit. OnFixedUpdate exists for code that wants it, but the engine has no
// physics step, so only RaiseFixedUpdate() raises it.
//
// [SECTION] Timers
// Periods are seconds of scaled game time (engine::Time::DeltaTime) or frames. One pass
// per frame walks the timers in creation order by position, re-reading the count:
//   - a paused timer is left alone (its remaining time is kept);
//   - a timer fires when its remaining time reaches 0 or less; the overshoot is
//     dropped; on its last firing it is removed before its callback runs;
//   - a timer created by a callback during the pass is visited in the same pass (so
//     NextFrame from a timer callback fires in that frame); one created outside the
//     pass gets its first step at the next pass;
//   - removing a timer at or before the current position from inside a callback makes
//     the timer after the current one miss this pass.
// Timer ids never repeat within a run (a counter from 1, skipping ids still in use
// after wrapping at 2^32), so RemoveTimer(id) can only remove the caller's own timer.
//
// [SECTION] Events
// Subscribing and unsubscribing replace the subscriber list; a raise calls the list as
// it was when the raise began (a subscriber removed meanwhile is still called once,
// one added meanwhile waits for the next raise). The same callback may be subscribed
// more than once; Remove drops its last occurrence.
//
// [SECTION] Input
// A small input state fed by the engine side: the integrator registers
// `engine.AddInputHook(&Observable::FeedInput)`. "Down"/"Up" are true during the frame
// (engine::Time::FrameCount) in which the event arrived. Mouse button 0 is the pointer
// (left button or first touch); other indices are never pressed.
//
// Main thread only. `Reset()` forgets every timer, subscriber and input state (tests).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "game/core/Delegate.h"
#include "game/core/TimerInfo.h"

namespace game {

namespace detail {
struct InputKeyState {
    bool held = false;
    int64_t downFrame = -1;  // engine frame of the last press
    int64_t upFrame = -1;    // engine frame of the last release
};
}  // namespace detail

template <typename... Args>
class FrameEvent {
public:
    void Add(Action<Args...> callback) {
        auto next = std::make_shared<std::vector<Action<Args...>>>(*_list);
        next->push_back(std::move(callback));
        _list = std::move(next);
    }
    void Remove(const Action<Args...>& callback) {
        for (auto i = _list->size(); i-- > 0;) {
            if ((*_list)[i] == callback) {
                auto next = std::make_shared<std::vector<Action<Args...>>>(*_list);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                _list = std::move(next);
                return;
            }
        }
    }
    void Raise(Args... args) const {
        const auto snapshot = _list;
        for (const auto& callback : *snapshot) callback(args...);
    }
    [[nodiscard]] std::size_t Count() const { return _list->size(); }
    void Clear() { _list = std::make_shared<const std::vector<Action<Args...>>>(); }

private:
    std::shared_ptr<const std::vector<Action<Args...>>> _list = std::make_shared<const std::vector<Action<Args...>>>();
};

class Observable : public engine::Behaviour {
    using KeyState = detail::InputKeyState;
    struct State {
        FrameEvent<> onUpdate;
        FrameEvent<> onLateUpdate;
        FrameEvent<> onFixedUpdate;
        FrameEvent<bool> onAppPause;
        FrameEvent<bool> onAppFocus;
        FrameEvent<> onAppQuit;
        std::vector<std::shared_ptr<TimerInfo>> timerInfos;
        uint32_t lastGuid = 0;
        bool guidWrapped = false;
        engine::Vec2 mousePos;
        std::vector<KeyState> keys;
        KeyState pointer;
    };
    static State _s;

public:
    // Engine hooks. Awake gives the current engine a busy check (frame timers) and a wake
    // check (the earliest end of a timer of game time), so an idle loop sleeps until then.
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;
    static void RaiseFixedUpdate();

    // Frame events.
    static inline FrameEvent<>& OnUpdate = _s.onUpdate;
    static inline FrameEvent<>& OnLateUpdate = _s.onLateUpdate;
    static inline FrameEvent<>& OnFixedUpdate = _s.onFixedUpdate;
    static inline FrameEvent<bool>& OnAppPause = _s.onAppPause;
    static inline FrameEvent<bool>& OnAppFocus = _s.onAppFocus;
    static inline FrameEvent<>& OnAppQuit = _s.onAppQuit;

    // Timers. All but AddTimer return the new timer's id.
    static std::shared_ptr<TimerInfo> AddTimer(float count, Action<> callback, int loopCount, bool isFrame,
                                               std::string flag = {});
    static int64_t Delay(float second, Action<> callback, int loopCount = 1, std::string flag = {});
    static int64_t DelayLoop(float second, Action<> callback);
    static int64_t DelayFrame(float frameCount, Action<> callback, int loopCount = 1);
    static int64_t NextFrame(Action<> callback);
    static int64_t DelayFrameLoop(float frameCount, Action<> callback);
    [[nodiscard]] static int64_t GetGuid();

    // True when at least one timer was removed.
    static bool RemoveTimer(int64_t guid);
    static bool RemoveTimer(const Action<>& callback);
    // Nothing for an empty flag (timers without a label are never matched).
    static void RemoveTimersByFlag(const std::string& flag);
    static void SetPause(int64_t guid, bool isPause);
    static void SetPauseAll(bool isPause);
    static void OnUpdateTimer();
    [[nodiscard]] static std::size_t TimerCount() { return _s.timerInfos.size(); }
    [[nodiscard]] static bool HasTimer(int64_t guid);

    // Input shortcuts.
    static void FeedInput(const engine::InputEvent& event);
    [[nodiscard]] static engine::Vec2 MousePos() { return _s.mousePos; }
    [[nodiscard]] static bool GetKey(engine::KeyCode key);
    [[nodiscard]] static bool GetKeyDown(engine::KeyCode key);
    [[nodiscard]] static bool GetKeyUp(engine::KeyCode key);
    [[nodiscard]] static bool GetMouseButton(int index);
    [[nodiscard]] static bool GetMouseButtonDown(int index);
    [[nodiscard]] static bool GetMouseButtonUp(int index);

    static void Reset();

private:
    static KeyState& Key(engine::KeyCode key);

    engine::EngineCheck _busy;
    engine::EngineCheck _wake;
};

inline Observable::State Observable::_s;

}  // namespace game
