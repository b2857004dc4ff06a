/*
 * Tests the static timers, events and input state of Observable. The fixture resets that state and
 * builds an engine on the headless backend, and Frame advances it by a chosen number of seconds,
 * so timing is exact and needs no real waiting. Timer tests add callbacks, run frames and compare
 * what fired and when. Hook and input tests set the frame time through Time::BeginFrame and then
 * call Observable themselves. Callbacks capture test locals by reference, so none may fire after
 * its test has ended.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "game/core/FrameStages.h"
#include "game/core/Observable.h"
#include "game/core/ResetRegistry.h"

using game::Action;
using game::Observable;

namespace {

// Timers run in the engine's own frames, with the game's frame stages installed; tests of
// the hooks, the events and the input feed call them directly.
class ObservableTest : public ::testing::Test {
protected:
    // Static state is reset before the new engine exists; the stages are installed last because
    // they need that engine.
    void SetUp() override {
        game::RunResets({game::CoreResets()});
        eng = std::make_unique<engine::Engine>(std::make_unique<engine::HeadlessBackend>());
        game::InstallFrameStages(*eng);
    }
    // Some tests leave looping timers or subscriptions behind, and later tests count timers from
    // zero. The resets run while the engine is still alive, and only then is it destroyed.
    void TearDown() override {
        game::RunResets({game::CoreResets()});
        eng.reset();
    }
    void Frame(double dt) { eng->RunFrame(dt); }

    std::unique_ptr<engine::Engine> eng;
};

// The defaults let a pointer event omit the key; a key event passes an empty position.
engine::InputEvent Ev(engine::InputEventType type, engine::Vec2 position = {},
                      engine::KeyCode key = engine::KeyCode::Unknown) {
    engine::InputEvent e;
    e.type = type;
    e.position = position;
    e.key = key;
    return e;
}

// A plain function is used where a test must name the same callback again: a second Action built
// from its address matches the first one.
int g_fired = 0;
void CountFiring() { ++g_fired; }

}  // namespace

TEST_F(ObservableTest, LoopCountsAndPeriods) {
    // The period is in seconds, or in frames when isFrame is set; dt is the simulated length of
    // each frame in seconds.
    struct Case {
        const char* name;
        float period;
        int loopCount;
        bool isFrame;
        double dt;
        int frames;
        std::vector<int> expectedFrames;  // 1-based frames in which the timer fires
        bool aliveAfter;
    };
    // In the overshoot case 0.75 + 0.75 = 1.5 fires in frame 2 and the spare 0.5 is lost, so the
    // next firing is in frame 4; carrying it over would give 0.5 + 0.75 and fire in frame 3.
    // Likewise a frame period of 1.5 is reached at a count of 2 and starts again from zero, which
    // gives 2, 4, 6. Loop counts of 0 and -1 both repeat without end.
    const Case cases[] = {
        {"60 s once at 1 s per frame", 60, 1, false, 1.0, 70, {60}, false},
        {"1 s repeating (loop 0)", 1, 0, false, 0.5, 6, {2, 4, 6}, true},
        {"10 s loop (-1)", 10, -1, false, 5.0, 7, {2, 4, 6}, true},
        {"3 firings then gone", 1, 3, false, 1.0, 6, {1, 2, 3}, false},
        {"overshoot is dropped", 1, 2, false, 0.75, 4, {2, 4}, false},
        {"frame period 1, ten times", 1, 10, true, 0.016, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false},
        {"frame period 2", 2, 0, true, 0.016, 6, {2, 4, 6}, true},
        {"frame period 1.5", 1.5f, 0, true, 0.016, 6, {2, 4, 6}, true},
        {"zero delta: seconds stand still", 1, 1, false, 0.0, 5, {}, true},
        {"zero delta: frames still count", 2, 1, true, 0.0, 3, {2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A repeating timer from the previous case would still refer to that case's fired and
        // frame, which no longer exist.
        Observable::Reset();
        std::vector<int> fired;
        int frame = 0;
        // The id is kept rather than the timer, because a finished timer is gone by the time
        // HasTimer is asked.
        const int64_t id =
            Observable::AddTimer(c.period, Action<>([&] { fired.push_back(frame); }), c.loopCount, c.isFrame)->guid;
        // The loop advances the captured variable itself, so the callback records the number of
        // the frame it fires in.
        for (frame = 1; frame <= c.frames; ++frame) Frame(c.dt);
        EXPECT_EQ(fired, c.expectedFrames);
        EXPECT_EQ(Observable::HasTimer(id), c.aliveAfter);
    }
}

TEST_F(ObservableTest, PauseKeepsTheRemainingTime) {
    int fired = 0;
    const int64_t id = Observable::Delay(5, Action<>([&] { ++fired; }));
    Frame(2);  // 3 s left
    Observable::SetPause(id, true);
    // Ten seconds pass, more than the three left, so a pause that merely delayed the call would
    // fire as soon as it was lifted.
    for (int i = 0; i < 10; ++i) Frame(1);
    EXPECT_EQ(fired, 0);
    Observable::SetPause(id, false);
    // One of the three remaining seconds is still left after this frame.
    Frame(2);
    EXPECT_EQ(fired, 0);
    Frame(1);
    EXPECT_EQ(fired, 1);

    int a = 0, b = 0;
    Observable::DelayLoop(1, Action<>([&] { ++a; }));
    Observable::DelayLoop(1, Action<>([&] { ++b; }));
    // Without the pause, the 5 s frame would fire both loops once and the sum below would be 4
    // instead of 2.
    Observable::SetPauseAll(true);
    Frame(5);
    Observable::SetPauseAll(false);
    Frame(1);
    EXPECT_EQ(a + b, 2);
    Observable::SetPause(987654, true);  // unknown id: nothing
}

TEST_F(ObservableTest, NextFrameFromACallbackFiresInTheSamePass) {
    std::vector<std::string> order;
    Observable::Delay(1, Action<>([&] {
                          order.push_back("outer");
                          // The new timer joins the list while the pass is running and is still
                          // reached by it, so both callbacks run in one frame and no timer is
                          // left.
                          Observable::NextFrame(Action<>([&] { order.push_back("inner"); }));
                      }));
    Frame(1);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_EQ(Observable::TimerCount(), 0u);

    // Created outside the pass: first step at the next pass.
    int next = 0;
    Observable::NextFrame(Action<>([&] { ++next; }));
    EXPECT_EQ(next, 0);
    // A very short frame is enough: the timer waits for a pass, not for an amount of time.
    Frame(0.016);
    EXPECT_EQ(next, 1);
}

TEST_F(ObservableTest, RemovalDuringThePass) {
    std::vector<std::string> order;
    int64_t first = 0;
    // The last firing removes the timer before its callback, so removing it there finds nothing.
    bool removedInsideLast = true;
    // The callback captures first by reference because the id is known only once Delay has
    // returned.
    first = Observable::Delay(1, Action<>([&] {
                                  order.push_back("first");
                                  removedInsideLast = Observable::RemoveTimer(first);
                              }));
    // Removing an earlier timer from a callback makes the one after the current miss the pass.
    int64_t victim = Observable::DelayLoop(1, Action<>([&] { order.push_back("victim"); }));
    // This timer loops and fires again in frame 3, but the victim's id is gone by then, so that
    // call removes nothing and no other timer loses a pass.
    Observable::DelayLoop(1, Action<>([&] {
                              order.push_back("remover");
                              Observable::RemoveTimer(victim);
                          }));
    int frame = 1;
    int skippedFiredIn = 0;
    Observable::Delay(1.5f, Action<>([&] { skippedFiredIn = frame; }));
    Frame(1);
    EXPECT_FALSE(removedInsideLast);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "victim", "remover"}));
    // Not visited in frame 1, so its 1.5 s start counting only in frame 2: without the
    // skip it would fire in frame 2 (1 + 0.5), with it in frame 4 (3 x 0.5).
    for (frame = 2; frame <= 4; ++frame) Frame(0.5);
    EXPECT_EQ(skippedFiredIn, 4);
}

TEST_F(ObservableTest, RemoveByIdCallbackAndFlag) {
    g_fired = 0;
    const int64_t a = Observable::Delay(1, Action<>(&CountFiring), 1, "ui");
    Observable::Delay(1, Action<>(&CountFiring), 1, "ui");
    Observable::Delay(1, Action<>([] {}), 1);
    Observable::Delay(1, Action<>([] {}), 1, "fx");
    EXPECT_EQ(Observable::TimerCount(), 4u);

    // Two timers here have no label, so treating an empty flag as a match would remove them.
    Observable::RemoveTimersByFlag("");  // empty: nothing, not even unlabelled timers
    EXPECT_EQ(Observable::TimerCount(), 4u);
    EXPECT_TRUE(Observable::RemoveTimer(a));
    EXPECT_FALSE(Observable::RemoveTimer(a));
    // The timer with id a has already gone, which leaves one with this callback; the second call
    // therefore finds none.
    EXPECT_TRUE(Observable::RemoveTimer(Action<>(&CountFiring)));
    EXPECT_FALSE(Observable::RemoveTimer(Action<>(&CountFiring)));
    Observable::RemoveTimersByFlag("fx");
    // The survivor is the timer created without a flag.
    EXPECT_EQ(Observable::TimerCount(), 1u);
}

TEST_F(ObservableTest, IdsNeverRepeatAndEmptyCallbacksStillCountDown) {
    std::vector<int64_t> ids;
    for (int i = 0; i < 1000; ++i) ids.push_back(Observable::Delay(1, nullptr));
    // Sorting puts equal ids side by side, which is what adjacent_find needs to detect a repeat.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    // Ids are held in 64 bits but stay between 1 and the largest unsigned 32-bit value, so zero is
    // not handed out here.
    EXPECT_GE(ids.front(), 1);
    EXPECT_LE(ids.back(), 0xFFFFFFFFll);
    Frame(1);
    // A timer with nothing to call still uses up its single loop and is removed.
    EXPECT_EQ(Observable::TimerCount(), 0u);
}

TEST_F(ObservableTest, BehaviourHooksRaiseEventsOverASnapshot) {
    Observable behaviour;
    std::vector<std::string> order;
    Action<> late([&] { order.push_back("added during raise"); });
    Action<> update([&] {
        order.push_back("update");
        // Update raises the event over the subscribers present at the start, so late is added now
        // but not called until the next raise.
        Observable::OnUpdate.Add(late);
    });
    Observable::OnUpdate.Add(update);
    Observable::Delay(1, Action<>([&] { order.push_back("timer"); }));
    // Sets a frame time of one second without running an engine frame; the Update call below then
    // completes the 1 s timer, before it raises OnUpdate.
    engine::Time::BeginFrame(1);
    behaviour.Update();
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "update"}));
    // Left subscribed, this callback would run again in the second Update and add late once more.
    Observable::OnUpdate.Remove(update);
    order.clear();
    behaviour.Update();
    EXPECT_EQ(order, (std::vector<std::string>{"added during raise"}));

    std::vector<std::string> app;
    // Pause and focus each use one event for both directions, with the bool telling them apart.
    Observable::OnAppPause.Add(Action<bool>([&](bool p) { app.push_back(p ? "pause" : "resume"); }));
    Observable::OnAppFocus.Add(Action<bool>([&](bool f) { app.push_back(f ? "focus" : "blur"); }));
    Observable::OnAppQuit.Add(Action<>([&] { app.push_back("quit"); }));
    Observable::OnLateUpdate.Add(Action<>([&] { app.push_back("late"); }));
    behaviour.OnApplicationPause(true);
    behaviour.OnApplicationPause(false);
    behaviour.OnApplicationFocus(false);
    behaviour.LateUpdate();
    behaviour.OnApplicationQuit();
    EXPECT_EQ(app, (std::vector<std::string>{"pause", "resume", "blur", "late", "quit"}));
}

TEST_F(ObservableTest, InputStateIsPerFrame) {
    using engine::InputEventType;
    using engine::KeyCode;
    // Each BeginFrame starts a new input frame: the Down and Up answers hold only in the frame of
    // their event, while GetKey and GetMouseButton hold until release.
    engine::Time::BeginFrame(0.016);
    Observable::FeedInput(Ev(InputEventType::PointerDown, {10, 20}));
    Observable::FeedInput(Ev(InputEventType::KeyDown, {}, KeyCode::Space));
    // The event names no button, and a pointer press counts as button 0.
    EXPECT_TRUE(Observable::GetMouseButtonDown(0));
    EXPECT_TRUE(Observable::GetMouseButton(0));
    EXPECT_FALSE(Observable::GetMouseButton(1));
    EXPECT_TRUE(Observable::GetKeyDown(KeyCode::Space));
    EXPECT_EQ(Observable::MousePos(), (engine::Vec2{10, 20}));

    engine::Time::BeginFrame(0.016);
    // Space is still held from the frame before, so this event is not a new press and GetKeyDown
    // stays false.
    Observable::FeedInput(Ev(InputEventType::KeyDown, {}, KeyCode::Space));  // auto-repeat
    Observable::FeedInput(Ev(InputEventType::PointerMove, {30, 40}));
    EXPECT_FALSE(Observable::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Observable::GetKey(KeyCode::Space));
    EXPECT_FALSE(Observable::GetMouseButtonDown(0));
    EXPECT_EQ(Observable::MousePos(), (engine::Vec2{30, 40}));

    engine::Time::BeginFrame(0.016);
    Observable::FeedInput(Ev(InputEventType::PointerUp, {30, 40}));
    Observable::FeedInput(Ev(InputEventType::KeyUp, {}, KeyCode::Space));
    EXPECT_TRUE(Observable::GetMouseButtonUp(0));
    EXPECT_TRUE(Observable::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Observable::GetKey(KeyCode::Space));
    EXPECT_FALSE(Observable::GetMouseButton(0));
}

TEST_F(ObservableTest, EventSubscriptionsMayRepeatAndRemoveDropsTheLastOne) {
    g_fired = 0;
    Observable::OnUpdate.Add(Action<>(&CountFiring));
    Observable::OnUpdate.Add(Action<>(&CountFiring));
    Observable::OnUpdate.Raise();
    EXPECT_EQ(g_fired, 2);
    // Each Remove cancels one Add, so one subscription stays and the next raise takes the count
    // from 2 to 3.
    Observable::OnUpdate.Remove(Action<>(&CountFiring));
    Observable::OnUpdate.Raise();
    EXPECT_EQ(g_fired, 3);
    Observable::OnUpdate.Remove(Action<>(&CountFiring));
    Observable::OnUpdate.Remove(Action<>(&CountFiring));  // none left: nothing
    Observable::OnUpdate.Raise();
    EXPECT_EQ(g_fired, 3);
    EXPECT_EQ(Observable::OnUpdate.Count(), 0u);
}
