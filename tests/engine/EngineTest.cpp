#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"

using namespace engine;

namespace {

using Trace = std::vector<std::string>;

class Recorder : public Behaviour {
public:
    Recorder(std::string name, Trace& trace) : _name(std::move(name)), _trace(trace) {}
    void Awake() override { Add("Awake"); }
    void Start() override { Add("Start"); }
    void Update() override { Add("Update"); }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnEnable() override { Add("OnEnable"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Add(paused ? "Pause" : "Resume"); }
    void OnApplicationFocus(bool focused) override { Add(focused ? "Focus" : "Blur"); }
    void OnApplicationQuit() override { Add("Quit"); }

private:
    void Add(const char* what) { _trace.push_back(_name + "." + what); }
    std::string _name;
    Trace& _trace;
};

struct Fixture {
    HeadlessBackend* backend;
    std::unique_ptr<Engine> engine;
    Fixture() {
        auto b = std::make_unique<HeadlessBackend>();
        backend = b.get();
        engine = std::make_unique<Engine>(std::move(b));
    }
};

}  // namespace

TEST(Engine, FrameRunsStagesAndBehavioursInOrder) {
    Trace trace;  // outlives the engine, whose shutdown still records
    Fixture f;
    f.engine->AddInputHook([&](const InputEvent& e) { trace.push_back("input-event"); });
    // Added out of stage order on purpose: the stage decides, then the order of adding.
    f.engine->AddRenderHook([&](DrawList&) { trace.push_back("render-hook"); });
    f.engine->AddPresentHook([&] { trace.push_back("present"); });
    const std::pair<FrameStage, const char*> stages[] = {
        {FrameStage::LateUpdate, "late-stage"}, {FrameStage::Render, "render-stage"},
        {FrameStage::Tweens, "tweens"},         {FrameStage::Tasks, "tasks"},
        {FrameStage::Update, "update-stage"},   {FrameStage::Input, "input-stage"},
        {FrameStage::Update, "update-stage-2"}};
    for (auto [stage, name] : stages) {
        std::string n = name;
        f.engine->AddHook(stage, [&trace, n] { trace.push_back(n); });
    }
    f.engine->AddBehaviour(std::make_shared<Recorder>("a", trace));
    f.engine->AddBehaviour(std::make_shared<Recorder>("b", trace));
    EXPECT_EQ(trace, (Trace{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    trace.clear();

    f.backend->InjectPointerDown({1, 2});
    f.engine->RunFrame(1.0 / 60);
    EXPECT_EQ(trace, (Trace{"input-event", "input-stage", "update-stage", "update-stage-2", "a.Start", "b.Start",
                            "a.Update", "b.Update", "tasks", "tweens", "a.LateUpdate", "b.LateUpdate", "late-stage",
                            "render-stage", "render-hook", "present"}));
    trace.clear();
    f.engine->RunFrame(1.0 / 60);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.Start"), 0);
    EXPECT_EQ(Time::FrameCount(), 2);
}

TEST(Engine, HooksAddedDuringAFrameStartNextFrameAndRemovalIsSafe) {
    Trace trace;  // outlives the engine, whose shutdown still records
    Fixture f;
    int selfId = 0;
    int victimId = 0;
    selfId = f.engine->AddHook(FrameStage::Update, [&] {
        trace.push_back("self");
        f.engine->RemoveHook(selfId);    // removes itself while running
        f.engine->RemoveHook(victimId);  // and a later hook of the same stage
        f.engine->AddHook(FrameStage::Update, [&] { trace.push_back("added"); });
        f.engine->AddHook(FrameStage::LateUpdate, [&] { trace.push_back("added-late"); });
    });
    victimId = f.engine->AddHook(FrameStage::Update, [&] { trace.push_back("victim"); });
    f.engine->RunFrame(0.01);
    EXPECT_EQ(trace, (Trace{"self"}));
    trace.clear();
    f.engine->RunFrame(0.01);
    EXPECT_EQ(trace, (Trace{"added", "added-late"}));
    f.engine->RemoveHook(12345);  // unknown ids are ignored
}

TEST(Engine, BehaviourAddedOrRemovedDuringAFrame) {
    Trace trace;  // outlives the engine, whose shutdown still records
    Fixture f;
    auto late = std::make_shared<Recorder>("late", trace);
    auto gone = std::make_shared<Recorder>("gone", trace);
    f.engine->AddBehaviour(gone);
    f.engine->AddHook(FrameStage::Update, [&, once = true]() mutable {
        if (!once) return;
        once = false;
        f.engine->AddBehaviour(late);
        f.engine->RemoveBehaviour(gone.get());
    });
    trace.clear();
    f.engine->RunFrame(0.01);
    EXPECT_EQ(trace, (Trace{"late.Awake", "late.OnEnable", "gone.OnDisable", "gone.OnDestroy"}));
    trace.clear();
    f.engine->RunFrame(0.01);
    EXPECT_EQ(trace, (Trace{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST(Engine, DisabledBehaviourSkipsUpdatesButGetsAppEventsAndShutdown) {
    Trace trace;
    {
        Fixture f;
        auto b = std::make_shared<Recorder>("b", trace);
        f.engine->AddBehaviour(b);
        b->SetEnabled(false);
        f.engine->RunFrame(0.01);
        f.engine->SendPause(true);
        f.engine->SendFocus(false);
        b->SetEnabled(true);
        f.engine->RunFrame(0.01);
        auto c = std::make_shared<Recorder>("c", trace);
        f.engine->AddBehaviour(c);
        trace.clear();
    }
    // Engine destruction: later behaviours go first; disabled ones skip OnDisable.
    EXPECT_EQ(trace, (Trace{"c.OnDisable", "c.OnDestroy", "b.OnDisable", "b.OnDestroy"}));
}

TEST(Engine, AppEventsReachBehavioursAndQuitEndsTheLoopOnce) {
    Trace trace;  // outlives the engine, whose shutdown still records
    Fixture f;
    f.engine->AddBehaviour(std::make_shared<Recorder>("b", trace));
    int inputEvents = 0;
    f.engine->AddInputHook([&](const InputEvent&) { ++inputEvents; });
    const InputEventType events[] = {InputEventType::Pause, InputEventType::Resume, InputEventType::FocusLost,
                                     InputEventType::FocusGained, InputEventType::Quit};
    for (auto type : events) {
        InputEvent e;
        e.type = type;
        f.backend->InjectEvent(e);
    }
    trace.clear();
    f.engine->RunFrames(100, 0.01);
    EXPECT_EQ(trace,
              (Trace{"b.Pause", "b.Resume", "b.Blur", "b.Focus", "b.Start", "b.Update", "b.LateUpdate", "b.Quit"}));
    EXPECT_EQ(inputEvents, 0);  // application events are not pointer input
    EXPECT_EQ(Time::FrameCount(), 1);
    EXPECT_EQ(f.backend->QuitRequests(), 1);
    f.engine->RequestQuit();
    f.engine->RunFrames(5, 0.01);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "b.Quit"), 1);
}

TEST(Engine, ABehaviourRemovedFromItsQuitHookDoesNotCostOthersTheirQuit) {
    // Quit is sent after the frame: removing a behaviour there must not shift the list
    // under the loop and skip the next one.
    class Leaving : public Recorder {
    public:
        Leaving(Trace& trace, Engine& engine) : Recorder("a", trace), _engine(engine) {}
        void OnApplicationQuit() override {
            Recorder::OnApplicationQuit();
            _engine.RemoveBehaviour(this);
        }

    private:
        Engine& _engine;
    };
    Trace trace;
    Fixture f;
    f.engine->AddBehaviour(std::make_shared<Leaving>(trace, *f.engine));
    f.engine->AddBehaviour(std::make_shared<Recorder>("b", trace));
    f.engine->AddBehaviour(std::make_shared<Recorder>("c", trace));
    f.engine->RunFrames(1, 0.01);
    trace.clear();
    InputEvent quit;
    quit.type = InputEventType::Quit;
    f.backend->InjectEvent(quit);
    f.engine->RunFrames(1, 0.01);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.Quit"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "b.Quit"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "c.Quit"), 1);
}

TEST(Engine, CurrentFollowsLifetime) {
    EXPECT_EQ(Engine::Current(), nullptr);
    {
        Fixture f;
        EXPECT_EQ(Engine::Current(), f.engine.get());
    }
    EXPECT_EQ(Engine::Current(), nullptr);
}

TEST(Engine, RunWaitsWhenIdleAndClampsLongFrames) {
    Fixture f;
    // A picture from the first frame on: the frames after it are paced.
    f.engine->AddRenderHook([](DrawList& list) { list.commands.emplace_back(); });
    std::vector<float> deltas;
    bool busy = true;
    f.engine->AddBusyCheck([&] { return busy; });
    // Idle, something waits for a moment 0.25 s ahead, each frame.
    f.engine->AddWakeCheck([&]() -> std::optional<double> {
        if (busy) return std::nullopt;
        return Time::Now() + 0.25;
    });
    f.engine->AddHook(FrameStage::Update, [&] {
        deltas.push_back(Time::UnscaledDeltaTime());
        if (deltas.size() == 2) f.backend->AdvanceClock(3.0);  // a stall while busy
        if (deltas.size() == 4) busy = false;
        if (deltas.size() == 6) f.engine->RequestQuit();
    });
    f.engine->Run(60);
    ASSERT_EQ(deltas.size(), 6u);
    EXPECT_FLOAT_EQ(deltas[1], 1.0f / 60);  // busy: paced at 60 fps
    EXPECT_FLOAT_EQ(deltas[2], 0.1f);       // a stall counts as one slow frame
    // Idle: the 0.25 s sleep is real time that timers must see, so it is not cut.
    EXPECT_GE(deltas[5], 0.25f);
    EXPECT_LE(deltas[5], 0.25f + 1.0f / 60 + 1e-5f);
}

// A start-up whose first frame has nothing to show (the game opens its first panels in the
// second) presents no empty picture and does not wait a frame to show the next; a run that
// shows nothing at all still presents its empty picture after that.
TEST(Engine, TheFirstFramesWithNothingToShowAreNeitherPresentedNorPaced) {
    const struct {
        int drawsFrom;  // the first frame that draws anything; 0 for none
        std::vector<long> presents;
        std::vector<double> deltas;  // each frame's wait for the frame rate
    } cases[] = {
        {2, {0, 1, 1, 1}, {0, 0, 1.0 / 60, 1.0 / 60}},
        {1, {1, 1, 1, 1}, {0, 1.0 / 60, 1.0 / 60, 1.0 / 60}},
        {0, {0, 0, 1, 1}, {0, 0, 1.0 / 60, 1.0 / 60}},
        {3, {0, 0, 1, 1}, {0, 0, 1.0 / 60, 1.0 / 60}},
    };
    for (const auto& c : cases) {
        Fixture f;
        int frame = 0;
        std::vector<long> presents;
        std::vector<double> deltas;
        f.engine->AddBusyCheck([] { return true; });
        f.engine->AddHook(FrameStage::Update, [&] {
            ++frame;
            deltas.push_back(Time::UnscaledDeltaTime());
        });
        f.engine->AddRenderHook([&](DrawList& list) {
            if (c.drawsFrom > 0 && frame >= c.drawsFrom) list.commands.emplace_back();
        });
        f.engine->AddPresentHook([&] {
            presents.push_back(f.engine->PresentCount());
            if (presents.size() == 4) f.engine->RequestQuit();
        });
        f.engine->Run(60);
        EXPECT_EQ(presents, c.presents) << "drawing from frame " << c.drawsFrom;
        ASSERT_EQ(deltas.size(), c.deltas.size());
        for (size_t i = 0; i < deltas.size(); ++i)
            EXPECT_NEAR(deltas[i], c.deltas[i], 1e-6) << "drawing from frame " << c.drawsFrom << ", frame " << i + 1;
        EXPECT_EQ(f.backend->PresentCount(), c.presents.back());
    }
}

// Idle with nothing drawn anew: no present at all, however many frames run; a frame that
// changes, or a window the system exposed, is presented once.
TEST(Engine, AnUnchangedScreenIsNeverPresentedAgain) {
    Fixture f;
    Color colour = Color::White();
    f.engine->AddRenderHook([&](DrawList& list) {
        DrawCommand c;
        c.rect = {0, 0, 10, 10};
        c.color = colour;
        list.commands.push_back(c);
    });
    f.engine->RunFrames(600, 1.0 / 60);
    EXPECT_EQ(f.engine->PresentCount(), 1);
    f.engine->RunFrames(3000, 1.0 / 60);  // nearly a minute more
    EXPECT_EQ(f.engine->PresentCount(), 1);
    colour = Color::Black();
    f.engine->RunFrames(10, 1.0 / 60);
    EXPECT_EQ(f.engine->PresentCount(), 2);
    f.backend->ExposeWindow();
    f.engine->RunFrames(10, 1.0 / 60);
    EXPECT_EQ(f.engine->PresentCount(), 3);
}

// An idle loop sleeps until the earliest moment a wake check reports, in one wait, and
// not at all for a check with nothing to wait for.
TEST(Engine, RunSleepsUntilTheEarliestWakeMoment) {
    Fixture f;
    std::vector<double> frameTimes;
    f.engine->AddWakeCheck([]() -> std::optional<double> { return std::nullopt; });
    f.engine->AddWakeCheck([]() -> std::optional<double> { return 30.0; });
    f.engine->AddWakeCheck([]() -> std::optional<double> { return 12.5; });
    f.engine->AddHook(FrameStage::Update, [&] {
        frameTimes.push_back(Time::Now());
        if (Time::Now() >= 12.5) f.engine->RequestQuit();
    });
    f.engine->Run(60);
    ASSERT_GE(frameTimes.size(), 1u);
    ASSERT_LE(frameTimes.size(), 3u);  // not a frame every quarter second
    EXPECT_NEAR(frameTimes.back(), 12.5, 1.0 / 60 + 1e-9);

    // Game time that stands still wakes nobody.
    Time::SetTimeScale(0);
    EXPECT_FALSE(f.engine->SecondsUntilWake());
    Time::SetTimeScale(1);
}

// Input that ends a long sleep is delivered after the slept time has passed in a frame of
// its own, so what it starts (a tween) begins with a short first step.
TEST(Engine, InputEndingALongSleepArrivesInAShortFrame) {
    Fixture f;
    std::vector<std::pair<float, int>> frames;  // dt, events delivered
    int events = 0;
    f.engine->AddInputHook([&](const InputEvent&) { ++events; });
    f.engine->AddHook(FrameStage::Update, [&] {
        frames.push_back({Time::UnscaledDeltaTime(), events});
        events = 0;
        if (frames.size() == 3) f.engine->RequestQuit();
    });
    // Sleeps until 5 s, where the "player" taps (the tap is queued during the wait).
    f.engine->AddWakeCheck([&]() -> std::optional<double> {
        if (Time::Now() < 4) {
            f.backend->AdvanceClock(5.0 - Time::Now() - 1.0 / 60);  // the wait, cut short by the tap
            f.backend->InjectTap({1, 1});
        }
        return 100.0;
    });
    f.engine->Run(60);
    ASSERT_EQ(frames.size(), 3u);      // the first frame comes at once
    EXPECT_GT(frames[1].first, 4.5f);  // the sleep, without the tap
    EXPECT_EQ(frames[1].second, 0);
    EXPECT_FLOAT_EQ(frames[2].first, 1.0f / 60);
    EXPECT_EQ(frames[2].second, 2);  // down and up
}

TEST(Engine, PointerEventsReachInputHooksInOrder) {
    Fixture f;
    std::vector<InputEvent> seen;
    f.engine->AddInputHook([&](const InputEvent& e) { seen.push_back(e); });
    f.backend->InjectTap({10, 20});
    f.backend->InjectKey(KeyCode::Space);
    f.backend->InjectText("功德");
    f.engine->RunFrame(0.01);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].type, InputEventType::PointerDown);
    EXPECT_EQ(seen[0].position, (Vec2{10, 20}));
    EXPECT_EQ(seen[1].type, InputEventType::PointerUp);
    EXPECT_EQ(seen[2].key, KeyCode::Space);
    EXPECT_EQ(seen[4].text, "功德");
}

TEST(Input, KeyNamesRoundTrip) {
    for (int k = static_cast<int>(KeyCode::Unknown); k <= static_cast<int>(KeyCode::F12); ++k) {
        auto key = static_cast<KeyCode>(k);
        EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
    }
    EXPECT_EQ(KeyFromName("enter"), KeyCode::Return);
    EXPECT_EQ(KeyFromName("ESC"), KeyCode::Escape);
    EXPECT_EQ(KeyFromName("num5"), KeyCode::Num5);
    EXPECT_EQ(KeyFromName("nope"), KeyCode::Unknown);
}
