// The skeleton players and UI skeleton components through the real frame: loading,
// playing, the tap protocol with its "over" completion, the fill-phase flash, skin
// dressing with repacking, pooling, and the role dressing's slots and paths.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/RuntimeTextures.h"
#include "engine/scene/Canvas.h"
#include "game/skeleton/UISkeletonComp.h"
#include "game/ui/UiFrameworkTest.h"
#include "skeletal/AnimationState.h"

using namespace game;
using engine::LogLevel;

namespace {

// No atlas: bones and animations only, which is all the protocol needs.
const char* kTap = R"({"skeleton": {"name": "tap"}, "bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
  "skins": [{"name": "default"}, {"name": "3"}],
  "events": {"over": {}, "hit": {}},
  "animations": {
    "dianji": {"bones": {"b": {"rotate": [{"time": 0, "value": 0}, {"time": 0.5, "value": 90}]}},
               "events": [{"time": 0.25, "name": "hit"}, {"time": 0.5, "name": "over"}]},
    "moren": {"bones": {"b": {"rotate": [{"time": 0, "value": 0}, {"time": 1, "value": 10}]}}},
    "pulse": {"duration": 0.4, "events": [{"time": 0.4, "name": "over"}]}}})";

// The same without an "over" in its tap animation.
const char* kSilent = R"({"skeleton": {"name": "silent"}, "bones": [{"name": "root"}],
  "animations": {"dianji": {"duration": 0.5}, "moren": {"duration": 1}}})";

// Textured, with the template skin "moren" for dressing (the lotus's atlas).
const char* kDressed = R"({"skeleton": {"name": "dressed", "atlas": "lotus"},
  "bones": [{"name": "root"}, {"name": "hat", "parent": "root", "y": 100}],
  "slots": [{"name": "Body", "bone": "root", "attachment": "core"}, {"name": "Head", "bone": "hat", "attachment": "petal"}],
  "skins": [{"name": "default", "attachments": {"Body": {"core": {"region": "core"}}}},
            {"name": "moren", "attachments": {"Head": {"petal": {"region": "petal"}}, "Body": {"core": {"region": "halo"}}}}],
  "animations": {"moren": {"duration": 1}}})";

class Holder : public UIBaseComp {};

class SkeletonComponentsTest : public uifw::UiFrameworkTest {
protected:
    pbtest::TempDir dir;
    engine::GameObject* canvas = nullptr;
    std::unique_ptr<Holder> holder;

    void SetUp() override {
        UiFrameworkTest::SetUp();
        const std::string folder = dir.File("Skeleton/Test");
        std::filesystem::create_directories(folder);
        pbtest::WriteFile(folder + "/tap.json", kTap);
        pbtest::WriteFile(folder + "/silent.json", kSilent);
        pbtest::WriteFile(folder + "/dressed.json", kDressed);
        for (const char* f : {"lotus.png", "lotus.atlas.json"})
            std::filesystem::copy_file(pbtest::AssetsDir() + "/Skeleton/Lotus/" + f, folder + "/" + f);
        std::filesystem::create_directories(dir.File("UI"));
        pbtest::WriteFile(dir.File("UI/Wide.svg"),
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1500\" height=\"40\"><rect width=\"1500\" "
                          "height=\"40\"/></svg>");
        engine::Resources::AddRoot(dir.Path());
        canvas = engine::Scene::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
        auto* skel = engine::Scene::Create("Skel", canvas);
        skel->rectTransform()->SetSizeDelta({300, 300});
        holder = std::make_unique<Holder>();
        holder->Attach(canvas);
    }
    void TearDown() override {
        holder->Destroy();
        holder.reset();
        UiFrameworkTest::TearDown();
    }
    UISkeletonComp* Comp(const std::string& asset = "Skeleton/Test/tap") {
        auto* c = holder->AddSkeletonComp("Skel");
        c->SetSkeleton(asset, "moren", true);
        return c;
    }
    static std::string Playing(UISkeletonComp* c) {
        auto* s = c->skeleton();
        auto entry = s && s->State() ? s->State()->GetCurrent(0) : nullptr;
        return entry ? entry->Name() : "";
    }
};

}  // namespace

TEST_F(SkeletonComponentsTest, LoadingTheSamePathTwiceDoesNothingAndNoStartAnimationLeavesItDisabled) {
    auto* c = holder->AddSkeletonComp("Skel");
    auto* player = c->widget();
    ASSERT_TRUE(player);
    c->SetSkeleton("Skeleton/Test/tap", "", true);
    EXPECT_TRUE(c->IsHasSkeletonData());
    EXPECT_FALSE(c->skeleton()->Enabled());
    c->PlayAnim("moren", true);
    EXPECT_TRUE(c->skeleton()->Enabled());
    Run(0.5);
    auto* state = c->skeleton()->State();
    c->SetSkeleton("Skeleton/Test/tap", "dianji", false);
    EXPECT_EQ(c->skeleton()->State(), state);
    EXPECT_EQ(Playing(c), "moren");
    EXPECT_NEAR(state->GetCurrent(0)->TrackTime(), 0.5, 1e-6);
    // Skins by number are skins by decimal name.
    player->SetSkin(3);
    EXPECT_EQ(c->skeleton()->Skeleton()->GetSkin()->Name(), "3");
    // Disable unloads: the asset must be given again.
    c->Disable();
    EXPECT_FALSE(c->IsHasSkeletonData());
    EXPECT_TRUE(player->assetPath.empty());
    EXPECT_TRUE(player->isInited);
}

TEST_F(SkeletonComponentsTest, TwoQuickTapsPlayTheTapAnimationOnceThenTheIdleLoopsAgain) {
    auto* c = Comp();
    int clicks = 0, completions = 0;
    c->SetClickDefaultAnim([&] { ++clicks; }, [&] { ++completions; });
    Frame(0);
    const engine::Vec2 at = Centre(c->node());
    Tap(at);
    EXPECT_EQ(Playing(c), "dianji");
    Run(0.1, 1.0 / 60);
    Tap(at);  // ignored: the tap animation runs
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(c->IsPlaySkeleton());
    EXPECT_NEAR(c->skeleton()->State()->GetCurrent(0)->TrackTime(), 0.1, 1e-3);
    Run(0.4, 1.0 / 60);  // "over" at 0.5
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(c->IsPlaySkeleton());
    EXPECT_EQ(Playing(c), "moren");
    EXPECT_TRUE(c->skeleton()->State()->GetCurrent(0)->Loop());
    Tap(at);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(Playing(c), "dianji");
}

TEST_F(SkeletonComponentsTest, CompletionsCountOverEventsOnly) {
    auto* c = Comp();
    int calls = 0;
    c->SetPlayCompleted([&] { ++calls; }, 3);
    c->OnAnimEventCallback("hit");
    c->OnAnimEventCallback("Over");
    EXPECT_EQ(calls, 0);
    // "pulse" loops every 0.4 s with an "over" at its end: five loops, three calls.
    c->PlayAnim("pulse", true);
    Run(2.0, 0.1);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(c->onPlayCompletedTimes, -1);
    EXPECT_EQ(c->onPlayCompleted, nullptr);
    // PlayAnimOutOne: the second animation starts once the first's "over" came.
    int done = 0;
    c->PlayAnimOutOne("dianji", "moren", true, [&] { ++done; });
    Run(0.4, 0.1);
    EXPECT_EQ(Playing(c), "dianji");
    Run(0.2, 0.1);
    EXPECT_EQ(Playing(c), "moren");
    EXPECT_EQ(done, 1);
    c->SetPlayCompleted([&] { ++calls; }, 1);
    c->ClearEvent();
    EXPECT_EQ(c->onPlayCompletedTimes, -1);
}

// A tap animation without "over" completes at its end (with a warning) instead of
// locking the taps for good.
TEST_F(SkeletonComponentsTest, ATapAnimationWithoutOverCompletesAtItsEndOnce) {
    auto* c = Comp("Skeleton/Test/silent");
    int completions = 0;
    c->SetClickDefaultAnim(nullptr, [&] { ++completions; });
    Frame(0);
    engine::LogCapture log;
    Tap(Centre(c->node()));
    Run(1.0, 1.0 / 30);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(c->IsPlaySkeleton());
    EXPECT_EQ(Playing(c), "moren");
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "Skeleton/Test/silent: animation \"dianji\" has no \"over\" event; completed at its end"),
              1);
    Tap(Centre(c->node()));
    EXPECT_TRUE(c->IsPlaySkeleton());
}

// A pooled component taken back mid-tap accepts taps again when reused.
TEST_F(SkeletonComponentsTest, ARetrievedComponentForgetsARunningTap) {
    auto* c = Comp();
    c->SetClickDefaultAnim(nullptr, nullptr);
    c->OnClickEvent();
    ASSERT_TRUE(c->IsPlaySkeleton());
    c->id = "tag";
    c->OnRetrieve();
    EXPECT_FALSE(c->IsPlaySkeleton());
    EXPECT_TRUE(c->id.empty());
    EXPECT_FALSE(c->isInitEvent);
    EXPECT_EQ(c->onPlayCompletedTimes, 0);
}

TEST_F(SkeletonComponentsTest, TheFillPhaseFlashRisesAndFallsOnceAtATime) {
    auto* c = Comp();
    c->PlayFillPhaseTween(0, 1, 0.4f);
    EXPECT_TRUE(c->isPlayingFillPhase);
    Run(0.1, 0.05);
    EXPECT_GT(c->GetFillPhase(), 0.3f);  // eased, on its way up
    EXPECT_LT(c->GetFillPhase(), 1.f);
    c->PlayFillPhaseTween(1, 0, 5);  // ignored while the flash runs
    Run(0.1, 0.05);
    EXPECT_NEAR(c->GetFillPhase(), 1.f, 1e-4f);
    Run(0.1, 0.05);
    EXPECT_LT(c->GetFillPhase(), 0.9f);
    Run(0.15, 0.05);
    EXPECT_NEAR(c->GetFillPhase(), 0.f, 1e-4f);
    EXPECT_FALSE(c->isPlayingFillPhase);
    // The flash is drawn as this graphic's own fill phase.
    c->SetFillPhase(0.6f);
    EXPECT_EQ(c->skeleton()->fillPhase, 0.6f);
}

TEST_F(SkeletonComponentsTest, SetSkeletonPlayerWithDataLoadedOnlyPlays) {
    auto* c = Comp();
    c->SetSkeletonPlayer("Skeleton/Test/silent", "dianji", "3", false);
    EXPECT_EQ(c->widget()->assetPath, "Skeleton/Test/tap");
    EXPECT_EQ(Playing(c), "dianji");
    EXPECT_EQ(c->skeleton()->Skeleton()->GetSkin(), nullptr);
    c->PlayAnimGroup("dianji", "moren", 0.3f);
    Run(0.4, 0.1);
    EXPECT_EQ(Playing(c), "moren");
    EXPECT_TRUE(c->skeleton()->State()->GetCurrent(0)->Loop());
}

// ---- dressing ----

TEST_F(SkeletonComponentsTest, DressingRepacksIntoOneRuntimeTextureAndFreesThePrevious) {
    auto* c = holder->AddSkeletonAnimationComp("Skel");
    auto* player = c->widget();
    c->SetSkeletonPlayer("Skeleton/Test/dressed", "moren", "", true);
    EXPECT_EQ(player->EquipsSkin(), nullptr);  // built 0.2 s after loading
    Run(0.25, 0.05);
    ASSERT_TRUE(player->EquipsSkin());
    EXPECT_EQ(player->templateSkinName, "moren");
    EXPECT_EQ(player->EquipsSkin()->Size(), 2u);
    skeletal::Skeleton& sk = *c->skeleton()->Skeleton();
    EXPECT_EQ(sk.Slots()[1].attachment->region.name, "petal");
    for (int step = 0; step < 100; ++step) {
        c->ChangeShin("Head", "petal", step % 2 ? "UI/FoZhu/201" : "UI/FoZhu/202");
        ASSERT_EQ(engine::RuntimeTextures::LiveCount(), 1u) << "step " << step;
    }
    EXPECT_EQ(sk.GetSkin()->Name(), "Repacked skin");
    const auto& head = *sk.Slots()[1].attachment;
    EXPECT_EQ(head.region.texture, player->RuntimeAtlas());
    EXPECT_EQ(head.width, 256.f);  // the sprite's own size, not the template's
    // Everything shows from the one page: one batch.
    engine::DrawList list;
    engine::UiRuntime::Frame(list);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].texture, player->RuntimeAtlas());
    // An empty path puts the template back (no repack).
    c->ChangeShin("Head", "petal", "");
    EXPECT_EQ(sk.Slots()[1].attachment->region.name, "petal");
    EXPECT_EQ(sk.GetSkin()->Name(), "Equips");
    // A missing template is logged and changes nothing.
    engine::LogCapture log;
    c->ChangeShin("Head", "hat", "UI/FoZhu/201");
    EXPECT_EQ(log.Count(LogLevel::Error, "skin :moren slotIndex :1 attachmentName :hat ==》attachment=null"), 1);
    // A repack that cannot fit is logged and leaves the unpacked skin.
    ASSERT_TRUE(SkeletonAnimationPlayer::GetSprite("UI/Wide")) << log.Entries().back().text;
    c->ChangeShin("Head", "petal", "UI/Wide");
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "OptimizeSkin 异常："), 1);
    EXPECT_EQ(sk.GetSkin()->Name(), "Equips");
    EXPECT_EQ(sk.Slots()[1].attachment->region.texture, dir.File("UI/Wide.svg"));
    EXPECT_EQ(engine::RuntimeTextures::LiveCount(), 0u);
    c->SetRotate(true);
    EXPECT_EQ(player->gameObject()->transform().LocalEulerAngles().y, 180.f);
    c->SetRotate(false);
    EXPECT_EQ(player->gameObject()->transform().LocalEulerAngles().y, 0.f);
}

TEST_F(SkeletonComponentsTest, WithoutATemplateSkinTheWorkingSkinStartsEmpty) {
    auto* c = holder->AddSkeletonAnimationComp("Skel");
    c->SetSkeletonPlayer("Skeleton/Test/tap", "moren", "", true);
    Run(0.25, 0.05);
    ASSERT_TRUE(c->widget()->EquipsSkin());
    EXPECT_EQ(c->widget()->templateSkinName, "moren");
    EXPECT_EQ(c->widget()->EquipsSkin()->Size(), 0u);
}

TEST_F(SkeletonComponentsTest, RoleDressingUsesItsSlotsAndPaths) {
    auto* c = holder->AddSkeletonAnimationComp("Skel");
    c->SetSkeletonPlayer("Skeleton/Test/dressed", "moren", "", true);
    Run(0.25, 0.05);
    engine::LogCapture log;
    RolesSkeleton::Stature(c, 2, "UI/Hair/7");
    // Only "Head" has a template here; every other slot is named in the error log.
    EXPECT_EQ(log.Count(LogLevel::Warning, "Sprite \"UI/DressUp/Body/2/Head\": not found"), 1);
    for (const char* slot : {"Body", "L_Hand", "R_Hand", "L_Leg", "R_Leg", "Hair"})
        EXPECT_EQ(log.CountContaining(LogLevel::Error, std::string("attachmentName :") + slot + " "), 1) << slot;
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "UI/DressUp/Body/2/Hand"), 1);  // one lookup logged once
    EXPECT_TRUE(RolesSkeleton::IsHaveEquip(1));
    EXPECT_FALSE(RolesSkeleton::IsHaveEquip(0));
}
