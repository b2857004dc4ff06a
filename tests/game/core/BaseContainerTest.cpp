/*
 * Checks a container whose components come from the shared ObjectPool, then the registry of
 * systems in Global and two small containers. A component that is removed or cleared goes back to
 * the pool, and the next AddComp of the same class takes it out again. The pool, the registry and
 * the registration counter are static, so the tests reset them to keep their counts exact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "game/core/BaseContainer.h"
#include "game/core/BaseSystem.h"
#include "game/core/Const.h"
#include "game/core/Global.h"
#include "game/core/KeyValue.h"
#include "game/core/MultiKeyDictionary.h"

using game::Args;
using game::BaseComp;
using game::BaseContainer;
using game::ObjectPool;

namespace {

struct Widget : BaseComp {
    int id = 0;
    int retrieved = 0;
    // The pointer form of any_cast gives null for another type, so a wrong or absent argument
    // leaves id as it was. A reused widget can therefore still carry its former id.
    void OnReusing(const Args& args) override {
        if (!args.empty())
            if (const auto* v = std::any_cast<int>(&args[0])) id = *v;
    }
    void OnRetrieve() override { ++retrieved; }
};
// Button adds nothing but its type, which lets the tests tell a subclass match from an exact one.
struct Button : Widget {};
struct Label : BaseComp {};

class BaseContainerTest : public ::testing::Test {
protected:
    void SetUp() override { ObjectPool::Reset(); }
    void TearDown() override { ObjectPool::Reset(); }
    BaseContainer box;
};

}  // namespace

TEST_F(BaseContainerTest, TypeTestsSubclassesMatchExceptForRemoveByType) {
    box.AddComp<Button>({1});
    box.AddComp<Label>();
    box.AddComp<Widget>({3});

    // GetCompByIndex: subclasses match; out of range and other classes give nullptr.
    struct Case {
        int index;
        bool asWidget;
    };
    for (auto [index, asWidget] : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, false}, Case{-1, false}})
        EXPECT_EQ(box.GetCompByIndex<Widget>(index) != nullptr, asWidget) << "index " << index;
    // Item 2 is a plain Widget; a base object does not pass for its subclass.
    EXPECT_EQ(box.GetCompByIndex<Button>(2), nullptr);

    std::vector<int> seen;
    box.ForComps<Widget>([&seen](Widget* w) { seen.push_back(w->id); });
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));

    // RemoveComp<T> matches the exact class only: removing Widget takes the third item.
    box.RemoveComp<Widget>();
    ASSERT_EQ(box.CompCount(), 2u);
    EXPECT_NE(box.GetCompByIndex<Button>(0), nullptr);
    box.RemoveComp<Widget>();  // only a Button (subclass) left: nothing removed
    EXPECT_EQ(box.CompCount(), 2u);
}

TEST_F(BaseContainerTest, ForCompsVisitsComponentsAppendedDuringTheWalk) {
    box.AddComp<Widget>({1});
    std::vector<int> seen;
    // Widget 1 adds 2, and 2 adds 3, where the adding stops. A callback that added without such a
    // limit would keep the walk going forever.
    box.ForComps<Widget>([&](Widget* w) {
        seen.push_back(w->id);
        if (w->id < 3) box.AddComp<Widget>({w->id + 1});
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    BaseContainer empty;
    int calls = 0;
    empty.ForComps<Widget>([&calls](Widget*) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(BaseContainerTest, RemovedAndClearedComponentsAreReusedByTheirOwnClass) {
    Button* b = box.AddComp<Button>();
    Label* l = box.AddComp<Label>();
    box.ClearComps();
    EXPECT_EQ(box.CompCount(), 0u);
    // Reading b is valid after ClearComps because the pool now owns the object; clearing returns
    // components and does not delete them.
    EXPECT_EQ(b->retrieved, 1);  // still alive: idle in the pool
    EXPECT_EQ(ObjectPool::IdleCount(typeid(Button)), 1u);
    EXPECT_EQ(ObjectPool::IdleCount(typeid(Label)), 1u);
    // The same address comes back, so the idle object was reused and no new one was built.
    EXPECT_EQ(box.AddComp<Button>(), b);
    EXPECT_EQ(box.AddComp<Label>(), l);

    box.RemoveComp(b);
    EXPECT_EQ(ObjectPool::IdleCount(typeid(Button)), 1u);
    EXPECT_EQ(box.CompCount(), 1u);
    // This widget lives on the stack. Were it passed to the pool, the pool would later own an
    // object it must not delete.
    Widget stranger;
    box.RemoveComp(&stranger);  // not in the list: nothing
    EXPECT_EQ(box.CompCount(), 1u);
}

TEST_F(BaseContainerTest, AddCompByRunTimeTypeAndOwnershipGuards) {
    // Lets the pool build a Button from its run-time type alone. Unknown below is not registered,
    // so its request gives null.
    ObjectPool::RegisterType<Button>();
    BaseComp* comp = box.AddComp(typeid(Button), {7});
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(static_cast<Button*>(comp)->id, 7);

    engine::LogCapture log;
    struct Unknown : BaseComp {};
    EXPECT_EQ(box.AddComp(typeid(Unknown)), nullptr);
    box.AddComp(comp);  // already held: would be owned twice
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, "added twice"), 1);
    // A null component is ignored; the count still shows the one Button.
    box.AddComp(static_cast<BaseComp*>(nullptr));
    EXPECT_EQ(box.CompCount(), 1u);
}

namespace {
// Counts calls of RegisterEvents in a static, so the number outlives any one system and is shared
// with DerivedSystem.
struct CountingSystem : game::BaseSystem {
    static inline int registered = 0;
    void RegisterEvents() override { ++registered; }
};
struct OtherSystem : game::BaseSystem {};
struct DerivedSystem : CountingSystem {};
}  // namespace

TEST(Global, AddSystemStoresOnePerExactTypeAndKeepsReplacedOnesAlive) {
    game::Global::Reset();
    CountingSystem::registered = 0;
    auto* first = game::Global::AddSystem<CountingSystem>();
    // Passing false skips RegisterEvents, so the counter stays at 1, yet the new system still
    // replaces the first.
    auto* second = game::Global::AddSystem<CountingSystem>(false);
    EXPECT_EQ(CountingSystem::registered, 1);
    EXPECT_EQ(game::Global::GetSystem<CountingSystem>(), second);
    EXPECT_NE(first, second);
    first->AddComp<Label>();  // a replaced system stays usable by whoever kept it
    EXPECT_EQ(game::Global::Systems.size(), 1u);
    EXPECT_EQ(game::Global::GetSystem<OtherSystem>(), nullptr);
    // Stored under its own type, so the entry for its base class is not replaced.
    game::Global::AddSystem<DerivedSystem>();
    EXPECT_EQ(game::Global::GetSystem<CountingSystem>(), second);  // exact type, not subclasses
    game::Global::Reset();
    EXPECT_EQ(game::Global::GetSystem<CountingSystem>(), nullptr);
    ObjectPool::Reset();
}

TEST(SmallContainers, MultiKeyDictionaryCreatesInnerMapsOnlyThroughTheIndexer) {
    game::MultiKeyDictionary<std::string, int, double> dic;
    // Asking for a missing outer key must not create it, whereas dic["a"] does, even when it is
    // just read.
    EXPECT_FALSE(dic.ContainsKey("a", 1));
    EXPECT_TRUE(dic.empty());
    EXPECT_TRUE(dic["a"].empty());
    EXPECT_EQ(dic.size(), 1u);
    dic["a"][1] = 2.5;
    EXPECT_TRUE(dic.ContainsKey("a", 1));
    EXPECT_FALSE(dic.ContainsKey("a", 2));

    game::KeyValue<std::string, int> kv("k", 3);
    EXPECT_EQ(kv.key, "k");
    EXPECT_EQ(kv.value, 3);
    EXPECT_EQ(std::string(game::Const::SkillIcon), "UI/Skill/");
    EXPECT_EQ(game::Const::SkillRarityName[3], 'S');
}
