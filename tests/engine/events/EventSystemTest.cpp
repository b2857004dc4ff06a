/*
 * Drives pointer input end to end: boxes with graphics are placed on a canvas, events are sent in,
 * and the handlers that ran are compared with an expected sequence. The recording components write
 * to one log owned by the fixture, so the order across several objects shows up in a single list.
 * A box at offset (0, 0) on a canvas has its centre at pixel (540, 960), and the tap points are
 * worked out from box sizes around that. The later tests dispatch taps with no layout call in
 * between, to check that hit testing follows scene changes without rebuilding its order for every
 * tap.
 */
#include "engine/events/EventSystem.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;

namespace {

// Records every event it gets as "<object>:<kind>".
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler {
public:
    // Borrowed from the test and null until Record sets it. Add uses it unchecked, so it has to be
    // set before the first event reaches the object.
    std::vector<std::string>* log = nullptr;
    void Add(const char* kind) { log->push_back(gameObject()->Name() + ":" + kind); }
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }
    void OnBeginDrag(PointerEventData&) override { Add("begin"); }
    void OnDrag(PointerEventData&) override { Add("drag"); }
    void OnEndDrag(PointerEventData&) override { Add("end"); }
    void OnDrop(PointerEventData&) override { Add("drop"); }
    void OnPointerEnter(PointerEventData&) override { Add("enter"); }
    void OnPointerExit(PointerEventData&) override { Add("exit"); }
    std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// Makes a floating label over everything on each click, as the game does for every bead,
// and moves an inactive view above it.
class Spawner : public Component, public IPointerClickHandler {
public:
    // This and the next pointer must be set before the first click, as the handler uses both
    // unchecked.
    GameObject* layer = nullptr;
    GameObject* hidden = nullptr;
    int clicks = 0;
    void OnPointerClick(PointerEventData&) override {
        ++clicks;
        auto* label = Scene::Create("Label", layer);
        label->rectTransform()->SetSizeDelta({300, 80});
        label->AddComponent<Text>();
        // Comes after the label is created, so the hidden view ends up last and the new label just
        // before it. The lookup at ChildCount() - 2 in the test below depends on this order.
        hidden->SetAsLastSibling();
    }
    std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// A tap with no layout before it: the events of one frame, as a script or a quick player sends them.
void TapInTheSameFrame(Vec2 p) {
    // One event object serves for both halves of the tap, so the release has the same position as
    // the press and can count as a click.
    InputEvent e;
    e.position = p;
    e.type = InputEventType::PointerDown;
    UiRuntime::Dispatch(e);
    e.type = InputEventType::PointerUp;
    UiRuntime::Dispatch(e);
}

class EventSystemTest : public uitest::UiTest {
protected:
    std::vector<std::string> log;
    // Attaches a recorder and points it at the shared log at once, before an event can reach it.
    Recorder* Record(GameObject* o) {
        auto* r = o->AddComponent<Recorder>();
        r->log = &log;
        return r;
    }
    // The log without hover events.
    std::vector<std::string> Without(const std::string&) const {
        // The order of the remaining entries is kept, so comparing with an expected vector checks
        // the sequence as well as the content.
        std::vector<std::string> out;
        for (const auto& s : log)
            if (s.find(":enter") == std::string::npos && s.find(":exit") == std::string::npos) out.push_back(s);
        return out;
    }
};

// The child spans x 490 to 590 and y 910 to 1010 and has no handlers of its own, so the events it
// is hit by go to the recorder on its parent.
TEST_F(EventSystemTest, PressOnChildImageBubblesToParentAndReleaseOrderIsUpClickDropEnd) {
    auto* canvas = MakeCanvas();
    auto* parent = Box("Parent", canvas, {0, 0}, {400, 400});
    Record(parent);
    auto* child = Box("Child", parent, {0, 0}, {100, 100});
    child->AddComponent<Image>();
    Tap({540, 960});
    EXPECT_EQ(Without("enter"), (std::vector<std::string>{"Parent:down", "Parent:up", "Parent:click"}));

    // Parent has no graphic: pressing outside the child hits nothing.
    log.clear();
    // x = 690 is inside Parent (340 to 740) but outside Child (up to 590).
    Tap({540 + 150, 960});
    EXPECT_TRUE(Without("exit").empty());

    log.clear();
    Send(InputEventType::PointerDown, {540, 960});
    Send(InputEventType::PointerMove, {545, 960});  // under the 10 px threshold
    EXPECT_EQ(Without("enter"), (std::vector<std::string>{"Parent:down"}));
    // Now 15 px from the press, past the threshold. The two moves from here on account for one
    // begin and two drags, so the move that starts the drag also delivers a drag.
    Send(InputEventType::PointerMove, {540, 975});
    Send(InputEventType::PointerMove, {540, 980});
    // Still over the child, whose top edge is at 1010. The click comes in spite of the drag
    // because the same object, Parent, handles both the press and the drag.
    Send(InputEventType::PointerUp, {540, 980});
    EXPECT_EQ(Without("enter"), (std::vector<std::string>{"Parent:down", "Parent:begin", "Parent:drag", "Parent:drag",
                                                          "Parent:up", "Parent:click", "Parent:drop", "Parent:end"}));
}

// Checks three levels of precedence in turn: the canvas sorting order, the raycastTarget flag,
// then sibling order within one canvas. Backdrop has no recorder, so a press it takes leaves
// nothing in the log.
TEST_F(EventSystemTest, TopmostByCanvasOrderThenSiblingAndBackdropSwallows) {
    auto* low = MakeCanvas(0);
    auto* high = MakeCanvas(5);
    high->SetAsFirstSibling();  // tree order must not beat sorting order
    auto* under = Box("Under", low, {0, 0}, {200, 200});
    under->AddComponent<Image>();
    Record(under);
    auto* backdrop = Box("Backdrop", high, {0, 0}, {1080, 1920});
    backdrop->AddComponent<Image>()->color = Color{0, 0, 0, 0.5f};
    Tap({540, 960});
    EXPECT_TRUE(Without("enter").empty()) << "the backdrop swallows the press";

    // With the flag off the image stays in place but lets the press through to the lower canvas.
    backdrop->GetComponent<Image>()->raycastTarget = false;
    Tap({540, 960});
    EXPECT_EQ(Without("enter"), (std::vector<std::string>{"Under:down", "Under:up", "Under:click"}));

    log.clear();
    auto* a = Box("A", low, {0, 0}, {100, 100});
    a->AddComponent<Image>();
    Record(a);
    Tap({540, 960});  // A is the later sibling: drawn over Under
    EXPECT_EQ(Without("enter"), (std::vector<std::string>{"A:down", "A:up", "A:click"}));
    log.clear();
    // An inactive object is left out of the hit test, so the press falls to Under again.
    a->SetActive(false);
    Tap({540, 960});
    EXPECT_EQ(Without("enter").front(), "Under:down");
}

TEST_F(EventSystemTest, MaskClipsHitsOutsideItsRectangle) {
    auto* canvas = MakeCanvas();
    auto* view = Box("View", canvas, {0, 0}, {200, 200});
    view->AddComponent<RectMask2D>();
    auto* item = Box("Item", view, {0, 150}, {100, 200});  // sticks out above the mask
    item->AddComponent<Image>();
    Record(item);
    // View covers y 860 to 1060 and Item covers y 1010 to 1210. This tap at 1050 lies in both, and
    // the three entries are down, up and click; the later one at 1160 lies in Item alone.
    Tap({540, 960 + 90});
    EXPECT_EQ(Without("enter").size(), 3u);
    log.clear();
    Tap({540, 960 + 200});  // inside the item, outside the mask
    EXPECT_TRUE(Without("exit").empty());
}

TEST_F(EventSystemTest, ReleaseElsewhereIsNoClickAndDragOfScrollParentCancelsButtonClick) {
    auto* canvas = MakeCanvas();
    auto* a = Box("A", canvas, {-200, 0}, {100, 100});
    a->AddComponent<Image>();
    Record(a);
    auto* b = Box("B", canvas, {200, 0}, {100, 100});
    b->AddComponent<Image>();
    // Pressed on A, centred at x = 340, and released on B, centred at x = 740. A still gets the
    // up, as it took the press, but a click needs the release to be over it too.
    Send(InputEventType::PointerDown, {340, 960});
    Send(InputEventType::PointerUp, {740, 960});
    EXPECT_EQ(std::count(log.begin(), log.end(), "A:click"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A:up"), 1);

    // A button inside a drag-handling parent: once the drag starts the button is released.
    auto* scroll = Box("Scroll", canvas, {0, -500}, {600, 600});
    scroll->AddComponent<Image>();
    auto* dragRec = Record(scroll);
    (void)dragRec;
    auto* btn = Box("Btn", scroll, {0, 0}, {200, 100});
    btn->AddComponent<Image>();
    int clicks = 0;
    btn->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    log.clear();
    // The button spans y 410 to 510, so the move to 490 stays inside it. The missing click is
    // therefore due to the 30 px drag that Scroll takes over, not to the pointer leaving the
    // button.
    Send(InputEventType::PointerDown, {540, 460});
    Send(InputEventType::PointerMove, {540, 490});
    Send(InputEventType::PointerUp, {540, 490});
    EXPECT_EQ(clicks, 0);
    EXPECT_NE(std::find(log.begin(), log.end(), "Scroll:end"), log.end());
}

TEST_F(EventSystemTest, HandlerDestroyingItsObjectIsSafe) {
    auto* canvas = MakeCanvas();
    auto* b = Box("B", canvas, {0, 0}, {100, 100});
    b->AddComponent<Image>();
    // A weak handle, so the test can ask about the object after its own click handler has
    // destroyed it.
    ObjectRef ref(b);
    b->AddComponent<Button>()->onClick.AddListener([b] { GameObject::Destroy(b); });
    Tap({540, 960});
    EXPECT_FALSE(ref.IsAlive());
    // The taps before and after the flush check both stages: the object destroyed but not yet
    // released, then released. Neither may reach the button again.
    Tap({540, 960});
    Scene::FlushDestroyed();
    Tap({540, 960});
    EXPECT_EQ(EventSystem::RaycastTop({540, 960}), nullptr);
}

TEST_F(EventSystemTest, EnterAndExitFollowTheHoveredChain) {
    auto* canvas = MakeCanvas();
    auto* a = Box("A", canvas, {0, 0}, {300, 300});
    a->AddComponent<Image>();
    Record(a);
    auto* inner = Box("Inner", a, {0, 0}, {100, 100});
    inner->AddComponent<Image>();
    Record(inner);
    // x = 660 is inside A (390 to 690) but outside Inner (490 to 590). Going on to the centre adds
    // Inner:enter with no A:exit, because A is Inner's parent and stays in the hovered chain.
    // Leaving both at once reports the exits from the inside out.
    Send(InputEventType::PointerMove, {540 + 120, 960});
    Send(InputEventType::PointerMove, {540, 960});
    Send(InputEventType::PointerMove, {0, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"A:enter", "Inner:enter", "Inner:exit", "A:exit"}));
    EXPECT_EQ(EventSystem::Pointer().pointerEnter, nullptr);
}

// Each case taps once, changes the scene, and taps again with no layout call between. A hit order
// remembered from the first tap must not decide the second one if the change affects it.
TEST_F(EventSystemTest, ChangesBetweenTapsOfOneFrameAreHitAsTheSceneNowStands) {
    using Change = std::function<void(GameObject * canvas, GameObject * under, GameObject * top)>;
    struct Case {
        const char* name;
        Change change;
        const char* clicked;  // by the second tap; "" for nothing
    };
    // A hit target with a recorder rather than a Button component; its clicks are read from the
    // log.
    auto button = [this](const char* name, GameObject* parent) {
        auto* b = Box(name, parent, {0, 0}, {100, 100});
        b->AddComponent<Image>();
        Record(b);
        return b;
    };
    const Case cases[] = {
        {"a new button over both", [&](GameObject* c, GameObject*, GameObject*) { button("New", c); }, "New"},
        {"the top deactivated", [](GameObject*, GameObject*, GameObject* top) { top->SetActive(false); }, "Under"},
        {"the top's image disabled",
         [](GameObject*, GameObject*, GameObject* top) { top->GetComponent<Image>()->SetEnabled(false); }, "Under"},
        {"the top destroyed", [](GameObject*, GameObject*, GameObject* top) { GameObject::Destroy(top); }, "Under"},
        {"the top no longer a target",
         [](GameObject*, GameObject*, GameObject* top) { top->GetComponent<Image>()->raycastTarget = false; }, "Under"},
        {"the one under raised", [](GameObject*, GameObject* under, GameObject*) { under->SetAsLastSibling(); },
         "Under"},
        {"a group letting pointers through on the top",
         [](GameObject*, GameObject*, GameObject* top) { top->AddComponent<CanvasGroup>()->blocksRaycasts = false; },
         "Under"},
        {"the top moved under an inactive holder",
         [](GameObject* c, GameObject*, GameObject* top) {
             // Top keeps its own active flag here. It stops being hit because its new parent is
             // inactive.
             auto* holder = Scene::Create("Holder", c);
             holder->SetActive(false);
             top->SetParent(holder);
         },
         "Under"},
        {"a floating text over both",
         [](GameObject* c, GameObject*, GameObject*) {
             Box("Label", c, {0, 0}, {300, 80})->AddComponent<Text>();
         },
         "Top"},
        {"a floating text that turns into a target after a tap",
         [&](GameObject* c, GameObject*, GameObject*) {
             auto* label = Box("Label", c, {0, 0}, {300, 80});
             label->AddComponent<Image>()->raycastTarget = false;
             Record(label);
             // This tap runs while the label is not yet a target, so the flag change below has to
             // take effect on an order that already saw the label as one to skip. Its log entries
             // are cleared before the final tap.
             TapInTheSameFrame({540, 960});
             label->GetComponent<Image>()->raycastTarget = true;
         },
         "Label"},
        {"a button inside a floating text",
         [&](GameObject* c, GameObject*, GameObject*) {
             auto* label = Box("Label", c, {0, 0}, {300, 80});
             label->AddComponent<Text>();
             TapInTheSameFrame({540, 960});
             // The text itself lets pointers through, but a target placed inside it must still be
             // found.
             button("Inner", label);
         },
         "Inner"},
        {"floating texts changed, destroyed and released between the taps",
         [&](GameObject* c, GameObject*, GameObject*) {
             auto* gone = Box("Gone", c, {0, 0}, {300, 80});
             auto* text = gone->AddComponent<Text>();
             auto* released = Box("Released", c, {0, 0}, {300, 80});
             released->AddComponent<Text>();
             TapInTheSameFrame({540, 960});
             // Destroys one label in the deferred way and the other immediately, with changes to
             // each in between, so that later taps meet no leftover of either.
             GameObject::Destroy(gone);
             text->SetEnabled(false);  // on a destroyed object: no change the scene keeps
             released->SetAsLastSibling();
             GameObject::DestroyImmediate(released);
             Scene::FlushDestroyed();
         },
         "Top"},
        {"an inactive button shown after a tap",
         [&](GameObject* c, GameObject*, GameObject*) {
             auto* late = button("Late", c);
             // Inactive during the extra tap, then shown, so the second tap has to find an object
             // that the earlier one had to leave out.
             late->SetActive(false);
             TapInTheSameFrame({540, 960});
             late->SetActive(true);
         },
         "Late"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset runtime and builds its own canvas, so the cases do not
        // depend on their order.
        UiRuntime::ResetAll();
        log.clear();
        auto* canvas = MakeCanvas();
        auto* under = button("Under", canvas);
        // Larger than Top and centred on the same point, so Under takes the tap at the centre
        // whenever Top is out of the way.
        under->rectTransform()->SetSizeDelta({400, 400});
        auto* top = button("Top", canvas);
        TapInTheSameFrame({540, 960});
        ASSERT_EQ(Without("enter"), (std::vector<std::string>{"Top:down", "Top:up", "Top:click"}));
        c.change(canvas, under, top);
        // Cleared after the change, because some changes send a tap of their own.
        log.clear();
        TapInTheSameFrame({540, 960});
        std::vector<std::string> clicks;
        for (const auto& entry : log)
            if (entry.ends_with(":click")) clicks.push_back(entry);
        if (*c.clicked) EXPECT_EQ(clicks, std::vector<std::string>{std::string(c.clicked) + ":click"});
        else EXPECT_TRUE(clicks.empty());
    }
}

TEST_F(EventSystemTest, FloatingTextsMadeByTapsDoNotRebuildTheHitListForEveryTap) {
    auto* canvas = MakeCanvas();
    auto* ring = Box("Ring", canvas, {0, 0}, {200, 200});
    ring->AddComponent<Image>();
    auto* spawner = ring->AddComponent<Spawner>();
    spawner->layer = canvas;
    // Covers the whole canvas and has an image, so it would take every tap if it were active.
    // Moving it on each click must not make it a target.
    spawner->hidden = Box("Settings", canvas, {0, 0}, {1080, 1920});
    spawner->hidden->AddComponent<Image>();
    spawner->hidden->SetActive(false);
    TapInTheSameFrame({540, 960});
    // Read after one tap has already been handled, so the first build is not counted. That tap is
    // also the extra one in kTaps + 1.
    const uint64_t before = UiRuntime::DrawOrderBuilds();
    constexpr int kTaps = 2000;
    for (int i = 0; i < kTaps; ++i) TapInTheSameFrame({540, 960});
    EXPECT_EQ(spawner->clicks, kTaps + 1) << "every tap reaches the ring through the labels over it";
    // A build per tap (and so a walk of every label so far) would make this quadratic.
    EXPECT_LT(UiRuntime::DrawOrderBuilds() - before, 40u);
    // The newest label turned into a target is hit at once.
    GameObject* newest = canvas->Child(canvas->ChildCount() - 2);
    ASSERT_EQ(newest->Name(), "Label");
    newest->AddComponent<Image>();
    EXPECT_EQ(EventSystem::RaycastTop({540, 960}), newest);
}

}  // namespace
