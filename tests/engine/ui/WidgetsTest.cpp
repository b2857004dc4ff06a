/*
 * Drives a button, toggle, slider and input field from a template panel with simulated taps, typed
 * text and key presses, then checks their state, the events they raised and the draw list. The
 * fixture builds the panel and lays it out at one unit per pixel, so a path can be resolved to a
 * window point and tapped there. Listeners write into vectors local to a test, which lets it
 * compare the exact sequence of events. Two tests need no scene and call the UTF-8 and rich text
 * helpers directly.
 */
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/assets/Template.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;

namespace {

class WidgetsTest : public uitest::UiTest {
protected:
    GameObject* panel = nullptr;
    void SetUp() override {
        // Must run first: it clears the scene and sets the asset root from which the template is
        // loaded.
        UiTest::SetUp();
        auto r = TemplateCache::Instantiate("Prefab/Test/Panel");
        ASSERT_EQ(r.error, "");
        panel = r.object;
        // The scale mode has to change before the layout below, or the panel would be laid out
        // with the template's own scaling and the pixel figures in the tests would not hold.
        panel->GetComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
        UiRuntime::Layout({1080, 1920});
    }
    // Gives the window point that Tap expects. The result is dereferenced unchecked, so the path
    // must name an existing object.
    Vec2 Centre(const std::string& path) { return *UiRuntime::ResolvePath(path); }
};

TEST_F(WidgetsTest, ButtonClicksOnlyWhileInteractableAndShowsGreyOtherwise) {
    auto* button = panel->Find("Start")->GetComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Tap(Centre("Panel/Start/Label"));  // the label is no raycast target: the button's image is hit
    EXPECT_EQ(clicks, 1);
    button->SetInteractable(false);
    Tap(Centre("Panel/Start"));
    EXPECT_EQ(clicks, 1);
    DrawList list;
    UiRuntime::BuildDrawList(list);
    bool sawGrey = false;
    // The button's image is picked out by its width of 400 pixels, and the disabled tint by its
    // red of 0.5.
    for (const auto& c : list.commands)
        if (c.kind == DrawCommand::Kind::Image && c.rect.w == 400 && c.color.r == 0.5f) sawGrey = true;
    EXPECT_TRUE(sawGrey);
}

TEST_F(WidgetsTest, ToggleFlipsAndShowsItsGraphicOnlyWhenOn) {
    auto* toggle = panel->Find("Sound")->GetComponent<Toggle>();
    std::vector<bool> heard;
    toggle->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
    EXPECT_FALSE(panel->Find("Sound/Check")->ActiveSelf());
    Tap(Centre("Panel/Sound"));
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(panel->Find("Sound/Check")->ActiveSelf());
    Tap(Centre("Panel/Sound/Check"));  // the check mark bubbles to the toggle
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(WidgetsTest, SliderClampsRoundsAndFollowsThePointer) {
    auto* slider = panel->Find("Volume")->GetComponent<Slider>();
    EXPECT_EQ(slider->Value(), 5);
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    // 7.6 rounds to 8 and 99 clamps to the maximum of 10, so the third call finds the value
    // already at 10 and raises nothing.
    slider->SetValue(7.6f);
    slider->SetValue(99);
    slider->SetValue(10);  // no change, no event
    EXPECT_EQ(heard, (std::vector<float>{8, 10}));
    Vec2 c = Centre("Panel/Volume");
    // The track is 800 wide, so its left end is 400 left of the centre. 80 / 800 is a tenth of the
    // range, which gives the value 1.
    Tap({c.x - 400 + 80, c.y});  // 10 % along
    EXPECT_EQ(slider->Value(), 1);
    // The fill gets its new width from a layout pass: a tenth of 800 is 80.
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(panel->Find("Volume/Fill")->rectTransform()->Width(), 80, 1e-3);
}

TEST_F(WidgetsTest, InputFieldTypesUtf8AndBackspaceRemovesWholeCharacters) {
    auto* field = panel->Find("Name")->GetComponent<InputField>();
    std::vector<bool> textInput;
    // Records when the field asks for the platform's text input: on as it gains focus, off as it
    // loses it.
    EventSystem::textInputSwitch = [&](bool on) { textInput.push_back(on); };
    std::vector<std::string> changes, ends;
    field->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });
    EXPECT_TRUE(panel->Find("Name/Hint")->ActiveSelf());
    Tap(Centre("Panel/Name"));
    ASSERT_TRUE(field->IsFocused());
    InputEvent e;
    e.type = InputEventType::TextInput;
    e.text = "a功";
    UiRuntime::Dispatch(e);
    // One event may carry several characters. It raises a single change, so two text events and
    // three backspaces make five entries.
    e.text = "德😀";
    UiRuntime::Dispatch(e);
    EXPECT_EQ(field->GetText(), "a功德😀");
    EXPECT_FALSE(panel->Find("Name/Hint")->ActiveSelf());
    InputEvent bs;
    bs.type = InputEventType::KeyDown;
    bs.key = KeyCode::Backspace;
    // The emoji is four bytes long and each Chinese character three, yet one backspace takes a
    // whole one.
    UiRuntime::Dispatch(bs);
    EXPECT_EQ(field->GetText(), "a功德");
    UiRuntime::Dispatch(bs);
    UiRuntime::Dispatch(bs);
    EXPECT_EQ(field->GetText(), "a");
    Tap({5, 5});  // a click elsewhere ends the edit
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(changes, (std::vector<std::string>{"a功", "a功德😀", "a功德", "a功", "a"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"a"}));
    EXPECT_EQ(textInput, (std::vector<bool>{true, false}));
}

// The limit keeps whole characters; a huge pasted text is cut in one pass (it took
// minutes, one character at a time, for a million).
TEST_F(WidgetsTest, TheCharacterLimitKeepsWholeCharactersOfAnyLengthOfText) {
    auto* field = panel->Find("Name")->GetComponent<InputField>();
    // The limit counts characters, not bytes: "a功德" counts as 3 although it takes 7 bytes. A limit
    // of 0 means no limit.
    struct Case {
        int limit;
        std::string text;
        std::string kept;
    } cases[] = {
        {3, "a功德😀", "a功德"},
        {4, "a功德😀", "a功德😀"},
        {5, "a功德😀", "a功德😀"},
        {32, std::string(1000000, 'x'), std::string(32, 'x')},
        {2, "功" + std::string(1000000, 'x'), "功x"},
        {0, "no limit", "no limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        field->characterLimit = c.limit;
        field->SetText(c.text);
        EXPECT_EQ(field->GetText(), c.kept);
    }
}

TEST_F(WidgetsTest, EnterEndsTheEditAndSubmitsWhileEscapeOnlyEndsIt) {
    struct Case {
        KeyCode key;
        bool submits;
    } cases[] = {{KeyCode::Return, true}, {KeyCode::Escape, false}};
    for (auto c : cases) {
        // Each case starts from a newly built panel, so the field must be looked up after this
        // call; the previous pointer belongs to the scene just cleared.
        SetUp();
        auto* field = panel->Find("Name")->GetComponent<InputField>();
        std::vector<std::string> order;
        field->onEndEdit.AddListener([&](const std::string& s) { order.push_back("end " + s); });
        field->onSubmit.AddListener([&](const std::string& s) { order.push_back("submit " + s); });
        std::vector<std::string> heardKeys;
        EventSystem::AddKeyListener([&](KeyCode k, bool down) {
            heardKeys.push_back(std::string(KeyName(k)) + (down ? " down" : " up"));
            return false;
        });
        Tap(Centre("Panel/Name"));
        auto send = [](InputEventType type, KeyCode key) {
            InputEvent e;
            e.type = type;
            e.key = key;
            UiRuntime::Dispatch(e);
        };
        // A typed letter arrives as a key-down, a separate text event and a key-up. Only the text
        // event changes the content, so the Space key pressed below without one leaves "me" as it
        // is.
        InputEvent text;
        text.type = InputEventType::TextInput;
        text.text = "me";
        send(InputEventType::KeyDown, KeyCode::M);  // keys that type belong to the field
        UiRuntime::Dispatch(text);
        send(InputEventType::KeyUp, KeyCode::M);
        send(InputEventType::KeyDown, KeyCode::Space);
        send(InputEventType::KeyUp, KeyCode::Space);
        send(InputEventType::KeyDown, c.key);
        send(InputEventType::KeyUp, c.key);
        EXPECT_FALSE(field->IsFocused());
        std::vector<std::string> want{"end me"};
        // The end of the edit is reported before the submit.
        if (c.submits) want.push_back("submit me");
        EXPECT_EQ(order, want) << KeyName(c.key);
        // This covers the release of Return or Escape too. Its press already ended the focus, but
        // the release still belongs to the field and must not reach the game.
        EXPECT_EQ(heardKeys, std::vector<std::string>{}) << KeyName(c.key);
        send(InputEventType::KeyDown, KeyCode::Space);  // with no focus the game hears keys again
        send(InputEventType::KeyUp, c.key);             // a release with no press of ours passes
        EXPECT_EQ(heardKeys, (std::vector<std::string>{"Space down", std::string(KeyName(c.key)) + " up"}));
    }
}

TEST_F(WidgetsTest, AKeyHeldInAFieldOwnsOnlyItsOwnRelease) {
    // The OS repeats the key-down of a held key; the one release that follows is the
    // field's, and the game hears every later press and release of that key again.
    auto* field = panel->Find("Name")->GetComponent<InputField>();
    std::vector<std::string> heardKeys;
    EventSystem::AddKeyListener([&](KeyCode k, bool down) {
        heardKeys.push_back(std::string(KeyName(k)) + (down ? " down" : " up"));
        return false;
    });
    auto send = [](InputEventType type, KeyCode key) {
        InputEvent e;
        e.type = type;
        e.key = key;
        UiRuntime::Dispatch(e);
    };
    Tap(Centre("Panel/Name"));
    ASSERT_TRUE(field->IsFocused());
    // Four presses are followed by one release. A field that counted presses would still expect
    // three more releases and swallow those the game should hear below.
    for (int i = 0; i < 4; ++i) send(InputEventType::KeyDown, KeyCode::Space);  // held: repeats
    send(InputEventType::KeyUp, KeyCode::Space);
    send(InputEventType::KeyDown, KeyCode::Escape);
    send(InputEventType::KeyUp, KeyCode::Escape);
    ASSERT_FALSE(field->IsFocused());
    EXPECT_EQ(heardKeys, std::vector<std::string>{});
    for (int i = 0; i < 2; ++i) {
        send(InputEventType::KeyDown, KeyCode::Space);
        send(InputEventType::KeyUp, KeyCode::Space);
    }
    EXPECT_EQ(heardKeys, (std::vector<std::string>{"Space down", "Space up", "Space down", "Space up"}));
}

TEST(Utf8Test, PopBackHandlesBrokenSequencesByteByByte) {
    struct Case {
        // A stray continuation byte is removed alone, and a three-byte character cut short after
        // two loses only its last byte, leaving \xE5. Popping an empty string leaves it empty.
        std::string in, out;
    } cases[] = {{"", ""}, {"ab", "a"}, {"a功", "a"}, {"😀", ""}, {"a\x80", "a"}, {"a\xE5\x8A", "a\xE5"}};
    for (auto& c : cases) {
        std::string s = c.in;
        Utf8::PopBack(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(RichTextTest, ColorMarkupBecomesRuns) {
    // Closing the inner tag ends the run for "c", so "d" gets its own. The alpha 80 is
    // hexadecimal: 128 / 255, about 0.5. A tag whose colour cannot be read stays in the text and
    // starts no run.
    auto runs = ParseRichText("a<color=#FF0000>b<color=#00FF0080>c</color>d</color>e<color=bad>f", Color::White());
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_EQ(runs[1].text, "b");
    EXPECT_EQ(runs[1].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(runs[2].text, "c");
    EXPECT_NEAR(runs[2].color.a, 128 / 255.f, 1e-6);
    EXPECT_EQ(runs[3].text, "d");
    EXPECT_EQ(runs[4].text, "e<color=bad>f");
}

TEST_F(WidgetsTest, DrawListOrdersByCanvasAndCarriesTextRunsAndGroupAlpha) {
    panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
    DrawList list;
    UiRuntime::BuildDrawList(list);
    ASSERT_FALSE(list.commands.empty());
    EXPECT_EQ(list.commands[0].kind, DrawCommand::Kind::Image);  // the backdrop first
    // The group's alpha multiplies the backdrop's own: 0.5 x 128 / 255 is about 0.25.
    EXPECT_NEAR(list.commands[0].color.a, 0.5f * 128 / 255.f, 1e-4);
    const DrawCommand* label = nullptr;
    for (const auto& c : list.commands)
        if (c.kind == DrawCommand::Kind::Text && !c.runs.empty() && c.runs[0].text == "Go") label = &c;
    // Stops the test here if no label matched, since the lines below dereference the pointer. It
    // points into the list, which must not change meanwhile.
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->runs.size(), 2u);
    EXPECT_EQ(label->runs[1].text, " 开始");
    EXPECT_FALSE(label->font.empty());
    // The rectangle starts at its lower-left corner: a 400 x 120 label centred 300 above the
    // screen's centre starts at (340, 1200).
    EXPECT_NEAR(label->rect.x, 540 - 200, 1e-3);
    EXPECT_NEAR(label->rect.y, 960 + 300 - 60, 1e-3);
}

}  // namespace
