// Engine: the frame loop and the owner of the backend.
//
// One frame (RunFrame), in this fixed order:
//   1. Time::BeginFrame(dt); the backend pumps input; app events (pause, focus, quit,
//      resize) reach the behaviours; input events go to the Input stage hooks (the UI's
//      event system hit-tests and delivers them there);
//   2. Update stage hooks, then behaviours' Start (first frame) and Update — the game's
//      frame service is a behaviour: timers, then its OnUpdate subscribers;
//   3. Tasks stage (main-thread tasks whose waits are due resume);
//   4. Tweens stage; behaviours' LateUpdate; LateUpdate stage hooks;
//   5. Render stage (layout is resolved and the draw list built), then Present.
// Hooks within one stage run in the order they were added. A hook or behaviour added
// during a frame first runs in the next frame.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/backend/Backend.h"

namespace engine {

enum class FrameStage { Input, Update, Tasks, Tweens, LateUpdate, Render, Count };

class Engine {
public:
    using Hook = std::function<void()>;
    using InputHook = std::function<void(const InputEvent&)>;
    using RenderHook = std::function<void(DrawList&)>;
    // Adds events to the frame's input after the backend's own (automation scripts).
    using EventSource = std::function<void(std::vector<InputEvent>&)>;

    // The running engine; none before construction or after destruction.
    [[nodiscard]] static Engine* Current();

    explicit Engine(std::unique_ptr<IBackend> backend);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    [[nodiscard]] IBackend& Backend() { return *_backend; }

    // Stage hooks. The returned id removes the hook again (RemoveHook).
    int AddHook(FrameStage stage, Hook hook);
    int AddInputHook(InputHook hook);
    int AddRenderHook(RenderHook hook);
    // Runs after the backend presented the frame (screenshots of exactly that frame).
    int AddPresentHook(Hook hook);
    // Called right after the backend's pump, before any event is delivered; what it
    // appends is delivered like the machine's own events.
    int AddEventSource(EventSource source);
    // Removes a hook, event source or busy check. Safe inside a frame, including from
    // the hook itself: a removed hook never runs again. Unknown ids are ignored.
    void RemoveHook(int id);

    // Behaviours: the engine shares ownership; Awake and OnEnable run at once.
    void AddBehaviour(std::shared_ptr<Behaviour> behaviour);
    void RemoveBehaviour(Behaviour* behaviour);  // OnDisable (if enabled) + OnDestroy

    // Subsystems that animate report it here, so an idle window can wait for events
    // instead of spinning. The loop renders at full rate while any returns true.
    int AddBusyCheck(std::function<bool()> isBusy);
    [[nodiscard]] bool IsBusy() const;
    // Subsystems that wait for a moment of game time (timers, delays, a script's next
    // action) report it here: `nextDue` gives the game time (Time::Now seconds) at which
    // it next needs a frame, or none while it waits for nothing. An idle loop sleeps until
    // the earliest such moment or an event, with no timer of its own.
    int AddWakeCheck(std::function<std::optional<double>()> nextDue);
    // Real seconds from now to the earliest reported moment (0 when it is due); none when
    // nothing waits for a moment, or game time stands still (time scale 0).
    [[nodiscard]] std::optional<double> SecondsUntilWake() const;
    // Ends the idle sleep of the current engine's loop, if any. Safe from any thread
    // (work finished on a worker posts its result, then wakes the loop for it).
    static void WakeFromAnyThread();

    // Frames the backend was asked to present, ever. A frame is presented only when its
    // draw list differs from the one on screen or the backend asks for it (art that was
    // loading has arrived, the window was exposed or resized): an unchanged idle screen is
    // never presented again.
    [[nodiscard]] long PresentCount() const;

    // Runs one frame of `dt` unscaled seconds.
    void RunFrame(double dt);
    // Runs frames until quit is requested: real deltas from the backend's clock, paced to
    // at most `maxFps`. While nothing is busy it sleeps in the backend's event wait until
    // an event or the next wake-check moment; the time slept is real time the timers see,
    // and when an event ended a long sleep, that time passes in a frame of its own before
    // the event is delivered (so a tap's animation starts from its first step). Returns
    // when quit.
    void Run(int maxFps = 60);
    // Runs `frames` frames of `dt` each (headless automation); stops early on quit.
    void RunFrames(int frames, double dt);

    // Asks the loop to end after the current frame; OnApplicationQuit reaches the
    // behaviours once, before Run/RunFrames return.
    void RequestQuit();
    [[nodiscard]] bool QuitRequested() const { return _quitRequested; }

    // Application events raised by tests or automation as if the OS had sent them.
    void SendPause(bool paused);
    void SendFocus(bool focused);

private:
    struct Impl;
    std::unique_ptr<IBackend> _backend;
    std::unique_ptr<Impl> _impl;
    bool _quitRequested = false;
};

// One busy or wake check of the current engine, removed when this is destroyed or reset
// (if that engine still runs): for components that animate or wait while they live.
class EngineCheck {
public:
    EngineCheck() = default;
    ~EngineCheck() { Reset(); }
    EngineCheck(EngineCheck&& other) noexcept : _engine(other._engine), _id(other._id) { other._engine = nullptr; }
    EngineCheck& operator=(EngineCheck&& other) noexcept {
        if (this != &other) {
            Reset();
            _engine = other._engine;
            _id = other._id;
            other._engine = nullptr;
        }
        return *this;
    }
    EngineCheck(const EngineCheck&) = delete;
    EngineCheck& operator=(const EngineCheck&) = delete;

    // On Engine::Current(); an empty check without one.
    [[nodiscard]] static EngineCheck Busy(std::function<bool()> isBusy);
    [[nodiscard]] static EngineCheck Wake(std::function<std::optional<double>()> nextDue);
    void Reset();
    [[nodiscard]] bool Active() const { return _engine != nullptr; }

private:
    Engine* _engine = nullptr;
    int _id = 0;
};

}  // namespace engine
