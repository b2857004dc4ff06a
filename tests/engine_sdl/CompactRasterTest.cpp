/*
 * Packs SDL surfaces into a CompactRaster and checks that unpacking gives the same pixels back,
 * both as a whole surface and band by band. The tests build a surface with a known pattern, pack
 * it with Of, and compare the result of Expand or ExpandBand with the original row by row. Damaged
 * data and surfaces that are not 32 bits a pixel must give an empty result. A surface returned by
 * Expand belongs to the caller, so the tests free it as well as their own.
 */
#include "engine/backend/sdl/CompactRaster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using engine::CompactRaster;

// A 33 x 7 raster (a pitch padded past its rows) of a pattern that tells rows apart.
SDL_Surface* Pattern() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 33, 7, 32, SDL_PIXELFORMAT_ABGR8888);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        // x / 8 reaches at most 4, below the step of 40 between rows, so no two rows are alike:
        // row 3, column 17 gives 3 * 40 + 2 = 122. The largest value is 244, which stays within
        // the low byte.
        for (int x = 0; x < s->w; ++x) row[x] = 0xff000000u | static_cast<Uint32>(y * 40 + (x / 8));
    }
    return s;
}

// Compares the visible w * 4 bytes of each row and leaves out padding, whose content means
// nothing. The factor 4 holds for 32-bit formats.
bool SamePixels(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
                        static_cast<size_t>(a->w) * 4) != 0)
            return false;
    return true;
}

TEST(CompactRaster, ComesBackPixelForPixelAndItsOpacityWithIt) {
    SDL_Surface* s = Pattern();
    auto c = CompactRaster::Of(s, true);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->opaque);
    SDL_Surface* back = c->Expand();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SamePixels(s, back));
    SDL_FreeSurface(back);
    SDL_FreeSurface(s);
}

// Noise does not compress: it is kept anyway.
TEST(CompactRaster, PixelsThatDoNotCompressAreKeptToo) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ABGR8888);
    Uint32 x = 12345;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        // The state runs on from row to row, and its unsigned overflow simply wraps, so the noise
        // is the same on each run.
        for (int i = 0; i < s->w; ++i) row[i] = x = x * 1664525u + 1013904223u;
    }
    auto c = CompactRaster::Of(s, false);
    ASSERT_TRUE(c);
    // The bound is 16384 / 8 = 2048 bytes; it shows that the data really was hard to compress.
    EXPECT_GT(c->bytes.size(), size_t{64 * 64 * 4} / 8);
    SDL_Surface* back = c->Expand();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SamePixels(s, back));
    SDL_FreeSurface(back);
    SDL_FreeSurface(s);
}

// Taller than a band: each band comes back on its own, the last one shorter.
TEST(CompactRaster, EachBandComesBackOnItsOwn) {
    // Two full bands and 22 rows over, hence three bands.
    const int h = 2 * CompactRaster::kBandRows + 22;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 33, h, 32, SDL_PIXELFORMAT_ABGR8888);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) row[x] = 0xff000000u | static_cast<Uint32>(y * 977 + x);
    }
    auto c = CompactRaster::Of(s, true);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->Bands(), 3);
    std::vector<Uint32> band(static_cast<size_t>(33) * CompactRaster::kBandRows, 0);
    // Going backwards into one reused buffer shows that a band needs none before it; rows left
    // over from another band would not match.
    for (int b = 2; b >= 0; --b) {
        ASSERT_TRUE(c->ExpandBand(b, reinterpret_cast<uint8_t*>(band.data()))) << b;
        const int rows = b == 2 ? 22 : CompactRaster::kBandRows;
        for (int y = 0; y < rows; ++y)
            ASSERT_EQ(
                std::memcmp(band.data() + static_cast<size_t>(33) * y,
                            static_cast<Uint8*>(s->pixels) + (b * CompactRaster::kBandRows + y) * s->pitch, 33 * 4),
                0)
                << "band " << b << " row " << y;
    }
    EXPECT_FALSE(c->ExpandBand(3, reinterpret_cast<uint8_t*>(band.data())));
    EXPECT_FALSE(c->ExpandBand(-1, reinterpret_cast<uint8_t*>(band.data())));
    SDL_Surface* back = c->Expand();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SamePixels(s, back));
    SDL_FreeSurface(back);
    SDL_FreeSurface(s);
}

TEST(CompactRaster, DamagedOrMismatchedBytesGiveNothing) {
    SDL_Surface* s = Pattern();
    auto good = CompactRaster::Of(s, false);
    ASSERT_TRUE(good);
    SDL_FreeSurface(s);
    struct Case {
        const char* what;
        void (*spoil)(CompactRaster&);
    };
    const Case cases[] = {
        {"cut short", [](CompactRaster& c) { c.bytes.resize(c.bytes.size() / 2); }},
        {"empty", [](CompactRaster& c) { c.bytes.clear(); }},
        {"another size", [](CompactRaster& c) { c.h += 1; }},
        {"no size", [](CompactRaster& c) { c.w = 0; }},
        {"bands lost", [](CompactRaster& c) { c.bandEnds.clear(); }},
    };
    for (const Case& k : cases) {
        // Each case spoils a fresh copy, so the damage does not add up.
        CompactRaster c = *good;
        k.spoil(c);
        EXPECT_EQ(c.Expand(), nullptr) << k.what;
    }
    // Not 32 bits a pixel: not kept this way at all.
    SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24);
    EXPECT_FALSE(CompactRaster::Of(rgb, true));
    SDL_FreeSurface(rgb);
}

}  // namespace
