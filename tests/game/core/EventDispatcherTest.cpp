/*
 * Exercises the two ways EventDispatcher delivers an event. Direct listeners run inside Broadcast;
 * once an argument listener exists, Broadcast also queues its arguments, and BroadcastArgs later
 * hands them on, oldest first. Listeners and queues are static, so the fixture resets them around
 * each test. Several tests change the listeners during a broadcast, because the outcome depends on
 * the list being walked by index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "game/core/EventDispatcher.h"

using engine::LogLevel;
using game::Action;
using game::EventDispatcher;
using game::EventsType;

namespace {

struct Bead {
    int index = 0;
    std::string skin;
};

struct Panel {
    std::vector<int> seen;
    void OnRefreshBead(Bead bead) { seen.push_back(bead.index); }
};

class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { EventDispatcher::Reset(); }
    void TearDown() override { EventDispatcher::Reset(); }
};

}  // namespace

TEST_F(EventDispatcherTest, DuplicateRegistrationLogsOnceAndTheHandlerRunsOncePerBead) {
    Panel panel;
    engine::LogCapture log;
    EventDispatcher::Register<Bead>(EventsType::OnClickBead, Action<Bead>(&panel, &Panel::OnRefreshBead));
    // This is a separate Action, but it names the same object and method and so equals the first.
    // The second registration is refused, and the Unregister below finds the listener by the same
    // rule.
    EventDispatcher::Register<Bead>(EventsType::OnClickBead, Action<Bead>(&panel, &Panel::OnRefreshBead));
    EXPECT_EQ(log.Count(LogLevel::Error, " 重复注册事件: OnClickBead"), 1);
    EXPECT_EQ(log.Entries().size(), 1u);
    EventDispatcher::Broadcast(EventsType::OnClickBead, Bead{4, "201"});
    EventDispatcher::Broadcast(EventsType::OnClickBead, Bead{5, "201"});
    EXPECT_EQ(panel.seen, (std::vector<int>{4, 5}));

    // Disabled panel: no listener, nothing queued, no message.
    EventDispatcher::Unregister<Bead>(EventsType::OnClickBead, Action<Bead>(&panel, &Panel::OnRefreshBead));
    EXPECT_EQ(EventDispatcher::GetCallbackCount(EventsType::OnClickBead), 0);
    EventDispatcher::Broadcast(EventsType::OnClickBead, Bead{6, "201"});
    EXPECT_EQ(panel.seen.size(), 2u);
    EXPECT_EQ(EventDispatcher::GetQueuedArgCount(EventsType::OnClickBead), 0u);
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(EventDispatcherTest, ReentryFollowsTheIndexWalk) {
    engine::LogCapture log;  // c registers `late` again in the second walk
    std::vector<std::string> calls;
    // Declared before they are assigned, because a's handler refers to a itself and c's to late.
    Action<int> a, b, c, late;
    late = Action<int>([&](int) { calls.push_back("late"); });
    a = Action<int>([&](int) {
        calls.push_back("a");
        EventDispatcher::Unregister(EventsType::OnSellingClick, a);  // shifts b onto a's slot
    });
    b = Action<int>([&](int) { calls.push_back("b"); });
    c = Action<int>([&](int) {
        calls.push_back("c");
        EventDispatcher::Register(EventsType::OnSellingClick, late);  // appended: same walk
    });
    // The walk goes: a at index 0 removes itself, b slides to index 0, and index 1 is now c, so b
    // is missed. c then appends late at index 2, which the same walk still reaches.
    for (const auto& cb : {a, b, c}) EventDispatcher::Register(EventsType::OnSellingClick, cb);

    EventDispatcher::Broadcast(EventsType::OnSellingClick, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "late"}));
    calls.clear();
    // The list is now b, c, late. c tries to register late again, which is refused and logged, so
    // late runs once.
    EventDispatcher::Broadcast(EventsType::OnSellingClick, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "c", "late"}));
    EXPECT_EQ(log.Count(LogLevel::Error, " 重复注册事件: OnSellingClick"), 1);
}

TEST_F(EventDispatcherTest, LastListenerRemovingItselfEndsTheWalkSafely) {
    int calls = 0;
    Action<> self;
    // The only listener leaves the list while it runs. The walk has to compare its index with the
    // current count; a count taken beforehand would lead it past the end.
    self = Action<>([&] {
        ++calls;
        EventDispatcher::Unregister(EventsType::OnClickBead, self);
    });
    EventDispatcher::Register(EventsType::OnClickBead, self);
    EventDispatcher::Broadcast(EventsType::OnClickBead);
    EventDispatcher::Broadcast(EventsType::OnClickBead);
    EXPECT_EQ(calls, 1);
}

TEST_F(EventDispatcherTest, ListenersOfAnotherShapeAreSkippedWithAnError) {
    int ints = 0, pairs = 0, refs = 0;
    EventDispatcher::Register(EventsType::OnSellingClick, Action<int>([&](int v) { ints += v; }));
    EventDispatcher::Register(EventsType::OnSellingClick, Action<int, int>([&](int, int) { ++pairs; }));
    EventDispatcher::Register(EventsType::OnSellingClick, Action<const int&>([&](const int& v) { refs += v; }));
    engine::LogCapture log;
    // The error for the two-argument listener does not end the walk: the listener registered after
    // it still gets its 3.
    EventDispatcher::Broadcast(EventsType::OnSellingClick, 3);
    EXPECT_EQ(ints, 3);
    EXPECT_EQ(refs, 3);  // a const reference listener matches a value broadcast
    EXPECT_EQ(pairs, 0);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "listener of OnSellingClick takes other arguments"), 1);
    // A plain call would convert 3.5 to int, but here the types must match. All three listeners
    // are refused, adding three errors to the earlier one.
    EventDispatcher::Broadcast(EventsType::OnSellingClick, 3.5);  // double: nobody matches
    EXPECT_EQ(ints, 3);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "OnSellingClick"), 4);
}

TEST_F(EventDispatcherTest, ArgumentQueueHandsOnOneRecordPerCall) {
    std::vector<int> handed;
    // Without an argument listener nobody could collect the record, so none is kept and the queue
    // starts empty.
    EventDispatcher::Broadcast(EventsType::OnSellingClick, 0);  // no argument listener yet: not queued
    EventDispatcher::RegisterArgs(EventsType::OnSellingClick, Action<int>([&](int v) { handed.push_back(v); }));
    EXPECT_EQ(EventDispatcher::GetArgCallbackCount(EventsType::OnSellingClick), 1);
    for (int page : {1, 2, 3}) EventDispatcher::Broadcast(EventsType::OnSellingClick, page);
    // Takes the oldest of the records 1, 2 and 3 and leaves two behind; draining the queue needs
    // one call per record.
    EventDispatcher::BroadcastArgs<int>(EventsType::OnSellingClick);
    EXPECT_EQ(handed, (std::vector<int>{1}));
    EXPECT_EQ(EventDispatcher::GetQueuedArgCount(EventsType::OnSellingClick), 2u);

    // A record asked for with other types is consumed with an error and reaches nobody.
    engine::LogCapture log;
    // The record at the front is 2, so that value is lost. The next call with the right type
    // therefore gets 3.
    EventDispatcher::BroadcastArgs<float>(EventsType::OnSellingClick);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "queued arguments of OnSellingClick"), 1);
    EXPECT_EQ(EventDispatcher::GetQueuedArgCount(EventsType::OnSellingClick), 1u);
    EventDispatcher::BroadcastArgs<int>(EventsType::OnSellingClick);
    EXPECT_EQ(handed, (std::vector<int>{1, 3}));
    EventDispatcher::BroadcastArgs<int>(EventsType::OnSellingClick);  // empty queue: nothing
    // The single entry is the type error above; asking an empty queue is silent.
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(EventDispatcherTest, MultiArgumentRecordsAndClearArgs) {
    std::string got;
    int direct = 0;
    EventDispatcher::Register(EventsType::OnClickBead,
                              Action<int, std::string, float>([&](int, std::string, float) { ++direct; }));
    EventDispatcher::RegisterArgs(EventsType::OnClickBead,
                                  Action<int, std::string, float>([&](int a, std::string b, float c) {
                                      // Joins the three arguments into one text, so 1, "x" and 2.0
                                      // give "1x2" and a swapped or mixed record would show.
                                      got = std::to_string(a) + b + std::to_string(static_cast<int>(c));
                                  }));
    EventDispatcher::Broadcast(EventsType::OnClickBead, 1, std::string("x"), 2.f);
    // Queues a record without calling the direct listeners, which is why direct stays at 1. The
    // older record is still the first to be handed on.
    EventDispatcher::EnqueueArgs(EventsType::OnClickBead, 9, std::string("y"), 8.f);
    EXPECT_EQ(direct, 1);
    EventDispatcher::BroadcastArgs<int, std::string, float>(EventsType::OnClickBead);
    EXPECT_EQ(got, "1x2");
    // Drops the waiting record and the argument listeners but keeps the direct listener. With no
    // argument listener left, the next Broadcast queues nothing.
    EventDispatcher::ClearArgs();
    EXPECT_EQ(EventDispatcher::GetQueuedArgCount(EventsType::OnClickBead), 0u);
    EXPECT_EQ(EventDispatcher::GetArgCallbackCount(EventsType::OnClickBead), 0);
    EXPECT_EQ(EventDispatcher::GetCallbackCount(EventsType::OnClickBead), 1);
    EventDispatcher::Broadcast(EventsType::OnClickBead, 1, std::string("x"), 2.f);
    EXPECT_EQ(direct, 2);
    EXPECT_EQ(EventDispatcher::GetQueuedArgCount(EventsType::OnClickBead), 0u);
}

TEST_F(EventDispatcherTest, UnregisteringUnknownCallbacksDoesNothing) {
    engine::LogCapture log;
    // No listener was ever registered for this event, so removal must cope with an event it has no
    // entry for.
    EventDispatcher::Unregister(EventsType::OnClickBead, Action<int>([](int) {}));
    EventDispatcher::UnregisterArgs(EventsType::OnClickBead, Action<int>([](int) {}));
    EventDispatcher::Broadcast(EventsType::OnClickBead, 1);
    EXPECT_TRUE(log.Entries().empty());
    // A value without a name is shown as its number, so a message can still be formed for it.
    EXPECT_EQ(game::EventsTypeName(static_cast<EventsType>(7)), "7");
}
