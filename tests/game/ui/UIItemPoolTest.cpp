/*
 * Checks the three layers of item reuse: NodePool recycles template instances, UIItemPool recycles
 * the components attached to them, and UIItemGrid fills a container from the item pool. Most tests
 * take something out, put it back and take it again, then compare pointers, parents and counts.
 * Both pools are keyed by template path, and the item pool also keeps classes apart within one
 * path. Disabling a grid's owner is what sends its items back.
 */
#include "game/ui/UIItemPool.h"

#include <string>
#include <vector>

#include "UiFrameworkTest.h"
#include "engine/scene/Canvas.h"
#include "game/ui/NodePool.h"
#include "game/ui/UIItemGrid.h"

using namespace game;
using engine::LogLevel;

namespace {

constexpr const char* kItem = "Prefab/UI/Test/Item";
// Counts InitProperties calls across all ItemA objects, which tells a newly made item from a
// reused one. It is global because the pool creates the items, and SetUp must reset it for the
// exact counts to hold.
int g_inits = 0;

class ItemA : public UIBaseComp {
public:
    void InitProperties() override { ++g_inits; }
};
// A second class on the same template, needed to show that items are matched by class as well as
// by path.
class ItemB : public UIBaseComp {};

// Counts data updates, so a test can prove that a hidden item was left alone.
class DataItem : public UIItemBase<std::string> {
public:
    void UpdateData() override { ++updates; }
    int updates = 0;
};

class UIItemPoolTest : public uifw::UiFrameworkTest {
protected:
    void SetUp() override {
        UiFrameworkTest::SetUp();
        g_inits = 0;
        canvas = engine::Scene::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        a = engine::Scene::Create("A", canvas);
        b = engine::Scene::Create("B", canvas);
    }
    // Attaches the owner to the canvas before adding the grid to it. A test with two grids
    // attaches its owner once and adds both itself.
    template <typename Grid>
    Grid* MakeGrid(UIBaseComp& owner, engine::GameObject* container, const Args& args = {}) {
        owner.Attach(canvas);
        return owner.AddComp<Grid>(container, args);
    }
    // Lists the children's own active flags in sibling order, so surplus items that are hidden but
    // kept appear as false.
    static std::vector<bool> Active(engine::GameObject* container) {
        std::vector<bool> out;
        for (auto* c : container->Children()) out.push_back(c->ActiveSelf());
        return out;
    }
    engine::GameObject *canvas = nullptr, *a = nullptr, *b = nullptr;
};

// RefCount is the number of instances handed out and Count() the number idle. Get raises the first
// and Put moves one across to the second.
TEST_F(UIItemPoolTest, NodePoolRecyclesInstancesAndCountsThoseOut) {
    engine::GameObject* first = NodePool::Get(kItem, a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NodePool::Info(kItem)->RefCount, 1);
    // Moves the instance off the origin so that the reset done by the next Get can be seen.
    first->transform().SetLocalPosition({5, 6, 0});
    NodePool::Put(kItem, first);
    EXPECT_EQ(NodePool::Info(kItem)->RefCount, 0);
    EXPECT_EQ(NodePool::Info(kItem)->Count(), 1);
    EXPECT_FALSE(first->ActiveSelf());
    // Idle instances are switched off and parked under the pool's own root, which keeps them from
    // being destroyed along with their last container.
    EXPECT_EQ(first->Parent(), NodePool::Root());
    engine::GameObject* again = NodePool::Get(kItem, b);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->Parent(), b);
    EXPECT_TRUE(again->ActiveSelf());
    EXPECT_EQ(again->transform().LocalPosition(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(again->transform().LocalScale(), (engine::Vec3{1, 1, 1}));
    EXPECT_EQ(NodePool::Info(kItem)->RefCount, 1);

    std::string profile;
    NodePool::BuildProfilerInfo(profile);
    EXPECT_EQ(profile, std::string(kItem) + "   RefCount:1 PoolCount:0\n");
}

// Clearing drops the record even while an instance is out. That instance lives on without a pool,
// and putting it back later destroys it instead of storing it.
TEST_F(UIItemPoolTest, ClearingAPoolWarnsAboutInstancesStillOutAndDestroysOnlyIdleOnes) {
    engine::GameObject* out = NodePool::Get(kItem, a);
    // Held through an ObjectRef because the object is about to be destroyed: the reference can
    // still be asked whether it is alive, unlike a raw pointer.
    engine::ObjectRef idle = NodePool::Get(kItem, a);
    NodePool::Put(kItem, idle.Get());
    engine::LogCapture log;
    EXPECT_TRUE(NodePool::ClearPool(kItem));
    EXPECT_EQ(log.Count(LogLevel::Warning, std::string("清除Pool: ") + kItem + " 还没 1 个引用没有回收"), 1);
    EXPECT_FALSE(idle.IsAlive());
    EXPECT_FALSE(out->IsDestroyed());
    EXPECT_EQ(NodePool::Info(kItem), nullptr);

    // Without a record: an error and false for a clear; a put destroys the orphan.
    EXPECT_FALSE(NodePool::ClearPool(kItem));
    EXPECT_EQ(log.Count(LogLevel::Error, std::string(" Not Found Pool :") + kItem), 1);
    engine::ObjectRef orphan = out;
    NodePool::Put(kItem, out);
    // The same text is logged as an error by a clear and as a warning by a put.
    EXPECT_EQ(log.Count(LogLevel::Warning, std::string(" Not Found Pool :") + kItem), 1);
    EXPECT_FALSE(orphan.IsAlive());
}

// PanelA still has one instance out and keeps its record, while the item was returned at once and
// its pool goes.
TEST_F(UIItemPoolTest, CheckClearPoolClearsOnlyRecordsWithNothingOut) {
    engine::GameObject* panel = NodePool::Get("Prefab/UI/Test/PanelA", a);
    NodePool::Put(kItem, NodePool::Get(kItem, a));
    NodePool::CheckClearPool();
    EXPECT_EQ(NodePool::Info(kItem), nullptr);
    ASSERT_NE(NodePool::Info("Prefab/UI/Test/PanelA"), nullptr);
    EXPECT_FALSE(panel->IsDestroyed());
}

// A failed load leaves no record behind, so a wrong path does not show up as an empty pool. Both
// pools report it with the same message, hence two errors.
TEST_F(UIItemPoolTest, AnUnloadableTemplateLogsAndGivesNothing) {
    engine::LogCapture log;
    EXPECT_EQ(NodePool::Get("Prefab/UI/Test/Nope", a), nullptr);
    EXPECT_EQ(UIItemPool::Get<ItemA>("Prefab/UI/Test/Nope", a), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "get go error: Prefab/UI/Test/Nope"), 2);
    EXPECT_EQ(NodePool::Info("Prefab/UI/Test/Nope"), nullptr);
}

// InitProperties runs once in the item's life and not on each Get, so state set there survives
// recycling. The parent and the anchored position are set afresh.
TEST_F(UIItemPoolTest, PutThenGetReturnsTheSameItemWholeUnderTheNewParent) {
    ItemA* item = UIItemPool::Get<ItemA>(kItem, a);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(g_inits, 1);
    item->uiRect()->SetAnchoredPosition({30, 40});
    UIItemPool::Put(kItem, item);
    UIItemPool::Put(kItem, item);  // queued once only
    EXPECT_EQ(UIItemPool::IdleCount(kItem), 1);
    EXPECT_EQ(item->node()->Parent(), NodePool::Root());
    ItemA* again = UIItemPool::Get<ItemA>(kItem, b);
    EXPECT_EQ(again, item);
    EXPECT_EQ(g_inits, 1);
    EXPECT_EQ(again->node()->Parent(), b);
    EXPECT_EQ(again->uiRect()->AnchoredPosition(), (engine::Vec2{0, 0}));
    EXPECT_EQ(UIItemPool::IdleCount(kItem), 0);
}

TEST_F(UIItemPoolTest, AnIdleItemStandsInOneQueueOnlyAndIsQueuedAgainAfterEachGet) {
    constexpr const char* kOther = "Prefab/UI/Test/Other";
    ItemA* item = UIItemPool::Get<ItemA>(kItem, a);
    UIItemPool::Put(kItem, item);
    UIItemPool::Put(kOther, item);  // one item in two queues would be handed out twice
    // The sum allows either queue to hold the item; the first Get in the loop then shows that it
    // stayed in the one it was put in first.
    EXPECT_EQ(UIItemPool::IdleCount(kItem) + UIItemPool::IdleCount(kOther), 1);
    // Several rounds prove that Get clears the queued mark. If it stayed set, the next Put would
    // be ignored and the idle count would remain 0.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(UIItemPool::Get<ItemA>(kItem, b), item);
        EXPECT_EQ(UIItemPool::IdleCount(kItem), 0);
        UIItemPool::Put(kItem, item);
        EXPECT_EQ(UIItemPool::IdleCount(kItem), 1);
    }
}

// Both items wait under one path with A the older. Taking simply the oldest would hand an ItemA to
// a caller that expects an ItemB.
TEST_F(UIItemPoolTest, ItemsOfTwoClassesFromOneTemplateNeverSwap) {
    ItemA* itemA = UIItemPool::Get<ItemA>(kItem, a);
    ItemB* itemB = UIItemPool::Get<ItemB>(kItem, b);
    UIItemPool::Put(kItem, itemA);
    UIItemPool::Put(kItem, itemB);
    // The B asked for first gets its own B, not the older A.
    EXPECT_EQ(UIItemPool::Get<ItemB>(kItem, b), itemB);
    EXPECT_EQ(UIItemPool::Get<ItemA>(kItem, a), itemA);
    std::string profile;
    UIItemPool::BuildProfilerInfo(profile);
    EXPECT_EQ(profile, std::string(kItem) + "  0\n");
}

// The pool accepts only items it handed out itself; this one is a local object that the pool must
// not keep. Two puts but one error: null is ignored silently.
TEST_F(UIItemPoolTest, PuttingAnItemThePoolDidNotMakeIsRefused) {
    ItemA foreign;
    foreign.Attach(NodePool::Get(kItem, a));
    engine::LogCapture log;
    UIItemPool::Put(kItem, &foreign);
    UIItemPool::Put(kItem, nullptr);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "was not handed out by the item pool"), 1);
    EXPECT_EQ(UIItemPool::IdleCount(kItem), 0);
}

TEST_F(UIItemPoolTest, ClearDestroysIdleItemsAndTheirTemplatePool) {
    ItemA* item = UIItemPool::Get<ItemA>(kItem, a);
    // Taken before the clear, because the item should not be used to reach its node afterwards.
    engine::ObjectRef node = item->node();
    UIItemPool::Put(kItem, item);
    UIItemPool::Clear(kItem);
    EXPECT_FALSE(node.IsAlive());
    EXPECT_EQ(UIItemPool::IdleCount(kItem), 0);
    EXPECT_EQ(NodePool::Info(kItem), nullptr);
}

// A grid never shrinks on refresh: going from 5 to 3 hides two items, and going on to 7 shows them
// again and makes just two more, so seven inits in total. Disabling the owner empties the grid and
// its item type, and all seven go back to the pool.
TEST_F(UIItemPoolTest, PooledGridGrowsHidesSurplusAndGivesItemsBackWhenDisabled) {
    UIBaseComp owner;
    auto* grid = MakeGrid<UIItemGrid<ItemA>>(owner, a);
    std::vector<int> refreshed;
    grid->OnRefresh(kItem, 5, [&](ItemA*, int i) { refreshed.push_back(i); });
    EXPECT_EQ(grid->Count(), 5);
    EXPECT_EQ(refreshed, (std::vector<int>{0, 1, 2, 3, 4}));
    grid->OnRefresh(kItem, 3, nullptr);
    EXPECT_EQ(grid->Count(), 5);
    EXPECT_EQ(Active(a), (std::vector<bool>{true, true, true, false, false}));
    grid->OnRefresh(kItem, 7, nullptr);
    EXPECT_EQ(grid->Count(), 7);
    EXPECT_EQ(g_inits, 7);
    EXPECT_EQ(Active(a), (std::vector<bool>(7, true)));

    // Copied before Disable empties the grid, so the order of reuse can be compared afterwards.
    std::vector<ItemA*> before = grid->ToArray();
    owner.Disable();
    EXPECT_EQ(grid->Count(), 0);
    EXPECT_EQ(grid->ItemType(), "");
    EXPECT_EQ(a->ChildCount(), 0);
    EXPECT_EQ(UIItemPool::IdleCount(kItem), 7);

    grid->OnRefresh(kItem, 2, nullptr);
    EXPECT_EQ(grid->GetItem(0), before[0]);  // oldest idle first
    EXPECT_EQ(grid->GetItem(1), before[1]);
    // Past the last item the answer is null, not an error.
    EXPECT_EQ(grid->GetItem(2), nullptr);
    EXPECT_EQ(g_inits, 7);
    grid->Exchange(0, 1);
    EXPECT_EQ(grid->GetItem(0), before[1]);
}

// Disabling leaves three A and two B items idle under one path. Four B then take the two idle ones
// and make two new, and one A takes one of three, which leaves two A idle.
TEST_F(UIItemPoolTest, TwoGridsOfDifferentClassesOnOneTemplateGetTheirOwnItemsBack) {
    UIBaseComp owner;
    owner.Attach(canvas);
    auto* gridA = owner.AddComp<UIItemGrid<ItemA>>(a);
    auto* gridB = owner.AddComp<UIItemGrid<ItemB>>(b);
    gridA->OnRefresh(kItem, 3, nullptr);
    gridB->OnRefresh(kItem, 2, nullptr);
    owner.Disable();
    // Refilled in the other order and with other counts: still no item changes class.
    gridB->OnRefresh(kItem, 4, nullptr);
    gridA->OnRefresh(kItem, 1, nullptr);
    for (int i = 0; i < gridB->Count(); ++i) EXPECT_NE(dynamic_cast<ItemB*>(gridB->GetItem(i)), nullptr);
    EXPECT_NE(dynamic_cast<ItemA*>(gridA->GetItem(0)), nullptr);
    EXPECT_EQ(UIItemPool::IdleCount(kItem), 2);  // two A items still idle
}

// The true argument makes the grid adopt the children already in the container instead of using
// the pool. They are renamed to their index, so the third "c" becomes "2", and they stay in the
// grid when the owner is disabled.
TEST_F(UIItemPoolTest, ChildModeGridBindsPreplacedChildrenOnce) {
    for (int i = 0; i < 3; ++i) engine::Scene::Create("c", a);
    UIBaseComp owner;
    auto* grid = MakeGrid<UIItemGrid<ItemA>>(owner, a, {true});
    EXPECT_TRUE(grid->IsInitChild());
    EXPECT_EQ(grid->Count(), 3);
    EXPECT_EQ(a->Child(2)->Name(), "2");
    owner.Disable();  // child mode: nothing goes to the pool
    EXPECT_EQ(grid->Count(), 3);
    EXPECT_EQ(UIItemPool::IdleCount(kItem), 0);
}

TEST_F(UIItemPoolTest, DataGridShowsDataAndHidesItemsWithout) {
    UIBaseComp owner;
    auto* grid = MakeGrid<UIItemGrid<DataItem, std::string>>(owner, a);
    grid->SetDataList(kItem, std::vector<std::string>{"x", "y", "z"});
    ASSERT_EQ(grid->Count(), 3);
    EXPECT_EQ(grid->GetItem(2)->data, "z");
    EXPECT_EQ(grid->GetItem(2)->index, 2);

    // This overload takes no path and goes on with the one given before. With one entry for three
    // items, the other two are hidden.
    grid->SetDataList(std::vector<std::string>{"p"});
    EXPECT_EQ(grid->GetItem(0)->data, "p");
    EXPECT_EQ(Active(a), (std::vector<bool>{true, false, false}));
    // A hidden item keeps its old index and data.
    EXPECT_EQ(grid->GetItem(1)->data, "y");
    EXPECT_EQ(grid->GetItem(1)->index, 1);
    // Still one update from the first list: hidden items are skipped, so their data is stale until
    // they are shown again.
    EXPECT_EQ(grid->GetItem(1)->updates, 1);
}

}  // namespace
