// PracticeView: the practice line of the game panel, under the ring — today's beads and
// the current bracelet's round ("今日 120 · 第 2 圈 · 37/108"), a daily-goal ring (a
// radial fill of today's beads over the goal, hidden without a goal), the "new round"
// button, the session chooser and focus mode.
//
// Sessions: "SessionBtn" opens "SessionCard" (moved at build to the top of the game panel,
// over everything), where a timed session (5, 10, 20 minutes of
// game time) or a target session (1 to 9 rounds of the current bracelet) starts, or the
// running one stops. While one runs the line says what is left; at its end the bell
// ("Sound/Effect/Bell") rings and the tip "本次练习完成" shows. One session at a time; a new
// one replaces the running one.
//
// The practice page: "StatsBtn" runs the stats action (the game panel: the bracelet view
// on its practice tab).
//
// Focus mode ("FocusBtn"): every other child of the game panel, and this view's buttons
// and goal ring, fade to nothing over 0.6 s and take no input; "FocusShade" dims the
// background by a third; "FocusCatcher" covers the whole window, so a tap anywhere turns
// the ring (the tap action, the ring's own tap with its pulse); "FocusCount" shows the
// round's beads in large digits under the ring. A press held 0.8 s, or ExitFocus (Escape,
// through the app), brings the interface back over 0.6 s.
//
// The game panel owns it: Build(gamePanelNode) gives the panel's child "PracticeView", or
// a new instance of the template "Prefab/UI/Main/PracticeView" placed under the panel,
// and the panel binds it with AddComp<PracticeView>, gives it its actions and calls
// Refresh after every counted bead and every refresh of its own, and OnRoundClosed for
// every closed round. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/Math.h"
#include "engine/scene/GameObject.h"
#include "game/ui/UIPanel.h"
#include "tasks/Tasks.h"

namespace game {

class UIImageComp;
class UITextComp;

class PracticeView : public UIBaseView {
public:
    static constexpr const char* kTemplatePath = "Prefab/UI/Main/PracticeView";
    static constexpr const char* kBellSound = "Bell";  // Sound/Effect/Bell: a session's end
    static constexpr float kFadeSeconds = 0.6f;
    static constexpr float kShadeAlpha = 1.f / 3.f;
    static constexpr double kLongPressMilliseconds = 800;
    static constexpr int kSessionMinutes[] = {5, 10, 20};
    static constexpr int kMaxSessionRounds = 9;

    // The view's node under `gamePanelNode` (null when it cannot be built; logged).
    static engine::GameObject* Build(engine::GameObject* gamePanelNode);

    void InitProperties() override;
    void Destroy() override;
    // Phrases the line and fills the goal ring from the stored counts.
    void Refresh();
    // "今日 {0} · 第 {1} 圈 · {2}/{3}" in the current language.
    [[nodiscard]] static std::string CountText(int braceletIndex);

    void SetOnNewRound(std::function<void()> action) { _onNewRound = std::move(action); }
    void SetOnStats(std::function<void()> action) { _onStats = std::move(action); }
    // What a tap in focus mode does (the game panel: the ring's tap).
    void SetOnFocusTap(std::function<void()> action) { _onFocusTap = std::move(action); }

    // ---- sessions ----
    enum class SessionKind { None, Timed, Rounds };
    void StartTimedSession(int minutes);
    void StartRoundsSession(int rounds);
    void StopSession();
    // A round of the current bracelet closed (counts towards a target session).
    void OnRoundClosed();
    [[nodiscard]] SessionKind sessionKind() const { return _session; }
    // Game seconds left of a timed session; rounds left of a target session.
    [[nodiscard]] double SessionSecondsLeft() const;
    [[nodiscard]] int SessionRoundsLeft() const { return _sessionRounds - _sessionRoundsDone; }
    void OpenSessionCard();
    void CloseSessionCard();
    [[nodiscard]] bool IsSessionCardOpen() const;

    // ---- focus mode ----
    void EnterFocus();
    void ExitFocus();
    [[nodiscard]] bool IsFocus() const { return _focus; }

    [[nodiscard]] UITextComp* countComp() const { return _count; }
    [[nodiscard]] UIImageComp* goalFill() const { return _goalFill; }

private:
    void EndSession();
    tasks::Task<> TimedSessionTask(uint64_t generation);
    tasks::Task<> LongPressTask(uint64_t press);
    void Fade(engine::GameObject* target, float to);
    void OnCatcherDown();
    void OnCatcherUp();
    [[nodiscard]] std::string SessionText() const;

    engine::GameObject* _card = nullptr;  // "SessionCard", moved to the panel's top
    engine::Vec2 _cardPos;                // the template's card, room for the stop button included
    engine::Vec2 _cardSize;
    UITextComp* _count = nullptr;
    UITextComp* _focusCount = nullptr;
    UITextComp* _goalText = nullptr;
    UIImageComp* _goalFill = nullptr;
    std::function<void()> _onNewRound;
    std::function<void()> _onStats;
    std::function<void()> _onFocusTap;

    SessionKind _session = SessionKind::None;
    uint64_t _sessionGeneration = 0;
    double _sessionEnd = 0;  // game time a timed session ends
    int _sessionRounds = 0;
    int _sessionRoundsDone = 0;

    bool _focus = false;
    bool _pressHeld = false;
    bool _pressWasLong = false;
    uint64_t _pressGeneration = 0;
    tasks::Owner _owner;
};

}  // namespace game
