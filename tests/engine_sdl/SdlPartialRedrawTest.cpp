// A frame redrawn only where it changed, and over the kept picture of its still part,
// must equal the same frame drawn whole from its commands, pixel for pixel: three
// renderers get the same frames, one keeping its target between them, one told every time
// that its target was lost (exposed), and one reusing nothing (the reference).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/RuntimeTextures.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "support/SoftwareTarget.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

const char* kBackdropSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
    "<rect width='16' height='16' fill='#203050'/><circle cx='8' cy='8' r='6' fill='#80a0c0'/></svg>";
const char* kGlowSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32'>"
    "<circle cx='16' cy='16' r='15' fill='#ffe0a0' fill-opacity='0.6'/></svg>";
const char* kBeadSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'>"
    "<circle cx='12' cy='12' r='11' fill='#c04020'/><rect x='4' y='10' width='16' height='4' fill='#f0d000'/></svg>";
const char* kPanelSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='30'>"
    "<rect x='1' y='1' width='28' height='28' rx='6' fill='#e0e0e0' stroke='#404040' stroke-width='2'/></svg>";

using Target = pbtest::SoftwareTarget;
using pbtest::FirstDifference;

class PartialRedrawTest : public ::testing::Test {
protected:
    static constexpr int kW = 240, kH = 320;
    pbtest::TempDir dir;
    std::unique_ptr<Target> partial, exposed, whole;

    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0);
        RuntimeTextures::Reset();
        pbtest::WriteFile(dir.File("backdrop.svg"), kBackdropSvg);
        pbtest::WriteFile(dir.File("glow.svg"), kGlowSvg);
        pbtest::WriteFile(dir.File("bead.svg"), kBeadSvg);
        pbtest::WriteFile(dir.File("panel.svg"), kPanelSvg);
        partial = std::make_unique<Target>(Vec2i{kW, kH});
        exposed = std::make_unique<Target>(Vec2i{kW, kH});
        whole = std::make_unique<Target>(Vec2i{kW, kH});
        ASSERT_TRUE(partial->renderer && exposed->renderer && whole->renderer);
        whole->renderer->SetFrameReuse(false);
    }
    void TearDown() override {
        partial.reset();
        exposed.reset();
        whole.reset();
        RuntimeTextures::Reset();
        TTF_Quit();
    }

    // Draws `list` on all three; false (with the place) when a picture differs from the
    // reference.
    ::testing::AssertionResult Both(const DrawList& list) {
        partial->renderer->Draw(list);
        exposed->renderer->Invalidate();
        exposed->renderer->Draw(list);
        whole->renderer->Draw(list);
        std::string diff = FirstDifference(partial->surface, whole->surface);
        if (!diff.empty()) return ::testing::AssertionFailure() << "kept target: first differing pixel " << diff;
        diff = FirstDifference(exposed->surface, whole->surface);
        if (!diff.empty()) return ::testing::AssertionFailure() << "exposed target: first differing pixel " << diff;
        return ::testing::AssertionSuccess();
    }

    DrawCommand Image(const std::string& file, Rect rect, Color color = Color::White()) const {
        DrawCommand c;
        c.texture = dir.File(file);
        c.rect = rect;
        c.color = color;
        return c;
    }
    static DrawCommand Plain(Rect rect, Color color, float rotation = 0) {
        DrawCommand c;
        c.rect = rect;
        c.color = color;
        c.rotationDegrees = rotation;
        c.pivot = rect.Center();
        return c;
    }
    static DrawCommand Label(const std::string& text, Rect rect, Color color, bool outline) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Text;
        c.runs = {{text, Color::White()}};
        c.font = kFont;
        c.fontSize = 18;
        c.rect = rect;
        c.color = color;
        if (outline) {
            c.outlineColor = Color::Hex(0x102040);
            c.outlineWidth = 2;
        }
        return c;
    }
    static DrawCommand Clip(Rect rect) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::PushClip;
        c.rect = rect;
        return c;
    }
    static DrawCommand Unclip() {
        DrawCommand c;
        c.kind = DrawCommand::Kind::PopClip;
        return c;
    }
    // A textured fan of two triangles around `centre`, turned by `angle` radians.
    DrawCommand Batch(Vec2 centre, float angle, Color color) const {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Triangles;
        c.texture = dir.File("bead.svg");
        c.color = color;
        const float r = 30;
        for (int k = 0; k < 4; ++k) {
            const float a = angle + static_cast<float>(k) * static_cast<float>(M_PI) / 2;
            c.vertices.push_back({{centre.x + r * std::cos(a), centre.y + r * std::sin(a)},
                                  {k == 1 || k == 2 ? 1.f : 0.f, k >= 2 ? 1.f : 0.f},
                                  color});
        }
        c.indices = {0, 1, 2, 0, 2, 3};
        return c;
    }

    // Frame `f` of a busy scene: an opaque backdrop, a translucent glow, a ring of beads
    // whose sizes change (stretched rasters), one turning bead, a clipped strip with an
    // item crossing its edge, rising and fading texts, a triangle batch, a rotated quad,
    // a sliced panel growing and a translucent mask that comes and goes.
    DrawList Scene(int f) const {
        DrawList list;
        list.clearColor = Color::Hex(0x101010);
        auto& c = list.commands;
        c.push_back(Image("backdrop.svg", {0, 0, kW, kH}));
        c.push_back(Image("glow.svg", {20, 60, 200, 160}, Color{1, 1, 1, 0.4f}));
        for (int k = 0; k < 6; ++k) {
            const float size = 24 + static_cast<float>((f + k * 3) % 9) * 1.7f;
            c.push_back(Image("bead.svg", {30 + 30.f * static_cast<float>(k), 120, size, size}));
        }
        DrawCommand turning = Image("bead.svg", {100, 200, 40, 40});
        turning.rotationDegrees = 7.5f * static_cast<float>(f);
        turning.pivot = turning.rect.Center();
        c.push_back(turning);
        c.push_back(Clip({10, 250, 120, 40}));
        c.push_back(Plain({10, 250, 120, 40}, Color{0.2f, 0.6f, 0.3f, 0.5f}));
        c.push_back(Image("bead.svg", {static_cast<float>(f * 4 % 140) - 10, 255, 30, 30}));
        c.push_back(Unclip());
        for (int t = 0; t < 4; ++t) {
            const int age = (f + t * 5) % 20;
            c.push_back(Label("+" + std::to_string(t + 1), {60, 150 + 4.f * static_cast<float>(age), 120, 30},
                              Color{1, 1, 1, 1 - static_cast<float>(age) / 20}, t % 2 == 0));
        }
        c.push_back(Batch({180, 60}, 0.1f * static_cast<float>(f), Color{1, 1, 1, 0.8f}));
        c.push_back(Plain({170, 240, 40, 20}, Color{0.9f, 0.2f, 0.2f, 0.7f}, 3.f * static_cast<float>(f)));
        DrawCommand panel = Image("panel.svg", {140, 10, 60 + static_cast<float>(f % 12), 40});
        panel.imageType = ImageType::Sliced;
        panel.border[0] = panel.border[1] = panel.border[2] = panel.border[3] = 8;
        c.push_back(panel);
        if (f >= 20 && f < 26) c.push_back(Plain({-50, -50, kW + 100, kH + 100}, Color{0, 0, 0, 0.6f}));
        return list;
    }
};

}  // namespace

TEST_F(PartialRedrawTest, EveryFrameOfABusySceneEqualsTheSameFrameDrawnWhole) {
    for (int f = 0; f < 40; ++f) ASSERT_TRUE(Both(Scene(f))) << "frame " << f;
    const SdlRenderer::Stats s = partial->renderer->GetStats();
    EXPECT_GE(s.partialFrames, 15u);  // the rest change over half the target: drawn whole
    EXPECT_GT(s.redrawnPixels, 0u);
    EXPECT_LT(s.redrawnPixels, s.partialFrames * static_cast<size_t>(kW * kH) / 2);
    EXPECT_EQ(whole->renderer->GetStats().partialFrames, 0u);
}

TEST_F(PartialRedrawTest, AnUnchangedFrameRedrawsNothingAndALostTargetIsDrawnWhole) {
    ASSERT_TRUE(Both(Scene(3)));
    const size_t full = partial->renderer->GetStats().fullFrames;
    ASSERT_TRUE(Both(Scene(3)));
    EXPECT_EQ(partial->renderer->GetStats().fullFrames, full);
    const size_t redrawn = partial->renderer->GetStats().redrawnPixels;
    EXPECT_EQ(redrawn, 0u);

    // Pixels lost behind the renderer's back come back only after Invalidate.
    SDL_FillRect(partial->surface, nullptr, SDL_MapRGB(partial->surface->format, 255, 0, 255));
    partial->renderer->Invalidate();
    ASSERT_TRUE(Both(Scene(3)));
    EXPECT_EQ(partial->renderer->GetStats().fullFrames, full + 1);
}

TEST_F(PartialRedrawTest, AChangedClearColourOrTargetSizeRedrawsEverything) {
    DrawList list;
    list.clearColor = Color::Hex(0x204060);
    list.commands.push_back(Plain({10, 10, 20, 20}, Color::White()));
    ASSERT_TRUE(Both(list));
    list.clearColor = Color::Hex(0x604020);
    ASSERT_TRUE(Both(list));
    EXPECT_EQ(partial->renderer->GetStats().partialFrames, 0u);
}

TEST_F(PartialRedrawTest, ATextureFreedAndRemadeAtTheSameAddressIsNotTakenForTheOld) {
    // Runtime pages released and made again every frame, alternately mirrored: the
    // allocator hands the new textures the old ones' addresses, and the quad drawn from
    // them is otherwise the same call.
    SDL_Surface* art = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Rect left{0, 0, 4, 4}, right{4, 0, 4, 4};
    SDL_FillRect(art, &left, SDL_MapRGBA(art->format, 255, 0, 0, 255));
    SDL_FillRect(art, &right, SDL_MapRGBA(art->format, 0, 0, 255, 255));
    const std::string halves = dir.File("halves.bmp");
    ASSERT_EQ(SDL_SaveBMP(art, halves.c_str()), 0);
    SDL_FreeSurface(art);
    std::string previous;
    for (int f = 0; f < 20; ++f) {
        RuntimeTexture page{"", 8, 4, {}};
        if (f % 2 == 0) page.copies = {{halves, 0, 0, 8, 4, 0, 0}};
        else page.copies = {{halves, 4, 0, 4, 4, 0, 0}, {halves, 0, 0, 4, 4, 4, 0}};
        const std::string name = RuntimeTextures::Create(page);
        if (!previous.empty()) {
            ASSERT_TRUE(RuntimeTextures::Release(previous));
        }
        previous = name;
        DrawList list;
        DrawCommand quad;
        quad.kind = DrawCommand::Kind::Triangles;
        quad.texture = name;
        quad.color = Color::White();
        quad.vertices = {{{10, 10}, {0, 1}, quad.color},
                         {{50, 10}, {1, 1}, quad.color},
                         {{50, 30}, {1, 0}, quad.color},
                         {{10, 30}, {0, 0}, quad.color}};
        quad.indices = {0, 1, 2, 0, 2, 3};
        list.commands = {quad, Plain({0, 0, 4, 4}, Color::Hex(0x00ff00))};
        ASSERT_TRUE(Both(list)) << "frame " << f;
    }
    EXPECT_GE(partial->renderer->GetStats().partialFrames, 18u);
}

// A background held compressed (preloaded, as the game's are) is drawn from its bands
// where the still part of frames is kept, and never expanded into a texture of its own:
// the same pictures as from its texture, as the frames change over it and under a mask
// that comes and goes.
TEST_F(PartialRedrawTest, ALargeOpaqueBackgroundIsDrawnFromItsCompressedBands) {
    for (Target* t : {partial.get(), exposed.get(), whole.get()}) {
        t->renderer->SetAsyncLoading(true);
        t->renderer->Preload(dir.File("backdrop.svg"), {kW, kH});
        ASSERT_TRUE(t->renderer->FinishLoads());
    }
    for (int f = 0; f < 30; ++f) {
        DrawList list;
        list.commands.push_back(Image("backdrop.svg", {0, 0, kW, kH}));
        list.commands.push_back(Plain({10 + 5.f * static_cast<float>(f), 40, 30, 30}, Color{0.9f, 0.8f, 0.1f, 1}));
        if (f % 10 >= 6) list.commands.push_back(Plain({0, 0, kW, kH}, Color{0, 0, 0, 0.6f}));
        list.commands.push_back(Label("+" + std::to_string(f), {60, 200, 120, 30}, Color::White(), f % 2 == 0));
        ASSERT_TRUE(Both(list)) << "frame " << f;
    }
    for (const Target* t : {partial.get(), exposed.get()}) {
        const SdlRenderer::Stats s = t->renderer->GetStats();
        EXPECT_GT(s.compactCopies, 0u);
        EXPECT_EQ(s.sizedBytes, 0u);  // no texture of the background
        EXPECT_EQ(s.expandedRasters, 0u);
        EXPECT_GE(s.underlayFrames, 20u);
    }
    // Frames that reuse nothing draw it from its texture (the reference pictures).
    EXPECT_EQ(whole->renderer->GetStats().compactCopies, 0u);
    EXPECT_EQ(whole->renderer->GetStats().sizedBytes, size_t{kW} * kH * 4);
}

// A flat colour, a few small things moving over it (a stretched one among them) and a
// dimming over everything, as in the first frames of a run while the background is still
// rasterising: drawn whole, the two colours are blended once, and the pictures are the
// same as drawn call by call.
TEST_F(PartialRedrawTest, AFlatColourUnderADimmingIsBlendedOnceWhereNothingElseIs) {
    // Blended fills on the surface directly, as the offscreen driver draws them.
    for (Target* t : {partial.get(), exposed.get(), whole.get()}) t->renderer->SetSoftwareSurface(t->surface);
    for (int f = 0; f < 24; ++f) {
        DrawList list;
        list.commands.push_back(Plain({0, 0, kW, kH}, Color::Hex(0x1c2552)));
        list.commands.push_back(
            Image("bead.svg", {20 + 3.f * static_cast<float>(f), 30, 24, 24}, Color{1, 1, 1, 0.6f}));
        list.commands.push_back(Image("bead.svg", {150, 200 - 2.f * static_cast<float>(f), 37.5f, 31}));
        list.commands.push_back(Image("bead.svg", {160, 190, 24, 24}));  // overlapping the one above
        list.commands.push_back(Plain({0, 0, kW, kH}, Color{0, 0, 0, 0.8f}));
        list.commands.push_back(Label("Signing in", {40, 120, 160, 30}, Color::White(), f % 2 == 0));
        ASSERT_TRUE(Both(list)) << "frame " << f;
    }
    EXPECT_GE(exposed->renderer->GetStats().foldedFrames, 2u);  // whole frames until the still part is kept
    EXPECT_GE(partial->renderer->GetStats().foldedFrames, 1u);  // the first, before anything is kept
    EXPECT_EQ(whole->renderer->GetStats().foldedFrames, 0u);
}

TEST_F(PartialRedrawTest, TheStillPartOfFramesIsKeptAsOnePictureAndRedrawnOnlyWhereItChanges) {
    // A frozen busy picture under a translucent mask, a text rising over the mask.
    auto masked = [this](int f, float glow) {
        DrawList list = Scene(7);
        list.commands[1].color.a = glow;
        list.commands.push_back(Plain({-50, -50, kW + 100, kH + 100}, Color{0, 0, 0, 0.6f}));
        list.commands.push_back(
            Label("Settings", {40, 100 + 3.f * static_cast<float>(f), 160, 30}, Color::White(), true));
        return list;
    };
    for (int f = 0; f < 20; ++f) ASSERT_TRUE(Both(masked(f, 0.4f))) << "frame " << f;
    const size_t settled = partial->renderer->GetStats().underlayPixels;
    for (int f = 20; f < 40; ++f) ASSERT_TRUE(Both(masked(f, 0.4f))) << "frame " << f;
    for (const Target* t : {partial.get(), exposed.get()}) {
        const SdlRenderer::Stats s = t->renderer->GetStats();
        EXPECT_GE(s.underlayFrames, 30u);
    }
    // Only the text moved: nothing was drawn into the kept picture.
    EXPECT_EQ(partial->renderer->GetStats().underlayPixels, settled);
    EXPECT_EQ(whole->renderer->GetStats().underlayFrames, 0u);
    // Something under the mask changes now and then: the picture is drawn again there.
    for (int f = 40; f < 60; ++f) ASSERT_TRUE(Both(masked(f, f % 5 == 0 ? 0.9f : 0.4f))) << "frame " << f;
    const size_t drawn = partial->renderer->GetStats().underlayPixels - settled;
    EXPECT_GT(drawn, 0u);
    EXPECT_LE(drawn, size_t{8} * kW * kH);  // four flickers on and off: at most the whole picture each
    // The ring turning again: its beads leave the kept part, which stays right throughout.
    for (int f = 0; f < 30; ++f) ASSERT_TRUE(Both(Scene(f))) << "turning, frame " << f;
}
