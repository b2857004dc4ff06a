// SoftwareBlend: drawing done on an RGB888 surface directly, with the same integer
// arithmetic as SDL's software renderer, so the pixels are the same:
// - a blended solid fill: each channel d becomes (255 - a) * d / 255 + c * a / 255, the
//   unused byte 0; four pixels at a time where SSE2 is there. SDL's own loop takes about
//   4 ms for a 1080 x 1920 mask, a tenth of the start-up to the login screen.
// - a blended copy of 32-bit pixels with alpha under a colour or alpha modulation (a
//   fading text, a tinted picture): SDL sends these through its generic per-pixel blitter.
// - a textured triangle, as SDL's software renderer rasterises it (its edge functions in
//   half-pixel fixed point, its top-left rule, its texel for each pixel, its blend), but
//   walking only the pixels inside each row and stepping the texel instead of dividing
//   twice per pixel of the bounding box.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace engine {

// `rect` must lie inside the surface, whose format must be SDL_PIXELFORMAT_RGB888.
void BlendFillRgb888(SDL_Surface* surface, const SDL_Rect& rect, SDL_Color colour);

// 32-bit pixels with alpha: ARGB8888 (B G R A in memory) or, with `abgr`, ABGR8888
// (R G B A in memory, SDL_PIXELFORMAT_RGBA32 on little-endian machines).
struct SourcePixels {
    const uint8_t* pixels = nullptr;
    int pitch = 0;
    int w = 0, h = 0;
    bool abgr = false;
};

// How a source pixel (r, g, b, a) lands on a target pixel, as SDL's software blitters
// do it: the colour and alpha multiplied by `mod` (each x * m / 255, rounded down), the
// colour by the alpha when it is below 255, then "blend" (c + (255 - a) * d / 255) or,
// with `additive`, "add" (c + d, at most 255). The unused byte becomes 0.
struct BlendMod {
    SDL_Color mod{255, 255, 255, 255};
    bool additive = false;
};
[[nodiscard]] uint32_t BlendPixelRgb888(uint32_t source, bool abgr, uint32_t target, const BlendMod& blend);

// Copies `src` (its rectangle from `sx`, `sy` of `dst.w` x `dst.h` pixels, inside it)
// onto `dst` of `surface` (RGB888, inside it) blended as BlendPixelRgb888 with "blend".
void BlendCopyRgb888(SDL_Surface* surface, const SDL_Rect& dst, const SourcePixels& src, int sx, int sy, SDL_Color mod);

// Copies an ABGR8888 `src` (its rectangle from `sx`, `sy`) onto `dst` of `surface` blended
// by its own alpha, unmodulated, as SDL's pixel-alpha blitter for swapped red and blue
// does it: a transparent pixel leaves the target (and its unused byte) alone, an opaque
// one is copied with the unused byte 255, the others are mixed as d + (s - d) * a / 256
// with red and blue computed together in one 32-bit word, and the unused byte becomes
// a + u * (255 - a) / 256.
void BlendCopySwappedRgb888(SDL_Surface* surface, const SDL_Rect& dst, const SourcePixels& src, int sx, int sy);
[[nodiscard]] uint32_t BlendSwappedPixelRgb888(uint32_t source, uint32_t target);

// One textured triangle of a batch, as SDL_RenderGeometry on a software renderer draws a
// triangle it does not take for half of a rectangle: `texel` are the source points
// ((int)(u * w), (int)(v * h)), `at` the target points in whole pixels ((int)x, (int)y),
// all three vertices of colour `colour`; drawn within `clip` (inside the surface, RGB888).
// False when SDL would read outside the source there (nothing is drawn): the caller
// leaves that triangle to SDL.
[[nodiscard]] bool BlitTriangleRgb888(SDL_Surface* surface, const SDL_Rect& clip, const SourcePixels& src,
                                      const SDL_Point (&texel)[3], const SDL_Point (&at)[3], SDL_Color colour,
                                      bool additive);

}  // namespace engine
