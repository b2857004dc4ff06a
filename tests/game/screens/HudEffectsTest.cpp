/*
 * Runs effects, a spinning node and floating labels under a bare canvas, without opening a panel,
 * and steps game time to just before and just after each moment that matters. Effects and labels
 * come from pools, so the tests check what returns there as well as what is on show.
 */
#include "game/screens/EffectCreator.h"

#include "engine/scene/Canvas.h"
#include "game/screens/GameScreenFixture.h"
#include "game/screens/HudText.h"
#include "game/ui/UITextComp.h"

using namespace game;

namespace {

// Any small template serves as an effect.
constexpr const char* kEffect = "Prefab/UI/UIHudTextItem";

class HudEffectsTest : public gamescreen::GameScreenTest {
protected:
    engine::GameObject* Holder() {
        auto* canvas = engine::Scene::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        return engine::Scene::Create("Holder", canvas);
    }
    // A hidden effect leaves its holder for the pool, so the child count equals the number on
    // show.
    static int Shown(engine::GameObject* holder) { return holder->ChildCount(); }
};

TEST_F(HudEffectsTest, AnEffectPathIsShownOnceAtATimeAndHidesAfterItsDelay) {
    auto* holder = Holder();
    auto* creator = holder->AddComponent<EffectCreator>();
    creator->Show(kEffect, 1.0f);
    creator->Show(kEffect, 1.0f);
    EXPECT_EQ(Shown(holder), 1);
    Run(0.9);
    EXPECT_EQ(Shown(holder), 1);
    // 0.9 s and 0.2 s make 1.1 s, just past the delay of 1 s.
    Run(0.2);
    EXPECT_EQ(Shown(holder), 0);
    EXPECT_TRUE(creator->usingEffectDic.empty());

    creator->Show(kEffect, 0);
    Run(5);
    EXPECT_EQ(Shown(holder), 1) << "a delay of 0 keeps it until Hide";
    creator->Hide(kEffect);
    // Hiding a path that is no longer shown must change nothing.
    creator->Hide(kEffect);
    EXPECT_EQ(Shown(holder), 0);

    creator->Show(kEffect, 0);
    creator->Show("Prefab/UI/Main/Item/RotationImageItem", 0);
    EXPECT_EQ(Shown(holder), 2);
    creator->Clear();
    EXPECT_EQ(Shown(holder), 0);
    // This path was shown three times in turn, yet one node is pooled: it was reused each time.
    EXPECT_EQ(NodePool::Info(kEffect)->Count(), 1) << "hidden effects go back to the node pool";
}

TEST_F(HudEffectsTest, PendingHidesAfterTheCreatorIsGoneDoNothing) {
    auto* holder = Holder();
    holder->AddComponent<EffectCreator>()->Show(kEffect, 0.5f);
    engine::GameObject::Destroy(holder);
    // Runs past the 0.5 s at which the hide was due, with both creator and effect already gone.
    Run(1.0);
    EXPECT_EQ(NodePool::Info(kEffect)->Count(), 0) << "the effect went with its holder";
    EXPECT_NE(NodePool::Get(kEffect, nullptr), nullptr);
}

TEST_F(HudEffectsTest, RotateSpinsAHundredDegreesPerSecondOfGameTime) {
    auto* holder = Holder();
    holder->transform().SetLocalEulerAngles({0, 10, 0});
    holder->AddComponent<Rotate>();
    Run(2.0, 1.0 / 60);
    // 10 degrees at the start plus 2 s at 100 degrees a second.
    EXPECT_NEAR(holder->transform().LocalEulerAngles().y, 210, 1e-2);
    engine::Time::SetTimeScale(0);
    Run(1.0);
    EXPECT_NEAR(holder->transform().LocalEulerAngles().y, 210, 1e-2);
    engine::Time::SetTimeScale(1);
}

TEST_F(HudEffectsTest, TwoLabelsStartedApartAnimateIndependently) {
    auto* holder = Holder();
    auto* a = UIItemPool::Get<HudText>(HudText::kItemPath, holder);
    Run(0.2);
    // The 0.2 s before this do not count for either label: the rise starts with PlayTween.
    auto* b = UIItemPool::Get<HudText>(HudText::kItemPath, holder);
    ASSERT_NE(a, b);
    tasks::Task<> first = a->PlayTween("功德+1", nullptr);
    Run(0.2);
    tasks::Task<> second = b->PlayTween("功德+2", nullptr);
    EXPECT_EQ(b->text()->text(), "功德+2");
    Run(1.0);  // the first has risen for 1.2 s, the second for 1.0 s
    EXPECT_NEAR(a->node()->transform().LocalPosition().y, HudText::kRise, 1e-3);
    EXPECT_LT(b->node()->transform().LocalPosition().y, HudText::kRise - 1);
    EXPECT_GT(b->text()->color().a, a->text()->color().a);
    // The first is now at 1.5 s and done, the second at 1.3 s and still running; another 0.2 s
    // brings it to 1.5 s too.
    Run(0.3);
    EXPECT_TRUE(first.IsDone());
    EXPECT_FALSE(second.IsDone());
    Run(0.2);
    EXPECT_TRUE(second.IsDone());
}

}  // namespace
