// Toggle groups, view groups and the toggle view that ties them, through real taps on a
// tab strip and view templates loaded from the node pool.
#include <gtest/gtest.h>

#include <filesystem>

#include "UiFrameworkTest.h"
#include "engine/assets/Template.h"
#include "engine/scene/Canvas.h"
#include "game/ui/UIToggleGroupComp.h"
#include "game/ui/UIWidgets.h"

using namespace game;

namespace {

// The toggle view creates the views itself, so they count into globals the test can read. SetUp
// zeroes them because they outlive each fixture.
int g_inits = 0, g_enables = 0, g_disables = 0;

// Enable and Disable count and then pass the call on to the base class, so the view still goes
// through its normal life cycle.
class CountingView : public UIBaseView {
public:
    void InitProperties() override { ++g_inits; }
    void Enable() override {
        ++g_enables;
        UIBaseView::Enable();
    }
    void Disable() override {
        ++g_disables;
        UIBaseView::Disable();
    }
};
// Behaves exactly like its base but is a separate type, so a lookup by class can succeed or fail.
class OtherView : public CountingView {};

// Tabs are 200 apart and 180 wide, which leaves gaps of 20. For i from 0 to 3 the x positions are
// -300, -100, 100 and 300. Select starts inactive, so no tab looks chosen at first.
std::string Tab(int i) {
    return R"({"name": "T)" + std::to_string(i) + R"(", "rect": {"pos": [)" + std::to_string(i * 200 - 300) +
           R"(, 0], "size": [180, 100]}, "components": {"Image": {}, "Button": {"transition": "none"}},
        "children": [{"name": "Normal"}, {"name": "Select", "active": false},
                     {"name": "Label", "components": {"Text": {"text": "tab"}}}]})";
}

class ToggleViewTest : public uifw::UiFrameworkTest {
protected:
    pbtest::TempDir dir;
    engine::GameObject* root = nullptr;
    std::unique_ptr<UIBaseComp> holder;

    // The view templates are written and their directory registered before any test configures a
    // view, because views are loaded by those paths.
    void SetUp() override {
        UiFrameworkTest::SetUp();
        std::filesystem::create_directories(dir.File("Prefab/Test"));
        for (const char* v : {"ViewA", "ViewB", "ViewC"})
            pbtest::WriteFile(dir.File(std::string("Prefab/Test/") + v + ".json"),
                              R"({"rect": {"anchor": "stretch"}})");
        // Makes a path such as Prefab/Test/ViewA resolve inside the temporary directory.
        engine::Resources::AddRoot(dir.Path());
        std::string tabs =
            "{\"name\": \"Root\", \"components\": {\"Canvas\": {}}, \"rect\": {\"anchor\": \"stretch\"}, \"children\": "
            "[";
        tabs += "{\"name\": \"Tabs\", \"rect\": {\"size\": [1000, 120]}, \"children\": [" + Tab(0) + "," + Tab(1) +
                "," + Tab(2) + "," + Tab(3) +
                "]}, {\"name\": \"Views\", \"rect\": {\"pos\": [0, -400], \"size\": [800, 600]}}]}";
        auto made = engine::TemplateCache::InstantiateText(tabs, "tabs.json");
        ASSERT_TRUE(made.object) << made.error;
        root = made.object;
        // A plain component on the root. The tests add theirs through it, with paths relative to
        // the root.
        holder = std::make_unique<UIBaseComp>();
        holder->Attach(root);
        g_inits = g_enables = g_disables = 0;
        Frame(0);
    }
    void TearDown() override {
        holder->Destroy();
        holder.reset();
        UiFrameworkTest::TearDown();
    }
    // Goes by position and not by name, because the toggle group renames the tabs.
    engine::GameObject* TabNode(int i) const { return root->Find("Tabs")->Child(i); }
    bool Selected(int i) const { return TabNode(i)->Find("Select")->ActiveSelf(); }
};

}  // namespace

TEST_F(ToggleViewTest, TheGroupAloneSwitchesTabsAndTheSelectedOneIgnoresTaps) {
    auto* group = holder->AddComp<UIToggleGroupComp>("Tabs");
    std::vector<int> reported;
    group->OnValueChanged = [&](int i) { reported.push_back(i); };
    // -1 stands for no selection, both at the start and after Disable.
    EXPECT_EQ(group->CurrentIndex, -1);
    // The template called this tab T2; adding the group renamed it to its index.
    EXPECT_EQ(TabNode(2)->Name(), "2");
    Tap(Centre(TabNode(2)));
    EXPECT_EQ(group->CurrentIndex, 2);
    EXPECT_TRUE(Selected(2));
    Tap(Centre(TabNode(2)));
    // Two taps on the same tab, one report: the second found it already selected.
    EXPECT_EQ(reported, std::vector<int>{2});
    EXPECT_TRUE(Selected(2));
    Tap(Centre(TabNode(0)));
    EXPECT_TRUE(Selected(0));
    EXPECT_FALSE(Selected(2));
    EXPECT_TRUE(TabNode(2)->Find("Normal")->ActiveSelf());
    // Disabling clears the selection: the last tab is selectable again.
    group->Disable();
    EXPECT_EQ(group->CurrentIndex, -1);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Selected(i)) << i;
    Tap(Centre(TabNode(0)));
    // Tab 0 is reported twice because the selection was cleared in between. The tap also shows
    // that the group still reacts after Disable.
    EXPECT_EQ(reported, (std::vector<int>{2, 0, 0}));
    // A refusing condition keeps the selection.
    group->onChangeCondition = [](int i) { return i != 3; };
    Tap(Centre(TabNode(3)));
    // The condition returned false for 3, so the tap left the selection at 0.
    EXPECT_EQ(group->CurrentIndex, 0);
    // Calling the handler directly selects like a tap. The condition is still in force but accepts
    // 1.
    group->OnToggleChanged(TabNode(1));
    EXPECT_EQ(group->CurrentIndex, 1);
    // Two names on four tabs: the last two hide, the first two read them.
    group->SetToggleNames({"One", "Two"});
    EXPECT_TRUE(TabNode(1)->ActiveSelf());
    EXPECT_FALSE(TabNode(2)->ActiveSelf());
    EXPECT_FALSE(TabNode(3)->ActiveSelf());
    EXPECT_EQ(TabNode(1)->Find("Label")->GetComponent<engine::Text>()->GetText(), "Two");
}

TEST_F(ToggleViewTest, ViewsAreMadeOnceFromTheirTemplatesAndEnabledAgainWhenChosenBack) {
    auto* group = holder->AddComp<UIToggleGroupComp>("Tabs");
    auto* views = holder->AddComp<UIToggleViewComp>("Views");
    int created = 0;
    std::vector<int> changed;
    // The first callback runs for each view made, the second with the index on each switch to a
    // view.
    views->Init(
        group, [&](UIBaseView*) { ++created; }, [&](int i) { changed.push_back(i); });
    // The order of these calls ties views to tabs: ViewA to 0, ViewB to 1, ViewC to 2. Tab 3 has
    // none.
    views->AddViewConfig<CountingView>("Prefab/Test/ViewA");
    views->AddViewConfig<OtherView>("Prefab/Test/ViewB");
    views->AddViewConfig<CountingView>("Prefab/Test/ViewC");
    {
        engine::LogCapture log;
        views->ViewGroup()->AddViewConfig<CountingView>("Prefab/Test/ViewA");
        EXPECT_EQ(log.Count(engine::LogLevel::Error,
                            "UIViewGroupComp: the view Prefab/Test/ViewA is registered twice; the first stays"),
                  1);
    }
    Tap(Centre(TabNode(1)));
    auto* b = views->GetView<OtherView>(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(views->GetSelectView<OtherView>(), b);
    // Registered but not chosen so far, so the view does not exist yet.
    EXPECT_EQ(views->GetView<CountingView>(0), nullptr);
    EXPECT_EQ(b->node()->Parent(), root->Find("Views"));
    EXPECT_EQ(g_inits, 1);
    Tap(Centre(TabNode(0)));
    EXPECT_FALSE(b->node()->ActiveSelf());
    Tap(Centre(TabNode(1)));
    // The same pointer as before: switching away only hid the view.
    EXPECT_EQ(views->GetView<OtherView>(1), b);
    EXPECT_TRUE(b->node()->ActiveSelf());
    // Three switches, but only two views made. ViewC was never chosen and adds nothing.
    EXPECT_EQ(g_inits, 2);  // A once, B once
    EXPECT_EQ(created, 2);
    EXPECT_EQ(changed, (std::vector<int>{1, 0, 1}));
    // A tab without a view changes nothing but the selection.
    Tap(Centre(TabNode(3)));
    EXPECT_EQ(changed.back(), 1);
    // Disabling the view group hides and disables its view and forgets it.
    const int disables = g_disables;
    views->ViewGroup()->Disable();
    EXPECT_EQ(views->ViewGroup()->CurrentView(), nullptr);
    EXPECT_EQ(g_disables, disables + 1);
    EXPECT_FALSE(b->node()->ActiveSelf());
    {
        engine::LogCapture log;
        // ViewA was made as a CountingView, the base of OtherView, so asking for the derived class
        // gives null and one logged error.
        EXPECT_EQ(views->ViewGroup()->GetView<OtherView>("Prefab/Test/ViewA"), nullptr);
        EXPECT_EQ(log.Count(engine::LogLevel::Error,
                            "UIViewGroupComp: the view Prefab/Test/ViewA is not of the class asked for"),
                  1);
    }
}
