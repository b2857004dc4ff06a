/*
 * Drives the pointer listeners with synthetic input on one box and records which callbacks they
 * fire, and in what order. Events go in through Send or Tap, while Run advances time for the
 * listeners that measure a hold or a delay. Listeners stay on the box between the cases of a loop,
 * so handlers are bound again in each pass and leftover state would show up in the next case.
 */
#include "game/ui/UIEventListeners.h"

#include <string>
#include <vector>

#include "UiFrameworkTest.h"
#include "engine/scene/Canvas.h"
#include "engine/ui/Graphic.h"

using namespace game;
using engine::InputEventType;
using engine::Vec2;

namespace {

class UIEventListenersTest : public uifw::UiFrameworkTest {
protected:
    // The base SetUp comes first, then the canvas and box. Layout runs last because the box needs
    // its final rectangle before pointer events can hit it.
    void SetUp() override {
        UiFrameworkTest::SetUp();
        auto* canvas = engine::Scene::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        // A constant pixel size keeps one UI unit equal to one pixel, so the distances and
        // positions in the tests can be read as pixels.
        canvas->AddComponent<engine::CanvasScaler>()->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
        box = engine::Scene::Create("Box", canvas);
        box->rectTransform()->SetSizeDelta({400, 400});
        box->AddComponent<engine::Image>();
        engine::UiRuntime::Layout({1080, 1920});
    }
    // Half of the 1080 by 1920 layout size, where the box is. kOutside lies near the corner and
    // must miss the box, or the hover test would get no exit.
    static constexpr Vec2 kCentre{540, 960};
    static constexpr Vec2 kOutside{20, 20};
    engine::GameObject* box = nullptr;
};

// The limit is inclusive: a hold of 0.25 s still clicks and 0.3 s does not. A hold of 0 shows that
// press and release need no frame between them.
TEST_F(UIEventListenersTest, AClickCountsOnlyForAPressOfAtMostAQuarterSecond) {
    struct Case {
        double hold;
        int clicks;
    };
    for (const Case c : {Case{0.0, 1}, Case{0.2, 1}, Case{0.25, 1}, Case{0.3, 0}, Case{2.0, 0}}) {
        SCOPED_TRACE(c.hold);
        int clicks = 0;
        // Binding again in each pass matters, because the previous handler refers to a counter
        // that has gone out of scope.
        UIClickListener::Get(box, [&](engine::PointerEventData&) { ++clicks; });
        Send(InputEventType::PointerDown, kCentre);
        Run(c.hold, 0.05);
        Send(InputEventType::PointerUp, kCentre);
        EXPECT_EQ(clicks, c.clicks);
    }
}

// The second Get returns the existing component and replaces its handler, so the tap reaches
// handler 2 alone. Stacked handlers would have recorded {1, 2}.
TEST_F(UIEventListenersTest, GetTwiceRebindsOneListener) {
    std::vector<int> heard;
    UIClickListener* first = UIClickListener::Get(box, [&](engine::PointerEventData&) { heard.push_back(1); });
    UIClickListener* second = UIClickListener::Get(box, [&](engine::PointerEventData&) { heard.push_back(2); });
    EXPECT_EQ(first, second);
    EXPECT_EQ(box->GetComponentsInChildren<UIClickListener>().size(), 1u);
    Tap(kCentre);
    EXPECT_EQ(heard, (std::vector<int>{2}));
}

TEST_F(UIEventListenersTest, UpAndDown) {
    std::vector<std::string> heard;
    // The up handler is the first argument although down fires first; swapping them would compile
    // without complaint.
    UIUpDownListener::Get(
        box, [&] { heard.push_back("up"); }, [&] { heard.push_back("down"); });
    Tap(kCentre);
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "up"}));
}

// Movement is measured from the begin-drag position. Once an axis passes 30 px the choice holds
// until release, and X wins if both pass together. The deciding move fires only the start
// callback, so three moves give one startX and two dragX. The {25, 25} case ends at 27 and 23,
// stays undecided and reports nothing, not even an end.
TEST_F(UIEventListenersTest, DragDecidesItsAxisOnceBeyondThirtyPixels) {
    struct Case {
        const char* name;
        Vec2 move;  // from the begin-drag position
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"40 right 10 down", {40, -10}, {"startX", "dragX", "dragX", "endX"}},
        {"20 right 35 down", {20, -35}, {"startY", "dragY", "dragY", "endY"}},
        {"diagonal beyond both", {40, 40}, {"startX", "dragX", "dragX", "endX"}},
        {"never past 30", {25, 25}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> heard;
        auto* l = box->GetOrAddComponent<UIDragOrScrollListener>();
        auto rec = [&heard](const char* what) {
            return [&heard, what](engine::PointerEventData&) { heard.push_back(what); };
        };
        l->onStartDragX = rec("startX");
        l->onDragX = rec("dragX");
        l->onEndDragX = rec("endX");
        l->onStartDragY = rec("startY");
        l->onDragY = rec("dragY");
        l->onEndDragY = rec("endY");
        // No expected list contains "click", so a release that ends a drag must not count as one,
        // even when no axis was chosen.
        l->onClick = rec("click");
        const Vec2 begin = kCentre + Vec2{12, 0};  // past the engine's 10 px drag threshold
        Send(InputEventType::PointerDown, kCentre);
        Send(InputEventType::PointerMove, begin);  // begin drag here, and a first drag event
        EXPECT_TRUE(l->isDraging);
        Send(InputEventType::PointerMove, begin + c.move);
        Send(InputEventType::PointerMove, begin + c.move + Vec2{1, -1});
        Send(InputEventType::PointerMove, begin + c.move + Vec2{2, -2});
        Send(InputEventType::PointerUp, begin + c.move + Vec2{2, -2});
        EXPECT_EQ(heard, c.expected);
        EXPECT_FALSE(l->isDraging);
        // The next case uses the same component, so a leftover axis would skip its start callback.
        EXPECT_EQ(l->_dragType, 0);
    }
}

// A single 50 px move yields both start and drag. On release the drop is reported before the end,
// so an end handler may rely on the drop having been handled.
TEST_F(UIEventListenersTest, PlainDragReportsEveryPhase) {
    std::vector<std::string> heard;
    auto rec = [&heard](const char* what) {
        return [&heard, what](engine::PointerEventData&) { heard.push_back(what); };
    };
    UIDragListener::Get(box, rec("start"), rec("drag"), rec("end"), rec("drop"));
    Send(InputEventType::PointerDown, kCentre);
    Send(InputEventType::PointerMove, kCentre + Vec2{50, 0});
    Send(InputEventType::PointerUp, kCentre + Vec2{50, 0});
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "drag", "drop", "end"}));
}

// Enter waits 0.5 s, while exit is immediate and fires even if the enter it belongs to never did.
// A handler for exit must therefore cope with having seen no enter.
TEST_F(UIEventListenersTest, HoverFiresAfterItsDelayUnlessThePointerLeaves) {
    std::vector<std::string> heard;
    auto rec = [&heard](const char* what) {
        return [&heard, what](engine::PointerEventData&) { heard.push_back(what); };
    };
    UIEnterExitListener* l = UIEnterExitListener::Get(box, rec("enter"), rec("exit"), 0.5f);
    Send(InputEventType::PointerMove, kCentre);
    Run(0.3, 0.1);
    Send(InputEventType::PointerMove, kOutside);
    Run(1.0, 0.1);
    EXPECT_EQ(heard, (std::vector<std::string>{"exit"}));
    // Zero means that no enter is pending.
    EXPECT_EQ(l->_showTimerId, 0);

    heard.clear();
    Send(InputEventType::PointerMove, kCentre);
    Run(0.6, 0.1);
    // The extra two seconds show that enter fires once per visit and does not repeat while the
    // pointer rests on the box.
    Run(2.0, 0.1);
    EXPECT_EQ(heard, (std::vector<std::string>{"enter"}));

    // Destroying the listener's object while an enter is pending cancels it.
    heard.clear();
    Send(InputEventType::PointerMove, kOutside);
    Send(InputEventType::PointerMove, kCentre);
    // Taken while the enter is pending, so the count includes its timer and must drop by exactly
    // one when the box is destroyed.
    const auto timers = Observable::TimerCount();
    engine::GameObject::Destroy(box);
    EXPECT_EQ(Observable::TimerCount(), timers - 1);
    Run(1.0, 0.1);
    EXPECT_EQ(heard, (std::vector<std::string>{"exit"}));
}

// Mode 1 reports true once when the hold reaches 1 s, and mode 0 reports it on each frame from
// then on. False follows on release only if the press had become long, so a 0.5 s press reports
// nothing at all.
TEST_F(UIEventListenersTest, LongPressReportsByMode) {
    struct Case {
        int mode;
        double hold;
        int trues;  // frames of 0.1 s
        bool releasedFalse;
    };
    // Frames of 0.1 s: held 2.5 s, true from 1 s on (frames at 1.0 … 2.5 → 16 frames in mode 0).
    for (const Case c : {Case{1, 2.5, 1, true}, Case{1, 0.5, 0, false}, Case{0, 2.5, 16, true}}) {
        SCOPED_TRACE(c.mode * 10 + c.hold);
        std::vector<bool> heard;
        UILongPressListener::Get(
            box, [&](bool v) { heard.push_back(v); }, 1.0f, c.mode);
        Send(InputEventType::PointerDown, kCentre);
        Run(c.hold, 0.1);
        Send(InputEventType::PointerUp, kCentre);
        // For the short press this brings the total to 1 s since the press began. Still no true
        // may come, so the release must have stopped the count.
        Run(0.5, 0.1);
        const auto trues = std::count(heard.begin(), heard.end(), true);
        // Adding up steps of 0.1 s can move the threshold by one frame, which changes the count in
        // mode 0 but not in mode 1.
        EXPECT_NEAR(static_cast<double>(trues), c.trues, c.mode == 0 ? 1 : 0);
        EXPECT_EQ(!heard.empty() && heard.back() == false, c.releasedFalse);
    }
}

}  // namespace
