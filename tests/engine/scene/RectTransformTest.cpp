/*
 * Checks how rectangles are resolved from anchors, pivot, position and size, how scale and
 * rotation pass down the tree, and how a canvas is fitted to a screen. The tests set local values,
 * in many places run UiRuntime::Layout for a given screen size, and compare the result with
 * numbers worked out by hand. Coordinates start at the bottom left with y pointing up. Hit
 * testing, reparenting and child order are covered too, since they depend on the same tree.
 */
#include "engine/events/EventSystem.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRuntime.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;

namespace {

class RectTransformTest : public uitest::UiTest {};

struct RectCase {
    const char* name;
    // The size is the anchor span plus sizeDelta, and the pivot point lies at the same fraction of
    // the span, moved by the anchored position. For "stretch inset" the width is 1000 - 20 = 980
    // and the pivot is at x = 40 + 500 = 540, so the left edge is 540 - 490 = 50.
    Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
    Rect expectWorld;  // in a 1000 x 500 parent whose bottom-left is at pixel (40, 60)
};

TEST_F(RectTransformTest, ResolvesAnchorsPivotsAndSizeDelta) {
    const RectCase cases[] = {
        {"centre", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {490, 285, 100, 50}},
        {"centre offset", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, -20}, {100, 50}, {500, 265, 100, 50}},
        {"bottom-left pivot", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {100, 50}, {45, 65, 100, 50}},
        {"top-right", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 50}, {940, 510, 100, 50}},
        {"stretch", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {40, 60, 1000, 500}},
        {"stretch inset", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}, {50, 80, 980, 460}},
        {"stretch width at top", {0, 1}, {1, 1}, {.5f, 1}, {0, -10}, {0, 80}, {40, 470, 1000, 80}},
        {"half anchors", {.25f, 0}, {.75f, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {290, 60, 500, 500}},
    };
    auto* canvas = MakeCanvas();
    auto* parent = Scene::Create("Parent", canvas);
    auto& prt = *parent->rectTransform();
    // With anchors and pivot at the bottom left, the anchored position is directly the parent's
    // bottom-left corner in the canvas.
    prt.SetAnchors({0, 0}, {0, 0});
    prt.SetPivot({0, 0});
    prt.SetAnchoredPosition({40, 60});
    prt.SetSizeDelta({1000, 500});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* o = Scene::Create("Child", parent);
        auto& rt = *o->rectTransform();
        rt.SetAnchors(c.anchorMin, c.anchorMax);
        rt.SetPivot(c.pivot);
        rt.SetAnchoredPosition(c.anchored);
        rt.SetSizeDelta(c.sizeDelta);
        UiRuntime::Layout({1080, 1920});
        Rect w = rt.WorldRect();
        EXPECT_NEAR(w.x, c.expectWorld.x, 1e-3);
        EXPECT_NEAR(w.y, c.expectWorld.y, 1e-3);
        EXPECT_NEAR(w.w, c.expectWorld.w, 1e-3);
        EXPECT_NEAR(w.h, c.expectWorld.h, 1e-3);
        // Removed at once, so the parent holds one child at a time.
        GameObject::DestroyImmediate(o);
    }
}

TEST_F(RectTransformTest, OffsetsRoundTripWithAnchoredPositionAndSizeDelta) {
    auto* canvas = MakeCanvas();
    auto& rt = *Scene::Create("R", canvas)->rectTransform();
    rt.SetAnchors({0, 0}, {1, 1});
    // Off centre on purpose of the check: a corner set through an offset must come back unchanged
    // whatever the pivot is.
    rt.SetPivot({0.25f, 0.75f});
    rt.SetOffsetMin({10, 20});
    rt.SetOffsetMax({-30, -40});
    EXPECT_EQ(rt.OffsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(rt.OffsetMax(), (Vec2{-30, -40}));
    // The size delta is the max offset minus the min offset: -30 - 10 = -40 and -40 - 20 = -60.
    // The anchors span the full canvas, so the width becomes 1080 - 40.
    EXPECT_EQ(rt.SizeDelta(), (Vec2{-40, -60}));
    EXPECT_NEAR(rt.Width(), 1080 - 40, 1e-3);
    EXPECT_NEAR(rt.Height(), 1920 - 60, 1e-3);
}

TEST_F(RectTransformTest, NestedScaleRotationAndParentResizePropagate) {
    auto* canvas = MakeCanvas();
    auto* parent = Box("P", canvas, {0, 0}, {200, 200});
    auto* child = Box("C", parent, {50, 0}, {10, 10});
    parent->transform().SetLocalScale({2, 2, 1});
    UiRuntime::Layout({1080, 1920});
    // The child's offset of 50 is doubled by the parent's scale. The quarter turn that follows is
    // anticlockwise and carries the same 100 px from the x axis to the y axis.
    EXPECT_NEAR(child->transform().Position().x, 540 + 100, 1e-3);
    parent->transform().SetLocalEulerAngles({0, 0, 90});
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(child->transform().Position().x, 540, 1e-3);
    EXPECT_NEAR(child->transform().Position().y, 960 + 100, 1e-3);
    // A stretched child follows its parent's new size without being touched itself.
    auto* fill = Scene::Create("F", parent);
    fill->rectTransform()->SetAnchors({0, 0}, {1, 1});
    fill->rectTransform()->SetSizeDelta({0, 0});
    // Width and Height are in local units, so the parent's scale of 2 does not show in the 300 and
    // 120 expected below.
    parent->rectTransform()->SetSizeDelta({300, 120});
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(fill->rectTransform()->Width(), 300, 1e-3);
    EXPECT_NEAR(fill->rectTransform()->Height(), 120, 1e-3);
}

TEST_F(RectTransformTest, AnObjectScaledToNothingContainsNoPoint) {
    // A full-screen panel shrunk away (a closing pop, a hidden one): no area, no hits,
    // wherever the pointer is, including near the screen's corner.
    auto* canvas = MakeCanvas();
    auto* panel = Box("Panel", canvas, {0, 0}, {1080, 1920});
    panel->AddComponent<Image>();
    // Both axes collapsed, then each one alone. A single zero is enough to leave the panel without
    // area.
    const Vec3 scales[] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}};
    const Vec2 points[] = {{100, 100}, {540, 960}, {5, 1900}};
    for (Vec3 scale : scales) {
        panel->transform().SetLocalScale(scale);
        UiRuntime::Layout({1080, 1920});
        for (Vec2 p : points) {
            EXPECT_FALSE(panel->rectTransform()->ContainsScreenPoint(p))
                << scale.x << "," << scale.y << " at " << p.x << "," << p.y;
            EXPECT_EQ(EventSystem::RaycastTop(p), nullptr) << scale.x << "," << scale.y << " at " << p.x << "," << p.y;
        }
    }
    // Back at full size the same panel is hit, which shows that the misses above came from the
    // scale.
    panel->transform().SetLocalScale({1, 1, 1});
    UiRuntime::Layout({1080, 1920});
    EXPECT_EQ(EventSystem::RaycastTop({100, 100}), panel);
}

TEST_F(RectTransformTest, ReparentKeepsWorldPositionWhenAsked) {
    auto* canvas = MakeCanvas();
    auto* a = Box("A", canvas, {-200, 0}, {100, 100});
    auto* b = Box("B", canvas, {300, 100}, {100, 100});
    b->transform().SetLocalScale({0.5f, 0.5f, 1});
    auto* item = Box("Item", a, {10, 20}, {10, 10});
    Vec3 before = item->transform().Position();
    // Passing true keeps the place and size on screen, so the local values are recomputed. Under
    // B's scale of 0.5 the item needs a local scale of 2 for its world scale to stay 1.
    item->SetParent(b, true);
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(item->transform().Position().x, before.x, 1e-3);
    EXPECT_NEAR(item->transform().Position().y, before.y, 1e-3);
    EXPECT_NEAR(item->transform().LossyScale().x, 1, 1e-4);
    Vec2 local = item->rectTransform()->AnchoredPosition();
    // Passing false keeps the local numbers instead, so the item may move on screen.
    item->SetParent(a, false);
    EXPECT_EQ(item->rectTransform()->AnchoredPosition(), local);
}

struct ScalerCase {
    Vec2i screen;
    float expectScale;
};

TEST_F(RectTransformTest, CanvasScalerExpandNeverCutsTheReferenceArea) {
    // The scale is the smaller of width / 1080 and height / 1920. For 800 x 600 these are 0.74 and
    // 0.3125, so the height decides and the canvas becomes 800 / 0.3125 = 2560 units wide, more
    // than the 1080 required.
    const ScalerCase cases[] = {
        {{1080, 1920}, 1},          {{540, 960}, 0.5f}, {{360, 640}, 1.f / 3},
        {{1440, 2560}, 4.f / 3},    {{1080, 2400}, 1},  {{1920, 1080}, 1080.f / 1920},
        {{800, 600}, 600.f / 1920},
    };
    auto* root = Scene::Create("Root");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
        UiRuntime::Layout(c.screen);
        auto& rt = *root->rectTransform();
        EXPECT_NEAR(root->transform().LossyScale().x, c.expectScale, 1e-4);
        // The small addition allows for float rounding where the size should equal the reference
        // exactly.
        EXPECT_GE(rt.Width() + 1e-2, 1080);
        EXPECT_GE(rt.Height() + 1e-2, 1920);
        Rect w = rt.WorldRect();
        // Whatever the scale, the canvas in world units covers the whole screen.
        EXPECT_NEAR(w.w, c.screen.x, 1e-2);
        EXPECT_NEAR(w.h, c.screen.y, 1e-2);
    }
}

TEST_F(RectTransformTest, MatchHeightGivesWidthFromTheScreenAspect) {
    auto* root = Scene::Create("Root");
    root->AddComponent<Canvas>();
    auto* s = root->AddComponent<CanvasScaler>();
    s->screenMatchMode = CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
    // At 1 the height alone decides: the scale is 1080 / 1920 = 0.5625, the height stays 1920
    // units and the width is 1920 / 0.5625, about 3413.
    s->matchWidthOrHeight = 1;
    UiRuntime::Layout({1920, 1080});
    EXPECT_NEAR(root->rectTransform()->Height(), 1920, 1e-2);
    EXPECT_NEAR(root->rectTransform()->Width(), 1920.f * 1920 / 1080, 1e-1);
}

TEST_F(RectTransformTest, SiblingIndexAndPathLookup) {
    auto* canvas = MakeCanvas();
    auto* a = Scene::Create("A", canvas);
    auto* b = Scene::Create("B", canvas);
    auto* c = Scene::Create("C", canvas);
    Scene::Create("Deep", b);
    c->SetAsFirstSibling();
    EXPECT_EQ(canvas->Children(), (std::vector<GameObject*>{c, a, b}));
    // An index past the end puts the child last; the negative one further down puts it first.
    a->SetSiblingIndex(99);
    EXPECT_EQ(canvas->Children(), (std::vector<GameObject*>{c, b, a}));
    // The index counts in the list without the moved child: C is taken out of C, B, A and put in
    // at 1 of B, A, which gives B, C, A.
    c->SetSiblingIndex(1);
    EXPECT_EQ(canvas->Children(), (std::vector<GameObject*>{b, c, a}));
    a->SetSiblingIndex(-5);
    EXPECT_EQ(canvas->Children(), (std::vector<GameObject*>{a, b, c}));
    // B is already at index 1, so the order must stay as it is.
    b->SetSiblingIndex(1);
    EXPECT_EQ(canvas->Children(), (std::vector<GameObject*>{a, b, c}));
    a->SetAsLastSibling();
    EXPECT_EQ(canvas->Children(), (std::vector<GameObject*>{b, c, a}));
    c->SetSiblingIndex(0);
    EXPECT_EQ(canvas->Children(), (std::vector<GameObject*>{c, b, a}));
    EXPECT_EQ(canvas->Find("B/Deep")->Name(), "Deep");
    EXPECT_EQ(canvas->Find("B/Missing"), nullptr);
    // Gives the point at the object's centre rather than the object, and an empty result when the
    // path cannot be used.
    auto centre = UiRuntime::ResolvePath("B/Deep");
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->x, 540, 1e-3);
    // Deep's own flag is still on; its inactive parent is enough to make the path unresolvable.
    b->SetActive(false);
    EXPECT_FALSE(UiRuntime::ResolvePath("B/Deep").has_value());
}

}  // namespace
