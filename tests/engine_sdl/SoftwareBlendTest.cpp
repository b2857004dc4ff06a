// What is drawn on the software target directly gives SDL's own pixels:
// - blended fills against SDL_RenderFillRect over every alpha, colour value and target
//   value, and whole frames of fills (whole-pixel and fractional edges, clips, the
//   target's borders) drawn both ways;
// - the modulated blend of one pixel against the per-pixel formula of SDL's generic
//   blitter, over a table of colours, alphas and modulations, and copies against
//   SDL_BlitSurface (both byte orders, every source alpha, odd widths; unmodulated with
//   red and blue swapped, SDL's pixel-alpha blitter for that);
// - textured triangles against SDL_RenderGeometry (random triangles across the target's
//   edges and clips, both windings, tinted, faded, additive);
// - whole frames of fading texts and triangle batches drawn by SdlRenderer with and
//   without the direct paths (with a tinted sliced image, whose composed picture is
//   moved to a streaming texture there).
#include "engine/backend/sdl/SoftwareBlend.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/backend/sdl/SdlRenderer.h"
#include "support/SoftwareTarget.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// Pairs an RGB888 surface with the software renderer that draws into its memory, so a test can
// read SDL's result straight from the surface. It owns both; the renderer stays null when either
// creation fails.
struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Target(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    // The renderer goes first because it draws into the surface's memory.
    ~Target() {
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (surface != nullptr) SDL_FreeSurface(surface);
    }
    // The pitch counts bytes and may exceed four times the width, so the row is found in bytes and
    // only then indexed by pixel. The reference covers the whole 32-bit word, unused top byte
    // included, which lets tests both set and compare that byte.
    uint32_t& At(int x, int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch)[x];
    }
};

}  // namespace

// Gives both targets the same backdrop for each alpha, fills every row once through SDL and once
// through BlendFillRgb888, then compares whole words.
TEST(SoftwareBlendTest, EveryAlphaColourAndTargetValueGivesSdlsPixel) {
    ASSERT_EQ(SDL_Init(0), 0);
    // Rows: one colour each; columns: every target value in each channel, and a set
    // unused byte on odd columns; the fill leaves column 0 and the last one alone.
    constexpr int kW = 259, kH = 256;
    Target sdl(kW, kH), direct(kW, kH);
    ASSERT_NE(sdl.renderer, nullptr);
    long differing = 0;
    for (int a = 0; a < 256; ++a) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Multiplying by 7 still visits every green value, as 7 and 256 share no factor.
                // Column 3, for example, holds red 3, green 21, blue 252 and the top byte,
                // 0xab0315fc. The filled columns 1 to 257 take x % 256 through all 256 values.
                const uint32_t v = static_cast<uint32_t>((x % 256) << 16 | ((x * 7) % 256) << 8 | (255 - x % 256)) |
                                   ((x & 1) != 0 ? 0xab000000u : 0u);
                sdl.At(x, y) = v;
                direct.At(x, y) = v;
            }
        // SDL's draw blend mode starts as "none", which would overwrite the backdrop instead of
        // blending with it.
        SDL_SetRenderDrawBlendMode(sdl.renderer, SDL_BLENDMODE_BLEND);
        for (int y = 0; y < kH; ++y) {
            // Row 10 gets red 10, green 245 and blue 130, so one pass over the rows takes each
            // channel through its whole range.
            const SDL_Color c{static_cast<Uint8>(y), static_cast<Uint8>(255 - y), static_cast<Uint8>((y * 13) % 256),
                              static_cast<Uint8>(a)};
            SDL_SetRenderDrawColor(sdl.renderer, c.r, c.g, c.b, c.a);
            const SDL_FRect rect{1, static_cast<float>(y), kW - 2, 1};
            SDL_RenderFillRectF(sdl.renderer, &rect);
            BlendFillRgb888(direct.surface, SDL_Rect{1, y, kW - 2, 1}, c);
        }
        // SDL queues its drawing, and the surface holds the result only after a flush. Without it
        // the comparison would read the bare backdrop, and the next alpha would rewrite the
        // backdrop under fills still waiting.
        SDL_RenderFlush(sdl.renderer);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (sdl.At(x, y) != direct.At(x, y) && ++differing <= 3)
                    ADD_FAILURE() << "alpha " << a << " row " << y << " column " << x << ": SDL " << std::hex
                                  << sdl.At(x, y) << ", direct " << direct.At(x, y);
    }
    // Every mismatch is counted but only the first three are printed, so a broken formula does not
    // flood the log.
    EXPECT_EQ(differing, 0);
    SDL_Quit();
}

// Draws one command list through two SdlRenderers that differ in a single setting, the software
// surface handed to one of them, and expects identical pixels.
TEST(SoftwareBlendTest, FramesOfFillsAreTheSameDrawnDirectlyOrThroughSdl) {
    ASSERT_EQ(SDL_Init(0), 0);
    constexpr int kW = 97, kH = 61;
    Target viaSdl(kW, kH), direct(kW, kH);
    {
        // The enclosing block destroys both SdlRenderers before SDL_Quit, while the SDL renderers
        // they were given still exist.
        SdlRenderer plain(viaSdl.renderer), fast(direct.renderer);
        plain.SetAsyncLoading(false);
        fast.SetAsyncLoading(false);
        // This call is the only difference between the two renderers; plain is left without a
        // surface and serves as the reference.
        fast.SetSoftwareSurface(direct.surface);
        auto fill = [](Rect rect, Color colour) {
            DrawCommand c;
            c.kind = DrawCommand::Kind::Image;
            c.rect = rect;
            c.color = colour;
            return c;
        };
        DrawList list;
        list.clearColor = Color::Hex(0x203040);
        // The fills overlap and most are translucent, so their order is part of the expected
        // picture: a reordered or dropped fill changes the pixels below the later ones.
        list.commands = {
            fill({-40, -30, 200, 150}, Color{0.1f, 0.05f, 0.2f, 0.8f}),  // a mask past every edge
            fill({10, 10, 30, 20}, Color{1, 0.5f, 0.25f, 0.5f}),
            fill({12.5f, 3.25f, 20.5f, 9.75f}, Color{0.2f, 0.9f, 0.4f, 0.3f}),  // fractional edges: SDL's
            fill({60, 5, 30, 50}, Color{1, 1, 1, 1}),                           // opaque
            fill({90, 50, 40, 40}, Color{0, 0, 1, 0.7f}),                       // cut by the border
        };
        DrawCommand clip;
        clip.kind = DrawCommand::Kind::PushClip;
        // Covers columns 20 to 49 and rows 20 to 44, well inside the target, so the full-size fill
        // that follows is cut on all four sides.
        clip.rect = {20, 20, 30, 25};
        list.commands.push_back(clip);
        list.commands.push_back(fill({0, 0, 97, 61}, Color{0.9f, 0.1f, 0.1f, 0.6f}));  // only inside the clip
        DrawCommand pop;
        pop.kind = DrawCommand::Kind::PopClip;
        list.commands.push_back(pop);
        for (DrawList* frame : {&list, &list}) {  // the second frame is drawn in part
            plain.Draw(*frame);
            fast.Draw(*frame);
            SDL_RenderFlush(viaSdl.renderer);
            SDL_RenderFlush(direct.renderer);
            long differing = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) differing += viaSdl.At(x, y) != direct.At(x, y) ? 1 : 0;
            EXPECT_EQ(differing, 0);
        }
        // Guards against both renderers losing the clipped fill alike. Row 30 lies just below the
        // second fill, which ends at row 29, so without the clipped fill both points would show
        // only the background and the mask, in one colour.
        EXPECT_NE(viaSdl.At(30, 30), viaSdl.At(5, 30)) << "the clipped fill shows";
    }
    SDL_Quit();
}

namespace {

// SDL's generic blitter for one pixel, written out plainly.
uint32_t ReferencePixel(uint32_t source, bool abgr, uint32_t target, SDL_Color m, bool additive) {
    // The source is read as ARGB first; for ABGR pixels red and blue are then exchanged, while
    // alpha and green sit in the same place in both orders.
    uint32_t r = (source >> 16) & 0xff, g = (source >> 8) & 0xff, b = source & 0xff, a = source >> 24;
    if (abgr) std::swap(r, b);
    // Modulation comes before the alpha multiplication, and every division truncates on its own,
    // so merging steps could shift a result by a level. Red 200 with modulation 128 gives 25600 /
    // 255 = 100.
    if (m.r != 255 || m.g != 255 || m.b != 255) {
        r = r * m.r / 255;
        g = g * m.g / 255;
        b = b * m.b / 255;
    }
    if (m.a != 255) a = a * m.a / 255;
    // From here on the colour is already multiplied by alpha: red 100 at alpha 128 becomes 50. At
    // alpha 255 the step would change nothing.
    if (a < 255) {
        r = r * a / 255;
        g = g * a / 255;
        b = b * a / 255;
    }
    uint32_t dr = (target >> 16) & 0xff, dg = (target >> 8) & 0xff, db = target & 0xff;
    // Additive blending leaves the target at full strength and only clamps the sum, so alpha acts
    // solely through the multiplied source.
    if (additive) {
        dr = std::min(255u, r + dr);
        dg = std::min(255u, g + dg);
        db = std::min(255u, b + db);
    } else {
        // No clamp is needed: the multiplied source is at most a, and the target's share at most
        // 255 - a. Source 255 at alpha 128 over 200 gives 128 + 127 * 200 / 255 = 128 + 99 = 227.
        dr = r + (255 - a) * dr / 255;
        dg = g + (255 - a) * dg / 255;
        db = b + (255 - a) * db / 255;
    }
    // The top byte comes out as zero whatever the target held there; the target value 0xab123456
    // in the table checks exactly that.
    return dr << 16 | dg << 8 | db;
}

// Covers alpha alone, colour alone, both together and no modulation at all, with values next to
// the ends (1 and 254), where truncation and the shortcuts for 255 meet. The unmodulated entry
// takes a separate path in the copy test.
const SDL_Color kMods[] = {{255, 255, 255, 0},   {255, 255, 255, 1},   {255, 255, 255, 128}, {255, 255, 255, 254},
                           {255, 128, 0, 255},   {1, 254, 77, 255},    {255, 128, 0, 37},    {0, 0, 0, 200},
                           {254, 254, 254, 254}, {255, 255, 255, 255}, {90, 255, 255, 255},  {255, 255, 3, 1}};

}  // namespace

// Runs 12 modulations, two byte orders, two blend modes, 256 alphas, 36 colours and 6 targets,
// 2,654,208 cases in all, and needs no SDL surface.
TEST(SoftwareBlendTest, ModulatedPixelsFollowTheBlittersFormulaOverATableOfColoursAndAlphas) {
    const uint32_t channel[] = {0, 1, 77, 128, 254, 255};
    const uint32_t targets[] = {0x000000, 0x010101, 0x64c8ff, 0xfe00fe, 0xffffff, 0xab123456};
    long differing = 0, cases = 0;
    for (const SDL_Color& m : kMods)
        for (bool abgr : {false, true})
            for (bool additive : {false, true})
                for (uint32_t a = 0; a < 256; ++a)
                    for (uint32_t c0 : channel)
                        for (uint32_t c1 : channel)
                            for (uint32_t t : targets) {
                                // Blue is 255 - c0, which can never equal c0 because 255 is odd.
                                // Mixing up the byte order therefore always changes the source
                                // colour: 77 in one channel faces 178 in the other.
                                const uint32_t source = a << 24 | c0 << 16 | c1 << 8 | (255 - c0);
                                const uint32_t want = ReferencePixel(source, abgr, t, m, additive);
                                const uint32_t got = BlendPixelRgb888(source, abgr, t, BlendMod{m, additive});
                                ++cases;
                                if (got != want && ++differing <= 3)
                                    ADD_FAILURE() << std::hex << "source " << source << " target " << t << ": " << got
                                                  << " instead of " << want;
                            }
    EXPECT_EQ(differing, 0) << "of " << cases;
}

TEST(SoftwareBlendTest, ModulatedAndSwappedPlainCopiesGiveSdlsPixels) {
    ASSERT_EQ(SDL_Init(0), 0);
    // Source columns: every alpha (and a few more, for the tails of four-pixel steps);
    // rows: colours. The target has a set unused byte on every third column.
    constexpr int kW = 263, kH = 64;
    for (const Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888}) {
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
        ASSERT_NE(src, nullptr);
        // Alpha follows the column. Copies start at column 5, so the widest one, 258 pixels, runs
        // through alphas 5 to 255 and then 0 to 6, which is all of them.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(src->pixels) + y * src->pitch)[x] =
                    static_cast<uint32_t>((x % 256) << 24 | ((y * 37) % 256) << 16 | ((x * 11 + y) % 256) << 8 |
                                          (255 - (y * 5) % 256));
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        // The pixel pointer belongs to src, so src is freed only after the last modulation and
        // width have been copied.
        const SourcePixels pixels{static_cast<const uint8_t*>(src->pixels), src->pitch, kW, kH,
                                  format == SDL_PIXELFORMAT_ABGR8888};
        for (const SDL_Color& m : kMods) {
            // Unmodulated: SDL's pixel-alpha blitter, done here only for swapped red and blue.
            const bool plain = m.r == 255 && m.g == 255 && m.b == 255 && m.a == 255;
            if (plain && !pixels.abgr) continue;
            // Widths ending on every phase of four, from a source offset.
            for (const int w : {kW - 5, kW - 6, kW - 7, kW - 8, 1, 2, 3}) {
                // New targets for each width keep earlier blends from adding up. The widest copy
                // fills columns 2 to 259 of 267, so a write before the start or past the tail
                // shows in the untouched columns. The four large widths leave remainders 2, 1, 0
                // and 3 when divided by four.
                Target sdl(kW + 4, kH), direct(kW + 4, kH);
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW + 4; ++x) {
                        const uint32_t v =
                            static_cast<uint32_t>((x * 3 % 256) << 16 | ((x + y * 9) % 256) << 8 | (y * 4 % 256)) |
                            (x % 3 == 0 ? 0x5a000000u : 0u);
                        sdl.At(x, y) = direct.At(x, y) = v;
                    }
                // SDL keeps the modulation as state on the source surface, so it is set again
                // before each blit; the direct functions get it as an argument or, unmodulated,
                // not at all.
                SDL_SetSurfaceColorMod(src, m.r, m.g, m.b);
                SDL_SetSurfaceAlphaMod(src, m.a);
                // SDL_BlitSurface writes the clipped rectangle back into its destination argument,
                // so the direct calls build their own.
                SDL_Rect from{5, 0, w, kH}, to{2, 0, w, kH};
                ASSERT_EQ(SDL_BlitSurface(src, &from, sdl.surface, &to), 0);
                if (plain) {
                    BlendCopySwappedRgb888(direct.surface, SDL_Rect{2, 0, w, kH}, pixels, 5, 0);
                } else {
                    BlendCopyRgb888(direct.surface, SDL_Rect{2, 0, w, kH}, pixels, 5, 0, m);
                }
                long differing = 0;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW + 4; ++x)
                        if (sdl.At(x, y) != direct.At(x, y) && ++differing <= 3)
                            ADD_FAILURE()
                                << SDL_GetPixelFormatName(format) << " mod " << int(m.r) << "," << int(m.g) << ","
                                << int(m.b) << "," << int(m.a) << " width " << w << " at (" << x << ", " << y
                                << "): SDL " << std::hex << sdl.At(x, y) << ", direct " << direct.At(x, y);
                EXPECT_EQ(differing, 0);
            }
        }
        SDL_FreeSurface(src);
    }
    SDL_Quit();
}

// Each round draws one random triangle with SDL_RenderGeometry and again with BlitTriangleRgb888
// from the same texels. The remainders of the round number choose blend mode, tint, clip and
// special corners, so these cases also meet in combination.
TEST(SoftwareBlendTest, TrianglesGiveSdlsPixelsAcrossEdgesAndClips) {
    ASSERT_EQ(SDL_Init(0), 0);
    constexpr int kW = 120, kH = 90, kTexW = 37, kTexH = 23;
    // The fixed seed makes a reported round reproducible with the same build. Adding or removing a
    // random draw shifts all values after it.
    std::mt19937 rng(20261225);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto byte = [&rng] { return static_cast<Uint8>(std::uniform_int_distribution<int>(0, 255)(rng)); };
    long drawnDirectly = 0, leftToSdl = 0;
    for (const Uint32 format : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888}) {
        for (int round = 0; round < 600; ++round) {
            Target sdl(kW, kH), direct(kW, kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    sdl.At(x, y) = direct.At(x, y) = (x * 7 + y * 3) % 256 << 16 | (x ^ y) << 8;
            // A streaming texture can be locked, which the test does twice: to write the texels
            // and, after SDL has drawn, to hand the same texels to the direct path.
            SDL_Texture* texture = SDL_CreateTexture(sdl.renderer, format, SDL_TEXTUREACCESS_STREAMING, kTexW, kTexH);
            ASSERT_NE(texture, nullptr);
            void* raw = nullptr;
            int pitch = 0;
            ASSERT_EQ(SDL_LockTexture(texture, nullptr, &raw, &pitch), 0);
            for (int y = 0; y < kTexH; ++y)
                for (int x = 0; x < kTexW; ++x) {
                    // Along the diagonals one texel in five is fully transparent and one fully
                    // opaque, so both extremes turn up regularly among the random alphas.
                    const uint32_t alpha = (x + y) % 5 == 0 ? 0 : (x + y) % 5 == 1 ? 255 : byte();
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(raw) + y * pitch)[x] =
                        alpha << 24 | uint32_t{byte()} << 16 | uint32_t{byte()} << 8 | byte();
                }
            SDL_UnlockTexture(texture);
            const bool additive = round % 4 == 3;
            SDL_SetTextureBlendMode(texture, additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
            // Cycles through no modulation, fading only, and tint with fading. All three corners
            // share the colour because BlitTriangleRgb888 takes a single one.
            const SDL_Color colour = round % 3 == 0   ? SDL_Color{255, 255, 255, 255}
                                     : round % 3 == 1 ? SDL_Color{255, 255, 255, byte()}
                                                      : SDL_Color{byte(), byte(), byte(), byte()};
            SDL_Vertex v[3];
            for (SDL_Vertex& p : v) {
                // Some corners past the edges, some on whole and half pixels, some texels
                // at the texture's far edge.
                p.position = {uniform(-40, kW + 40), uniform(-30, kH + 30)};
                // A corner at (12.3, 40.8) moves to (12, 41.5): a whole column and a half row.
                if (round % 5 == 0) p.position = {std::round(p.position.x), std::round(p.position.y) + 0.5f};
                p.tex_coord = {uniform(0, 1), uniform(0, 1)};
                p.color = colour;
            }
            // A coordinate of 1 maps to texel column 37, one past the last column, 36.
            if (round % 7 == 0) v[0].tex_coord.x = 1;
            if (round % 97 == 0)
                v[0].tex_coord.y = v[1].tex_coord.y = v[2].tex_coord.y = 1;  // SDL reads past the last row
            if (round % 11 == 0) {                                           // a sliver
                v[2].position = {v[1].position.x + 0.7f, v[1].position.y + 0.3f};
            }
            // The origin may be negative and the size may truncate to zero, so some clips reach
            // past the target and some are empty.
            SDL_Rect clip{static_cast<int>(uniform(-10, kW / 2)), static_cast<int>(uniform(-10, kH / 2)),
                          static_cast<int>(uniform(0, kW)), static_cast<int>(uniform(0, kH))};
            // Odd rounds are clipped, which includes every additive one (3, 7, 11 and so on).
            const bool clipped = round % 2 == 1;
            SDL_RenderSetClipRect(sdl.renderer, clipped ? &clip : nullptr);
            const int index[3] = {0, 1, 2};
            ASSERT_EQ(SDL_RenderGeometry(sdl.renderer, texture, v, 3, index, 3), 0);
            SDL_RenderFlush(sdl.renderer);

            // src points into the locked memory, so the lock is held until the direct drawing is
            // done. SDL's own drawing was flushed beforehand.
            ASSERT_EQ(SDL_LockTexture(texture, nullptr, &raw, &pitch), 0);
            const SourcePixels src{static_cast<const uint8_t*>(raw), pitch, kTexW, kTexH,
                                   format == SDL_PIXELFORMAT_ABGR8888};
            SDL_Point texel[3], at[3];
            for (int i = 0; i < 3; ++i) {
                // The direct path works on whole texels and pixels, and the casts cut toward zero:
                // 0.5 * 37 = 18.5 becomes 18, and a position of -3.7 becomes -3. Rounding here
                // instead would move corners by a pixel against SDL.
                texel[i] = {static_cast<int>(v[i].tex_coord.x * kTexW), static_cast<int>(v[i].tex_coord.y * kTexH)};
                at[i] = {static_cast<int>(v[i].position.x), static_cast<int>(v[i].position.y)};
            }
            SDL_Rect bounds{0, 0, kW, kH};
            // The intersection is written back into bounds. When clip and target do not meet,
            // nothing is drawn directly, and the comparison then expects SDL to have left the
            // backdrop alone.
            const bool visible = !clipped || SDL_IntersectRect(&bounds, &clip, &bounds);
            if (visible) {
                if (BlitTriangleRgb888(direct.surface, bounds, src, texel, at, colour, additive)) {
                    ++drawnDirectly;
                } else {
                    // A refused triangle takes over SDL's pixels, so its comparison passes by
                    // construction. Counting it matters for that reason: the limit at the end
                    // keeps refusals rare.
                    ++leftToSdl;
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < kW; ++x) direct.At(x, y) = sdl.At(x, y);
                }
            }
            SDL_UnlockTexture(texture);
            long differing = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    if (sdl.At(x, y) != direct.At(x, y) && ++differing <= 2)
                        ADD_FAILURE() << SDL_GetPixelFormatName(format) << " round " << round << " at (" << x << ", "
                                      << y << "): SDL " << std::hex << sdl.At(x, y) << ", direct " << direct.At(x, y);
            ASSERT_EQ(differing, 0) << "round " << round;
            SDL_DestroyTexture(texture);
        }
    }
    // Of the 1200 rounds some have an empty clip, so the bound stays below the total while still
    // failing if the direct path stops accepting ordinary triangles.
    EXPECT_GT(drawnDirectly, 900);
    // The far-edge case comes up in 7 rounds per format (0, 97, up to 582), so at most 14 times in
    // all.
    EXPECT_LT(leftToSdl, 20) << "only triangles whose texels all lie on the texture's far edge";
    SDL_Quit();
}

namespace {

// An absolute system path, so the text commands depend on this font being installed; their strings
// mix Chinese and Latin characters.
const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// Gives all kinds of alpha in one picture: transparent corners outside the circle, a translucent
// disc and an opaque bar across it.
const char* kPetalSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'>"
    "<circle cx='12' cy='12' r='11' fill='#f0a0c0' fill-opacity='0.8'/>"
    "<rect x='4' y='10' width='16' height='4' fill='#f0d000'/></svg>";

}  // namespace

// Draws 40 animated frames with two renderers, only one of which knows its surface, and compares
// the surfaces after each frame. The directBlits counter shows that the direct paths really took
// part.
TEST(SoftwareBlendTest, FramesOfFadingTextsAndBatchesAreTheSameDrawnDirectlyOrThroughSdl) {
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_EQ(TTF_Init(), 0);
    pbtest::TempDir dir;
    pbtest::WriteFile(dir.File("petal.svg"), kPetalSvg);
    constexpr int kW = 160, kH = 200;
    {
        pbtest::SoftwareTarget viaSdl({kW, kH}), direct({kW, kH});
        ASSERT_TRUE(viaSdl.renderer && direct.renderer);
        direct.renderer->SetSoftwareSurface(direct.surface);
        auto text = [](const std::string& s, Rect rect, float alpha, bool outline, Color tint = Color::White()) {
            DrawCommand c;
            c.kind = DrawCommand::Kind::Text;
            c.runs = {{s, tint}};
            c.font = kFont;
            c.fontSize = 20;
            c.rect = rect;
            c.color = Color{1, 1, 1, alpha};
            if (outline) {
                c.outlineColor = Color::Hex(0x402010);
                c.outlineWidth = 2;
            }
            return c;
        };
        // Builds a textured square around centre: turned by angle with corners 40 away or, with
        // quad set, an upright 60 by 60 rectangle that ignores angle.
        auto batch = [&](Vec2 centre, float angle, bool quad, float alpha, bool additive) {
            DrawCommand c;
            c.kind = DrawCommand::Kind::Triangles;
            c.texture = dir.File("petal.svg");
            c.blend = additive ? GeometryBlend::Additive : GeometryBlend::Normal;
            const Color colour{1, 0.9f, 0.8f, alpha};
            for (int k = 0; k < 4; ++k) {
                const float a = angle + static_cast<float>(k) * static_cast<float>(M_PI) / 2;
                const Vec2 corner =
                    quad ? Vec2{centre.x + (k == 1 || k == 2 ? 30.f : -30.f), centre.y + (k >= 2 ? 30.f : -30.f)}
                         : Vec2{centre.x + 40 * std::cos(a), centre.y + 40 * std::sin(a)};
                c.vertices.push_back({corner, {k == 1 || k == 2 ? 1.f : 0.f, k >= 2 ? 1.f : 0.f}, colour});
            }
            // Two triangles share the diagonal from corner 0 to corner 2. Recolouring corner 3
            // touches only the second, so a turned batch holds one triangle of a single colour and
            // one of mixed colours.
            c.indices = {0, 1, 2, 0, 2, 3};
            if (!quad) c.vertices[3].color = Color{0.5f, 1, 1, alpha};  // not one colour: SDL draws it
            return c;
        };
        // A settled sliced image, tinted and fading: its composed picture is blended
        // directly too.
        auto sliced = [&](Rect rect, float alpha) {
            DrawCommand c;
            c.rect = rect;
            c.color = Color{0.95f, 0.72f, 0.3f, alpha};
            c.texture = dir.File("petal.svg");
            c.imageType = ImageType::Sliced;
            for (float& b : c.border) b = 6;
            c.borderScale = 1;
            return c;
        };
        auto image = [&](Rect rect) {
            DrawCommand c;
            c.rect = rect;
            c.texture = dir.File("petal.svg");
            return c;
        };
        long directBefore = 0;
        // Long enough for the kept still part to learn that every call changes (until
        // then it takes them all in, drawn through SDL into its texture).
        constexpr int kFrames = 40;
        for (int f = 0; f < kFrames; ++f) {
            // Runs from exactly 0 in the first frame to exactly 1 in the last, where the text
            // fading with 1 - t is drawn at alpha 0.
            const float t = static_cast<float>(f) / (kFrames - 1);
            DrawList list;
            list.clearColor = Color::Hex(0x203050);
            DrawCommand clip;
            clip.kind = DrawCommand::Kind::PushClip;
            clip.rect = {20, 30, 90, 120};
            DrawCommand unclip;
            unclip.kind = DrawCommand::Kind::PopClip;
            // Both sliced images keep their size in every frame so that they can settle; the
            // second changes only its alpha, between 0.6 and 0.5.
            list.commands = {
                batch({80, 100}, t * 2, false, 1, false),
                batch({-5, 190}, -t, false, 0.6f, true),  // past two edges, additive
                batch({140, 20}, 0, true, 0.7f, false),   // a rectangle: SDL's copy
                sliced({30, 120, 100, 36}, 1),
                image({-6, 60 + 20 * t, 40, 40}),                            // untinted, past the left edge
                image({130, 150, 40, 40}),                                   // and the right
                sliced({-10, 10, 70, 30}, f % 2 == 0 ? 0.6f : 0.5f),         // past the left edge
                text("功德 +1", {-20, 150 + 30 * t, 120, 40}, 1 - t, true),  // rising, fading, past the left edge
                text("Merit +2", {100, 180 - 10 * t, 90, 40}, 0.5f, false, Color{1, 0.8f, 0.3f, 1}),  // and the right
                text("+7", {50, -18 + 4 * t, 60, 40}, 0.9f, true),                                    // past the bottom
                clip,
                text("功德 +3", {10, 40 + 60 * t, 140, 40}, 0.3f + 0.5f * t, true),  // cut by the clip
                batch({60, 60}, t, false, 0.8f, false),
                unclip,
            };
            viaSdl.renderer->Draw(list);
            direct.renderer->Draw(list);
            SDL_RenderFlush(viaSdl.sdl);
            SDL_RenderFlush(direct.sdl);
            EXPECT_EQ(pbtest::FirstDifference(viaSdl.surface, direct.surface), "") << "frame " << f;
            const long now = static_cast<long>(direct.renderer->GetStats().directBlits);
            // Frames 2 to 19 are exempt because the kept still part may take in all the calls
            // during that time; pixel equality is still required there.
            if (f < 2 || f >= 20) {
                EXPECT_GT(now, directBefore) << "frame " << f << " drew something directly";
            }
            // Updated in the exempt frames too, so that frame 20 is measured against frame 19 and
            // must itself add direct blits.
            directBefore = now;
        }
        // The reference must stay purely SDL's; otherwise the frames would compare the direct
        // paths with themselves.
        EXPECT_EQ(viaSdl.renderer->GetStats().directBlits, 0u);
    }
    TTF_Quit();
    SDL_Quit();
}
