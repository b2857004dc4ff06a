/*
 * Runs UI components on panels taken from the node pool and checks what they do to the engine
 * widgets under them. Components are attached to a node, which makes them build their children by
 * path; the children then receive the later life-cycle calls through their parent. Taps, text
 * events and stepped time drive the buttons, toggles, inputs and typed text, while other checks
 * call the setters directly and compare component state with widget state. The widget tests extend
 * the basic fixture with one shared root component.
 */
#include "game/ui/UIBaseComp.h"

#include <string>
#include <vector>

#include "UiFrameworkTest.h"
#include "engine/scene/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIHelper.h"
#include "game/ui/UIImageComp.h"
#include "game/ui/UITextComp.h"
#include "game/ui/UIWidgets.h"

using namespace game;
using engine::LogLevel;

namespace {

// Shared by all leaves, in call order. The fixture clears it, so entries from one test do not
// reach the next.
std::vector<std::string> g_calls;

// Writes each life-cycle call with its node's name and does nothing else, so the list shows
// exactly which calls arrived and when.
class Leaf : public UIBaseComp {
public:
    void InitProperties() override { g_calls.push_back("init:" + node()->Name()); }
    void Enable() override { g_calls.push_back("enable:" + node()->Name()); }
    void Disable() override { g_calls.push_back("disable:" + node()->Name()); }
    void Destroy() override { g_calls.push_back("destroy:" + node()->Name()); }
};

// Overrides only InitProperties, so the other life-cycle calls reach the leaves through the base
// class.
class Tree : public UIBaseComp {
public:
    void InitProperties() override {
        AddComp<Leaf>("Frame");
        AddComp<Leaf>("Frame/Title");
        AddComp<Leaf>("Button/SaveBtn");
        missing = AddTextComp("No/Such/Child");
    }
    // Starts as a non-null value that is never dereferenced. Finding null afterwards proves that
    // AddTextComp returned null and that the field was not merely left alone.
    UITextComp* missing = reinterpret_cast<UITextComp*>(1);
};

class UIBaseCompTest : public uifw::UiFrameworkTest {
protected:
    void SetUp() override {
        UiFrameworkTest::SetUp();
        g_calls.clear();
        canvas = engine::Scene::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        // Keeps the UI scale independent of the window size.
        canvas->AddComponent<engine::CanvasScaler>()->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
    }
    // Takes the panel from the node pool, places it under the canvas and sets up its rectangle as
    // a panel before a component attaches to it.
    engine::GameObject* Instance(const std::string& path) {
        engine::GameObject* o = NodePool::Get(path, canvas);
        EXPECT_NE(o, nullptr);
        UIHelper::InitPanelProperties(o->rectTransform());
        return o;
    }
    engine::GameObject* canvas = nullptr;
};

TEST_F(UIBaseCompTest, ChildrenAreBuiltDepthFirstAndReceiveTheLifeCycleInOrder) {
    Tree tree;
    // Attaching is what runs InitProperties, so the children exist as soon as it returns.
    tree.Attach(Instance("Prefab/UI/Test/PanelA"));
    EXPECT_EQ(tree.missing, nullptr);
    // Three and not four: the path that led nowhere left no component behind.
    EXPECT_EQ(tree.CompCount(), 3u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"init:Frame", "init:Title", "init:SaveBtn"}));
    // Drops the init entries, so the next comparison holds only the three later phases.
    g_calls.clear();
    tree.Enable();
    tree.Disable();
    tree.Destroy();
    // Each phase reaches all children, in the order they were added, before the next phase begins.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enable:Frame", "enable:Title", "enable:SaveBtn", "disable:Frame",
                                                 "disable:Title", "disable:SaveBtn", "destroy:Frame", "destroy:Title",
                                                 "destroy:SaveBtn"}));
}

TEST_F(UIBaseCompTest, FindingByPathAndADestroyedNode) {
    UIBaseComp comp;
    engine::GameObject* panel = Instance("Prefab/UI/Test/PanelA");
    comp.Attach(panel);
    EXPECT_EQ(comp.FindNode("Frame/Title")->Name(), "Title");
    // A path that leads nowhere gives null, not an error to handle.
    EXPECT_EQ(comp.FindRect("Frame/Nope"), nullptr);
    EXPECT_EQ(comp.FindNodeChildCount("Button").size(), 1u);
    EXPECT_NE(comp.GetWidgetComp<engine::Button>("Button/SaveBtn"), nullptr);
    EXPECT_NE(comp.GetWidgetCompInChildren<engine::Text>("Button"), nullptr);
    auto kids = comp.GetChildCount<UIBaseComp>(comp.FindNode("Frame"));
    EXPECT_EQ(kids.size(), 1u);
    engine::GameObject::Destroy(panel);
    // The component notices at once, with no frame in between, and the calls below must then do
    // nothing or return null.
    EXPECT_EQ(comp.node(), nullptr);
    EXPECT_EQ(comp.FindNode("Frame"), nullptr);
    EXPECT_EQ(comp.AddComp<UITextComp>("Frame/Title"), nullptr);
    comp.SetActive(true);  // no node: nothing
}

TEST_F(UIBaseCompTest, ButtonClicksAreFilteredToHalfASecond) {
    struct Case {
        float last;  // the last accepted click (0: none yet)
        double now;  // game time of this click
        bool runs;
    };
    // A click runs when at least 0.5 s have passed since the last accepted one: 1.5 - 1.0 is
    // enough, 1.99 - 1.5 = 0.49 is not. With no earlier click the count starts at time 0, so a
    // click at 0.2 is refused too.
    const Case cases[] = {{0, 0.2, false},    {0, 0.5, true},    {0, 1.0, true},
                          {1.0f, 1.3, false}, {1.0f, 1.5, true}, {1.5f, 1.99, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        // Starts the clock again for each case, so the click happens exactly at the case's time.
        engine::Time::Reset();
        engine::Time::BeginFrame(c.now);
        UIBaseComp root;
        root.Attach(Instance("Prefab/UI/Test/PanelA"));
        int runs = 0;
        UIButtonComp* button = root.AddButtonComp("Button/SaveBtn", [&] { ++runs; });
        ASSERT_NE(button, nullptr);
        // Sets up the earlier click directly instead of performing it.
        button->lastClickTime = c.last;
        Tap(Centre(button->node()));
        EXPECT_EQ(runs, c.runs ? 1 : 0);
        // A refused click leaves the stored time alone and so does not lengthen the wait.
        EXPECT_FLOAT_EQ(button->lastClickTime, c.runs ? static_cast<float>(c.now) : c.last);
        // The next case puts another panel under the same canvas; this one must be gone so that
        // the tap meets only the new button.
        engine::GameObject::Destroy(root.node());
    }
}

TEST_F(UIBaseCompTest, TwoClicksThreeTenthsApartRunOnce) {
    UIBaseComp root;
    root.Attach(Instance("Prefab/UI/Test/PanelA"));
    int runs = 0;
    UIButtonComp* button = root.AddButtonComp("Button/SaveBtn", [&] { ++runs; });
    const engine::Vec2 at = Centre(button->node());
    Tap(at);
    Frame(0.3);
    Tap(at);
    EXPECT_EQ(runs, 1);
    // Now 0.5 s after the first tap but only 0.2 s after the refused one. The third tap runs
    // because the wait is counted from the accepted click.
    Frame(0.2);
    Tap(at);
    EXPECT_EQ(runs, 2);
}

TEST_F(UIBaseCompTest, InteractableGreysTheImageAndInteractableClickGreysEveryGraphic) {
    UIBaseComp root;
    root.Attach(Instance("Prefab/UI/Test/PanelA"));
    UIButtonComp* button = root.AddButtonComp("Button/SaveBtn");
    auto* image = button->node()->GetComponent<engine::Image>();
    auto* label = button->node()->Find("Label")->GetComponent<engine::Text>();
    button->SetInteractable(false);
    EXPECT_FALSE(button->interactable());
    EXPECT_EQ(image->color, UIHelper::Grey);
    // SetInteractable colours only the button's own image; the label keeps its white.
    EXPECT_EQ(label->color, engine::Color::White());
    button->SetInteractable(true);
    EXPECT_EQ(image->color, engine::Color::White());

    // Red makes the last step telling: enabling again sets white and does not bring the earlier
    // colour back.
    label->color = engine::Color::Hex(0xFF0000);
    button->SetInteractableClick(false);
    EXPECT_EQ(image->color, UIHelper::Grey);
    EXPECT_EQ(label->color, UIHelper::Grey);
    button->SetInteractableClick(true);
    EXPECT_EQ(label->color, engine::Color::White());
    EXPECT_TRUE(button->interactableClick());
}

TEST_F(UIBaseCompTest, ARecycledButtonNoLongerHearsItsOldButton) {
    UIBaseComp root;
    root.Attach(Instance("Prefab/UI/Test/PanelA"));
    int runs = 0;
    UIButtonComp* button = root.AddButtonComp("Button/SaveBtn", [&] { ++runs; });
    // Taken while the component still owns the button, because it goes back to the pool on the
    // next line.
    const engine::Vec2 at = Centre(button->node());
    root.ClearComps();  // back to the object pool
    // The node is still on the screen and is tapped, but the callback went with the component.
    Tap(at);
    EXPECT_EQ(runs, 0);
}

TEST_F(UIBaseCompTest, ShortNumbers) {
    // From 1000 on the number is divided by 1000 and gets a k, without trailing zeros: 1500
    // becomes 1.5k, 12345 becomes 12.345k.
    const std::pair<int, const char*> ints[] = {
        {0, "0"}, {999, "999"}, {1000, "1k"}, {1500, "1.5k"}, {12345, "12.345k"}};
    for (const auto& [n, text] : ints) EXPECT_EQ(UITextComp::FormatK(n), text) << n;
    const std::pair<float, const char*> floats[] = {
        {12.5f, "12.5"}, {999.5f, "999.5"}, {1000.f, "1k"}, {2500.f, "2.5k"}};
    for (const auto& [n, text] : floats) EXPECT_EQ(UITextComp::FormatK(n), text) << n;
}

TEST_F(UIBaseCompTest, TextTypesInOverTimeKeepingMarkupWhole) {
    UIBaseComp root;
    root.Attach(Instance("Prefab/UI/Test/PanelA"));
    UITextComp* title = root.AddTextComp("Frame/Title");
    // The text 1.5k has four characters and two seconds to appear, two per second, so after one
    // second it reads "1.".
    title->SetTextK(1500, 2);
    Run(1.0, 0.25);
    EXPECT_EQ(title->text(), "1.");
    Run(1.0, 0.25);
    EXPECT_EQ(title->text(), "1.5k");

    // Tags cost nothing and are never cut. One visible character leaves the colour tag open; with
    // two, the closing tag comes along although the text after it is not reached.
    EXPECT_EQ(UITextComp::VisiblePrefix("<color=#FF0000>佛珠</color>ab", 1, true), "<color=#FF0000>佛");
    EXPECT_EQ(UITextComp::VisiblePrefix("<color=#FF0000>佛珠</color>ab", 2, true), "<color=#FF0000>佛珠</color>");
    // Counts characters, not bytes or markup: two Chinese ones and two letters.
    EXPECT_EQ(UITextComp::VisibleLength("<color=#FF0000>佛珠</color>ab", true), 4u);
    bool done = false;
    title->DoText("ok", 0.5f, [&] { done = true; });
    Run(0.5, 0.25);
    EXPECT_TRUE(done);
    EXPECT_EQ(title->text(), "ok");
}

TEST_F(UIBaseCompTest, SpritesByPathKeepThePreviousOneWhenMissing) {
    UIBaseComp root;
    root.Attach(Instance("Prefab/UI/Test/PanelA"));
    UIImageComp* image = root.AddImageComp("Frame");
    image->SetBeadSprite(201);
    EXPECT_EQ(image->path, "UI/FoZhu/201");
    EXPECT_EQ(image->widget()->SpritePath(), "UI/FoZhu/201");
    engine::LogCapture log;
    image->SetSprite("UI/Nope/Missing", false);
    EXPECT_EQ(log.Count(LogLevel::Error, "找不到资源"), 1);
    // The component remembers the path that was asked for, while the widget goes on showing the
    // last sprite that loaded. The two can therefore differ.
    EXPECT_EQ(image->path, "UI/Nope/Missing");
    EXPECT_EQ(image->widget()->SpritePath(), "UI/FoZhu/201");

    // The share is value over maximum: 30 / 120 = 0.25.
    image->SetFillAmount(30, 120);
    EXPECT_FLOAT_EQ(image->widget()->fillAmount, 0.25f);
    // A maximum of 0 cannot be divided by and counts as full.
    image->SetFillAmount(3, 0);
    EXPECT_FLOAT_EQ(image->widget()->fillAmount, 1.f);
    image->SetColor(false);
    EXPECT_EQ(image->color(), UIHelper::Grey);
}

// Adds a root component on the Widgets panel to the basic fixture, ready before each test body.
class UIWidgetsTest : public UIBaseCompTest {
protected:
    void SetUp() override {
        UIBaseCompTest::SetUp();
        root.Attach(Instance("Prefab/UI/Test/Widgets"));
    }
    void TearDown() override {
        // Components are given back while their nodes still exist, before the base class tears the
        // scene down.
        root.ClearComps();
        UIBaseCompTest::TearDown();
    }
    UIBaseComp root;
};

TEST_F(UIWidgetsTest, ToggleKeepsItsOwnStateAndSwitchesItsChildren) {
    std::vector<bool> heard;
    UIToggleComp* toggle = root.AddToggleComp("Toggle", [&](bool on) { heard.push_back(on); });
    ASSERT_NE(toggle, nullptr);
    engine::GameObject* normal = toggle->goNormal.Get();
    engine::GameObject* select = toggle->goSelect.Get();
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_TRUE(normal->ActiveSelf());
    EXPECT_FALSE(select->ActiveSelf());
    Tap(Centre(toggle->node()));
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(select->ActiveSelf());
    EXPECT_FALSE(normal->ActiveSelf());
    Tap(Centre(toggle->node()));
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    // Setting the state from code switches the children but does not call the listener, so the
    // count stays at 2.
    toggle->SetIsOn(true);
    EXPECT_TRUE(select->ActiveSelf());
    EXPECT_EQ(heard.size(), 2u);

    // With this off, a state change flips only the stored state. The children stay as they were,
    // which is why Select is still active while the toggle is off.
    toggle->isChangeSprite = false;
    toggle->OnStateChanged();
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_TRUE(select->ActiveSelf());
}

TEST_F(UIWidgetsTest, DropdownOptionsAndIndexReports) {
    std::vector<int> heard;
    UIDropdownComp* dropdown = root.AddDropdownComp("Dropdown", [&](int i) { heard.push_back(i); });
    dropdown->AddOptions({"x", "y", "z"});
    EXPECT_EQ(dropdown->widget()->options, (std::vector<std::string>{"x", "y", "z"}));
    // AddOptions replaces the list, so two remain and not five. AddOption below appends, which
    // makes 2 a valid index.
    dropdown->AddOptions({"one", "two"});
    EXPECT_EQ(dropdown->widget()->options.size(), 2u);
    dropdown->AddOption("three");
    dropdown->SetIndex(2);
    // Choosing the same index again is reported again; there is no check for a change.
    dropdown->SetIndex(2);
    EXPECT_EQ(heard, (std::vector<int>{2, 2}));
    EXPECT_EQ(dropdown->GetIndex(), 2);
}

TEST_F(UIWidgetsTest, InputFieldReportsEachTextAndSliderListenersAccumulate) {
    std::vector<std::string> texts, ended;
    UIInputFieldComp* field = root.AddInputFieldComp("Input", [&](const std::string& t) { texts.push_back(t); });
    field->onEndEdit = [&](const std::string& t) { ended.push_back(t); };
    // The field has to be active before text is dispatched, since the events name no target.
    field->ActivateInputField();
    engine::InputEvent e;
    e.type = engine::InputEventType::TextInput;
    e.text = "a";
    engine::UiRuntime::Dispatch(e);
    e.text = "佛";
    engine::UiRuntime::Dispatch(e);
    // Each report carries the whole text so far, not just the piece that was typed.
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "a佛"}));
    EXPECT_EQ(field->Text(), "a佛");
    field->Clear();
    EXPECT_EQ(field->Text(), "");

    int a = 0, b = 0;
    UISliderComp* slider = root.AddSliderComp("Slider", [&](float) { ++a; });
    // Adds a second listener beside the one given at creation. A single SetValue then calls each
    // of them once.
    slider->OnValueChanged([&](float) { ++b; });
    slider->SetValue(0.75f);
    EXPECT_FLOAT_EQ(slider->Value(), 0.75f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST_F(UIWidgetsTest, RawImageShowsAPathOnce) {
    UIRawImageComp* raw = root.AddRawImageComp("Raw");
    raw->SetTexture("UI/FoZhu/201", false);
    EXPECT_EQ(raw->assetPath, "UI/FoZhu/201");
    EXPECT_EQ(raw->widget()->TexturePath(), "UI/FoZhu/201");
    raw->widget()->SetTexture("");  // someone else cleared it: the same path is not reloaded
    // The path is compared with the component's own record and not with the widget, so the cleared
    // texture stays cleared.
    raw->SetTexture("UI/FoZhu/201", false);
    EXPECT_EQ(raw->widget()->TexturePath(), "");
    // The number becomes the last part of the path, and the recorded path changes with it.
    raw->SetSkillIcon(3);
    EXPECT_EQ(raw->assetPath, "UI/Skill/3");
    EXPECT_TRUE(raw->enable());
}

}  // namespace
