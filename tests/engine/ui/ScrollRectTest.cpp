// ScrollRect driven by real pointer events and an injected frame time: drag, release,
// inertia, the bounds per movement type, forwarded drags and viewport clipping.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;

namespace {

constexpr float kDt = 1.f / 60;

// A list item that handles drags itself and hands them to the scroll view above it.
class ForwardingItem : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    int begins = 0;
    void OnBeginDrag(PointerEventData& e) override {
        ++begins;
        if (auto* s = Scroll()) s->OnBeginDrag(e);
    }
    void OnDrag(PointerEventData& e) override {
        if (auto* s = Scroll()) s->OnDrag(e);
    }
    void OnEndDrag(PointerEventData& e) override {
        if (auto* s = Scroll()) s->OnEndDrag(e);
    }
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    ScrollRect* Scroll() const { return gameObject()->Parent()->GetComponentInParent<ScrollRect>(); }
};

class ScrollRectTest : public uitest::UiTest {
protected:
    GameObject* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
    float maxY = 0;  // the whole 1000-unit list scrolled through a 400-unit view
    void SetUp() override {
        UiTest::SetUp();
        auto* canvas = MakeCanvas();
        view = Box("View", canvas, {0, 0}, {400, 400});  // centre (540, 960)
        view->AddComponent<Image>();
        view->AddComponent<RectMask2D>();
        auto* c = Scene::Create("Content", view);
        content = c->rectTransform();
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 1000});
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = content;
        maxY = 600;
        UiRuntime::Layout({1080, 1920});
    }
    float Y() const { return content->AnchoredPosition().y; }
    // Presses at `from`, moves `step` per frame for `frames` frames, releases.
    void Swipe(Vec2 from, Vec2 step, int frames) {
        Send(InputEventType::PointerDown, from);
        Vec2 p = from;
        for (int i = 0; i < frames; ++i) {
            p = p + step;
            Send(InputEventType::PointerMove, p);
            UiRuntime::Update(kDt);
        }
        Send(InputEventType::PointerUp, p);
    }
    // Runs frames until the view rests (or a limit); returns the highest position seen.
    float Settle(int limit = 600) {
        float highest = Y();
        for (int i = 0; i < limit; ++i) {
            UiRuntime::Update(kDt);
            UiRuntime::Layout({1080, 1920});
            highest = std::max(highest, Y());
        }
        return highest;
    }
};

struct FlingCase {
    const char* name;
    ScrollRect::MovementType type;
    bool overshootsOnTheWay;
    bool endsAtBottom;  // false: keeps its place past the end
};

TEST_F(ScrollRectTest, FlingCarriesOnAfterReleaseAndEndsAtTheBoundsByMovementType) {
    const FlingCase cases[] = {
        {"elastic springs back", ScrollRect::MovementType::Elastic, true, true},
        {"clamped never leaves", ScrollRect::MovementType::Clamped, false, true},
        {"unrestricted runs on", ScrollRect::MovementType::Unrestricted, true, false},
    };
    for (const auto& c : cases) {
        SetUp();
        scroll->movementType = c.type;
        Swipe({540, 800}, {0, 30}, 10);              // 300 px up in 1/6 s: content moves up
        EXPECT_NEAR(Y(), 300 - 30, 1e-3) << c.name;  // one to one from where the drag began
        EXPECT_GT(scroll->Velocity().y, 600) << c.name;
        float released = Y();
        EXPECT_TRUE(UiRuntime::HasTickers()) << c.name << ": a coasting view keeps the frame rate up";
        float highest = Settle();
        EXPECT_GT(highest, released + 100) << c.name << ": inertia carries on";
        if (c.overshootsOnTheWay) EXPECT_GT(highest, maxY + 1) << c.name;
        else EXPECT_LE(highest, maxY + 1e-3) << c.name;
        if (c.endsAtBottom) EXPECT_NEAR(Y(), maxY, 0.5) << c.name;
        else EXPECT_GT(Y(), maxY) << c.name;
        EXPECT_EQ(scroll->Velocity().y, 0) << c.name << ": at rest";
        if (c.endsAtBottom) {
            EXPECT_FALSE(UiRuntime::HasTickers()) << c.name << ": at rest, nothing ticks";
        }
        EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-3) << c.name;
    }
}

TEST_F(ScrollRectTest, PullingPastTheTopSpringsBackOrIsHeld) {
    for (auto type : {ScrollRect::MovementType::Elastic, ScrollRect::MovementType::Clamped}) {
        SetUp();
        scroll->movementType = type;
        Swipe({540, 1000}, {0, -15}, 8);  // pull down at the top
        if (type == ScrollRect::MovementType::Clamped) EXPECT_NEAR(Y(), 0, 1e-3);
        else EXPECT_LT(Y(), -50);
        Settle();
        EXPECT_NEAR(Y(), 0, 0.5);
    }
}

TEST_F(ScrollRectTest, ClampedReleasedAgainstItsEndStaysThere) {
    // Swipes that reach the end mid-drag: the smoothed velocity still points past it at
    // the release, and the first coasting frame must not carry the content out. Several
    // speeds, since whether the clamp lands exactly back on the edge depends on rounding.
    for (int step = 90; step <= 120; ++step) {
        SetUp();
        scroll->movementType = ScrollRect::MovementType::Clamped;
        Swipe({540, 780}, {0, static_cast<float>(step)}, 8);
        ASSERT_NEAR(Y(), maxY, 1e-3) << step;
        ASSERT_GT(scroll->Velocity().y, 0) << step;
        UiRuntime::Update(kDt);
        EXPECT_NEAR(Y(), maxY, 1e-3) << step;
        Settle(10);
        EXPECT_NEAR(Y(), maxY, 1e-3) << step;
    }
}

TEST_F(ScrollRectTest, SpringBackTakesTheSameTimeAtAnyFrameRate) {
    float after[2];
    for (int run = 0; run < 2; ++run) {
        SetUp();
        scroll->inertia = false;
        content->SetAnchoredPosition({0, -100});  // pulled 100 below the top
        PointerEventData e;
        e.position = {540, 960};
        scroll->OnBeginDrag(e);  // a drag that never moved: only the spring is left
        scroll->OnEndDrag(e);
        float dt = run == 0 ? 1.f / 30 : 1.f / 120;
        for (float t = 0; t < 0.1f - 1e-4f; t += dt) UiRuntime::Update(dt);
        after[run] = Y();
    }
    EXPECT_NEAR(after[0], after[1], 1.0);
    EXPECT_NEAR(after[0], -100 * std::exp(-1.f), 1.0);  // one time constant of 0.1 s
}

TEST_F(ScrollRectTest, AChildThatHandlesDragsForwardsThemToTheView) {
    auto* item = Box("Item", content->gameObject(), {0, 350}, {400, 100});  // 150 below the top
    item->AddComponent<Image>();
    auto* fwd = item->AddComponent<ForwardingItem>();
    UiRuntime::Layout({1080, 1920});
    Swipe({540, 1010}, {0, 10}, 10);
    EXPECT_EQ(fwd->begins, 1);
    EXPECT_NEAR(Y(), 100 - 10, 1e-3);
    EXPECT_FALSE(scroll->IsDragging());
}

TEST_F(ScrollRectTest, NormalizedPositionMapsTopToOneAndBottomToZero) {
    const std::pair<float, float> cases[] = {{1, 0}, {0, 600}, {0.25f, 450}, {-1, 600}, {2, 0}};
    for (auto [t, y] : cases) {
        scroll->SetVerticalNormalizedPosition(t);
        UiRuntime::Layout({1080, 1920});
        EXPECT_NEAR(Y(), y, 1e-3) << t;
        EXPECT_NEAR(scroll->VerticalNormalizedPosition(), std::clamp(t, 0.f, 1.f), 1e-4) << t;
    }
}

TEST_F(ScrollRectTest, ItemsOutsideTheViewportAreClippedForDrawingAndHits) {
    auto* inside = Box("Inside", content->gameObject(), {0, 300}, {400, 100});  // 200 below the top
    inside->AddComponent<Image>()->color = Color::Hex(0x00ff00);
    auto* outside = Box("Outside", content->gameObject(), {0, -300}, {400, 100});  // 800 below: hidden
    outside->AddComponent<Image>()->color = Color::Hex(0xff0000);
    UiRuntime::Layout({1080, 1920});
    Vec2 below = outside->rectTransform()->WorldRect().Center();
    EXPECT_EQ(EventSystem::RaycastTop(inside->rectTransform()->WorldRect().Center()), inside);
    EXPECT_NE(EventSystem::RaycastTop(below), outside);

    DrawList list;
    UiRuntime::BuildDrawList(list);
    const Rect viewRect = view->rectTransform()->WorldRect();
    bool open = false, sawOutsideClipped = false;
    for (const auto& c : list.commands) {
        if (c.kind == DrawCommand::Kind::PushClip) {
            open = true;
            EXPECT_EQ(c.rect, viewRect);
        } else if (c.kind == DrawCommand::Kind::PopClip) {
            open = false;
        } else if (c.color == Color::Hex(0xff0000)) {
            sawOutsideClipped = open;
        }
    }
    EXPECT_TRUE(sawOutsideClipped);
    EXPECT_FALSE(open);

    scroll->SetVerticalNormalizedPosition(0);  // scrolled to the end, it becomes hittable
    UiRuntime::Layout({1080, 1920});
    EXPECT_EQ(EventSystem::RaycastTop(outside->rectTransform()->WorldRect().Center()), outside);
}

}  // namespace
