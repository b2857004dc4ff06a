/*
 * Exercises a static pool that hands out objects through Get and takes them back through Retrieve,
 * using small classes whose hooks record what the pool does. OnReusing and OnRetrieve write to a
 * shared trace, so the tests can check the order of calls as well as the counts. Idle objects live
 * in static state, one queue per class, so the fixture empties the pool around each test. The
 * remaining tests cover lookup by run-time type, resizing of lists and the text listing of the
 * queues.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "game/core/ObjectPool.h"

using game::Args;
using game::ObjectPool;
using game::ObjectPoolItem;

namespace {

// Shared by the hooks of all PoolBase objects, so it shows the order of calls across objects;
// SetUp clears it.
std::vector<std::string> g_trace;

struct PoolBase : ObjectPoolItem {
    int reused = 0;
    int retrieved = 0;
    std::string lastArg;
    void OnReusing(const Args& args) override {
        ++reused;
        g_trace.push_back("reusing");
        // The pointer form of any_cast gives null for another type, so an empty list or a
        // non-string first argument leaves lastArg as it was.
        if (!args.empty())
            if (const auto* s = std::any_cast<std::string>(&args[0])) lastArg = *s;
    }
    void OnRetrieve() override {
        ++retrieved;
        g_trace.push_back("retrieve");
    }
};
struct PoolDerived : PoolBase {};
struct PoolOther : ObjectPoolItem {};

class ObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ObjectPool::Reset();
        g_trace.clear();
    }
    void TearDown() override { ObjectPool::Reset(); }
};

}  // namespace

TEST_F(ObjectPoolTest, GetAfterRetrieveReusesTheSameObjectWithHooksInOrder) {
    // Nothing is idle yet, so this object is newly made, and still OnReusing runs once with the
    // arguments.
    PoolBase* a = ObjectPool::Get<PoolBase>({std::string("first")});
    EXPECT_EQ(a->reused, 1);
    EXPECT_EQ(a->lastArg, "first");
    ObjectPool::Retrieve(a);
    PoolBase* b = ObjectPool::Get<PoolBase>({std::string("second")});
    EXPECT_EQ(a, b);
    // The counters carry on from the first use because the pool returned the same instance.
    EXPECT_EQ(b->reused, 2);
    EXPECT_EQ(b->retrieved, 1);
    EXPECT_EQ(b->lastArg, "second");
    EXPECT_EQ(g_trace, (std::vector<std::string>{"reusing", "retrieve", "reusing"}));
    ObjectPool::Retrieve(b);
}

TEST_F(ObjectPoolTest, ObjectsAreFiledUnderTheirOwnClassWhateverTheStaticType) {
    PoolDerived* d = ObjectPool::Get<PoolDerived>();
    ObjectPool::Retrieve<PoolBase>(d);  // named as its base class
    EXPECT_EQ(ObjectPool::IdleCount(typeid(PoolBase)), 0u);
    EXPECT_EQ(ObjectPool::IdleCount(typeid(PoolDerived)), 1u);
    PoolBase* base = ObjectPool::Get<PoolBase>();
    // The only idle object belongs to the PoolDerived queue, so the request for PoolBase had to
    // make a new one.
    EXPECT_NE(static_cast<PoolBase*>(d), base);  // a base never receives a derived idle object
    EXPECT_EQ(ObjectPool::Get<PoolDerived>(), d);
    ObjectPool::Retrieve(base);
    ObjectPool::Retrieve(d);
}

TEST_F(ObjectPoolTest, IdleQueuesAreBoundedPerClass) {
    std::vector<PoolOther*> out;
    // Nothing is given back during this loop, so each Get makes a distinct object and ten more
    // exist than the queue can hold.
    for (std::size_t i = 0; i < ObjectPool::MaxIdlePerClass + 10; ++i) out.push_back(ObjectPool::Get<PoolOther>());
    for (auto* o : out) ObjectPool::Retrieve(o);  // the extra ten are destroyed (ASan sees no leak)
    EXPECT_EQ(ObjectPool::IdleCount(typeid(PoolOther)), ObjectPool::MaxIdlePerClass);
}

TEST_F(ObjectPoolTest, RetrievingAnIdleObjectTwiceIsRefused) {
    PoolBase* a = ObjectPool::Get<PoolBase>();
    ObjectPool::Retrieve(a);
    // Capture starts after the valid Retrieve, so the one error counted below comes from the
    // second call.
    engine::LogCapture log;
    ObjectPool::Retrieve(a);
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, "already idle"), 1);
    EXPECT_EQ(ObjectPool::IdleCount(typeid(PoolBase)), 1u);
    ObjectPool::Retrieve(static_cast<PoolBase*>(nullptr));  // nothing
}

TEST_F(ObjectPoolTest, RunTimeKeyNeedsARegisteredType) {
    struct NeverRegistered : ObjectPoolItem {};
    engine::LogCapture log;
    EXPECT_EQ(ObjectPool::Get(typeid(NeverRegistered)), nullptr);
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, "no factory registered for NeverRegistered"), 1);

    // Registration supplies what lookup by type_info alone lacks: a way to build the class when
    // its queue is empty.
    ObjectPool::RegisterType<PoolDerived>();
    ObjectPoolItem* item = ObjectPool::Get(typeid(PoolDerived));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(typeid(*item), typeid(PoolDerived));
    ObjectPool::Retrieve(item);
}

TEST_F(ObjectPoolTest, ResetCountShrinksFromTheEndAndGrowsWithNewObjects) {
    std::vector<PoolBase*> list;
    ObjectPool::ResetCount(list, 5);
    ASSERT_EQ(list.size(), 5u);
    PoolBase* fourth = list[3];
    PoolBase* fifth = list[4];
    ObjectPool::ResetCount(list, 3);
    EXPECT_EQ(list.size(), 3u);
    // Given back last first, so the queue hands out the fifth, then the fourth.
    std::vector<int> refreshed;
    // The queue supplies two of the four added objects and the other two are new. The callback
    // runs for all seven positions, including the three that stayed in the list.
    ObjectPool::ResetCount<PoolBase>(list, 7, [&refreshed](PoolBase*, int i) { refreshed.push_back(i); });
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[3], fifth);
    EXPECT_EQ(list[4], fourth);
    EXPECT_EQ(refreshed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    ObjectPool::ResetCount(list, 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(ObjectPoolTest, ClareDropsOneQueueAndProfilerListsTheRest) {
    ObjectPool::Retrieve(ObjectPool::Get<PoolBase>());
    ObjectPool::Retrieve(ObjectPool::Get<PoolOther>());
    // This Get takes back the object idled on the line above, so the PoolOther queue ends with one
    // entry, not two.
    ObjectPool::Retrieve(ObjectPool::Get<PoolOther>());
    std::string text;
    ObjectPool::GetBuildProfilerInfo(text);
    EXPECT_EQ(text, " PoolBase   queue:1\n PoolOther   queue:1\n");  // the same object twice
    ObjectPool::Clare<PoolBase>();
    text.clear();
    ObjectPool::GetBuildProfilerInfo(text);
    EXPECT_EQ(text, " PoolOther   queue:1\n");
}
