// Looping page views through the real frame: the three pages' indices as the list wraps,
// stepping to a page, the auto-slide period, and drags that snap or spring back.
#include <gtest/gtest.h>

#include "UiFrameworkTest.h"
#include "engine/assets/Template.h"
#include "game/core/EventDispatcher.h"
#include "game/ui/UILoopPageView.h"

using namespace game;

namespace {

// Stores the data of its last update, so a test can tell which entry each of the three pages is
// showing.
class Page : public UIItemBase<int> {
public:
    void UpdateData() override { shown = data; }
    // No test page has the value -1, so a page that was never updated stands out.
    int shown = -1;
};

using PlainView = UILoopPageView<Page, int>;
using DragView = UILoopPageViewDrag<Page, int>;

// Parameterised on the view class, so the plain and the draggable view share one scene and the
// same helpers.
template <typename View>
class LoopPageViewTest : public uifw::UiFrameworkTest {
protected:
    engine::GameObject* root = nullptr;
    std::unique_ptr<View> view;

    void SetUp() override {
        UiFrameworkTest::SetUp();
        // A 1:1 canvas: UI units are window pixels; the view 400 wide at the centre.
        auto made = engine::TemplateCache::InstantiateText(
            R"({"name": "Root", "components": {"Canvas": {}, "CanvasScaler": {"screenMatchMode": "expand"}}, "rect": {"anchor": "stretch"},
                "children": [{"name": "View", "rect": {"size": [400, 300]}, "components": {"Image": {}},
                              "children": [{"name": "Page", "rect": {"size": [400, 300]}, "components": {"Image": {}}}]}]})",
            "pages.json");
        ASSERT_TRUE(made.object) << made.error;
        root = made.object;
        // Runs a frame without advancing time before the view attaches to its node.
        Frame(0);
        view = std::make_unique<View>();
        view->Attach(root->Find("View"));
        view->Enable();
    }
    void TearDown() override {
        // The view goes first, while the scene it is attached to still exists.
        view->Destroy();
        view.reset();
        UiFrameworkTest::TearDown();
    }
    std::vector<int> Shown() const { return {view->Left()->shown, view->Center()->shown, view->Right()->shown}; }
    // Page i holds the value i, so a shown value is also the page's index. autoScroll is the
    // auto-slide period in seconds.
    void SetPages(int count, float autoScroll = 0) {
        std::vector<int> data;
        for (int i = 0; i < count; ++i) data.push_back(i);
        view->SetData(data, autoScroll, true);
    }
};

using PlainTest = LoopPageViewTest<PlainView>;
using DragTest = LoopPageViewTest<DragView>;

}  // namespace

TEST_F(PlainTest, ThreePagesServeTheListAsItWraps) {
    SetPages(5);
    // With page 0 of 5 in the centre, the left neighbour wraps to 4 and the right one is 1.
    EXPECT_EQ(Shown(), (std::vector<int>{4, 0, 1}));
    EXPECT_EQ(view->Left()->uiRect()->AnchoredPosition().x, -400);
    view->PlayForwardTween(nullptr);
    // 0.4 s is longer than one slide, so the view is at rest when it is checked.
    Run(0.4, 0.05);
    EXPECT_EQ(view->CenterIndex(), 1);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
    // After the slide the centre page is again at 0 and its neighbour one page width, 400, away:
    // the slide leaves no offset behind.
    EXPECT_NEAR(view->Center()->uiRect()->AnchoredPosition().x, 0, 1e-3f);
    EXPECT_NEAR(view->Right()->uiRect()->AnchoredPosition().x, 400, 1e-3f);
    view->PlayBlackTween(nullptr);
    view->PlayBlackTween(nullptr);  // does not wait for the slide already running
    Run(0.4, 0.05);
    // The two calls together go back one page, from 1 to 0. Two full steps would have ended at 4.
    EXPECT_EQ(view->CenterIndex(), 0);
    EXPECT_EQ(Shown(), (std::vector<int>{4, 0, 1}));
    // One page: every page shows it, slides only move them.
    SetPages(1);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 0, 0}));
    view->PlayForwardTween(nullptr);
    Run(0.4, 0.05);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 0, 0}));
}

TEST_F(PlainTest, ChangingPageStepsOneSlideAtATimeWithoutWrapping) {
    SetPages(5);
    // Puts page 1 in the centre without a slide, and then updates the pages to match.
    view->SetCenterIndex(1);
    view->UpdateItems();
    int slides = 0;
    // Counts OnSellingClick events, not slides as such; the final check wants none despite the
    // slides below.
    EventDispatcher::Register(EventsType::OnSellingClick, Action<int>([&](int) { ++slides; }));
    view->ChangePage(3);
    // From 1 to 3 takes two slides. Each window of 0.36 s is just long enough for one, so the stop
    // at 2 can be seen.
    Run(0.36, 0.02);
    EXPECT_EQ(view->CenterIndex(), 2);
    Run(0.36, 0.02);
    EXPECT_EQ(view->CenterIndex(), 3);
    view->ChangePage(0);
    // Without wrapping, 3 to 0 is three slides backwards, about 1.1 s, though forwards over the
    // end it would be only two.
    Run(1.2, 0.02);
    EXPECT_EQ(view->CenterIndex(), 0);
    EXPECT_EQ(Shown(), (std::vector<int>{4, 0, 1}));
    // Five pages end at index 4, so 5 is out of range and must not start a slide.
    view->ChangePage(5);
    EXPECT_FALSE(view->IsPlayingTween());
    EXPECT_EQ(slides, 0);  // only drags broadcast
}

TEST_F(PlainTest, AutoSlidesComeAPeriodAfterTheEndOfTheLastSlide) {
    SetPages(5, 3);
    Run(2.9, 0.05);
    EXPECT_EQ(view->CenterIndex(), 0);
    Run(0.2, 0.05);  // 3.1 s: sliding
    EXPECT_TRUE(view->IsPlayingTween());
    Run(0.3, 0.05);  // 3.4 s: done
    EXPECT_EQ(view->CenterIndex(), 1);
    Run(2.9, 0.05);  // 6.3 s: the next comes at 3.35 + 3
    EXPECT_EQ(view->CenterIndex(), 1);
    // Now at 6.8 s: the slide due at 6.35 s has had time to finish.
    Run(0.5, 0.05);
    EXPECT_EQ(view->CenterIndex(), 2);
    // Disabling stops it.
    view->Disable();
    EXPECT_EQ(view->TimerId(), 0);
    // More than two periods pass, so a timer that had survived would have moved the page.
    Run(7, 0.5);
    EXPECT_EQ(view->CenterIndex(), 2);
}

TEST_F(DragTest, ShortDragsSpringBackLongOnesSnapAndBothBroadcast) {
    SetPages(5, 3);
    std::vector<int> broadcasts;
    EventDispatcher::Register(EventsType::OnSellingClick, Action<int>([&](int c) { broadcasts.push_back(c); }));
    // The centre of the fixed view, not of a page, so the point stays valid as pages change
    // places.
    const engine::Vec2 c = Centre(root->Find("View"));
    // Moves in ten equal parts, 16 each for 160, and looks at the timer before the release. The
    // run afterwards lets the settling slide end, so the caller sees a view at rest.
    auto drag = [&](float dx) {
        Send(engine::InputEventType::PointerDown, c);
        for (int i = 1; i <= 10; ++i)
            Send(engine::InputEventType::PointerMove, {c.x + dx * static_cast<float>(i) / 10, c.y});
        EXPECT_EQ(view->TimerId(), 0) << "no auto-slide while dragging";
        Send(engine::InputEventType::PointerUp, {c.x + dx, c.y});
        Run(0.3, 0.05);
    };
    drag(140);  // < 150: springs back
    EXPECT_EQ(view->CenterIndex(), 0);
    EXPECT_NEAR(view->Center()->uiRect()->AnchoredPosition().x, 0, 1e-3f);
    // A drag that springs back is broadcast as well, with the unchanged index.
    EXPECT_EQ(broadcasts, std::vector<int>{0});
    EXPECT_GT(view->TimerId(), 0) << "the slide that ends a drag starts the timer again";
    drag(160);  // to the right: the previous page
    // 160 is past the limit of 150. Going back from page 0 wraps to 4.
    EXPECT_EQ(view->CenterIndex(), 4);
    EXPECT_EQ(Shown(), (std::vector<int>{3, 4, 0}));
    drag(-200);
    // Dragging left goes forward, and from 4 that wraps to 0.
    EXPECT_EQ(view->CenterIndex(), 0);
    EXPECT_EQ(broadcasts, (std::vector<int>{0, 4, 0}));
    // A click on the centre page reports its index and the centre's.
    std::vector<std::pair<int, int>> clicks;
    // Set only after the drags, so the tap below is the one thing it can report.
    view->onClickItem = [&](int index, int centre) { clicks.emplace_back(index, centre); };
    Tap(c);
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{0, 0}}));
}
