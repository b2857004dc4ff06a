// SkeletonGraphic on the headless driver: the draw list carries its triangle batches in
// window pixels, it advances with scaled game time only while enabled and not frozen, and
// its fill phase is its own.
#include <cmath>
#include <functional>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/assets/Template.h"
#include "engine/scene/Canvas.h"
#include "engine/ui/SkeletonGraphic.h"
#include "engine/ui/UiTestSupport.h"
#include "skeletal/SkeletonJson.h"

using namespace engine;

namespace {

// One 40 x 20 region on a bone 10 units right of the root; "turn" rotates it 90° in 1 s.
const char* kSkeleton = R"({"skeleton": {"atlas": "a"},
  "bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 10}],
  "slots": [{"name": "s", "bone": "b", "attachment": "r"}],
  "skins": [{"name": "default", "attachments": {"s": {"r": {}}}}],
  "animations": {"turn": {"bones": {"b": {"rotate": [{"time": 0, "value": 0}, {"time": 1, "value": 90}]}}}}})";

// Parses fresh skeleton data on each call. The resolver hands back the same atlas whatever name
// the skeleton asks for, so nothing is read from disk. A parse failure is reported with its error
// text but does not stop the test, and the null result is still returned.
std::shared_ptr<const skeletal::SkeletonData> Data() {
    auto atlas = skeletal::ParseAtlas(R"({"image": "a.png", "size": [64, 32], "regions": {"r": [0, 0, 40, 20]}})",
                                      "a.atlas.json", "/art/a.png")
                     .atlas;
    auto r =
        skeletal::SkeletonJson::Parse(kSkeleton, "t.json", [atlas](const std::string&, std::string&) { return atlas; });
    EXPECT_TRUE(r.data) << r.error;
    return r.data;
}

class SkeletonGraphicTest : public uitest::UiTest {
protected:
    GameObject* node = nullptr;
    SkeletonGraphic* graphic = nullptr;
    void SetUp() override {
        UiTest::SetUp();
        // The time scale is shared by the whole process and one test changes it, so it is put back
        // both before and after each test.
        Time::Reset();
        node = Box("Skel", MakeCanvas(), {100, 0}, {200, 200});  // pivot at pixel (640, 960)
        graphic = node->AddComponent<SkeletonGraphic>();
        graphic->SetSkeletonData(Data());
    }
    void TearDown() override {
        Time::Reset();
        UiTest::TearDown();
    }
    // Runs a whole UI frame rather than only reading the graphic. This also settles whether the
    // skeleton counts as drawn, which later ticks and HasTickers() go by.
    DrawList Draw() {
        DrawList list;
        UiRuntime::Frame(list);
        return list;
    }
    // Both calls get the unscaled seconds, so a time scale can reach the skeleton only through
    // Time. BeginFrame therefore has to come before Update.
    void Tick(float seconds) {
        Time::BeginFrame(seconds);
        UiRuntime::Update(seconds);
    }
};

}  // namespace

TEST_F(SkeletonGraphicTest, TheDrawListCarriesTheBatchInWindowPixels) {
    node->transform().SetLocalScale({2, 2, 1});
    graphic->color = {1, 1, 1, 0.5f};
    DrawList list = Draw();
    ASSERT_EQ(list.commands.size(), 1u);
    const DrawCommand& c = list.commands[0];
    EXPECT_EQ(c.kind, DrawCommand::Kind::Triangles);
    EXPECT_EQ(c.texture, "/art/a.png");
    // Two triangles that share the diagonal from corner 0 to corner 2 make up the quad.
    EXPECT_EQ(c.indices, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(c.vertices.size(), 4u);
    // Bottom-left corner (10 - 20, -10) scaled by 2 from the pivot (640, 960).
    EXPECT_NEAR(c.vertices[0].position.x, 620, 1e-3f);
    EXPECT_NEAR(c.vertices[0].position.y, 940, 1e-3f);
    // Corner 2 lies opposite the bottom-left one, so its u is the region's right edge: 40 of the
    // page's 64 pixels, 0.625.
    EXPECT_NEAR(c.vertices[2].uv.x, 40.f / 64, 1e-5f);
    EXPECT_NEAR(c.vertices[0].color.a, 0.5f, 1e-5f);
}

TEST_F(SkeletonGraphicTest, ItAdvancesWithScaledGameTimeWhileEnabledAndNotFrozen) {
    graphic->State()->SetAnimation(0, "turn", false);
    // Bone 1 is "b", the second in the JSON. The lambda reads it afresh at each call. The turn
    // runs at 90° a second, so 0.25 s gives 22.5°.
    auto rotation = [&] { return graphic->Skeleton()->Bones()[1].rotation; };
    Tick(0.25f);
    EXPECT_NEAR(rotation(), 22.5f, 1e-3f);
    Time::SetTimeScale(2);
    Tick(0.125f);  // 0.25 s of game time
    EXPECT_NEAR(rotation(), 45, 1e-3f);
    Time::SetTimeScale(1);
    // Time that passes while frozen or disabled is lost, not saved up: the angle stays at 45°
    // through both ticks and goes on from there.
    graphic->freeze = true;
    Tick(0.25f);
    EXPECT_NEAR(rotation(), 45, 1e-3f);
    graphic->freeze = false;
    graphic->SetEnabled(false);
    Tick(0.25f);
    EXPECT_NEAR(rotation(), 45, 1e-3f);
    graphic->SetEnabled(true);
    graphic->timeScale = 0.5f;
    // The graphic's own scale halves the step: 0.5 s x 0.5 = 0.25 s, another 22.5° on top of 45°.
    Tick(0.5f);
    EXPECT_NEAR(rotation(), 67.5f, 1e-3f);
}

// A skeleton the latest draw list left out (a screen faded out, its tint at alpha 0) does
// not advance and keeps no frame busy; drawn again, it moves on from where it stopped.
TEST_F(SkeletonGraphicTest, ItStandsStillAndAsksForNoFrameWhileTheDrawListLeavesItOut) {
    graphic->State()->SetAnimation(0, "turn", true);
    auto rotation = [&] { return graphic->Skeleton()->Bones()[1].rotation; };
    // The group sits on the canvas, the graphic's parent, so the first case hides the skeleton
    // through an ancestor and the second through its own tint.
    auto* group = node->Parent()->AddComponent<CanvasGroup>();
    EXPECT_TRUE(UiRuntime::HasTickers()) << "not drawn yet: not known to be hidden";
    Draw();
    Tick(0.25f);
    EXPECT_NEAR(rotation(), 22.5f, 1e-3f);
    struct Case {
        const char* what;
        std::function<void(bool hide)> apply;
    };
    const Case cases[] = {
        {"group at alpha 0", [&](bool hide) { group->alpha = hide ? 0.f : 1.f; }},
        {"tint at alpha 0", [&](bool hide) { graphic->color.a = hide ? 0.f : 1.f; }},
    };
    // Only visible ticks add to this: 22.5, then 45, then 67.5. The total stays below the 1 s
    // length, so the loop never wraps and the angles compare directly.
    float expected = 22.5f;
    for (const Case& c : cases) {
        c.apply(true);
        // The draw has to follow the change of alpha, because the latest draw list, not the alpha
        // itself, decides whether the skeleton still ticks.
        EXPECT_TRUE(Draw().commands.empty()) << c.what;
        EXPECT_FALSE(UiRuntime::HasTickers()) << c.what;
        Tick(0.25f);
        EXPECT_NEAR(rotation(), expected, 1e-3f) << c.what;
        c.apply(false);
        EXPECT_EQ(Draw().commands.size(), 1u) << c.what;
        EXPECT_TRUE(UiRuntime::HasTickers()) << c.what;
        Tick(0.25f);
        expected += 22.5f;
        EXPECT_NEAR(rotation(), expected, 1e-3f) << c.what;
    }
    // The last draw showed the skeleton, so only the freeze can turn HasTickers() off here, and it
    // does so without another draw.
    graphic->freeze = true;
    EXPECT_FALSE(UiRuntime::HasTickers()) << "a frozen skeleton has nothing to animate";
}

TEST_F(SkeletonGraphicTest, EachGraphicHasItsOwnFillPhaseAndInstance) {
    auto* other = Box("Other", node->Parent(), {-200, 0}, {100, 100})->AddComponent<SkeletonGraphic>();
    // Both graphics share one SkeletonData. Pose and animation state belong to each graphic, so
    // playing "turn" on the first must leave the other's bone at 0°.
    other->SetSkeletonData(graphic->Data());
    graphic->fillPhase = 0.75f;
    graphic->State()->SetAnimation(0, "turn", true);
    Tick(0.5f);
    DrawList list = Draw();
    ASSERT_EQ(list.commands.size(), 2u);
    EXPECT_EQ(list.commands[0].fillPhase, 0.75f);
    EXPECT_EQ(list.commands[1].fillPhase, 0.f);
    EXPECT_NEAR(other->Skeleton()->Bones()[1].rotation, 0, 1e-4f);
    // Both pivots are at y = 960, so the subtraction leaves each corner's offset. The resting one
    // is at -10, while the one turned by 45° has moved away from it.
    EXPECT_NE(list.commands[0].vertices[0].position.y - 960, list.commands[1].vertices[0].position.y - 960);
}

TEST_F(SkeletonGraphicTest, MirroringAndClearing) {
    auto* world = Box("World", node->Parent(), {0, 0}, {100, 100});
    auto* anim = world->AddComponent<SkeletonAnimation>();
    anim->SetSkeletonData(graphic->Data());
    // With the inherited graphic off, the single command in the list must come from the
    // SkeletonAnimation.
    graphic->SetEnabled(false);
    // Half a turn about y negates x: the corner at -10 from the pivot lands at +10, pixel 550
    // instead of 530.
    world->transform().SetLocalEulerAngles({0, 180, 0});
    DrawList list = Draw();
    ASSERT_EQ(list.commands.size(), 1u);
    // Mirrored: the region now lies left of the pivot (540).
    EXPECT_NEAR(list.commands[0].vertices[0].position.x, 540 - (10 - 20), 1e-3f);
    world->transform().SetLocalEulerAngles({0, 0, 0});
    EXPECT_NEAR(Draw().commands[0].vertices[0].position.x, 540 + (10 - 20), 1e-3f);
    // Without data: nothing drawn and no hit.
    EXPECT_TRUE(anim->HitTest({540, 960}));
    anim->SetSkeletonData(nullptr);
    EXPECT_TRUE(Draw().commands.empty());
    EXPECT_FALSE(anim->HitTest({540, 960}));
}

TEST_F(SkeletonGraphicTest, TemplatesPlaceSkeletonsThatPlayWhereverTheyAreInstantiated) {
    auto made = TemplateCache::InstantiateText(R"({"name": "T", "children": [{"name": "Lotus", "components": {
        "SkeletonGraphic": {"skeleton": "Skeleton/Lotus/lotus", "animation": "moren", "loop": true, "scale": 0.5,
                            "raycastTarget": false}}}]})",
                                               "t.json", node->Parent());
    ASSERT_TRUE(made.object) << made.error;
    auto* g = made.object->Find("Lotus")->GetComponent<SkeletonGraphic>();
    ASSERT_TRUE(g && g->State());
    // The named animation is already on track 0 straight after instantiation, with no call to
    // SetAnimation.
    EXPECT_EQ(g->State()->GetCurrent(0)->Name(), "moren");
    EXPECT_EQ(g->scale, 0.5f);
    EXPECT_FALSE(g->raycastTarget);
    struct Case {
        const char* fields;
        const char* error;
    };
    // Fields are applied in the order they are written. The first case has a valid skeleton and
    // animation, but fails because the animation cannot be looked up before its skeleton is known.
    const Case cases[] = {
        {R"("animation": "moren", "skeleton": "Skeleton/Lotus/lotus")",
         "components.SkeletonGraphic.animation: needs \"skeleton\" before it"},
        {R"("skeleton": "Skeleton/Lotus/lotus", "animation": "dance")",
         "components.SkeletonGraphic.animation: no animation \"dance\""},
        {R"("skeleton": "Skeleton/None/none")",
         "components.SkeletonGraphic.skeleton: skeleton Skeleton/None/none.json not found"},
        {R"("skeleton": "Skeleton/Lotus/lotus", "sortingOrder": 2)",
         "components.SkeletonGraphic.sortingOrder: unknown field"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto bad = TemplateCache::InstantiateText(
            std::string(R"({"name": "B", "components": {"SkeletonGraphic": {)") + c.fields + "}}}", "b.json", nullptr);
        EXPECT_EQ(bad.object, nullptr) << c.fields;
        // Searches for the message inside the error, so any text around it does not matter.
        EXPECT_NE(bad.error.find(c.error), std::string::npos) << bad.error;
    }
}
