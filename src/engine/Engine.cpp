// Engine: the frame loop.
//
// Re-entry rules: hooks and behaviours added during a frame wait in a pending list
// until the next frame begins; removal only marks an entry dead (it is compacted at the
// start of the next frame), so iteration by index never sees a moved element and a
// hook removing itself is not destroyed while it runs.
//
// [SECTION] index: Impl (hook and behaviour lists) · construction · hooks and checks ·
// behaviours · RunFrame (the frame's stages in order) · Run and RunFrames · EngineCheck ·
// quit, pause and focus
#include "engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <mutex>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {
namespace {

Engine* gCurrent = nullptr;
// The current engine's backend for WakeFromAnyThread, guarded for worker threads.
std::mutex gWakeMutex;
IBackend* gWakeBackend = nullptr;

constexpr double kMaxFrameDelta = 0.1;  // a stall (debugger, suspend) counts as one slow frame
// The first frames of a run with nothing to show yet (a game opening its first panels a
// frame after it starts) are neither presented nor paced: its first picture is the first
// that shows anything, and it comes at once. Past them an empty frame is a picture too.
constexpr long kBlankStartFrames = 2;

bool IsAppEvent(InputEventType type) {
    switch (type) {
        case InputEventType::Quit:
        case InputEventType::Pause:
        case InputEventType::Resume:
        case InputEventType::FocusGained:
        case InputEventType::FocusLost: return true;
        default: return false;
    }
}

}  // namespace

struct Engine::Impl {
    enum class HookKind { Stage, Input, Render, Present, EventSource, Busy, Wake };

    struct HookEntry {
        int id = 0;
        HookKind kind = HookKind::Stage;
        FrameStage stage = FrameStage::Update;
        Hook hook;
        InputHook inputHook;
        RenderHook renderHook;
        EventSource eventSource;
        std::function<bool()> busy;
        std::function<std::optional<double>()> wake;
        bool removed = false;
    };

    struct BehaviourEntry {
        std::shared_ptr<Behaviour> behaviour;
        bool removed = false;
    };

    std::vector<HookEntry> hooks;
    std::vector<HookEntry> pendingHooks;
    std::vector<BehaviourEntry> behaviours;
    std::vector<BehaviourEntry> pendingBehaviours;
    std::vector<InputEvent> events;
    std::vector<InputEvent> stashedEvents;  // gathered by Run while it waited
    DrawList drawList;
    DrawList lastPresented;  // what the screen shows now
    bool presentedOnce = false;
    long presents = 0;
    long framesRun = 0;
    bool holdInput = false;  // a frame that only lets slept time pass (Run)
    int nextId = 1;
    bool inFrame = false;
    int notifying = 0;  // behaviour loops running (application events are sent outside frames too)
    bool quitSent = false;

    [[nodiscard]] bool HasNewcomers() const {
        if (!pendingHooks.empty() || !pendingBehaviours.empty()) return true;
        return std::any_of(behaviours.begin(), behaviours.end(), [](const BehaviourEntry& b) {
            return !b.removed && b.behaviour->IsEnabled() && !b.behaviour->_started;
        });
    }

    int Add(HookEntry entry) {
        entry.id = nextId++;
        int id = entry.id;
        // Busy and wake checks are read between frames, so they take effect at once.
        if (inFrame && entry.kind != HookKind::Busy && entry.kind != HookKind::Wake) {
            pendingHooks.push_back(std::move(entry));
        } else {
            hooks.push_back(std::move(entry));
        }
        return id;
    }

    void Compact() {
        std::erase_if(hooks, [](const HookEntry& h) { return h.removed; });
        for (auto& h : pendingHooks) {
            if (!h.removed) hooks.push_back(std::move(h));
        }
        pendingHooks.clear();
        std::erase_if(behaviours, [](const BehaviourEntry& b) { return b.removed; });
        for (auto& b : pendingBehaviours) {
            if (!b.removed) behaviours.push_back(std::move(b));
        }
        pendingBehaviours.clear();
    }

    void RunStage(FrameStage stage) {
        for (size_t i = 0; i < hooks.size(); ++i) {
            if (hooks[i].removed || hooks[i].kind != HookKind::Stage || hooks[i].stage != stage) continue;
            Hook hook = hooks[i].hook;  // a copy: the hook may remove itself
            hook();
        }
    }

    template <typename Fn>
    void ForEachBehaviour(Fn&& fn, bool enabledOnly) {
        ++notifying;
        for (size_t i = 0; i < behaviours.size(); ++i) {
            if (behaviours[i].removed) continue;
            std::shared_ptr<Behaviour> b = behaviours[i].behaviour;  // kept alive if removed inside
            if (enabledOnly && !b->IsEnabled()) continue;
            fn(*b);
        }
        --notifying;
    }

    // Application hooks reach pending behaviours too: they exist already.
    template <typename Fn>
    void ForEachBehaviourAll(Fn&& fn) {
        ++notifying;
        ForEachBehaviour(fn, false);
        for (size_t i = 0; i < pendingBehaviours.size(); ++i) {
            if (pendingBehaviours[i].removed) continue;
            std::shared_ptr<Behaviour> b = pendingBehaviours[i].behaviour;
            fn(*b);
        }
        --notifying;
    }
};

Engine* Engine::Current() { return gCurrent; }

Engine::Engine(std::unique_ptr<IBackend> backend) : _backend(std::move(backend)), _impl(std::make_unique<Impl>()) {
    assert(_backend && "Engine needs a backend");
    if (gCurrent != nullptr) Log::Warning("a second Engine replaces the current one");
    gCurrent = this;
    {
        std::lock_guard lock(gWakeMutex);
        gWakeBackend = _backend.get();
    }
    Time::Reset();
}

Engine::~Engine() {
    _impl->Compact();
    // Destroy in reverse order of addition, so later behaviours (which may depend on
    // earlier ones) go first.
    auto behaviours = std::move(_impl->behaviours);
    for (auto it = behaviours.rbegin(); it != behaviours.rend(); ++it) {
        Behaviour& b = *it->behaviour;
        if (b._enabled) b.OnDisable();
        b.OnDestroy();
        b._attached = false;
    }
    behaviours.clear();
    {
        std::lock_guard lock(gWakeMutex);
        if (gWakeBackend == _backend.get()) gWakeBackend = nullptr;
    }
    _backend->Shutdown();
    if (gCurrent == this) gCurrent = nullptr;
}

int Engine::AddHook(FrameStage stage, Hook hook) {
    Impl::HookEntry e;
    e.kind = Impl::HookKind::Stage;
    e.stage = stage;
    e.hook = std::move(hook);
    return _impl->Add(std::move(e));
}

int Engine::AddInputHook(InputHook hook) {
    Impl::HookEntry e;
    e.kind = Impl::HookKind::Input;
    e.inputHook = std::move(hook);
    return _impl->Add(std::move(e));
}

int Engine::AddRenderHook(RenderHook hook) {
    Impl::HookEntry e;
    e.kind = Impl::HookKind::Render;
    e.renderHook = std::move(hook);
    return _impl->Add(std::move(e));
}

int Engine::AddPresentHook(Hook hook) {
    Impl::HookEntry e;
    e.kind = Impl::HookKind::Present;
    e.hook = std::move(hook);
    return _impl->Add(std::move(e));
}

int Engine::AddEventSource(EventSource source) {
    Impl::HookEntry e;
    e.kind = Impl::HookKind::EventSource;
    e.eventSource = std::move(source);
    return _impl->Add(std::move(e));
}

int Engine::AddBusyCheck(std::function<bool()> isBusy) {
    Impl::HookEntry e;
    e.kind = Impl::HookKind::Busy;
    e.busy = std::move(isBusy);
    return _impl->Add(std::move(e));
}

void Engine::RemoveHook(int id) {
    for (auto* list : {&_impl->hooks, &_impl->pendingHooks}) {
        for (auto& h : *list) {
            if (h.id == id) h.removed = true;
        }
    }
}

int Engine::AddWakeCheck(std::function<std::optional<double>()> nextDue) {
    Impl::HookEntry e;
    e.kind = Impl::HookKind::Wake;
    e.wake = std::move(nextDue);
    return _impl->Add(std::move(e));
}

std::optional<double> Engine::SecondsUntilWake() const {
    std::optional<double> earliest;
    for (const auto& h : _impl->hooks) {
        if (h.kind != Impl::HookKind::Wake || h.removed) continue;
        if (std::optional<double> due = h.wake(); due && (!earliest || *due < *earliest)) earliest = due;
    }
    const double scale = Time::TimeScale();
    if (!earliest || !(scale > 0)) return std::nullopt;
    return std::max(0.0, (*earliest - Time::Now()) / scale);
}

void Engine::WakeFromAnyThread() {
    std::lock_guard lock(gWakeMutex);
    if (gWakeBackend != nullptr) gWakeBackend->Wake();
}

long Engine::PresentCount() const { return _impl->presents; }

bool Engine::IsBusy() const {
    for (const auto& h : _impl->hooks) {
        if (h.kind == Impl::HookKind::Busy && !h.removed && h.busy()) return true;
    }
    return false;
}

void Engine::AddBehaviour(std::shared_ptr<Behaviour> behaviour) {
    if (!behaviour) return;
    if (behaviour->_attached) {
        Log::Warning("a behaviour was added to the engine twice; the second add is ignored");
        return;
    }
    behaviour->_attached = true;
    behaviour->_started = false;
    Impl::BehaviourEntry entry{behaviour, false};
    if (_impl->inFrame) {
        _impl->pendingBehaviours.push_back(entry);
    } else {
        _impl->behaviours.push_back(entry);
    }
    behaviour->Awake();
    if (behaviour->_attached && behaviour->_enabled) behaviour->OnEnable();
}

void Engine::RemoveBehaviour(Behaviour* behaviour) {
    if (behaviour == nullptr) return;
    for (auto* list : {&_impl->behaviours, &_impl->pendingBehaviours}) {
        for (auto& entry : *list) {
            if (entry.removed || entry.behaviour.get() != behaviour) continue;
            entry.removed = true;
            std::shared_ptr<Behaviour> keep = entry.behaviour;
            if (!_impl->inFrame && _impl->notifying == 0) {
                // Outside a frame and its notifications nothing iterates, so the entry
                // can go at once; `keep` holds the object until its hooks have run.
                _impl->Compact();
            }
            if (keep->_enabled) keep->OnDisable();
            keep->OnDestroy();
            keep->_attached = false;
            return;
        }
    }
}

void Engine::RunFrame(double dt) {
    Impl& im = *_impl;
    im.Compact();
    im.inFrame = true;

    // 1. Time, input, application events.
    Time::BeginFrame(dt);
    _backend->BeginFrame(dt < 0 ? 0 : dt);
    im.events.clear();
    im.events.swap(im.stashedEvents);
    if (!im.holdInput) _backend->PumpEvents(im.events, 0);
    for (size_t i = 0; i < im.hooks.size(); ++i) {
        if (im.hooks[i].removed || im.hooks[i].kind != Impl::HookKind::EventSource) continue;
        EventSource source = im.hooks[i].eventSource;
        source(im.events);
    }
    for (const InputEvent& ev : im.events) {
        switch (ev.type) {
            case InputEventType::Quit: RequestQuit(); break;
            case InputEventType::Pause: SendPause(true); break;
            case InputEventType::Resume: SendPause(false); break;
            case InputEventType::FocusGained: SendFocus(true); break;
            case InputEventType::FocusLost: SendFocus(false); break;
            default: break;
        }
        if (IsAppEvent(ev.type)) continue;
        for (size_t i = 0; i < im.hooks.size(); ++i) {
            if (im.hooks[i].removed || im.hooks[i].kind != Impl::HookKind::Input) continue;
            InputHook hook = im.hooks[i].inputHook;
            hook(ev);
        }
    }
    im.RunStage(FrameStage::Input);

    // 2. Update.
    im.RunStage(FrameStage::Update);
    im.ForEachBehaviour(
        [](Behaviour& b) {
            if (!b._started) {
                b._started = true;
                b.Start();
            }
        },
        true);
    im.ForEachBehaviour(
        [](Behaviour& b) {
            // A behaviour disabled by another's Start still has not started.
            if (b._started) b.Update();
        },
        true);

    // 3-4. Tasks, tweens, late update.
    im.RunStage(FrameStage::Tasks);
    im.RunStage(FrameStage::Tweens);
    im.ForEachBehaviour(
        [](Behaviour& b) {
            if (b._started) b.LateUpdate();
        },
        true);
    im.RunStage(FrameStage::LateUpdate);

    // 5. Render and present.
    im.drawList = DrawList{};
    im.RunStage(FrameStage::Render);
    for (size_t i = 0; i < im.hooks.size(); ++i) {
        if (im.hooks[i].removed || im.hooks[i].kind != Impl::HookKind::Render) continue;
        RenderHook hook = im.hooks[i].renderHook;
        hook(im.drawList);
    }
    // An unchanged frame is not drawn again: an idle screen costs a comparison, not a
    // redraw. The backend says when the screen itself went stale (exposed, resized, art
    // arrived).
    ++im.framesRun;
    const bool blankStart = !im.presentedOnce && im.framesRun <= kBlankStartFrames && im.drawList == DrawList{};
    if (!blankStart && (!im.presentedOnce || _backend->NeedsRedraw() || !(im.drawList == im.lastPresented))) {
        _backend->Present(im.drawList);
        im.presentedOnce = true;
        ++im.presents;
        std::swap(im.lastPresented, im.drawList);
    }
    for (size_t i = 0; i < im.hooks.size(); ++i) {
        if (im.hooks[i].removed || im.hooks[i].kind != Impl::HookKind::Present) continue;
        Hook hook = im.hooks[i].hook;
        hook();
    }

    im.inFrame = false;
    if (_quitRequested && !im.quitSent) {
        im.quitSent = true;
        im.ForEachBehaviourAll([](Behaviour& b) { b.OnApplicationQuit(); });
    }
}

void Engine::Run(int maxFps) {
    Impl& im = *_impl;
    const int fps = (maxFps <= 0 || maxFps > 60) ? 60 : maxFps;
    const double minFrame = 1.0 / fps;
    double last = _backend->NowSeconds();
    bool first = true;
    while (!_quitRequested) {
        // The first frame, and behaviours or hooks still to run for the first time, come
        // at once: a start-up does not sleep until the first timer.
        const bool idle = !first && !IsBusy() && !im.HasNewcomers();
        first = false;
        double wait = 0;
        if (idle) {
            // Until an event or the next moment something waits for; no timer of our own.
            const std::optional<double> due = SecondsUntilWake();
            wait = due ? *due : std::numeric_limits<double>::infinity();
            if (wait > 0) _backend->PumpEvents(im.stashedEvents, wait);
        }
        double now = _backend->NowSeconds();
        // Pace to the frame rate; waiting in the pump lets input end the wait early.
        const bool blankStart = !im.presentedOnce && im.framesRun < kBlankStartFrames;
        while (!blankStart && now - last < minFrame && !_quitRequested) {
            _backend->PumpEvents(im.stashedEvents, minFrame - (now - last));
            double after = _backend->NowSeconds();
            if (after == now && im.stashedEvents.empty()) break;  // a clock that does not move
            now = after;
        }
        // A stall beyond the sleep we asked for (a suspended machine) is cut like a busy one.
        double elapsed = std::max(0.0, now - last);
        if (idle && std::isfinite(wait)) elapsed = std::min(elapsed, std::max(wait, 0.0) + minFrame);
        last = now;
        if (!idle) {
            RunFrame(std::min(elapsed, kMaxFrameDelta));  // a stall counts as one slow frame
            continue;
        }
        // Our own idle sleep is real time the timers must see (or the 60 s save drifts to
        // minutes). When input ended a long one, the sleep passes first, without it.
        if (elapsed > kMaxFrameDelta && !im.stashedEvents.empty()) {
            std::vector<InputEvent> held;
            held.swap(im.stashedEvents);
            im.holdInput = true;
            RunFrame(elapsed - minFrame);
            im.holdInput = false;
            held.insert(held.end(), im.stashedEvents.begin(), im.stashedEvents.end());
            im.stashedEvents.swap(held);
            elapsed = minFrame;
            if (_quitRequested) break;
        }
        RunFrame(elapsed);
    }
    if (!im.quitSent) {
        im.quitSent = true;
        im.ForEachBehaviourAll([](Behaviour& b) { b.OnApplicationQuit(); });
    }
}

void Engine::RunFrames(int frames, double dt) {
    for (int i = 0; i < frames && !_quitRequested; ++i) RunFrame(dt);
    if (_quitRequested && !_impl->quitSent) {
        _impl->quitSent = true;
        _impl->ForEachBehaviourAll([](Behaviour& b) { b.OnApplicationQuit(); });
    }
}

EngineCheck EngineCheck::Busy(std::function<bool()> isBusy) {
    EngineCheck check;
    if (Engine* engine = Engine::Current()) {
        check._engine = engine;
        check._id = engine->AddBusyCheck(std::move(isBusy));
    }
    return check;
}

EngineCheck EngineCheck::Wake(std::function<std::optional<double>()> nextDue) {
    EngineCheck check;
    if (Engine* engine = Engine::Current()) {
        check._engine = engine;
        check._id = engine->AddWakeCheck(std::move(nextDue));
    }
    return check;
}

void EngineCheck::Reset() {
    if (_engine != nullptr && Engine::Current() == _engine) _engine->RemoveHook(_id);
    _engine = nullptr;
}

void Engine::RequestQuit() {
    if (_quitRequested) return;
    _quitRequested = true;
    _backend->OnQuitRequested();
}

void Engine::SendPause(bool paused) {
    _impl->ForEachBehaviourAll([paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void Engine::SendFocus(bool focused) {
    _impl->ForEachBehaviourAll([focused](Behaviour& b) { b.OnApplicationFocus(focused); });
}

}  // namespace engine
