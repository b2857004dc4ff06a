/*
 * Keeps 32-bit rasters in memory as zstd data and turns them back into SDL textures or surfaces.
 * The picture is cut into bands of kBandRows rows, each compressed as a frame of its own, so one
 * band can be expanded without the others. Of builds the bands, and ExpandBand is the single place
 * that decompresses and checks them. Unpack runs it over all bands for ExpandInto and Expand, and
 * deals with the row padding of the destination. StreamingCopy stands apart and copies a surface
 * without compressing it.
 */
#include "engine/backend/sdl/CompactRaster.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// The bands' layout fits w x h (checked before a texture is locked for it).
bool Fits(const CompactRaster& c) {
    // The tests run in this order so that back() is reached only when the count of ends matches
    // the bands.
    return c.w > 0 && c.h > 0 && c.bandEnds.size() == static_cast<size_t>(c.Bands()) &&
           c.bandEnds.back() <= c.bytes.size();
}

}  // namespace

// Returns nullopt for surfaces that are not 4 bytes per pixel, for empty ones, and when locking or
// compression fails. The surface stays the caller's and is only read.
std::optional<CompactRaster> CompactRaster::Of(SDL_Surface* surface, bool opaque) {
    if (surface == nullptr || surface->format->BytesPerPixel != 4 || surface->w <= 0 || surface->h <= 0)
        return std::nullopt;
    const size_t row = static_cast<size_t>(surface->w) * 4;
    // Some surfaces have valid pixels only while locked; the lock is held until all bands are
    // compressed.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return std::nullopt;
    CompactRaster c;
    c.w = surface->w;
    c.h = surface->h;
    c.format = surface->format->format;
    c.opaque = opaque;
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    // Rows are padded to the pitch; the compressed pixels are not.
    std::vector<uint8_t> packed;
    size_t used = 0;
    bool ok = cctx != nullptr;
    for (int band = 0; ok && band < c.Bands(); ++band) {
        // The last band takes the rows that remain: with bands of 64 rows, a height of 150 gives
        // 64, 64 and 22.
        const int y0 = band * kBandRows, rows = std::min(kBandRows, c.h - y0);
        const size_t size = row * static_cast<size_t>(rows);
        const auto* first = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(surface->pitch) * y0;
        const void* source = first;
        // Only padded rows need the copy; when pitch and row length agree, the band is compressed
        // straight from the surface.
        if (static_cast<size_t>(surface->pitch) != row) {
            packed.resize(size);
            for (int y = 0; y < rows; ++y)
                std::memcpy(packed.data() + row * static_cast<size_t>(y),
                            first + static_cast<size_t>(surface->pitch) * y, row);
            source = packed.data();
        }
        // Room for the worst case of this band only: art compresses twenty to fifty
        // times, so a full-screen raster never holds a second one's worth of memory.
        c.bytes.resize(used + ZSTD_compressBound(size));
        // Level 1 favours speed over size. Writing starts at `used`, right behind the previous
        // band.
        const size_t n = ZSTD_compressCCtx(cctx, c.bytes.data() + used, c.bytes.size() - used, source, size, 1);
        ok = !ZSTD_isError(n);
        used += ok ? n : 0;
        // Each entry is a running end, not a length: bands of 300 and 500 bytes give 300 and 800,
        // so the second lies in [300, 800).
        c.bandEnds.push_back(static_cast<uint32_t>(used));
    }
    // Reached after a failed band as well, so the context and the lock are released on both paths.
    // zstd accepts a null context here.
    ZSTD_freeCCtx(cctx);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!ok) return std::nullopt;
    // Cuts off the unused worst-case room of the last band, then asks for the spare capacity to be
    // given back.
    c.bytes.resize(used);
    c.bytes.shrink_to_fit();
    return c;
}

// Writes the band's rows without padding, so `out` needs w x 4 bytes for each row of the band. On
// false its contents must not be used.
bool CompactRaster::ExpandBand(int band, uint8_t* out) const {
    if (!Fits(*this) || band < 0 || band >= Bands()) return false;
    const size_t begin = band == 0 ? 0 : bandEnds[static_cast<size_t>(band) - 1];
    const size_t end = bandEnds[static_cast<size_t>(band)];
    if (begin > end) return false;
    const size_t size = static_cast<size_t>(w) * 4 * static_cast<size_t>(std::min(kBandRows, h - band * kBandRows));
    // The size stated in the frame is compared before anything is written. zstd's markers for an
    // unknown size or an error are huge values that fail this test too.
    if (ZSTD_getFrameContentSize(bytes.data() + begin, end - begin) != size) return false;
    const size_t n = ZSTD_decompress(out, size, bytes.data() + begin, end - begin);
    return !ZSTD_isError(n) && n == size;
}

namespace {

// Decompresses into rows of `pitch` bytes at `pixels`; false when the bytes are not w x h.
bool Unpack(const CompactRaster& c, void* pixels, int pitch) {
    // Rows without padding are expanded straight into place. Otherwise one band-sized buffer is
    // reused for all bands, and each row is copied to its padded position.
    const size_t row = static_cast<size_t>(c.w) * 4;
    if (c.w <= 0 || c.h <= 0) return false;
    std::vector<uint8_t> packed;
    if (static_cast<size_t>(pitch) != row) packed.resize(row * CompactRaster::kBandRows);
    for (int band = 0; band < c.Bands(); ++band) {
        const int y0 = band * CompactRaster::kBandRows;
        auto* first = static_cast<uint8_t*>(pixels) + static_cast<size_t>(pitch) * y0;
        if (packed.empty()) {
            if (!c.ExpandBand(band, first)) return false;
            continue;
        }
        if (!c.ExpandBand(band, packed.data())) return false;
        for (int y = 0; y < std::min(CompactRaster::kBandRows, c.h - y0); ++y)
            std::memcpy(first + static_cast<size_t>(pitch) * y, packed.data() + row * y, row);
    }
    return true;
}

}  // namespace

// The caller owns the returned texture; if expanding fails it is destroyed here.
SDL_Texture* CompactRaster::ExpandToTexture(SDL_Renderer* renderer) const {
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (t == nullptr) return nullptr;
    if (!ExpandInto(t)) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    return t;
}

// The texture must have this raster's size and format. On false it may be untouched or partly
// filled, so its contents should not be drawn.
bool CompactRaster::ExpandInto(SDL_Texture* texture) const {
    void* pixels = nullptr;
    int pitch = 0;
    if (!Fits(*this)) return false;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    const bool ok = Unpack(*this, pixels, pitch);
    // Unlocked even when a band failed, since a locked texture cannot be used for drawing.
    SDL_UnlockTexture(texture);
    return ok;
}

// Copies row by row because the surface and the locked texture may have different pitches. The
// caller owns the result, and the surface is left unchanged.
SDL_Texture* CompactRaster::StreamingCopy(SDL_Renderer* renderer, SDL_Surface* surface) {
    SDL_Texture* t =
        SDL_CreateTexture(renderer, surface->format->format, SDL_TEXTUREACCESS_STREAMING, surface->w, surface->h);
    if (t == nullptr) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    const size_t row = static_cast<size_t>(surface->w) * surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<size_t>(pitch) * y,
                    static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(surface->pitch) * y, row);
    SDL_UnlockTexture(t);
    return t;
}

// Needs no layout check of its own, because ExpandBand makes it for each band. The caller frees
// the returned surface.
SDL_Surface* CompactRaster::Expand() const {
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    if (s == nullptr) return nullptr;
    if (!Unpack(*this, s->pixels, s->pitch)) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

}  // namespace engine
