// Dropdown: opening, choosing by pointer, dismissing, where and how the popup draws.
#include <string>
#include <vector>

#include "engine/assets/SpriteCache.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;

namespace {

// Drives one dropdown with three options by simulated taps and checks its value, its caption and
// the popup it opens. SetUp builds it on a new canvas, Open taps it and lays out the popup, and
// Row then finds an entry to tap, while heard collects what onValueChanged reports. Layout has to
// follow building and opening, since taps and checks use world rectangles. FlushDestroyed comes
// between a close and the next Open, so that nothing still waiting for destruction is in the way.
class DropdownTest : public uitest::UiTest {
protected:
    GameObject* canvas = nullptr;
    Dropdown* dropdown = nullptr;
    Text* caption = nullptr;
    // SetUp does not empty this, so values from before a repeated SetUp stay in it.
    std::vector<int> heard;
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
        Build({0, 0});
    }
    void Build(Vec2 pos) {
        auto* o = Box("Lang", canvas, pos, {300, 80});
        o->AddComponent<Image>();
        auto* label = Scene::Create("Label", o);
        label->rectTransform()->SetAnchors({0, 0}, {1, 1});
        label->rectTransform()->SetSizeDelta({0, 0});
        caption = label->AddComponent<Text>();
        dropdown = o->AddComponent<Dropdown>();
        dropdown->captionText = caption;
        dropdown->AddOptions({"中文", "English", "日本語"});
        dropdown->onValueChanged.AddListener([this](int v) { heard.push_back(v); });
        UiRuntime::Layout({1080, 1920});
    }
    GameObject* List() const { return dropdown->gameObject()->Find("Dropdown List"); }
    // Call it only while the popup is open, as the result of List() is used unchecked. The colon
    // belongs to the prefix so that row 1 does not match a name beginning with "Item 10:".
    GameObject* Row(int i) const {
        for (GameObject* c : List()->Children())
            if (c->Name().rfind("Item " + std::to_string(i) + ":", 0) == 0) return c;
        return nullptr;
    }
    Vec2 Centre(GameObject* o) const { return o->rectTransform()->WorldRect().Center(); }
    void Open() {
        Tap(Centre(dropdown->gameObject()));
        // A failed ASSERT leaves only Open, not the calling test. The tap toggles, so the dropdown
        // must be closed beforehand.
        ASSERT_TRUE(dropdown->IsExpanded());
        UiRuntime::Layout({1080, 1920});
    }
};

TEST_F(DropdownTest, ChoosingARowByPointerSelectsItAndCloses) {
    EXPECT_EQ(caption->GetText(), "中文");
    // The value starts at 0, so 2 and the first 0 are changes and the second 0 is not.
    for (int pick : {2, 0, 0}) {
        Open();
        ASSERT_NE(Row(pick), nullptr);
        Tap(Centre(Row(pick)));
        EXPECT_FALSE(dropdown->IsExpanded()) << pick;
        EXPECT_EQ(dropdown->Value(), pick);
        Scene::FlushDestroyed();
    }
    EXPECT_EQ(heard, (std::vector<int>{2, 0}));  // choosing the current one again says nothing
    EXPECT_EQ(caption->GetText(), "中文");
}

TEST_F(DropdownTest, AClickOutsideClosesWithoutReachingWhatIsUnderneath) {
    auto* under = Box("Under", canvas, {0, -600}, {300, 100});
    under->AddComponent<Image>();
    int clicks = 0;
    under->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    UiRuntime::Layout({1080, 1920});
    Open();
    // This tap is spent on closing. The same tap repeated after the close is the control: it shows
    // that the button can be reached and that the open popup kept the click from it.
    Tap(Centre(under));
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(heard.empty());
    Scene::FlushDestroyed();
    Tap(Centre(under));  // closed: the button works again
    EXPECT_EQ(clicks, 1);
    Open();
    Tap(Centre(dropdown->gameObject()));  // the caption again toggles it shut
    EXPECT_FALSE(dropdown->IsExpanded());
}

TEST_F(DropdownTest, TheListOpensBelowOrAboveWhereThereIsRoom) {
    struct Case {
        float y;
        bool below;
    } cases[] = {{0, true}, {-900, false}};
    for (auto c : cases) {
        SetUp();
        // SetUp has already built one in the middle, which must go before another is built at c.y.
        // The dropdown pointer dangles from here until Build assigns it again.
        GameObject::DestroyImmediate(dropdown->gameObject());
        Build({0, c.y});
        Open();
        // World y grows upward: at -900 the box spans 20 to 100, so the list has no room below and
        // must stand on the top edge at 100.
        Rect self = dropdown->gameObject()->rectTransform()->WorldRect();
        Rect list = List()->rectTransform()->WorldRect();
        EXPECT_NEAR(list.h, 3 * dropdown->itemHeight + 24, 1e-3);
        if (c.below) EXPECT_NEAR(list.y + list.h, self.y, 1e-3) << c.y;
        else EXPECT_NEAR(list.y, self.y + self.h, 1e-3) << c.y;
        EXPECT_GE(list.y, 0) << c.y;
    }
}

TEST_F(DropdownTest, ThePopupDrawsLastAsACardWithTheSelectedRowHighlighted) {
    dropdown->SetValue(1);
    Open();
    DrawList list;
    UiRuntime::BuildDrawList(list);
    const Sprite* card = SpriteCache::Get("UI/Common/Card");
    ASSERT_NE(card, nullptr);
    // The list's size stands for "not found"; otherwise the last command with the card's file
    // wins.
    size_t cardAt = list.commands.size();
    for (size_t i = 0; i < list.commands.size(); ++i)
        if (list.commands[i].texture == card->file) cardAt = i;
    ASSERT_LT(cardAt, list.commands.size());
    const DrawCommand& bg = list.commands[cardAt];
    EXPECT_EQ(bg.imageType, ImageType::Sliced);
    EXPECT_FLOAT_EQ(bg.borderScale, 0.5f);
    // Everything after the card belongs to the popup: the highlighted row and three labels.
    std::vector<std::string> labels;
    // A single image after the card means that only one row has a background.
    int washes = 0;
    for (size_t i = cardAt + 1; i < list.commands.size(); ++i) {
        const auto& c = list.commands[i];
        if (c.kind == DrawCommand::Kind::Image) ++washes;
        if (c.kind != DrawCommand::Kind::Text) continue;
        labels.push_back(c.runs.at(0).text);
        bool selected = c.runs[0].text == "English";
        EXPECT_EQ(c.runs[0].color, selected ? Color::Hex(0xf2b84b) : Color::Hex(0xf6efe2)) << c.runs[0].text;
    }
    EXPECT_EQ(washes, 1);
    EXPECT_EQ(labels, (std::vector<std::string>{"中文", "English", "日本語"}));
    // The popup is above a later, higher-ordered panel too.
    auto* top = MakeCanvas(500);
    auto* cover = Box("Cover", top, {0, 0}, {1080, 1920});
    cover->AddComponent<Image>();
    UiRuntime::Layout({1080, 1920});
    EXPECT_TRUE(EventSystem::RaycastTop(Centre(Row(0)))->IsChildOf(List()));
}

}  // namespace
