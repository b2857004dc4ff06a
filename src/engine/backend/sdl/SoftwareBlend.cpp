#include "engine/backend/sdl/SoftwareBlend.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

// v / 255 rounded down, exact for v <= 65280 (every product of two bytes).
inline uint32_t Div255(uint32_t v) { return (v + 1 + (v >> 8)) >> 8; }

// a / b rounded toward minus infinity (b > 0).
inline int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return q * b != a && a < 0 ? q - 1 : q;
}

inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The cross product (b - a) x (c - a), SDL's edge function.
inline int64_t Cross(const SDL_Point& a, const SDL_Point& b, int64_t cx, int64_t cy) {
    return static_cast<int64_t>(b.x - a.x) * (cy - a.y) - static_cast<int64_t>(b.y - a.y) * (cx - a.x);
}

// Whether the edge a -> b is a top or left edge (a pixel centre on it is drawn).
inline bool TopLeft(const SDL_Point& a, const SDL_Point& b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

#if defined(__SSE2__)
// BlendPixelRgb888 on four pixels at a time, in lanes of 16 bits, per pixel B G R A
// (ARGB8888 in memory; an ABGR8888 source has its R and B lanes swapped first). Every
// product is of two bytes, so Div255 is exact in 16 bits; a modulation or an alpha of 255
// gives the value itself, so the steps SDL skips then change nothing here; "add" is the
// sum saturated by the final pack.
class Blend4 {
public:
    Blend4(const BlendMod& blend, bool abgr) : _abgr(abgr), _additive(blend.additive) {
        const SDL_Color& m = blend.mod;
        _mods = _mm_set_epi16(static_cast<short>(m.a), static_cast<short>(m.r), static_cast<short>(m.g),
                              static_cast<short>(m.b), static_cast<short>(m.a), static_cast<short>(m.r),
                              static_cast<short>(m.g), static_cast<short>(m.b));
    }
    // Transparent sources over pixels whose unused byte is already 0: the pixels stay.
    static bool Untouched(__m128i s, __m128i d) {
        const __m128i top = _mm_set1_epi32(static_cast<int>(0xff000000u));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(s, d), top), _mm_setzero_si128())) ==
               0xffff;
    }
    __m128i operator()(__m128i s, __m128i d) const {
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = Half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = Half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00ffffff));
    }

private:
    static __m128i Div(__m128i v) {
        const __m128i one = _mm_set1_epi16(1);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
    }
    __m128i Half(__m128i s, __m128i d) const {
        if (_abgr) {
            s = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 0, 1, 2));
            s = _mm_shufflehi_epi16(s, _MM_SHUFFLE(3, 0, 1, 2));
        }
        s = Div(_mm_mullo_epi16(s, _mods));
        __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i c = Div(_mm_mullo_epi16(s, a));
        if (_additive) return _mm_add_epi16(c, d);
        return _mm_add_epi16(c, Div(_mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), a), d)));
    }
    __m128i _mods;
    bool _abgr, _additive;
};
#endif

// Calls `row(out, from)` for each row of `dst` on `surface` with the matching row of
// `src` from (`sx`, `sy`).
template <typename Row>
void ForEachRow(SDL_Surface* surface, const SDL_Rect& dst, const SourcePixels& src, int sx, int sy, Row row) {
    auto* base = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < dst.h; ++y) {
        row(reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(dst.y + y) * surface->pitch) + dst.x,
            reinterpret_cast<const uint32_t*>(src.pixels + static_cast<ptrdiff_t>(sy + y) * src.pitch) + sx);
    }
}

}  // namespace

uint32_t BlendPixelRgb888(uint32_t source, bool abgr, uint32_t target, const BlendMod& blend) {
    uint32_t r = (source >> 16) & 0xff, g = (source >> 8) & 0xff, b = source & 0xff;
    if (abgr) std::swap(r, b);
    uint32_t a = source >> 24;
    const SDL_Color& m = blend.mod;
    if (m.r != 255 || m.g != 255 || m.b != 255) {
        r = Div255(r * m.r);
        g = Div255(g * m.g);
        b = Div255(b * m.b);
    }
    if (m.a != 255) a = Div255(a * m.a);
    if (a < 255) {
        r = Div255(r * a);
        g = Div255(g * a);
        b = Div255(b * a);
    }
    uint32_t dr = (target >> 16) & 0xff, dg = (target >> 8) & 0xff, db = target & 0xff;
    if (blend.additive) {
        dr = std::min(255u, r + dr);
        dg = std::min(255u, g + dg);
        db = std::min(255u, b + db);
    } else {
        dr = r + Div255((255 - a) * dr);
        dg = g + Div255((255 - a) * dg);
        db = b + Div255((255 - a) * db);
    }
    return (dr << 16) | (dg << 8) | db;
}

void BlendCopyRgb888(SDL_Surface* surface, const SDL_Rect& dst, const SourcePixels& src, int sx, int sy,
                     SDL_Color mod) {
    const BlendMod blend{mod, false};
#if defined(__SSE2__)
    const Blend4 blend4(blend, src.abgr);
#endif
    ForEachRow(surface, dst, src, sx, sy, [&](uint32_t* row, const uint32_t* from) {
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= dst.w; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            if (Blend4::Untouched(s, d)) continue;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), blend4(s, d));
        }
#endif
        for (; x < dst.w; ++x) row[x] = BlendPixelRgb888(from[x], src.abgr, row[x], blend);
    });
}

uint32_t BlendSwappedPixelRgb888(uint32_t source, uint32_t target) {
    const uint32_t alpha = source >> 24;
    if (alpha == 0) return target;
    uint32_t rb = source & 0xff00ff;
    rb = (rb >> 16) | (rb << 16);
    const uint32_t g = source & 0xff00;
    if (alpha == 255) return 0xff000000u | g | rb;
    uint32_t drb = target & 0xff00ff;
    drb = (drb + ((rb - drb) * alpha >> 8)) & 0xff00ff;
    uint32_t dg = target & 0xff00;
    dg = (dg + ((g - dg) * alpha >> 8)) & 0xff00;
    const uint32_t da = alpha + ((target >> 24) * (alpha ^ 0xff) >> 8);
    return drb | dg | (da << 24);
}

void BlendCopySwappedRgb888(SDL_Surface* surface, const SDL_Rect& dst, const SourcePixels& src, int sx, int sy) {
#if defined(__SSE2__)
    // The same 32-bit words, four at a time. A word times an alpha below 256, modulo 2^32,
    // from 16-bit halves: lo * a + ((hi * a) << 16) = mullo + (mulhi << 16).
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
    const __m128i rbMask = _mm_set1_epi32(0xff00ff), gMask = _mm_set1_epi32(0xff00);
    auto times = [](__m128i x, __m128i a16) {
        return _mm_add_epi32(_mm_mullo_epi16(x, a16), _mm_slli_epi32(_mm_mulhi_epu16(x, a16), 16));
    };
#endif
    ForEachRow(surface, dst, src, sx, sy, [&](uint32_t* row, const uint32_t* from) {
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= dst.w; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            const __m128i alpha = _mm_srli_epi32(s, 24);
            const __m128i none = _mm_cmpeq_epi32(alpha, zero);
            if (_mm_movemask_epi8(none) == 0xffff) continue;
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i a16 = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
            __m128i rb = _mm_and_si128(s, rbMask);
            rb = _mm_or_si128(_mm_srli_epi32(rb, 16), _mm_slli_epi32(rb, 16));
            const __m128i g = _mm_and_si128(s, gMask);
            const __m128i opaque = _mm_or_si128(_mm_set1_epi32(static_cast<int>(0xff000000u)), _mm_or_si128(g, rb));
            __m128i drb = _mm_and_si128(d, rbMask);
            drb = _mm_and_si128(_mm_add_epi32(drb, _mm_srli_epi32(times(_mm_sub_epi32(rb, drb), a16), 8)), rbMask);
            __m128i dg = _mm_and_si128(d, gMask);
            dg = _mm_and_si128(_mm_add_epi32(dg, _mm_srli_epi32(times(_mm_sub_epi32(g, dg), a16), 8)), gMask);
            // u * (255 - a) < 2^16: one 16-bit product in the low half.
            const __m128i da = _mm_add_epi32(
                alpha, _mm_srli_epi32(_mm_mullo_epi16(_mm_srli_epi32(d, 24), _mm_xor_si128(alpha, full)), 8));
            const __m128i mixed = _mm_or_si128(_mm_or_si128(drb, dg), _mm_slli_epi32(da, 24));
            const __m128i isOpaque = _mm_cmpeq_epi32(alpha, full);
            __m128i out = _mm_or_si128(_mm_and_si128(isOpaque, opaque), _mm_andnot_si128(isOpaque, mixed));
            out = _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
        }
#endif
        for (; x < dst.w; ++x) row[x] = BlendSwappedPixelRgb888(from[x], row[x]);
    });
}

bool BlitTriangleRgb888(SDL_Surface* surface, const SDL_Rect& clip, const SourcePixels& src,
                        const SDL_Point (&texel)[3], const SDL_Point (&at)[3], SDL_Color colour, bool additive) {
    // Far outside any target SDL's int arithmetic would overflow: left to it.
    for (const SDL_Point& p : at)
        if (std::abs(p.x) > 4096 || std::abs(p.y) > 4096) return false;
    // Half-pixel fixed point, as SDL keeps the target points.
    const SDL_Point d0{at[0].x * 2, at[0].y * 2}, d1{at[1].x * 2, at[1].y * 2}, d2{at[2].x * 2, at[2].y * 2};
    int64_t area = Cross(d0, d1, d2.x, d2.y);
    if (area == 0) return true;
    // SDL interpolates texels up to the largest included, so the largest is taken one less.
    SDL_Point s[3] = {texel[0], texel[1], texel[2]};
    {
        const int minX = std::min({s[0].x, s[1].x, s[2].x}), maxX = std::max({s[0].x, s[1].x, s[2].x});
        const int minY = std::min({s[0].y, s[1].y, s[2].y}), maxY = std::max({s[0].y, s[1].y, s[2].y});
        for (SDL_Point& p : s) {
            if (maxX > minX && p.x == maxX) --p.x;
            if (maxY > minY && p.y == maxY) --p.y;
        }
    }
    // Every texel read is between the corners' (a weighted mean of them, rounded down).
    for (const SDL_Point& p : s)
        if (p.x < 0 || p.y < 0 || p.x >= src.w || p.y >= src.h) return false;
    const int64_t rawArea = area < 0 ? -area : area;
    // SDL keeps texel times area in an int.
    if (s[2].x * rawArea > INT32_MAX || s[2].y * rawArea > INT32_MAX) return false;

    const int minX = std::min({d0.x, d1.x, d2.x}), maxX = std::max({d0.x, d1.x, d2.x});
    const int minY = std::min({d0.y, d1.y, d2.y}), maxY = std::max({d0.y, d1.y, d2.y});
    SDL_Rect box{minX >> 1, minY >> 1, (maxX - minX) >> 1, (maxY - minY) >> 1};
    if (!SDL_IntersectRect(&box, &clip, &box) || box.w <= 0 || box.h <= 0) return true;

    const bool clockwise = area > 0;
    area = rawArea;
    int64_t d2d1y = 2 * (d1.y - d2.y), d0d2y = 2 * (d2.y - d0.y), d1d0y = 2 * (d0.y - d1.y);
    int64_t d1d2x = 2 * (d2.x - d1.x), d2d0x = 2 * (d0.x - d2.x), d0d1x = 2 * (d1.x - d0.x);
    // The edge functions at the centre of the box's first pixel.
    const int64_t px = 2 * static_cast<int64_t>(box.x) + 1, py = 2 * static_cast<int64_t>(box.y) + 1;
    int64_t w0Row = Cross(d1, d2, px, py), w1Row = Cross(d2, d0, px, py), w2Row = Cross(d0, d1, px, py);
    if (!clockwise) {
        for (int64_t* v : {&d2d1y, &d0d2y, &d1d0y, &d1d2x, &d2d0x, &d0d1x, &w0Row, &w1Row, &w2Row}) *v = -*v;
    }
    const int64_t bias0 = TopLeft(d1, d2, clockwise) ? 0 : -1;
    const int64_t bias1 = TopLeft(d2, d0, clockwise) ? 0 : -1;
    const int64_t bias2 = TopLeft(d0, d1, clockwise) ? 0 : -1;
    const int64_t s20x = s[0].x - s[2].x, s21x = s[1].x - s[2].x, s20y = s[0].y - s[2].y, s21y = s[1].y - s[2].y;
    const int64_t s2AreaX = s[2].x * area, s2AreaY = s[2].y * area;
    // Along a row the texel's numerators grow by a constant: stepped as quotient and
    // remainder (every numerator inside the triangle is >= 0: a weighted sum of texels).
    const int64_t stepX = d2d1y * s20x + d0d2y * s21x, stepY = d2d1y * s20y + d0d2y * s21y;
    const int64_t stepQx = FloorDiv(stepX, area), stepRx = stepX - stepQx * area;
    const int64_t stepQy = FloorDiv(stepY, area), stepRy = stepY - stepQy * area;
    const BlendMod blend{colour, additive};
#if defined(__SSE2__)
    const Blend4 blend4(blend, src.abgr);
#endif

    auto* row = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(box.y) * surface->pitch;
    for (int y = 0; y < box.h; ++y, row += surface->pitch) {
        // The pixels of this row inside all three edges: w + bias + x * step >= 0 each.
        int64_t lo = 0, hi = box.w - 1;
        auto limit = [&lo, &hi](int64_t w, int64_t step) {
            if (step == 0) {
                if (w < 0) hi = -1;
            } else if (step > 0) {
                lo = std::max(lo, CeilDiv(-w, step));
            } else {
                hi = std::min(hi, FloorDiv(w, -step));
            }
        };
        limit(w0Row + bias0, d2d1y);
        limit(w1Row + bias1, d0d2y);
        limit(w2Row + bias2, d1d0y);
        if (lo <= hi) {
            const int64_t w0 = w0Row + lo * d2d1y, w1 = w1Row + lo * d0d2y;
            const int64_t nx = w0 * s20x + w1 * s21x + s2AreaX, ny = w0 * s20y + w1 * s21y + s2AreaY;
            int64_t qx = nx / area, rx = nx - qx * area, qy = ny / area, ry = ny - qy * area;
            auto* out = reinterpret_cast<uint32_t*>(row) + box.x;
            // The carries without branches: which way they go follows the texture's scale,
            // not a pattern the predictor learns.
            auto next = [&] {
                const uint32_t pixel = *reinterpret_cast<const uint32_t*>(src.pixels + qy * src.pitch + qx * 4);
                rx += stepRx;
                const int64_t carryX = rx >= area ? 1 : 0;
                rx -= carryX * area;
                qx += stepQx + carryX;
                ry += stepRy;
                const int64_t carryY = ry >= area ? 1 : 0;
                ry -= carryY * area;
                qy += stepQy + carryY;
                return pixel;
            };
            int64_t x = lo;
#if defined(__SSE2__)
            for (; x + 4 <= hi + 1; x += 4) {
                alignas(16) uint32_t texels[4];
                for (uint32_t& t : texels) t = next();
                const __m128i from = _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
                if (!Blend4::Untouched(from, d)) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), blend4(from, d));
            }
#endif
            for (; x <= hi; ++x) out[x] = BlendPixelRgb888(next(), src.abgr, out[x], blend);
        }
        w0Row += d1d2x;
        w1Row += d2d0x;
        w2Row += d0d1x;
    }
    return true;
}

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
