// Sliced images on the software renderer: the nine pieces tile their rectangle on
// whole-pixel edges at any border scale (no gap showing the background, no overlap
// blending twice), borders wider than the rectangle shrink, and a settled image drawn
// from its composed texture is the same picture as its pieces.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/SdlRenderer.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

constexpr int kSize = 24;     // the test texture, pixels
constexpr int kBorder = 8;    // its border on every side
constexpr int kTarget = 256;  // the software target, pixels

struct Rgb {
    int r = 0, g = 0, b = 0;
};

int Diff(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

class SlicedTarget : public ::testing::Test {
protected:
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    pbtest::TempDir dir;
    std::string png;

    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0);
        surface = SDL_CreateRGBSurfaceWithFormat(0, kTarget, kTarget, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(surface, nullptr);
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr);
        renderer = std::make_unique<SdlRenderer>(sdl);
        png = dir.File("slice.png");
        WriteSlicePng(png);
    }
    void TearDown() override {
        renderer.reset();
        if (sdl != nullptr) SDL_DestroyRenderer(sdl);
        if (surface != nullptr) SDL_FreeSurface(surface);
        TTF_Quit();
    }

    // Opaque gold corners; edges and middle one translucent blue, so that a gap shows the
    // background and an overlap blends the blue twice along any line through the middle.
    static void WriteSlicePng(const std::string& path) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < kSize; ++y) {
            auto* row = reinterpret_cast<Uint8*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < kSize; ++x) {
                const bool corner = (x < kBorder || x >= kSize - kBorder) && (y < kBorder || y >= kSize - kBorder);
                const Uint8 px[4] = {static_cast<Uint8>(corner ? 230 : 40), static_cast<Uint8>(corner ? 180 : 120),
                                     static_cast<Uint8>(corner ? 40 : 200), static_cast<Uint8>(corner ? 255 : 128)};
                std::copy(px, px + 4, row + x * 4);
            }
        }
        ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
        SDL_FreeSurface(s);
    }

    DrawCommand Sliced(Rect rect, float borderScale, Color color = Color::White()) const {
        DrawCommand c;
        c.rect = rect;
        c.color = color;
        c.texture = png;
        c.imageType = ImageType::Sliced;
        for (float& b : c.border) b = kBorder;
        c.borderScale = borderScale;
        return c;
    }

    void Frame(std::vector<DrawCommand> commands) {
        DrawList list;
        list.clearColor = Color::Black();
        list.commands = std::move(commands);
        renderer->Draw(list);
    }

    Rgb At(int x, int y) {
        auto c = renderer->ReadPixel({x, y});
        if (!c) return {-1000, -1000, -1000};
        return {static_cast<int>(std::lround(c->r * 255)), static_cast<int>(std::lround(c->g * 255)),
                static_cast<int>(std::lround(c->b * 255))};
    }

    // The pixels of a horizontal (or vertical) line through the image's middle, over the
    // part every rounding rule covers.
    std::vector<Rgb> Scan(const Rect& r, bool vertical) {
        std::vector<Rgb> out;
        if (vertical) {
            const int x = static_cast<int>(std::floor(r.x + r.w / 2));
            for (int y = static_cast<int>(std::ceil(r.y)); y < static_cast<int>(std::floor(r.y + r.h)); ++y) {
                out.push_back(At(x, y));
            }
        } else {
            const int y = static_cast<int>(std::floor(r.y + r.h / 2));
            for (int x = static_cast<int>(std::ceil(r.x)); x < static_cast<int>(std::floor(r.x + r.w)); ++x) {
                out.push_back(At(x, y));
            }
        }
        return out;
    }
};

// Blue at half alpha over black, the colour of the whole middle cross of the image.
const Rgb kBlueOverBlack{20, 60, 100};

struct ScaleCase {
    const char* name;
    float borderScale;
    Rect rect;
    bool vertical;  // a middle column to scan (false where the borders meet)
};

const ScaleCase kScales[] = {
    {"0.3125 at quarter pixels", 0.3125f, {10.25f, 20.75f, 100.5f, 40.25f}, true},
    {"0.3125 at half pixels", 0.3125f, {10.5f, 20.5f, 87.5f, 30.5f}, true},
    {"0.5 with half-pixel borders", 0.5f, {7.5f, 9.5f, 61, 33}, true},
    {"0.5 odd size", 0.5f, {30, 30, 45, 21}, true},
    {"0.75 with six-pixel borders", 0.75f, {3.25f, 5.5f, 90.5f, 50.5f}, true},
    {"0.7 at thirds", 0.7f, {12.3f, 40.6f, 151.7f, 64.4f}, true},
    {"1.3 enlarged", 1.3f, {20.5f, 100.5f, 120.25f, 80.75f}, true},
    // Narrower than its borders: they shrink to fit, the middle column vanishes.
    {"borders wider than the image", 1, {50.5f, 50.5f, 11, 40}, false},
};

}  // namespace

TEST(SliceEdges, RoundEachEdgeOnceSoThePiecesTileTheRectangle) {
    const struct {
        float start, length, lo, hi;
        int want[4];
    } cases[] = {
        {10.5f, 100.5f, 2.5f, 2.5f, {11, 13, 109, 111}},  // halves round away from zero
        {10.25f, 100, 7.5f, 7.5f, {10, 18, 103, 110}},    // 17.75 → 18, 102.75 → 103
        {0, 10, 8, 8, {0, 5, 5, 10}},                     // wider than the rectangle: halves
        {0, 10, 12, 4, {0, 8, 8, 10}},                    // … in proportion
        {3.4f, 0, 8, 8, {3, 3, 3, 3}},                    // empty
        {5, 20, 0, 0, {5, 5, 25, 25}},                    // no borders: all middle
        {5, 20, -3, 4, {5, 5, 21, 25}},                   // a negative border counts as none
    };
    for (const auto& c : cases) {
        const auto s = SdlRenderer::SnapSliceAxis(c.start, c.length, c.lo, c.hi);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s.e[i], c.want[i]) << c.start << " + " << c.length << " edge " << i;
        }
    }
    // Over a sweep of fractional placements: edges never decrease, the outer ones are the
    // rectangle's own edges rounded, and borders keep their rounded width where they fit.
    for (int i = 0; i < 400; ++i) {
        const float start = static_cast<float>(i) * 0.37f, length = static_cast<float>(i % 57) * 0.61f;
        const float lo = static_cast<float>(i % 13) * 0.45f, hi = static_cast<float>(i % 7) * 0.8f;
        const auto s = SdlRenderer::SnapSliceAxis(start, length, lo, hi);
        ASSERT_TRUE(s.e[0] <= s.e[1] && s.e[1] <= s.e[2] && s.e[2] <= s.e[3]) << i;
        ASSERT_EQ(s.e[0], std::lround(start)) << i;
        ASSERT_EQ(s.e[3], std::lround(start + length)) << i;
        if (lo + hi <= length) {
            ASSERT_EQ(s.e[1], std::lround(start + lo)) << i;
            ASSERT_EQ(s.e[2], std::lround(start + length - hi)) << i;
        }
    }
}

TEST_F(SlicedTarget, LinesThroughTheMiddleShowNoSeamAtFractionalScales) {
    for (const ScaleCase& c : kScales) {
        SCOPED_TRACE(c.name);
        // The first frame draws the pieces; a settled image its composed texture. Both
        // must be seamless.
        for (Uint32 frame = 1; frame <= SdlRenderer::kSettledFrames; ++frame) {
            Frame({Sliced(c.rect, c.borderScale)});
            if (frame != 1 && frame != SdlRenderer::kSettledFrames) continue;
            SCOPED_TRACE(frame == 1 ? "pieces" : "composed");
            for (bool vertical : {false, true}) {
                if (vertical && !c.vertical) continue;
                const std::vector<Rgb> line = Scan(c.rect, vertical);
                ASSERT_GT(line.size(), 4u);
                for (size_t i = 0; i < line.size(); ++i) {
                    ASSERT_LE(Diff(line[i], kBlueOverBlack), 2)
                        << (vertical ? "vertical" : "horizontal") << " line, pixel " << i << " of " << line.size()
                        << ": " << line[i].r << "," << line[i].g << "," << line[i].b;
                }
            }
            // Nothing outside the rectangle.
            const int y = static_cast<int>(c.rect.y + c.rect.h / 2);
            EXPECT_LE(Diff(At(static_cast<int>(std::floor(c.rect.x)) - 1, y), {0, 0, 0}), 0);
            EXPECT_LE(Diff(At(static_cast<int>(std::ceil(c.rect.x + c.rect.w)) + 1, y), {0, 0, 0}), 0);
            // A corner sits in the corner, gold.
            const Rgb corner = At(static_cast<int>(std::ceil(c.rect.x)), static_cast<int>(std::ceil(c.rect.y)));
            EXPECT_LE(Diff(corner, {230, 180, 40}), 3) << corner.r << "," << corner.g << "," << corner.b;
        }
    }
    EXPECT_EQ(renderer->GetStats().slicedComposes, std::size(kScales));
}

TEST_F(SlicedTarget, TheComposedTextureIsThePiecesPictureForAnyTintAndIsKeptPerSize) {
    const Rect rect{20.5f, 30.5f, 150.5f, 60.25f};
    const Color tints[] = {Color::White(), {1, 0.5f, 0.25f, 1}, {0.6f, 1, 1, 0.5f}};
    std::vector<std::vector<Rgb>> pieces;
    for (const Color& tint : tints) {
        // A new renderer state per tint is not needed: the first frame of a key that has
        // never settled draws the pieces. Use a width that is only drawn once per tint.
        Frame({Sliced({rect.x, rect.y, rect.w + static_cast<float>(pieces.size() + 1), rect.h}, 0.625f, tint)});
        pieces.push_back(Scan(rect, false));
    }
    EXPECT_EQ(renderer->GetStats().slicedComposes, 0u);

    for (size_t t = 0; t < std::size(tints); ++t) {
        const DrawCommand cmd = Sliced({rect.x, rect.y, rect.w + static_cast<float>(t + 1), rect.h}, 0.625f, tints[t]);
        for (Uint32 i = 0; i < SdlRenderer::kSettledFrames; ++i) Frame({cmd});
        const std::vector<Rgb> composed = Scan(rect, false);
        ASSERT_EQ(composed.size(), pieces[t].size());
        for (size_t i = 0; i < composed.size(); ++i) {
            ASSERT_LE(Diff(composed[i], pieces[t][i]), 1) << "tint " << t << " pixel " << i;
        }
    }
    EXPECT_EQ(renderer->GetStats().slicedComposes, std::size(tints));

    // The same size in other colours and at other places shares the composed texture.
    const DrawCommand base = Sliced({rect.x, rect.y, rect.w + 1, rect.h}, 0.625f);
    for (int i = 0; i < 20; ++i) {
        DrawCommand moved = base;
        moved.rect.x += static_cast<float>(i % 5);
        moved.color = {1, 1, static_cast<float>(i) / 20.f, 1};
        Frame({moved});
    }
    EXPECT_EQ(renderer->GetStats().slicedComposes, std::size(tints));

    // A width that changes every frame (a tween) never settles: pieces only.
    for (int i = 0; i < 40; ++i) Frame({Sliced({10, 10, 60.f + static_cast<float>(i), 30}, 0.5f)});
    EXPECT_EQ(renderer->GetStats().slicedComposes, std::size(tints));
}

TEST_F(SlicedTarget, ComposingInsideAClipKeepsTheClip) {
    const Rect rect{10, 10, 120, 40};
    DrawCommand clip;
    clip.kind = DrawCommand::Kind::PushClip;
    clip.rect = {0, 0, 60, 256};
    DrawCommand pop;
    pop.kind = DrawCommand::Kind::PopClip;
    DrawCommand after;  // drawn in the same clip, after the image is composed
    after.rect = {0, 100, 200, 20};
    after.color = Color::Hex(0xff0000);
    const size_t before = renderer->GetStats().slicedComposes;
    for (Uint32 i = 0; i < SdlRenderer::kSettledFrames; ++i) Frame({clip, Sliced(rect, 0.5f), after, pop});
    ASSERT_EQ(renderer->GetStats().slicedComposes, before + 1);
    EXPECT_LE(Diff(At(40, 30), kBlueOverBlack), 2);
    EXPECT_LE(Diff(At(80, 30), {0, 0, 0}), 0) << "the image beyond the clip";
    EXPECT_LE(Diff(At(30, 110), {255, 0, 0}), 0);
    EXPECT_LE(Diff(At(80, 110), {0, 0, 0}), 0) << "a quad after the composing, beyond the clip";
}

TEST_F(SlicedTarget, ComposedTexturesStayWithinTheirBoundsAndComeBackAfterAReset) {
    // One settled size after another: the count bound holds.
    const size_t sizes = SdlRenderer::kMaxSlicedTextures + 12;
    for (size_t k = 0; k < sizes; ++k) {
        const DrawCommand cmd = Sliced({4, 4, 20.f + static_cast<float>(k), 20}, 0.5f);
        for (Uint32 i = 0; i < SdlRenderer::kSettledFrames; ++i) Frame({cmd});
        ASSERT_LE(renderer->GetStats().slicedTextures, SdlRenderer::kMaxSlicedTextures) << k;
    }
    EXPECT_EQ(renderer->GetStats().slicedComposes, sizes);
    EXPECT_GT(renderer->GetStats().slicedBytes, 0u);

    // The driver lost its targets: nothing composed is kept, the pieces draw at once and
    // the image is composed again once it settles.
    renderer->DropRenderTargets();
    EXPECT_EQ(renderer->GetStats().slicedTextures, 0u);
    EXPECT_EQ(renderer->GetStats().slicedBytes, 0u);
    const Rect rect{10.5f, 10.5f, 90, 40};
    Frame({Sliced(rect, 0.3125f)});
    EXPECT_LE(Diff(At(50, 30), kBlueOverBlack), 2);
    for (Uint32 i = 0; i < SdlRenderer::kSettledFrames; ++i) Frame({Sliced(rect, 0.3125f)});
    EXPECT_EQ(renderer->GetStats().slicedTextures, 1u);
    EXPECT_LE(Diff(At(50, 30), kBlueOverBlack), 2);
}

// A closed panel's composed card goes a few frames after its last draw; opened again, it is
// composed in its first frame, so the panel shows the same pixels as before at once
// (its pieces drawn directly would differ by a level here and there until it settled).
TEST_F(SlicedTarget, AClosedPanelsComposedImageGoesSoonAndComesBackComposedAtOnce) {
    const Rect rect{20.5f, 30.5f, 150.5f, 60.25f};
    const DrawCommand panel = Sliced(rect, 0.625f, {1, 0.8f, 0.9f, 0.75f});
    for (Uint32 i = 0; i < SdlRenderer::kSettledFrames; ++i) Frame({panel});
    ASSERT_EQ(renderer->GetStats().slicedComposes, 1u);
    const std::vector<Rgb> open = Scan(rect, false);

    for (Uint32 i = 0; i < SdlRenderer::kOwnSizeUnusedDraws + SdlRenderer::kSettledFrames; ++i) Frame({});
    EXPECT_EQ(renderer->GetStats().slicedTextures, 0u);
    EXPECT_EQ(renderer->GetStats().slicedBytes, 0u);

    Frame({panel});
    EXPECT_EQ(renderer->GetStats().slicedComposes, 2u) << "composed in the frame it is drawn again";
    EXPECT_EQ(renderer->GetStats().slicedTextures, 1u);
    const std::vector<Rgb> reopened = Scan(rect, false);
    ASSERT_EQ(reopened.size(), open.size());
    for (size_t i = 0; i < open.size(); ++i) {
        ASSERT_EQ(Diff(reopened[i], open[i]), 0) << "pixel " << i;
    }

    // Still drawn, it stays; a size never composed still settles first.
    for (Uint32 i = 0; i < 4 * SdlRenderer::kOwnSizeUnusedDraws; ++i) Frame({panel});
    EXPECT_EQ(renderer->GetStats().slicedComposes, 2u);
    Frame({Sliced({rect.x, rect.y, rect.w + 9, rect.h}, 0.625f)});
    EXPECT_EQ(renderer->GetStats().slicedComposes, 2u);
}
