#include "engine/backend/sdl/CompactRaster.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <cstring>

namespace engine {

std::optional<CompactRaster> CompactRaster::Of(SDL_Surface* surface, bool opaque) {
    if (surface == nullptr || surface->format->BytesPerPixel != 4 || surface->w <= 0 || surface->h <= 0)
        return std::nullopt;
    const size_t row = static_cast<size_t>(surface->w) * 4;
    const size_t size = row * static_cast<size_t>(surface->h);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return std::nullopt;
    // Rows are padded to the pitch; the compressed pixels are not.
    std::vector<uint8_t> packed;
    const void* source = surface->pixels;
    if (static_cast<size_t>(surface->pitch) != row) {
        packed.resize(size);
        for (int y = 0; y < surface->h; ++y)
            std::memcpy(packed.data() + row * static_cast<size_t>(y),
                        static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(surface->pitch) * y, row);
        source = packed.data();
    }
    CompactRaster c;
    c.w = surface->w;
    c.h = surface->h;
    c.format = surface->format->format;
    c.opaque = opaque;
    // Art compresses twenty to fifty times: a buffer of an eighth is tried first, so that
    // compressing a full-screen raster does not hold a second one's worth of memory.
    c.bytes.resize(size / 8 + 4096);
    size_t n = ZSTD_compress(c.bytes.data(), c.bytes.size(), source, size, 1);
    if (ZSTD_isError(n) && ZSTD_getErrorCode(n) == ZSTD_error_dstSize_tooSmall) {
        c.bytes.resize(ZSTD_compressBound(size));
        n = ZSTD_compress(c.bytes.data(), c.bytes.size(), source, size, 1);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (ZSTD_isError(n)) return std::nullopt;
    c.bytes.resize(n);
    c.bytes.shrink_to_fit();
    return c;
}

namespace {

// Decompresses into rows of `pitch` bytes at `pixels`; false when the bytes are not w x h.
bool Unpack(const CompactRaster& c, void* pixels, int pitch) {
    const size_t row = static_cast<size_t>(c.w) * 4;
    const size_t size = row * static_cast<size_t>(c.h);
    if (ZSTD_getFrameContentSize(c.bytes.data(), c.bytes.size()) != size) return false;
    if (static_cast<size_t>(pitch) == row) {
        const size_t n = ZSTD_decompress(pixels, size, c.bytes.data(), c.bytes.size());
        return !ZSTD_isError(n) && n == size;
    }
    std::vector<uint8_t> packed(size);
    const size_t n = ZSTD_decompress(packed.data(), size, c.bytes.data(), c.bytes.size());
    if (ZSTD_isError(n) || n != size) return false;
    for (int y = 0; y < c.h; ++y)
        std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<size_t>(pitch) * y, packed.data() + row * y, row);
    return true;
}

}  // namespace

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

bool CompactRaster::ExpandInto(SDL_Texture* texture) const {
    void* pixels = nullptr;
    int pitch = 0;
    if (w <= 0 || h <= 0 || ZSTD_getFrameContentSize(bytes.data(), bytes.size()) != static_cast<size_t>(w) * 4 * h)
        return false;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    const bool ok = Unpack(*this, pixels, pitch);
    SDL_UnlockTexture(texture);
    return ok;
}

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
