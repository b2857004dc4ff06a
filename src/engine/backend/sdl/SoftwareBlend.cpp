#include "engine/backend/sdl/SoftwareBlend.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

// v / 255 rounded down, exact for v <= 65280 (every product of two bytes).
inline uint32_t Div255(uint32_t v) { return (v + 1 + (v >> 8)) >> 8; }

}  // namespace

void BlendFillRgb888(SDL_Surface* surface, const SDL_Rect& rect, SDL_Color colour) {
    const uint32_t a = colour.a, inva = 255 - a;
    const uint32_t r = colour.r * a / 255, g = colour.g * a / 255, b = colour.b * a / 255;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * surface->pitch) + rect.x;
        int x = 0;
#if defined(__SSE2__)
        // Lanes of 16 bits, per pixel B G R X (the byte order of RGB888 in memory).
        const __m128i scale = _mm_set1_epi16(static_cast<short>(inva));
        const __m128i add = _mm_set_epi16(0, static_cast<short>(r), static_cast<short>(g), static_cast<short>(b), 0,
                                          static_cast<short>(r), static_cast<short>(g), static_cast<short>(b));
        const __m128i one = _mm_set1_epi16(1);
        const __m128i zero = _mm_setzero_si128();
        const __m128i rgb = _mm_set1_epi32(0x00ffffff);
        auto blend = [&](__m128i half) {
            const __m128i v = _mm_mullo_epi16(half, scale);
            const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
            return _mm_add_epi16(q, add);
        };
        for (; x + 4 <= rect.w; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i lo = blend(_mm_unpacklo_epi8(p, zero));
            const __m128i hi = blend(_mm_unpackhi_epi8(p, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
        }
#endif
        for (; x < rect.w; ++x) {
            const uint32_t p = row[x];
            row[x] = ((Div255(inva * ((p >> 16) & 0xff)) + r) << 16) | ((Div255(inva * ((p >> 8) & 0xff)) + g) << 8) |
                     (Div255(inva * (p & 0xff)) + b);
        }
    }
}

}  // namespace engine
