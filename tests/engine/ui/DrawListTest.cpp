// What images and texts put into the draw list: sliced borders and their scale, fills,
// raw image parts, and text overflow (wrapping, truncation to whole lines).
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/assets/SpriteCache.h"
#include "engine/assets/Template.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;

namespace {

// Checks the commands that UiRuntime::BuildDrawList produces for a single image or text. The
// object is made either from template JSON through DrawImage or in code with MakeCanvas and Box,
// and its command is then compared field by field. The table tests call SetUp again for each row,
// because gtest runs it once per test and the leftovers of one row would add commands to the next.
class DrawListTest : public uitest::UiTest {
protected:
    // One image object from template JSON fields on a canvas of `scale` pixels per unit.
    std::vector<DrawCommand> DrawImage(const std::string& imageFields, float scale = 1, Vec2 size = {200, 100}) {
        // imageFields is pasted in as it is, so it must be a complete JSON object with its own
        // braces.
        std::string json = R"({"name": "Root", "components": {"Canvas": {}, "CanvasScaler": {"constantScale": )" +
                           std::to_string(scale) + R"(}}, "children": [{"name": "Img", "rect": {"size": [)" +
                           std::to_string(size.x) + ", " + std::to_string(size.y) + R"(]}, "components": {"Image": )" +
                           imageFields + "}}]}";
        auto r = TemplateCache::InstantiateText(json, "test.json");
        EXPECT_EQ(r.error, "");
        // gtest's ASSERT macros need a void function, so a failed template returns an empty list
        // and the caller's size check stops the test before cmds[0] is read.
        if (!r.object) return {};
        r.object->GetComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
        UiRuntime::Layout({1080, 1920});
        DrawList list;
        UiRuntime::BuildDrawList(list);
        return list.commands;
    }
};

struct SlicedCase {
    const char* name;
    std::string fields;
    float scale;
    ImageType wantType;
    // The canvas scale divided by the multiplier: 0.5 / 1, 1 / 2 and 2 / 4 all give 0.5.
    float wantBorderScale;
};

TEST_F(DrawListTest, SlicedImagesCarryTheSpriteBorderScaledByCanvasAndMultiplier) {
    const SlicedCase cases[] = {
        {"plain", R"({"sprite": "UI/Common/Card", "type": "sliced"})", 1, ImageType::Sliced, 1},
        {"half-size canvas", R"({"sprite": "UI/Common/Card", "type": "sliced"})", 0.5f, ImageType::Sliced, 0.5f},
        {"multiplier 2", R"({"sprite": "UI/Common/Card", "type": "sliced", "pixelsPerUnitMultiplier": 2})", 1,
         ImageType::Sliced, 0.5f},
        {"both", R"({"sprite": "UI/Common/Card", "type": "sliced", "pixelsPerUnitMultiplier": 4})", 2,
         ImageType::Sliced, 0.5f},
        // Without a border there is nothing to slice: drawn stretched.
        {"no border", R"({"sprite": "UI/Common/Close", "type": "sliced"})", 1, ImageType::Simple, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        auto cmds = DrawImage(c.fields, c.scale);
        ASSERT_EQ(cmds.size(), 1u) << c.name;
        const DrawCommand& d = cmds[0];
        EXPECT_EQ(d.imageType, c.wantType) << c.name;
        EXPECT_FLOAT_EQ(d.borderScale, c.wantBorderScale) << c.name;
        EXPECT_NEAR(d.rect.w, 200 * c.scale, 1e-3) << c.name;
        if (c.wantType == ImageType::Sliced) {
            // The border keeps the sprite's own size at each scale and only borderScale changes,
            // so the two multiplied give the scaled edge, 64 * 0.5 = 32.
            for (float b : d.border) EXPECT_EQ(b, 64) << c.name;
        }
    }
}

struct FillCase {
    const char* name;
    std::string fields;
    FillMethod method;
    // Expected after clamping to 0..1: an input of 3 becomes 1 and -1 becomes 0.
    float amount;
    bool origin;
};

TEST_F(DrawListTest, FilledImagesCarryMethodAmountAndOrigin) {
    const FillCase cases[] = {
        {"default horizontal", R"({"type": "filled", "fillAmount": 0.5})", FillMethod::Horizontal, 0.5f, false},
        {"vertical from the top",
         R"({"type": "filled", "fillMethod": "vertical", "fillAmount": 0.25, "fillOrigin": true})",
         FillMethod::Vertical, 0.25f, true},
        {"radial", R"({"type": "filled", "fillMethod": "radial360", "fillAmount": 0.75})", FillMethod::Radial360, 0.75f,
         false},
        {"clamped above", R"({"type": "filled", "fillAmount": 3})", FillMethod::Horizontal, 1, false},
        {"clamped below", R"({"type": "filled", "fillAmount": -1, "sprite": "UI/Common/Card"})", FillMethod::Horizontal,
         0, false},
    };
    for (const auto& c : cases) {
        SetUp();
        auto cmds = DrawImage(c.fields);
        // An amount of 0 still has to yield its command, and so does an image without a sprite.
        ASSERT_EQ(cmds.size(), 1u) << c.name;
        EXPECT_EQ(cmds[0].imageType, ImageType::Filled) << c.name;
        EXPECT_EQ(cmds[0].fillMethod, c.method) << c.name;
        EXPECT_FLOAT_EQ(cmds[0].fillAmount, c.amount) << c.name;
        EXPECT_EQ(cmds[0].fillOrigin, c.origin) << c.name;
        EXPECT_NEAR(cmds[0].rect.w, 200, 1e-3) << c.name;  // the renderer cuts, not the list
    }
}

TEST_F(DrawListTest, PreservedAspectCentresTheSpriteInsideItsRectangle) {
    // Card is 900 x 1100: in a 200 x 200 box it is 163.6 wide, centred.
    auto cmds = DrawImage(R"({"sprite": "UI/Common/Card", "preserveAspect": true})", 1, {200, 200});
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_NEAR(cmds[0].rect.w, 200 * 900.f / 1100, 1e-2);
    EXPECT_NEAR(cmds[0].rect.h, 200, 1e-3);
    EXPECT_NEAR(cmds[0].rect.Center().x, 540, 1e-3);
}

TEST_F(DrawListTest, RawImageUvRectBecomesASourceRectangleYDown) {
    auto* canvas = MakeCanvas();
    auto* o = Box("Raw", canvas, {0, 0}, {100, 100});
    auto* raw = o->AddComponent<RawImage>();
    raw->SetTexture("UI/Common/Card");         // 900 x 1100
    raw->uvRect = {0.5f, 0.75f, 0.5f, 0.25f};  // the top-right quarter strip
    DrawList list;
    UiRuntime::BuildDrawList(list);
    ASSERT_EQ(list.commands.size(), 1u);
    // The uv rectangle counts y from the bottom and the source from the top, so y = (1 - 0.75 -
    // 0.25) * 1100 = 0 and the height is 0.25 * 1100 = 275. Halves and quarters are exact in
    // float, which allows a plain equality check.
    EXPECT_EQ(list.commands[0].source, (Rect{450, 0, 450, 275}));
    engine::LogCapture log;
    raw->SetTexture("UI/Nope/Missing");
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "UI/Nope/Missing"), 1);
    list.commands.clear();
    UiRuntime::BuildDrawList(list);
    EXPECT_TRUE(list.commands.empty());  // a missing texture draws nothing, not a white box
}

// Texts of size 20 with the built-in estimate: Latin characters 11 px wide, lines 24 px.
struct OverflowCase {
    const char* name;
    std::string text;
    Vec2 size;
    Text::HorizontalOverflow horizontal;
    Text::VerticalOverflow vertical;
    float lineSpacing;
    // One entry per colour run, after the cut. Breaks made by wrapping are not written into the
    // text, while a newline from the input stays.
    std::vector<std::string> wantRuns;
};

TEST_F(DrawListTest, TextKeepsOnlyTheWholeLinesThatFitWhenTruncating) {
    using H = Text::HorizontalOverflow;
    using V = Text::VerticalOverflow;
    const std::string abc = "aaaaaaaaabbbbbbbbbccccccccc";  // 9 characters per 100-px line
    // The kept lines are height / (24 * spacing) rounded down, but at least one: 50 / 24 gives 2,
    // 72 / 24 gives 3, 50 / 48 gives 1. "three four" would need 110 px, so "four" falls on a third
    // line and goes, with the space before it. The coloured text keeps 18 characters over both
    // runs, 10 + 8. At 60 px three Chinese characters fill a line, so six remain.
    const OverflowCase cases[] = {
        {"two of three lines", abc, {100, 50}, H::Wrap, V::Truncate, 1, {"aaaaaaaaabbbbbbbbb"}},
        {"overflow keeps all", abc, {100, 50}, H::Wrap, V::Overflow, 1, {abc}},
        {"tall enough keeps all", abc, {100, 72}, H::Wrap, V::Truncate, 1, {abc}},
        {"never less than one line", abc, {100, 10}, H::Wrap, V::Truncate, 1, {"aaaaaaaaa"}},
        {"double spacing", abc, {100, 50}, H::Wrap, V::Truncate, 2, {"aaaaaaaaa"}},
        {"word wrap keeps whole words", "one two three four", {100, 50}, H::Wrap, V::Truncate, 1, {"one two three"}},
        {"no wrap: explicit lines only", "ab\ncd\nef", {10, 50}, H::Overflow, V::Truncate, 1, {"ab\ncd"}},
        {"runs cut across colours",
         "<color=#FF0000>aaaaaaaaab</color>bbbbbbbbccccccccc",
         {100, 50},
         H::Wrap,
         V::Truncate,
         1,
         {"aaaaaaaaab", "bbbbbbbb"}},
        {"chinese", "功德无量福慧双修", {100, 50}, H::Wrap, V::Truncate, 1, {"功德无量福慧双修"}},
        {"chinese cut", "功德无量福慧双修", {60, 50}, H::Wrap, V::Truncate, 1, {"功德无量福慧"}},
    };
    for (const auto& c : cases) {
        SetUp();
        auto* canvas = MakeCanvas();
        auto* o = Box("Label", canvas, {0, 0}, c.size);
        auto* t = o->AddComponent<Text>();
        t->fontSize = 20;
        t->horizontalOverflow = c.horizontal;
        t->verticalOverflow = c.vertical;
        t->lineSpacing = c.lineSpacing;
        t->SetText(c.text);
        UiRuntime::Layout({1080, 1920});
        DrawList list;
        UiRuntime::BuildDrawList(list);
        ASSERT_EQ(list.commands.size(), 1u) << c.name;
        const DrawCommand& d = list.commands[0];
        std::vector<std::string> runs;
        for (const auto& r : d.runs) runs.push_back(r.text);
        EXPECT_EQ(runs, c.wantRuns) << c.name;
        // The runs hold no wrap breaks, so whoever draws them needs this flag to break the lines
        // again.
        EXPECT_EQ(d.wrap, c.horizontal == H::Wrap) << c.name;
        EXPECT_EQ(d.rect.h, c.size.y) << c.name;
    }
}

TEST_F(DrawListTest, TruncationFollowsTextAndSizeChanges) {
    auto* canvas = MakeCanvas();
    auto* o = Box("Label", canvas, {0, 0}, {100, 30});
    auto* t = o->AddComponent<Text>();
    t->fontSize = 20;
    // Builds a new list on each call, so it sees the latest text and size. at() throws if nothing
    // was drawn, which gtest reports as a failure, and the text is returned by value because the
    // list dies with the call.
    auto firstRun = [&] {
        UiRuntime::Layout({1080, 1920});
        DrawList list;
        UiRuntime::BuildDrawList(list);
        return list.commands.at(0).runs.at(0).text;
    };
    t->SetText("aaaaaaaaabbb");
    EXPECT_EQ(firstRun(), "aaaaaaaaa");
    // Only the height changes: 30 holds one 24-px line and 60 holds two, so the three b's must
    // return although SetText was not called again.
    o->rectTransform()->SetSizeDelta({100, 60});
    EXPECT_EQ(firstRun(), "aaaaaaaaabbb");
    // Nineteen characters make lines of 9, 9 and 1; the third would end at 72, so the e is
    // dropped.
    t->SetText("cccccccccddddddddde");
    EXPECT_EQ(firstRun(), "cccccccccddddddddd");
}

}  // namespace
