// A gallery-like frame built from the real widgets, drawn by the SDL driver offscreen at
// 540 x 960 and checked at known pixels (no whole-image golden: glyph shapes change with
// font versions, the positions and colours below do not).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/Resources.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRuntime.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

const Color kBackground = Color::Hex(0x141a3a);
const Color kButton = Color::Hex(0xf2b84b);
const Color kFill = Color::Hex(0x7fd1b9);
const Color kItem = Color::Hex(0xf4a3a8);

bool Near(std::optional<Color> got, Color want) {
    return got && std::fabs(got->r - want.r) <= 0.02f && std::fabs(got->g - want.g) <= 0.02f &&
           std::fabs(got->b - want.b) <= 0.02f;
}

GameObject* Box(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    auto* o = Scene::Create(name, parent);
    o->rectTransform()->SetAnchoredPosition(pos);
    o->rectTransform()->SetSizeDelta(size);
    return o;
}

class UiScreenshotTest : public ::testing::Test {
protected:
    SdlBackend backend;
    void SetUp() override {
        UiRuntime::ResetAll();
        Resources::SetRoot(pbtest::AssetsDir());
        BackendConfig config;
        config.size = {540, 960};
        config.renderOffscreen = true;
        ASSERT_TRUE(backend.Init(config));
        UiRuntime::SetMeasurer([this](const std::string& font, float size, const std::string& text, float wrap) {
            return backend.MeasureText(font, size, text, wrap);
        });
    }
    void TearDown() override {
        UiRuntime::ResetAll();
        backend.Shutdown();
    }
};

TEST_F(UiScreenshotTest, GalleryFrameShowsWidgetsAtTheirPlaces) {
    // Reference 1080 x 1920 on a 540 x 960 target: one UI unit is half a pixel, and UI
    // position (x, y) from the centre lands at pixel (270 + x/2, 480 + y/2), y up.
    auto* canvas = Scene::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    auto* bg = Scene::Create("Background", canvas);
    bg->rectTransform()->SetAnchors({0, 0}, {1, 1});
    bg->rectTransform()->SetSizeDelta({0, 0});
    bg->AddComponent<Image>()->color = kBackground;

    auto* button = Box("Button", canvas, {0, 500}, {400, 120});  // pixels 170..370 x 700..760
    button->AddComponent<Image>()->color = kButton;
    button->AddComponent<Button>();

    auto* bar = Box("Bar", canvas, {0, 200}, {400, 100});  // pixels 170..370 x 555..605
    auto* fill = bar->AddComponent<Image>();
    fill->color = kFill;
    fill->type = ImageType::Filled;
    fill->SetFillAmount(0.5f);

    auto* view = Box("View", canvas, {0, -200}, {400, 200});  // pixels 170..370 x 330..430
    view->AddComponent<Image>()->color = Color::Clear();
    view->AddComponent<RectMask2D>();
    auto* content = Scene::Create("Content", view);
    content->rectTransform()->SetAnchors({0, 1}, {1, 1});
    content->rectTransform()->SetPivot({0.5f, 1});
    content->rectTransform()->SetSizeDelta({0, 600});  // would reach down to pixel 130
    content->AddComponent<Image>()->color = kItem;
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->content = content->rectTransform();

    auto* label = Box("Title", canvas, {0, -600}, {600, 120});  // pixels 120..420 x 150..210
    auto* text = label->AddComponent<Text>();
    text->SetText("功德无量");
    text->fontSize = 72;
    text->alignment = TextAlign::MiddleCenter;

    UiRuntime::Layout(backend.ScreenSize());
    DrawList list;
    list.clearColor = Color::Black();
    UiRuntime::BuildDrawList(list);
    backend.Present(list);
    if (const char* shot = std::getenv("PB_UI_SHOT")) {  // a PNG of the frame, to look at
        EXPECT_TRUE(backend.SaveScreenshot(shot));
    }

    struct Probe {
        const char* what;
        Vec2i at;
        Color want;
    } probes[] = {
        {"background corner", {5, 5}, kBackground},
        {"inside the button", {270, 730}, kButton},
        {"button edge inside", {172, 702}, kButton},
        {"beside the button", {160, 730}, kBackground},
        {"filled half", {200, 580}, kFill},
        {"unfilled half", {340, 580}, kBackground},
        {"inside the viewport", {270, 380}, kItem},
        {"content clipped below the viewport", {270, 300}, kBackground},
        {"content clipped near the edge", {270, 326}, kBackground},
    };
    for (const auto& p : probes) {
        auto got = backend.ReadPixel(p.at);
        EXPECT_TRUE(Near(got, p.want)) << p.what << " at " << p.at.x << "," << p.at.y;
    }

    int inked = 0;
    for (int y = 150; y < 210; y += 2)
        for (int x = 120; x < 420; x += 2)
            if (!Near(backend.ReadPixel({x, y}), kBackground)) ++inked;
    EXPECT_GT(inked, 100) << "the Chinese title left no ink";
    int outside = 0;
    for (int x = 0; x < 540; x += 4)
        if (!Near(backend.ReadPixel({x, 100}), kBackground)) ++outside;
    EXPECT_EQ(outside, 0) << "ink below the title";
}

// A coloured label shows its own colour, and a faded group fades it once: the text's
// colour and the group's alpha each reach the pixels exactly once.
TEST_F(UiScreenshotTest, ColouredTextShowsItsColourAndFadesOnce) {
    struct Case {
        float groupAlpha;
        Color want;  // the strokes' inside, over black
    } cases[] = {
        {1.f, kButton},
        {0.5f, Color{kButton.r * 0.5f, kButton.g * 0.5f, kButton.b * 0.5f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("group alpha " + std::to_string(c.groupAlpha));
        UiRuntime::ResetAll();
        auto* canvas = Scene::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<CanvasScaler>();
        canvas->AddComponent<CanvasGroup>()->alpha = c.groupAlpha;
        auto* label = Box("Label", canvas, {0, 0}, {1000, 800});
        auto* text = label->AddComponent<Text>();
        text->SetText("田");
        text->fontSize = 600;
        text->color = kButton;
        text->alignment = TextAlign::MiddleCenter;
        UiRuntime::Layout(backend.ScreenSize());
        DrawList list;
        list.clearColor = Color::Black();
        UiRuntime::BuildDrawList(list);
        backend.Present(list);
        int exact = 0;
        for (int y = 280; y < 680; y += 2)
            for (int x = 70; x < 470; x += 2)
                if (Near(backend.ReadPixel({x, y}), c.want)) ++exact;
        EXPECT_GT(exact, 500);
    }
}

}  // namespace
