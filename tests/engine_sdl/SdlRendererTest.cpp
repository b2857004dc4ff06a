// SdlRenderer's cache rules and its software shortcuts, on a software renderer over an
// RGB888 surface (what the offscreen driver uses). The shortcuts must not change a pixel,
// so pictures are checked against the blend arithmetic, not just "something was drawn".
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "engine/Log.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "support/SoftwareTarget.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Left half red, right half blue: a raster at any size shows which side is which.
const char* kHalvesSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
    "<rect width='4' height='8' fill='#ff0000'/><rect x='4' width='4' height='8' fill='#0000ff'/></svg>";

class SoftwareTarget : public ::testing::Test {
protected:
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    pbtest::TempDir dir;

    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0);
        surface = SDL_CreateRGBSurfaceWithFormat(0, 128, 128, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(surface, nullptr);
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr);
        renderer = std::make_unique<SdlRenderer>(sdl);
        pbtest::WriteFile(dir.File("halves.svg"), kHalvesSvg);
    }
    void TearDown() override {
        renderer.reset();
        if (sdl != nullptr) SDL_DestroyRenderer(sdl);
        if (surface != nullptr) SDL_FreeSurface(surface);
        TTF_Quit();
    }

    // Exact 8-bit channels of a pixel (y up).
    std::string Pixel(Vec2i at) {
        auto c = renderer->ReadPixel(at);
        if (!c) return "none";
        auto ch = [](float v) { return std::to_string(static_cast<int>(std::lround(v * 255))); };
        return ch(c->r) + "," + ch(c->g) + "," + ch(c->b);
    }

    DrawCommand Svg(Rect rect, Rect source = {}) {
        DrawCommand c;
        c.rect = rect;
        c.color = Color::White();
        c.texture = dir.File("halves.svg");
        c.source = source;
        return c;
    }

    void Frame(std::vector<DrawCommand> commands, Color clear = Color::Black()) {
        DrawList list;
        list.clearColor = clear;
        list.commands = std::move(commands);
        renderer->Draw(list);
    }
};

DrawCommand Quad(Rect rect, Color color) {
    DrawCommand c;
    c.rect = rect;
    c.color = color;
    return c;
}

}  // namespace

TEST_F(SoftwareTarget, WobblingSizesReuseStepRastersAndASettledSizeGetsOneExactRaster) {
    ASSERT_TRUE(renderer->IsSoftware());
    // A tween: a new size every frame. Only the 16 px steps (48 and 64) are rasterised.
    for (int i = 0; i < 20; ++i) Frame({Svg({0, 0, 40.f + static_cast<float>(i), 40.f + static_cast<float>(i)})});
    EXPECT_EQ(renderer->GetStats().svgRasters, 2u);

    // The size settles: after kSettledFrames frames it gets a raster of exactly 50 x 50,
    // and no further one however long it stays.
    for (Uint32 i = 0; i + 1 < SdlRenderer::kSettledFrames; ++i) Frame({Svg({0, 0, 50, 50})});
    EXPECT_EQ(renderer->GetStats().svgRasters, 2u);
    Frame({Svg({0, 0, 50, 50})});
    EXPECT_EQ(renderer->GetStats().svgRasters, 3u);
    for (int i = 0; i < 30; ++i) Frame({Svg({0, 0, 50, 50})});
    EXPECT_EQ(renderer->GetStats().svgRasters, 3u);

    // The exact raster is the same picture, sides in place, edges where the rect says.
    EXPECT_EQ(Pixel({1, 1}), "255,0,0");
    EXPECT_EQ(Pixel({24, 48}), "255,0,0");
    EXPECT_EQ(Pixel({26, 1}), "0,0,255");
    EXPECT_EQ(Pixel({49, 49}), "0,0,255");
    EXPECT_EQ(Pixel({50, 10}), "0,0,0");
    EXPECT_EQ(Pixel({10, 50}), "0,0,0");

    // A gap of a frame restarts the count: alternating sizes never settle.
    const size_t before = renderer->GetStats().svgRasters;
    for (int i = 0; i < 40; ++i) Frame({Svg({0, 0, i % 2 ? 70.f : 71.f, 70})});
    EXPECT_EQ(renderer->GetStats().svgRasters, before + 1);  // the 80 x 80 step only
}

TEST_F(SoftwareTarget, ASpriteSourceNamingTheWholeFileIsRasterisedAtItsDrawnSize) {
    // Sprites of one file carry their full rect as the source, which is the whole texture.
    Frame({Svg({0, 0, 64, 64}, {0, 0, 8, 8})});
    EXPECT_EQ(renderer->GetStats().svgRasters, 1u);
    EXPECT_EQ(Pixel({30, 30}), "255,0,0");
    EXPECT_EQ(Pixel({33, 30}), "0,0,255");
    // A real part of the file is addressed in the file's own pixels: the file's own raster,
    // made only now that it is drawn so.
    Frame({Svg({0, 0, 64, 64}, {4, 0, 4, 8})});
    EXPECT_EQ(renderer->GetStats().svgRasters, 2u);
    EXPECT_EQ(renderer->GetStats().sizedTextures, 1u);
    EXPECT_EQ(Pixel({2, 30}), "0,0,255");
}

TEST_F(SoftwareTarget, SizedRastersStayWithinTheirCountAndByteBounds) {
    renderer->SetAsyncLoading(false);  // counted as they are made
    // Filled images use the stepped rasters only: one new size per frame, 300 sizes (the
    // first is the file's own step: its own raster, made only as it is drawn).
    for (int k = 0; k < 300; ++k) {
        DrawCommand c = Svg({0, 0, 16.f * static_cast<float>(k % 20 + 1), 16.f * static_cast<float>(k / 20 + 1)});
        c.imageType = ImageType::Filled;
        Frame({c});
        ASSERT_LE(renderer->GetStats().sizedTextures, SdlRenderer::kMaxSizedTextures) << "at size " << k;
    }
    EXPECT_EQ(renderer->GetStats().svgRasters, 300u);
    // Large rasters: the byte budget holds (plus the one drawn in the frame that passed it).
    const size_t big = size_t{1440} * 1440 * 4;
    for (int k = 0; k < 10; ++k) {
        DrawCommand c = Svg({0, 0, 1440, 1424.f - 16.f * static_cast<float>(k)});
        c.imageType = ImageType::Filled;
        Frame({c});
        ASSERT_LE(renderer->GetStats().sizedBytes, SdlRenderer::kMaxSizedBytes + big) << "at " << k;
    }
    // What is drawn in a frame is never evicted in it, even beyond the count bound.
    std::vector<DrawCommand> many;
    for (int k = 1; k <= 20; ++k) {
        DrawCommand c = Svg({0, 0, 16.f * static_cast<float>(k), 32});
        c.imageType = ImageType::Filled;
        many.push_back(c);
    }
    Frame(many);
    Frame(many);
    const size_t rasters = renderer->GetStats().svgRasters;
    Frame(many);
    EXPECT_EQ(renderer->GetStats().svgRasters, rasters);
}

TEST_F(SoftwareTarget, TextIsMeasuredOncePerFontAndString) {
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    text.rect = {0, 0, 128, 128};
    text.font = kFont;
    text.fontSize = 20;
    text.runs = {{"功德 +1", Color::White()}, {" x", Color::Hex(0xff0000)}};
    Frame({text});
    const size_t measured = renderer->GetStats().textMeasurements;
    EXPECT_GT(measured, 0u);
    for (int i = 0; i < 5; ++i) Frame({text});
    Vec2 a = renderer->MeasureText(kFont, 20, "功德 +1", 0);
    Vec2 b = renderer->MeasureText(kFont, 20, "功德 +1", 0);
    EXPECT_EQ(a, b);
    EXPECT_GT(a.x, 0);
    EXPECT_EQ(renderer->GetStats().textMeasurements, measured);
    // Another size is another font: measured again.
    (void)renderer->MeasureText(kFont, 21, "功德 +1", 0);
    EXPECT_GT(renderer->GetStats().textMeasurements, measured);
}

TEST_F(SoftwareTarget, CopyingOpaqueArtAndQuadsGivesTheBlendedPicture) {
    pbtest::WriteFile(dir.File("opaque.svg"),
                      "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32'>"
                      "<rect width='32' height='32' fill='#336699'/></svg>");
    DrawCommand art;
    art.rect = {0, 0, 32, 32};
    art.color = Color::White();
    art.texture = dir.File("opaque.svg");
    DrawCommand faded = art;
    faded.rect = {32, 0, 32, 32};
    faded.color.a = 0.5f;
    DrawCommand tinted = art;
    tinted.rect = {64, 0, 32, 32};
    tinted.color = {1, 0.5f, 1, 1};
    const Color red = Color::Hex(0xff0000);
    Frame({art, faded, tinted, Quad({0, 64, 64, 64}, Color::Hex(0x00ff00)), Quad({16, 64, 16, 16}, {1, 1, 1, 0.5f})},
          red);
    const struct {
        Vec2i at;
        const char* want;
        const char* what;
    } probes[] = {
        {{5, 5}, "51,102,153", "opaque art copied"},
        {{40, 5}, "152,51,76", "opaque art at half alpha still blends with the red below"},
        {{70, 5}, "51,51,153", "opaque art with a colour tint"},
        {{5, 70}, "0,255,0", "opaque quad"},
        {{20, 70}, "128,255,128", "translucent quad over it"},
        {{100, 100}, "255,0,0", "clear colour"},
    };
    for (const auto& p : probes) EXPECT_EQ(Pixel(p.at), p.want) << p.what;
    EXPECT_EQ(renderer->GetStats().opaqueTextures, 1u);
    // The same art at full alpha again after the faded draw: copied again, not left blending.
    Frame({faded, art}, red);
    EXPECT_EQ(Pixel({5, 5}), "51,102,153");
}

TEST_F(SoftwareTarget, ARotatedTranslucentQuadBlendsEvenAsTheFirstDrawing) {
    // Rotated quads are geometry, which uses the draw blend mode; the clear before it
    // must not leave that mode at "replace".
    DrawCommand bar = Quad({32, 60, 64, 8}, {1, 1, 1, 0.5f});
    bar.rotationDegrees = 90;
    bar.pivot = {64, 64};
    Frame({bar}, Color::Hex(0xff0000));
    EXPECT_EQ(Pixel({64, 80}), "255,128,128");
    EXPECT_EQ(Pixel({80, 64}), "255,0,0");
}

TEST_F(SoftwareTarget, AnOpaqueBackgroundReplacesTheClearOnlyWhenItCoversEverything) {
    pbtest::WriteFile(dir.File("bg.svg"),
                      "<svg xmlns='http://www.w3.org/2000/svg' width='128' height='128'>"
                      "<rect width='128' height='128' fill='#0000ff'/></svg>");
    DrawCommand bg;
    bg.rect = {0, 0, 128, 128};
    bg.color = Color::White();
    bg.texture = dir.File("bg.svg");
    DrawCommand faded = bg;
    faded.color.a = 0.5f;
    DrawCommand half = bg;
    half.rect = {0, 0, 64, 128};
    const struct {
        std::vector<DrawCommand> commands;
        Vec2i at;
        const char* want;
        const char* what;
    } frames[] = {
        {{}, {5, 5}, "0,255,0", "nothing drawn: the clear colour"},
        {{bg}, {100, 100}, "0,0,255", "opaque background"},
        {{faded}, {100, 100}, "0,127,128", "faded background blends with this frame's clear"},
        {{bg}, {100, 100}, "0,0,255", "opaque background again"},
        {{half}, {100, 100}, "0,255,0", "beside a background that covers half"},
        {{Quad({0, 0, 1, 1}, Color::Hex(0xff0000)), bg}, {0, 0}, "0,0,255", "background drawn after a quad"},
    };
    for (const auto& f : frames) {
        Frame(f.commands, Color::Hex(0x00ff00));
        EXPECT_EQ(Pixel(f.at), f.want) << f.what;
    }
    // A clip first: the clear happens before it and the background stays inside it.
    DrawCommand clip;
    clip.kind = DrawCommand::Kind::PushClip;
    clip.rect = {0, 0, 32, 32};
    Frame({clip, bg}, Color::Hex(0x00ff00));
    EXPECT_EQ(Pixel({5, 5}), "0,0,255");
    EXPECT_EQ(Pixel({100, 100}), "0,255,0");
}

// The flat colour a background shows while it rasterises covers the target too: the clear
// under it is left out, and only then.
TEST_F(SoftwareTarget, AnOpaqueFlatColourOverEverythingReplacesTheClear) {
    const Color blue = Color::Hex(0x0000ff);
    DrawCommand clip;
    clip.kind = DrawCommand::Kind::PushClip;
    clip.rect = {0, 0, 32, 32};
    DrawCommand filled = Quad({0, 0, 128, 128}, blue);
    filled.imageType = ImageType::Filled;
    filled.fillAmount = 0.5f;
    DrawCommand turned = Quad({0, 0, 128, 128}, blue);
    turned.rotationDegrees = 10;
    turned.pivot = {64, 64};
    Color faded = blue;
    faded.a = 0.5f;
    const struct {
        std::vector<DrawCommand> commands;
        bool cleared;
        Vec2i at;
        const char* want;
        const char* what;
    } frames[] = {
        {{Quad({0, 0, 128, 128}, blue)}, false, {100, 100}, "0,0,255", "covers everything"},
        {{Quad({-10, -10, 150, 150}, blue)}, false, {5, 5}, "0,0,255", "beyond every edge"},
        {{Quad({0, 0, 128, 128}, blue), Quad({0, 0, 8, 8}, Color::Hex(0xff0000))},
         false,
         {100, 100},
         "0,0,255",
         "with a quad over it"},
        {{Quad({0, 0, 128, 127.5f}, blue)}, true, {5, 0}, "0,255,0", "half a row short: the renderer truncates"},
        {{Quad({0.5f, 0, 128, 128}, blue)}, false, {0, 5}, "0,0,255", "half a pixel in: truncated, still all"},
        {{Quad({0, 0, 128, 128}, faded)}, true, {100, 100}, "0,127,128", "faded: blends with the clear"},
        {{filled}, true, {100, 100}, "0,255,0", "half filled"},
        {{turned}, true, {1, 1}, "0,255,0", "rotated: a corner shows the clear"},
        {{clip, Quad({0, 0, 128, 128}, blue)}, true, {100, 100}, "0,255,0", "inside a clip"},
        {{Quad({0, 0, 8, 8}, Color::Hex(0xff0000)), Quad({0, 0, 128, 128}, blue)},
         true,
         {100, 100},
         "0,0,255",
         "after a quad"},
    };
    for (const auto& f : frames) {
        // Red left over from the last frame would show through a clear left out wrongly.
        Frame({Quad({0, 0, 128, 128}, Color::Hex(0xff0000))});
        const size_t before = renderer->GetStats().clears;
        Frame(f.commands, Color::Hex(0x00ff00));
        EXPECT_EQ(renderer->GetStats().clears, before + (f.cleared ? 1 : 0)) << f.what;
        EXPECT_EQ(Pixel(f.at), f.want) << f.what;
    }
}

// The first frames start their small rasters on the worker before drawing them, and still
// show every one of them: the same picture as rasterising each where it is drawn.
TEST_F(SoftwareTarget, TheFirstFramesRasteriseTheirArtAheadAndShowAllOfIt) {
    pbtest::WriteFile(dir.File("dot.svg"),
                      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                      "<circle cx='5' cy='5' r='4' fill='#00ff00'/></svg>");
    pbtest::WriteFile(dir.File("ring.svg"),
                      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                      "<circle cx='5' cy='5' r='4' fill='none' stroke='#ffff00'/></svg>");
    renderer->SetSoftwareSurface(surface);
    pbtest::SoftwareTarget inPlace({128, 128});  // rasterises each where it is drawn
    ASSERT_NE(inPlace.renderer, nullptr);
    auto image = [&](const char* file, Rect rect) {
        DrawCommand c = Svg(rect);
        c.texture = dir.File(file);
        return c;
    };
    DrawCommand sliced = image("ring.svg", {70, 70, 50, 30});
    sliced.imageType = ImageType::Sliced;
    for (float& b : sliced.border) b = 3;
    DrawCommand rotated = image("dot.svg", {50, 10, 70, 70});
    rotated.rotationDegrees = 30;
    rotated.pivot = {85, 45};
    DrawCommand empty;
    empty.kind = DrawCommand::Kind::PushClip;
    empty.rect = {0, 0, 0, 0};
    DrawCommand pop;
    pop.kind = DrawCommand::Kind::PopClip;
    const struct {
        std::vector<DrawCommand> commands;
        size_t ahead;  // rasters started ahead
        const char* what;
    } frames[] = {
        {{Quad({0, 0, 128, 128}, Color::Hex(0x203040)), Svg({4, 4, 60, 40}), image("dot.svg", {70, 4, 33, 33}), sliced},
         2,
         "two files; a sliced image composes its own raster"},
        {{Svg({4, 4, 60, 40}), image("dot.svg", {10, 60, 17, 17})}, 1, "a raster held already; a new size"},
        {{rotated, empty, image("ring.svg", {10, 10, 40, 40}), pop}, 2, "rotated; under an empty clip, not drawn"},
        {{image("ring.svg", {10, 10, 60, 60})}, 0, "later frames draw as before"},
    };
    for (const auto& f : frames) {
        const size_t before = renderer->GetStats().aheadRasters;
        Frame(f.commands);
        DrawList list;
        list.commands = f.commands;
        inPlace.renderer->Draw(list);
        EXPECT_EQ(renderer->GetStats().aheadRasters, before + f.ahead) << f.what;
        EXPECT_EQ(pbtest::DifferingPixels(surface, inPlace.surface), 0)
            << f.what << ": " << pbtest::FirstDifference(surface, inPlace.surface);
    }
    EXPECT_EQ(renderer->GetStats().asyncRasters, 0u);  // none waited for a later frame
}

// Art drawn at another aspect ratio than its own is rasterised at the drawn size, not
// squared by the rasteriser's aspect rule (and then stretched on every draw).
TEST_F(SoftwareTarget, RastersHaveExactlyTheRequestedSizeAtAnyAspectRatio) {
    struct Case {
        Rect rect;
        ImageType type;
        size_t bytes;  // of the one raster made
    };
    const Case cases[] = {
        {{0, 0, 64, 32}, ImageType::Filled, 64 * 32 * 4},    // a stepped raster
        {{0, 0, 40, 112}, ImageType::Filled, 48 * 112 * 4},  // stepped up to 48 x 112
    };
    for (const Case& c : cases) {
        renderer = std::make_unique<SdlRenderer>(sdl);
        DrawCommand cmd = Svg(c.rect);
        cmd.imageType = c.type;
        Frame({cmd});
        EXPECT_EQ(renderer->GetStats().sizedTextures, 1u);
        EXPECT_EQ(renderer->GetStats().sizedBytes, c.bytes) << c.rect.w << "x" << c.rect.h;
    }
    // A settled exact size of 100 x 30 is rasterised at 100 x 30.
    renderer = std::make_unique<SdlRenderer>(sdl);
    for (Uint32 i = 0; i < SdlRenderer::kSettledFrames; ++i) Frame({Svg({0, 0, 100, 30})});
    EXPECT_EQ(renderer->GetStats().sizedBytes, size_t{112 * 32 * 4 + 100 * 30 * 4});
    EXPECT_EQ(renderer->GetStats().sizeMismatches, 0u);
    EXPECT_EQ(Pixel({49, 29}), "255,0,0");
    EXPECT_EQ(Pixel({50, 0}), "0,0,255");
    EXPECT_EQ(Pixel({99, 15}), "0,0,255");
}

// Large rasters are made on the worker: the frame that first draws one does not wait for
// it (it shows what the renderer already holds of the file, here nothing), and the frame
// after it arrived shows it.
TEST_F(SoftwareTarget, LargeRastersArriveFromTheWorkerWithoutAFrameWaiting) {
    const Rect big{0, 0, 512, 512};  // beyond the 128 x 128 target; the corner is seen
    ASSERT_GE(512 * 512, SdlRenderer::kAsyncPixels);
    DrawCommand filled = Svg(big);
    filled.imageType = ImageType::Filled;
    Frame({filled}, Color::Hex(0x00ff00));
    EXPECT_EQ(renderer->GetStats().asyncRasters, 1u);
    EXPECT_EQ(renderer->GetStats().svgRasters, 0u);
    EXPECT_EQ(Pixel({10, 10}), "0,255,0");  // not drawn yet: the clear colour
    EXPECT_TRUE(renderer->FinishLoads());
    EXPECT_EQ(renderer->LoadsInFlight(), 0u);
    EXPECT_TRUE(renderer->HasNewArt());
    Frame({filled}, Color::Hex(0x00ff00));
    EXPECT_FALSE(renderer->HasNewArt());
    EXPECT_EQ(renderer->GetStats().svgRasters, 1u);
    EXPECT_EQ(Pixel({10, 10}), "255,0,0");

    // While a new size is on the worker, the nearest raster of the file already held is
    // drawn in its place.
    DrawCommand other = Svg({0, 0, 128, 1024});
    other.imageType = ImageType::Filled;
    Frame({other}, Color::Hex(0x00ff00));
    EXPECT_EQ(renderer->GetStats().asyncRasters, 2u);
    EXPECT_EQ(Pixel({10, 10}), "255,0,0");
    EXPECT_EQ(Pixel({70, 10}), "0,0,255");  // 512 wide stretched to 128: blue from 64 on
    EXPECT_TRUE(renderer->FinishLoads());
    Frame({other}, Color::Hex(0x00ff00));
    EXPECT_EQ(renderer->GetStats().svgRasters, 2u);
    EXPECT_EQ(renderer->GetStats().sizedBytes, size_t{512 * 512 * 4 + 128 * 1024 * 4});
}

// A preloaded raster is drawn by the first frame that shows the art at that size.
// Until then it is held compressed only: no texture, no surface.
TEST_F(SoftwareTarget, APreloadedRasterIsDrawnAtOnce) {
    renderer->Preload(dir.File("halves.svg"), {300, 400});
    renderer->Preload(dir.File("missing.svg"), {300, 400});  // ignored here, reported when drawn
    EXPECT_TRUE(renderer->FinishLoads());
    EXPECT_EQ(renderer->GetStats().sizedTextures, 0u);
    EXPECT_EQ(renderer->GetStats().sizedBytes, 0u);
    EXPECT_EQ(renderer->GetStats().compactRasters, 1u);
    EXPECT_LT(renderer->GetStats().compactBytes, size_t{300 * 400 * 4} / 20);
    Frame({Svg({0, 0, 300, 400})});
    EXPECT_EQ(renderer->GetStats().svgRasters, 1u);
    EXPECT_EQ(renderer->GetStats().sizedTextures, 1u);
    EXPECT_EQ(renderer->GetStats().expandedRasters, 1u);
    EXPECT_EQ(Pixel({10, 10}), "255,0,0");
    EXPECT_EQ(Pixel({100, 10}), "255,0,0");
}

// Switching between two preloaded backgrounds of one size (a bracelet switch): the one
// shown before gives its pixels to the next, so one texture of that size is held, and each
// shows its own picture at once.
TEST_F(SoftwareTarget, ASwitchBetweenPreloadedRastersOfOneSizeReusesThePixels) {
    pbtest::WriteFile(
        dir.File("swapped.svg"),
        "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
        "<rect width='4' height='8' fill='#0000ff'/><rect x='4' width='4' height='8' fill='#ff0000'/></svg>");
    DrawCommand a = Svg({0, 0, 300, 400});
    DrawCommand b = a;
    b.texture = dir.File("swapped.svg");
    renderer->Preload(a.texture, {300, 400});
    renderer->Preload(b.texture, {300, 400});
    ASSERT_TRUE(renderer->FinishLoads());
    for (int round = 0; round < 2; ++round) {
        Frame({a});
        EXPECT_EQ(Pixel({10, 10}), "255,0,0") << round;
        Frame({b});
        EXPECT_EQ(Pixel({10, 10}), "0,0,255") << round;
        EXPECT_EQ(renderer->GetStats().sizedTextures, 1u) << round;
    }
    EXPECT_EQ(renderer->GetStats().svgRasters, 2u);  // each rasterised once, by its preload
    EXPECT_EQ(renderer->GetStats().expandedRasters, 4u);
}

// A frame rasterises one new size of a file at most: its other new sizes go to the worker
// and the size just made stands in for them meanwhile, so nothing is missing from the
// frame. The next frame may rasterise a new size again; without the worker every size is
// made at once, as before.
TEST_F(SoftwareTarget, OneNewSizeOfAFileAFrameTheOthersArriveFromTheWorker) {
    const std::vector<DrawCommand> two{Svg({0, 0, 40, 40}), Svg({60, 0, 64, 64})};
    Frame(two);
    EXPECT_EQ(renderer->GetStats().svgRasters, 1u);
    EXPECT_EQ(renderer->GetStats().asyncRasters, 1u);
    EXPECT_EQ(Pixel({10, 10}), "255,0,0");
    EXPECT_EQ(Pixel({62, 10}), "255,0,0");  // the 40 x 40 raster, stretched
    EXPECT_EQ(Pixel({120, 10}), "0,0,255");
    ASSERT_TRUE(renderer->FinishLoads());
    Frame(two);
    EXPECT_EQ(renderer->GetStats().svgRasters, 2u);
    EXPECT_EQ(renderer->GetStats().sizedTextures, 2u);
    EXPECT_EQ(renderer->GetStats().sizedBytes, size_t{48 * 48 * 4 + 64 * 64 * 4});

    Frame({Svg({0, 0, 96, 96})});  // a later frame's one new size: made at once
    EXPECT_EQ(renderer->GetStats().svgRasters, 3u);
    EXPECT_EQ(renderer->GetStats().asyncRasters, 1u);

    renderer = std::make_unique<SdlRenderer>(sdl);
    renderer->SetAsyncLoading(false);
    Frame(two);
    EXPECT_EQ(renderer->GetStats().svgRasters, 2u);
    EXPECT_EQ(renderer->GetStats().asyncRasters, 0u);
}

// Full-screen preloads go to the worker one at a time (each needs a whole raster while it
// is made), and all of them arrive.
TEST_F(SoftwareTarget, PreloadsGoToTheWorkerOneAtATime) {
    for (int i = 0; i < 3; ++i) renderer->Preload(dir.File("halves.svg"), {300, 400 + 16 * i});
    // Only the first was handed to the worker; it may already be done, so what is still
    // in flight is at most that one.
    EXPECT_EQ(renderer->GetStats().asyncRasters, 1u);
    EXPECT_LE(renderer->LoadsInFlight(), 1u);
    EXPECT_TRUE(renderer->FinishLoads());
    EXPECT_EQ(renderer->GetStats().asyncRasters, 3u);
    EXPECT_EQ(renderer->LoadsInFlight(), 0u);
    EXPECT_EQ(renderer->GetStats().compactRasters, 3u);
    EXPECT_EQ(renderer->GetStats().svgRasters, 3u);
}

// What a closed screen drew is released after kUnusedDraws frames without it; a large
// raster then comes back from its compressed copy, not from the rasteriser.
TEST_F(SoftwareTarget, ArtNotDrawnForAWhileIsReleasedAndComesBackWithoutARaster) {
    const DrawCommand art = Svg({0, 0, 300, 400});
    Frame({art});
    ASSERT_TRUE(renderer->FinishLoads());
    Frame({art});
    EXPECT_EQ(Pixel({10, 10}), "255,0,0");
    const auto drawn = renderer->GetStats();
    ASSERT_EQ(drawn.svgRasters, 1u);
    ASSERT_GT(drawn.sizedBytes, 0u);
    for (Uint32 i = 0; i < SdlRenderer::kUnusedDraws + SdlRenderer::kSweepEvery; ++i) Frame({});
    EXPECT_EQ(renderer->GetStats().sizedTextures, 0u);
    EXPECT_EQ(renderer->GetStats().sizedBytes, 0u);
    Frame({art});
    EXPECT_EQ(Pixel({10, 10}), "255,0,0");  // at once: no frame without it
    EXPECT_EQ(renderer->GetStats().svgRasters, 1u);
    EXPECT_EQ(renderer->GetStats().expandedRasters, 1u);
}

// A sliced SVG is composed from the file's own-size raster once it settles; that raster is
// then released within a few frames, and the composed image keeps drawing the same
// picture without it. A new size draws its pieces at once from the raster made again.
TEST_F(SoftwareTarget, ASlicedSvgKeepsNoOwnSizeRasterOnceComposed) {
    DrawCommand sliced = Svg({10, 10, 100, 60});
    sliced.imageType = ImageType::Sliced;
    sliced.border[0] = sliced.border[1] = sliced.border[2] = sliced.border[3] = 2;
    sliced.borderScale = 4;
    auto picture = [&] {
        std::string s;
        for (int y = 0; y < 128; y += 3)
            for (int x = 0; x < 128; x += 3) s += Pixel({x, y}) + ";";
        return s;
    };
    Frame({sliced});
    EXPECT_EQ(renderer->GetStats().ownSizeRasters, 1u);
    const std::string pieces = picture();
    EXPECT_NE(pieces.find("255,0,0"), std::string::npos);
    EXPECT_NE(pieces.find("0,0,255"), std::string::npos);
    for (Uint32 i = 1; i < SdlRenderer::kSettledFrames; ++i) Frame({sliced});
    ASSERT_EQ(renderer->GetStats().slicedComposes, 1u);
    for (Uint32 i = 0; i < SdlRenderer::kOwnSizeUnusedDraws + 2 * SdlRenderer::kSettledFrames; ++i) Frame({sliced});
    EXPECT_EQ(renderer->GetStats().ownSizeRasters, 0u);
    EXPECT_EQ(renderer->GetStats().slicedTextures, 1u);
    renderer->Invalidate();  // drawn whole, from the composed texture alone
    Frame({sliced});
    EXPECT_EQ(picture(), pieces);
    EXPECT_EQ(renderer->GetStats().ownSizeRasters, 0u);

    DrawCommand wider = sliced;
    wider.rect.w = 110;
    Frame({wider});
    EXPECT_EQ(renderer->GetStats().ownSizeRasters, 1u);
    EXPECT_EQ(Pixel({115, 40}), "0,0,255");
    EXPECT_EQ(Pixel({122, 40}), "0,0,0");
}

// A large sliced SVG's own-size raster comes from the worker; a size drawn unchanged
// while it was on the way has settled, so the image is composed in the frame the raster
// arrives and that raster goes at the end of it (not drawn in pieces for 8 more frames).
TEST_F(SoftwareTarget, ASlicedSvgSettledWhileItsRasterWasOnTheWorkerIsComposedOnArrival) {
    pbtest::WriteFile(dir.File("big.svg"),
                      "<svg xmlns='http://www.w3.org/2000/svg' width='320' height='320'>"
                      "<rect width='160' height='320' fill='#ff0000'/>"
                      "<rect x='160' width='160' height='320' fill='#0000ff'/></svg>");
    ASSERT_GE(320 * 320, SdlRenderer::kAsyncPixels);
    DrawCommand sliced = Svg({10, 10, 100, 60});
    sliced.texture = dir.File("big.svg");
    sliced.imageType = ImageType::Sliced;
    sliced.border[0] = sliced.border[1] = sliced.border[2] = sliced.border[3] = 40;
    sliced.borderScale = 0.25f;
    for (Uint32 i = 0; i < SdlRenderer::kSettledFrames; ++i) Frame({sliced});
    ASSERT_TRUE(renderer->FinishLoads());
    Frame({sliced});
    EXPECT_EQ(renderer->GetStats().slicedComposes, 1u);
    EXPECT_EQ(renderer->GetStats().ownSizeRasters, 0u);
    EXPECT_EQ(Pixel({20, 40}), "255,0,0");
    EXPECT_EQ(Pixel({100, 40}), "0,0,255");
    EXPECT_EQ(Pixel({5, 40}), "0,0,0");
}

// A large raster is held compressed as well, so it goes a few frames after its last draw
// and comes back from that copy at once; a small one (no copy) stays for kUnusedDraws.
TEST_F(SoftwareTarget, ARasterHeldCompressedGoesSoonAfterItsLastDraw) {
    const DrawCommand large = Svg({0, 0, 300, 400});
    const DrawCommand small = Svg({0, 0, 64, 64});
    Frame({large, small});
    ASSERT_TRUE(renderer->FinishLoads());
    Frame({large, small});
    ASSERT_EQ(renderer->GetStats().sizedTextures, 2u);
    ASSERT_EQ(renderer->GetStats().compactRasters, 1u);
    for (Uint32 i = 0; i < SdlRenderer::kOwnSizeUnusedDraws + SdlRenderer::kSettledFrames; ++i) Frame({small});
    EXPECT_EQ(renderer->GetStats().sizedTextures, 1u);
    EXPECT_EQ(renderer->GetStats().sizedBytes, size_t{64 * 64 * 4});
    for (Uint32 i = 0; i < SdlRenderer::kOwnSizeUnusedDraws + SdlRenderer::kSettledFrames; ++i) Frame({});
    EXPECT_EQ(renderer->GetStats().sizedTextures, 1u) << "the small raster goes only after kUnusedDraws";
    Frame({large});
    EXPECT_EQ(Pixel({10, 10}), "255,0,0");  // at once
    EXPECT_EQ(renderer->GetStats().svgRasters, 2u);
    EXPECT_EQ(renderer->GetStats().expandedRasters, 1u);
}

// A preload waits while a frame's own raster is on the worker and until the screen has made
// no art for kPreloadQuietFrames, so that its whole raster does not add to a screen still
// arriving; FinishLoads starts it at once.
TEST_F(SoftwareTarget, PreloadsWaitUntilTheScreenHasStoppedMakingArt) {
    const DrawCommand art = Svg({0, 0, 304, 400});  // on the 16 px steps: one raster
    Frame({art});
    ASSERT_EQ(renderer->GetStats().asyncRasters, 1u);
    renderer->Preload(art.texture, {304, 416});
    EXPECT_EQ(renderer->GetStats().asyncRasters, 1u);
    for (int i = 0; i < 10000 && renderer->LoadsInFlight() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(renderer->LoadsInFlight(), 0u);
    Frame({art});  // takes the raster: art made in this frame
    EXPECT_EQ(Pixel({10, 10}), "255,0,0");
    for (Uint32 i = 1; i < SdlRenderer::kPreloadQuietFrames; ++i) Frame({art});
    EXPECT_EQ(renderer->GetStats().asyncRasters, 1u);
    Frame({art});
    EXPECT_EQ(renderer->GetStats().asyncRasters, 2u);
    EXPECT_TRUE(renderer->FinishLoads());
    EXPECT_EQ(renderer->GetStats().compactRasters, 2u);

    // Queued behind a screen that is still making art, FinishLoads starts it anyway.
    Frame({Svg({0, 0, 320, 400})});
    renderer->Preload(art.texture, {304, 432});
    EXPECT_EQ(renderer->GetStats().asyncRasters, 3u);
    EXPECT_TRUE(renderer->FinishLoads());
    EXPECT_EQ(renderer->GetStats().asyncRasters, 4u);
    EXPECT_EQ(renderer->GetStats().compactRasters, 4u);
    EXPECT_EQ(renderer->LoadsInFlight(), 0u);
}

// A preload waits while a panel is open (its composed image holds over a quarter of the
// target's pixels), so that its whole raster does not add to the panel's; once the panel
// has closed and its image gone, the preload starts. A panel that stays open holds it
// back for kPreloadMaxWait frames at most.
TEST_F(SoftwareTarget, PreloadsWaitWhileALargePanelIsOpen) {
    DrawCommand panel = Svg({4, 4, 120, 100});
    panel.imageType = ImageType::Sliced;
    panel.border[0] = panel.border[1] = panel.border[2] = panel.border[3] = 2;
    panel.borderScale = 4;
    ASSERT_GT(size_t{120 * 100 * 4} * SdlRenderer::kPanelShare, size_t{128 * 128 * 4});
    for (Uint32 i = 0; i < SdlRenderer::kSettledFrames; ++i) Frame({panel});
    ASSERT_EQ(renderer->GetStats().slicedComposes, 1u);
    renderer->Preload(dir.File("halves.svg"), {304, 400});
    for (Uint32 i = 0; i < 4 * SdlRenderer::kPreloadQuietFrames; ++i) Frame({panel});
    EXPECT_EQ(renderer->GetStats().asyncRasters, 0u);
    EXPECT_EQ(renderer->LoadsInFlight(), 0u);

    Uint32 frames = 0;
    while (renderer->GetStats().asyncRasters == 0 && frames < 10 * SdlRenderer::kPreloadQuietFrames) {
        Frame({});
        ++frames;
    }
    EXPECT_EQ(renderer->GetStats().asyncRasters, 1u);
    EXPECT_EQ(renderer->GetStats().slicedTextures, 0u) << "started once the panel's image had gone";
    EXPECT_TRUE(renderer->FinishLoads());
    EXPECT_EQ(renderer->GetStats().compactRasters, 1u);

    // Open for good: the preload starts after kPreloadMaxWait frames of waiting.
    for (Uint32 i = 0; i < SdlRenderer::kSettledFrames; ++i) Frame({panel});
    ASSERT_GT(renderer->GetStats().slicedTextures, 0u);
    renderer->Preload(dir.File("halves.svg"), {304, 432});
    Uint32 waited = 0;
    while (renderer->GetStats().asyncRasters == 1 && waited < 2 * SdlRenderer::kPreloadMaxWait) {
        Frame({panel});
        ++waited;
    }
    EXPECT_EQ(renderer->GetStats().asyncRasters, 2u);
    EXPECT_GE(waited + SdlRenderer::kSettledFrames, SdlRenderer::kPreloadMaxWait);
    EXPECT_LE(waited, SdlRenderer::kPreloadMaxWait);
    EXPECT_TRUE(renderer->FinishLoads());

    // A small panel (a button) does not hold preloads back.
    DrawCommand button = panel;
    button.rect = {4, 4, 40, 20};
    for (Uint32 i = 0; i < SdlRenderer::kSettledFrames; ++i) Frame({button});
    renderer->Preload(dir.File("halves.svg"), {304, 416});
    for (Uint32 i = 0; i <= SdlRenderer::kPreloadQuietFrames && renderer->GetStats().asyncRasters == 2; ++i)
        Frame({button});
    EXPECT_EQ(renderer->GetStats().asyncRasters, 3u);
    EXPECT_TRUE(renderer->FinishLoads());
}

// A file that is not a font left the screen with no text at all: the default font draws
// it instead, and the warning names the file refused.
TEST_F(SoftwareTarget, AFileThatIsNoFontFallsBackToTheDefaultNamingTheFile) {
    pbtest::WriteFile(dir.File("broken.ttf"), "this is no font");
    LogCapture log;
    const Vec2 good = renderer->MeasureText(kFont, 20, "功德 +1", 0);
    const Vec2 fallback = renderer->MeasureText(dir.File("broken.ttf"), 20, "功德 +1", 0);
    EXPECT_EQ(fallback, good);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "font not loaded: " + dir.File("broken.ttf")), 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "the default font " + std::string(kFont) + " is used instead"), 1);
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    text.rect = {0, 0, 128, 128};
    text.font = dir.File("broken.ttf");
    text.fontSize = 20;
    text.outlineColor = Color::Hex(0x0000ff);
    text.outlineWidth = 2;
    text.runs = {{"功德 +1", Color::White()}};
    Frame({text}, Color::Hex(0x000000));
    bool drawn = false;
    for (int y = 0; y < 128 && !drawn; ++y)
        for (int x = 0; x < 128 && !drawn; ++x) drawn = Pixel({x, y}) != "0,0,0";
    EXPECT_TRUE(drawn);
}

// Outlined text is one texture of outline and text in their colours: the text's inside
// shows the text colour, the ring the outline colour, the alpha still applies per draw,
// and one cache entry serves the pair.
TEST_F(SoftwareTarget, OutlinedTextIsOneTextureInBothColours) {
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    text.rect = {0, 0, 128, 128};
    text.font = kFont;
    text.fontSize = 90;
    text.runs = {{"H", Color::Hex(0xf2b84b)}};
    text.outlineColor = Color::Hex(0x400000);
    text.outlineWidth = 4;
    auto count = [&](const char* rgb) {
        int n = 0;
        for (int y = 0; y < 128; y += 2) {
            for (int x = 0; x < 128; x += 2) n += Pixel({x, y}) == rgb ? 1 : 0;
        }
        return n;
    };
    Frame({text});
    EXPECT_EQ(renderer->CachedTextCount(), 1u);
    EXPECT_GT(count("242,184,75"), 20);  // inside the strokes
    EXPECT_GT(count("64,0,0"), 20);      // the outline around them
    // Half alpha: the inside is half the text colour over black.
    text.color.a = 0.5f;
    Frame({text});
    EXPECT_EQ(renderer->CachedTextCount(), 1u);
    EXPECT_EQ(count("242,184,75"), 0);
    EXPECT_GT(count("121,92,38") + count("121,92,37") + count("121,92,36"), 20);
}

// A text not drawn for kTextUnusedDraws frames (a counter's old value) is released while
// the ones still drawn stay; drawn again, it is made again, the same picture.
TEST_F(SoftwareTarget, TextsNotDrawnForASecondAreReleased) {
    auto text = [](const char* s, float y) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Text;
        c.rect = {0, y, 128, 40};
        c.font = kFont;
        c.fontSize = 30;
        c.wrap = false;
        c.runs = {{s, Color::White()}};
        return c;
    };
    auto picture = [&] {
        std::string s;
        for (int y = 0; y < 128; y += 2)
            for (int x = 0; x < 128; x += 2) s += Pixel({x, y}) + ";";
        return s;
    };
    Frame({text("+41", 80), text("Faith", 10)});
    const std::string both = picture();
    ASSERT_EQ(renderer->CachedTextCount(), 2u);
    for (Uint32 i = 0; i < SdlRenderer::kTextUnusedDraws + SdlRenderer::kSettledFrames; ++i) Frame({text("Faith", 10)});
    EXPECT_EQ(renderer->CachedTextCount(), 1u);
    renderer->Invalidate();
    Frame({text("+41", 80), text("Faith", 10)});
    EXPECT_EQ(renderer->CachedTextCount(), 2u);
    EXPECT_EQ(picture(), both);
}

// Texts of ever-new strings (a counter) stay within the byte bound of the cache.
TEST_F(SoftwareTarget, RenderedTextsStayWithinTheirByteBound) {
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    text.rect = {0, 0, 128, 128};
    text.font = kFont;
    text.fontSize = 120;
    text.wrap = false;
    for (int i = 0; i < 300; ++i) {
        text.runs = {{"功德" + std::to_string(1000 + i), Color::White()}};
        Frame({text});
        ASSERT_LE(renderer->CachedTextBytes(), SdlRenderer::kMaxTextBytes) << "at " << i;
    }
    EXPECT_LT(renderer->CachedTextCount(), 300u);
    EXPECT_GT(renderer->CachedTextCount(), 1u);
}

// What lies under the last opaque image covering the whole target is not drawn (the
// picture is the same); a cover inside a clip, translucent, or not yet known opaque is no
// cover.
TEST_F(SoftwareTarget, NothingUnderAnOpaqueFullCoverIsDrawn) {
    pbtest::WriteFile(dir.File("bg.svg"),
                      "<svg xmlns='http://www.w3.org/2000/svg' width='128' height='128'>"
                      "<rect width='128' height='128' fill='#0000ff'/></svg>");
    DrawCommand bg;
    bg.rect = {0, 0, 128, 128};
    bg.color = Color::White();
    bg.texture = dir.File("bg.svg");
    const DrawCommand under = Quad({0, 0, 128, 128}, Color::Hex(0xff0000));
    const DrawCommand over = Quad({0, 0, 8, 8}, Color::Hex(0xffffff));
    DrawCommand push;
    push.kind = DrawCommand::Kind::PushClip;
    push.rect = {0, 0, 128, 128};
    DrawCommand pop;
    pop.kind = DrawCommand::Kind::PopClip;

    Frame({under, Svg({0, 0, 64, 64}), bg, over});  // the first frame learns bg is opaque
    const size_t before = renderer->GetStats().coveredCommands;
    Frame({under, Svg({0, 0, 64, 64}), bg, over});
    EXPECT_EQ(renderer->GetStats().coveredCommands, before + 2);
    EXPECT_EQ(Pixel({100, 100}), "0,0,255");
    EXPECT_EQ(Pixel({2, 2}), "255,255,255");

    DrawCommand faded = bg;
    faded.color.a = 0.5f;
    const struct {
        std::vector<DrawCommand> commands;
        const char* what;
    } noCover[] = {
        {{under, push, bg, pop}, "inside a clip"},
        {{under, faded}, "translucent"},
        {{under, Svg({0, 0, 128, 128})}, "not opaque art"},
    };
    for (const auto& f : noCover) {
        const size_t n = renderer->GetStats().coveredCommands;
        Frame(f.commands);
        EXPECT_EQ(renderer->GetStats().coveredCommands, n) << f.what;
    }
    EXPECT_EQ(Pixel({100, 100}), "0,0,255");  // halves.svg's right half over the red quad
}
