/*
 * Builds the whole gallery sheet afresh for each test and examines it from outside, through node
 * paths, world rectangles and label texts. The fixture lays the screen out before and after
 * building, so a test reads settled rectangles. One test reads the initial state, one compares
 * geometry at two screen sizes, and one sends pointer and text events and reads their effect back
 * from the labels. The two stacked panels are reached through UISystem, not through the sheet's
 * paths. Log messages gathered on the way are judged at tear-down, so a test whose own checks pass
 * can still fail there.
 */
#include "game/ui/Gallery.h"

#include <string>
#include <vector>

#include "UiFrameworkTest.h"
#include "engine/backend/Backend.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

using namespace game;

namespace {

// The log capture is a member, so it already listens when SetUp builds the sheet and still holds
// its messages when TearDown counts them.
class GalleryTest : public uifw::UiFrameworkTest {
protected:
    void SetUp() override {
        UiFrameworkTest::SetUp();
        engine::UiRuntime::Layout({1080, 1920});
        sheet = ui::BuildGallery();
        // A fatal failure here skips the test body, which uses the sheet without checking it.
        ASSERT_NE(sheet, nullptr);
        // The sheet's nodes did not exist at the first layout, so they get their rectangles from
        // this one.
        engine::UiRuntime::Layout({1080, 1920});
    }
    // The log is read before the base class tears down, so messages written by that step are not
    // counted.
    void TearDown() override {
        EXPECT_EQ(log.CountContaining(engine::LogLevel::Warning, "not found"), 0)
            << "a sprite the gallery names is missing";
        EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, ""), 0);
        UiFrameworkTest::TearDown();
    }
    // Paths are relative to the sheet's Content node. A missing node is recorded as a failure but
    // does not stop the test: the result is null, and the caller has to cope with it.
    engine::GameObject* Node(const std::string& path) const {
        engine::GameObject* o = sheet->Find("Content/" + path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // The placeholder result makes a missing node or Text component show up as a readable mismatch
    // instead of a crash.
    std::string TextOf(const std::string& path) const {
        engine::GameObject* o = Node(path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->GetText() : "<no text>";
    }
    engine::Rect RectOf(const std::string& path) const {
        engine::GameObject* o = Node(path);
        return o ? o->rectTransform()->WorldRect() : engine::Rect{};
    }
    // Sends the press, evenly spaced moves and the release. The last move already lands on the
    // target, so the release adds no movement: from x 0 to 60 in six steps the moves are at 10,
    // 20, 30, 40, 50 and 60.
    void Drag(engine::Vec2 from, engine::Vec2 to, int steps = 6) {
        Send(engine::InputEventType::PointerDown, from);
        for (int i = 1; i <= steps; ++i) {
            // Both casts matter: integer division would give 0 for each step but the last.
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            Send(engine::InputEventType::PointerMove, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        Send(engine::InputEventType::PointerUp, to);
    }

    engine::LogCapture log{false};
    engine::GameObject* sheet = nullptr;
};

// The comparisons are strict, so rectangles that share only an edge do not overlap. With a at x 0,
// width 100, and b at x 100, the test 100 < 100 fails.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Each edge has half a unit of slack for rounding in the layout: an inner x of -0.4 against an
// outer x of 0 passes, -0.6 does not.
bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.x + inner.w <= outer.x + outer.w + 0.5f &&
           inner.y + inner.h <= outer.y + outer.h + 0.5f;
}

// A section listed here is checked for presence, for fitting the screen and against each other
// section.
const std::vector<std::string> kSections{"Images", "Texts", "Buttons", "Controls", "Entry", "List", "StackArea"};

TEST_F(GalleryTest, EverySectionAndSampleIsThereAndTheListHoldsThirtyRows) {
    for (const char* path :
         {"Title",     "Status",  "Simple",  "SlicedWide", "SlicedTall", "Filled30", "Filled70", "Radial",
          "Raw",       "Size72",  "Size48",  "Size36",     "Markup",     "WrapBox",  "ButtonOn", "ButtonOutline",
          "ButtonOff", "ToggleA", "ToggleB", "Slider",     "Input",      "Dropdown", "Scroll"})
        EXPECT_NE(Node(path), nullptr);
    for (const auto& s : kSections) EXPECT_NE(Node(s), nullptr);

    EXPECT_EQ(Node("Simple")->GetComponent<engine::Image>()->SpritePath(), "UI/FoZhu/201");
    EXPECT_EQ(Node("SlicedWide")->GetComponent<engine::Image>()->type, engine::ImageType::Sliced);
    EXPECT_FLOAT_EQ(Node("Filled30/Fill")->GetComponent<engine::Image>()->fillAmount, 0.3f);
    EXPECT_FLOAT_EQ(Node("Filled70/Fill")->GetComponent<engine::Image>()->fillAmount, 0.7f);
    EXPECT_EQ(Node("Radial")->GetComponent<engine::Image>()->fillMethod, engine::FillMethod::Radial360);
    EXPECT_TRUE(Node("Raw")->GetComponent<engine::RawImage>()->HasTexture());
    EXPECT_FALSE(Node("ButtonOff")->GetComponent<engine::Button>()->IsInteractable());
    EXPECT_EQ(TextOf("ToggleAState"), "开 On");
    EXPECT_EQ(TextOf("ToggleBState"), "关 Off");
    EXPECT_EQ(TextOf("SliderValue"), "40 %");
    EXPECT_EQ(TextOf("ClickCount"), "点击 0 次 / Clicked 0×");
    EXPECT_TRUE(Node("Input/Placeholder")->ActiveSelf());
    EXPECT_EQ(TextOf("Dropdown/Caption"), "檀香 Sandalwood");

    engine::GameObject* rows = Node("Scroll/Content");
    // Fatal, because the lines below index rows up to 29.
    ASSERT_EQ(rows->ChildCount(), 30);
    // Labels count from 1 while children count from 0, so child 29 reads Item 30.
    EXPECT_EQ(rows->Child(0)->Find("Label")->GetComponent<engine::Text>()->GetText(), "第 1 项 / Item 1");
    EXPECT_EQ(rows->Child(29)->Find("Label")->GetComponent<engine::Text>()->GetText(), "第 30 项 / Item 30");
    // Rows 11 and 12 straddle the point where the icons start over: 201 + 11 is 212, and row 12 is
    // back at 201.
    EXPECT_EQ(rows->Child(12)->Find("Icon")->GetComponent<engine::Image>()->SpritePath(), "UI/FoZhu/201");
    EXPECT_EQ(rows->Child(11)->Find("Icon")->GetComponent<engine::Image>()->SpritePath(), "UI/FoZhu/212");

    // The two stacked panels print their own sorting orders.
    UISystem* system = UISystem::Ins();
    // Fatal, because both panels are dereferenced below.
    ASSERT_TRUE(system->IsShowing(UIPanelType::Skin));
    ASSERT_TRUE(system->IsShowing(UIPanelType::PrivacyTips));
    // The order is read from the canvas itself and then from the panel's title, so the printed
    // number is held to the real one. PrivacyTips lies 100 above Skin.
    EXPECT_EQ(system->GetPanel(UIPanelType::PrivacyTips)->Canvas.Get()->sortingOrder, 1100);
    EXPECT_EQ(
        system->GetPanel(UIPanelType::PrivacyTips)->FindNode("Frame/Title")->GetComponent<engine::Text>()->GetText(),
        "PrivacyTips\nsortingOrder 1100");
    EXPECT_EQ(system->GetPanel(UIPanelType::Skin)->FindNode("Frame/Title")->GetComponent<engine::Text>()->GetText(),
              "Skin\nsortingOrder 1000");

    engine::DrawList list;
    engine::UiRuntime::BuildDrawList(list);
    // A lower bound rather than an exact count, so small changes to the sheet do not break it.
    EXPECT_GT(list.commands.size(), 100u);
}

// Sections fit the screen side by side without touching, and the stacked panels overlap
// each other only, inside their own area, at the reference size and at half of it.
TEST_F(GalleryTest, SectionsFitTheScreenAndOnlyTheStackedPanelsOverlap) {
    UISystem* system = UISystem::Ins();
    // Both sizes have the same 9:16 shape, so the second checks scaling by one half and not a
    // different arrangement.
    for (engine::Vec2i screen : {engine::Vec2i{1080, 1920}, engine::Vec2i{540, 960}}) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        // Rectangles belong to the last layout, so this has to come before any of them is read for
        // the new size.
        engine::UiRuntime::Layout(screen);
        const engine::Rect whole{0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)};
        for (size_t i = 0; i < kSections.size(); ++i) {
            EXPECT_TRUE(Inside(RectOf(kSections[i]), whole)) << kSections[i];
            // Starting at i + 1 compares each pair once and no section with itself: seven sections
            // make 21 pairs.
            for (size_t j = i + 1; j < kSections.size(); ++j)
                EXPECT_FALSE(Overlap(RectOf(kSections[i]), RectOf(kSections[j])))
                    << kSections[i] << " / " << kSections[j];
        }
        // Samples are looked up beside their sections, not below them, so only these checks tie a
        // sample to the section it should lie in.
        for (const char* sample : {"Simple", "SlicedWide", "SlicedTall", "Filled30", "Filled70", "Radial", "Raw"})
            EXPECT_TRUE(Inside(RectOf(sample), RectOf("Images"))) << sample;
        for (const char* sample : {"Size72", "Size48", "Size36", "Markup", "WrapBox"})
            EXPECT_TRUE(Inside(RectOf(sample), RectOf("Texts"))) << sample;
        for (const char* sample : {"ButtonOn", "ButtonOutline", "ButtonOff", "ClickCount"})
            EXPECT_TRUE(Inside(RectOf(sample), RectOf("Buttons"))) << sample;
        for (const char* sample : {"ToggleA", "ToggleB", "Slider", "SliderValue"})
            EXPECT_TRUE(Inside(RectOf(sample), RectOf("Controls"))) << sample;
        for (const char* sample : {"Input", "Dropdown"}) EXPECT_TRUE(Inside(RectOf(sample), RectOf("Entry"))) << sample;
        EXPECT_TRUE(Inside(RectOf("Scroll"), RectOf("List")));

        // World rectangles put the panels' frames and the sheet's sections into the same
        // coordinates, which is what lets them be compared.
        const engine::Rect a = system->GetPanel(UIPanelType::Skin)->FindRect("Frame")->WorldRect();
        const engine::Rect b = system->GetPanel(UIPanelType::PrivacyTips)->FindRect("Frame")->WorldRect();
        EXPECT_TRUE(Overlap(a, b));
        EXPECT_TRUE(Inside(a, RectOf("StackArea")));
        EXPECT_TRUE(Inside(b, RectOf("StackArea")));
        // The note must stay readable, so neither frame may cover it.
        EXPECT_FALSE(Overlap(RectOf("StackNote"), a));
        EXPECT_FALSE(Overlap(RectOf("StackNote"), b));
    }
}

TEST_F(GalleryTest, ClicksAndDragsShowInTheLabels) {
    // Button: every accepted click is counted in the status line; the greyed one is deaf.
    Tap(Centre(Node("ButtonOn")));
    EXPECT_EQ(TextOf("Status"), "点击了按钮 / Button clicked ×1");
    Tap(Centre(Node("ButtonOff")));
    EXPECT_EQ(TextOf("Status"), "点击了按钮 / Button clicked ×1");
    Frame(0.6);  // past the button's click interval
    Tap(Centre(Node("ButtonOn")));
    EXPECT_EQ(TextOf("Status"), "点击了按钮 / Button clicked ×2");
    // Three taps were sent, but the count is 2: the one on the greyed button is not included.
    EXPECT_EQ(TextOf("ClickCount"), "点击 2 次 / Clicked 2×");

    // Toggle: off, and its own label says so.
    Tap(Centre(Node("ToggleA")));
    EXPECT_EQ(TextOf("ToggleAState"), "关 Off");
    EXPECT_FALSE(Node("ToggleA/Select")->ActiveSelf());
    EXPECT_EQ(TextOf("Status"), "开关 A：关 / Toggle off");

    // Slider: dragged to its right end, then to a quarter.
    const engine::Rect slider = RectOf("Slider");
    // Only x varies in the drags, so y stays on the slider's middle line.
    const float y = slider.y + slider.h / 2;
    // The press is at 0.4 of the width, where the initial 40 % lies. The release is 50 past the
    // right end, so the value has to stop at 100.
    Drag({slider.x + slider.w * 0.4f, y}, {slider.x + slider.w + 50, y});
    EXPECT_EQ(TextOf("SliderValue"), "100 %");
    // The value follows the pointer's place, not the distance dragged: moving by -0.65 from 100 %
    // would give 35 %, while the pointer's end point gives 25 %.
    Drag({slider.x + slider.w * 0.9f, y}, {slider.x + slider.w * 0.25f, y});
    EXPECT_EQ(TextOf("SliderValue"), "25 %");
    EXPECT_EQ(TextOf("Status"), "滑块 / Slider 25 %");

    // Input: focused by a tap, typed into, the placeholder gone.
    Tap(Centre(Node("Input")));
    engine::InputEvent typed;
    typed.type = engine::InputEventType::TextInput;
    typed.text = "念珠";
    // Text has no screen position. It reaches the field because the tap above focused it.
    engine::UiRuntime::Dispatch(typed);
    EXPECT_EQ(TextOf("Status"), "输入 / Typed: 念珠");
    EXPECT_FALSE(Node("Input/Placeholder")->ActiveSelf());

    // Dropdown: opened, the second option picked.
    Tap(Centre(Node("Dropdown")));
    // The list node is there only once the dropdown is open. Option names carry a zero-based
    // index, so Item 1 is the second option.
    engine::GameObject* option = Node("Dropdown")->Find("Dropdown List/Item 1: 翡翠 Jade");
    ASSERT_NE(option, nullptr);
    Tap(Centre(option));
    EXPECT_EQ(TextOf("Dropdown/Caption"), "翡翠 Jade");
    EXPECT_EQ(TextOf("Status"), "选择了 / Picked: 翡翠 Jade");

    // List: dragged up over its rows, it scrolls and says how far.
    const engine::Rect view = RectOf("Scroll");
    // Taken before the drag, so the check measures the change and not an absolute offset.
    const float before = Node("Scroll/Content")->rectTransform()->AnchoredPosition().y;
    Drag({view.x + view.w / 2, view.y + 100}, {view.x + view.w / 2, view.y + 400}, 10);
    // The pointer travels 300 in ten moves of 30. Asking for more than 200 leaves room for
    // movement used up before the scrolling starts.
    EXPECT_GT(Node("Scroll/Content")->rectTransform()->AnchoredPosition().y, before + 200);
    // Only the fixed part of the message is compared, because the offset after it is not pinned
    // down here.
    EXPECT_NE(TextOf("Status").find("滚动列表 / List at "), std::string::npos) << TextOf("Status");
}

}  // namespace
