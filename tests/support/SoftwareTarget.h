// A picture the SDL renderer draws into without a window: an RGB888 surface with SDL's
// software renderer on it, and our SdlRenderer over that, loading art in the frame it is
// asked for (so two targets fed the same frames see every raster at the same time). The
// helpers compare two such pictures pixel by pixel, alpha left out.
// Header-only: only the test programs that link SDL include it.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/backend/sdl/SdlRenderer.h"

namespace pbtest {

struct SoftwareTarget {
    explicit SoftwareTarget(engine::Vec2i size) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_RGB888);
        sdl = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (sdl == nullptr) return;
        renderer = std::make_unique<engine::SdlRenderer>(sdl);
        renderer->SetAsyncLoading(false);
        renderer->SetTargetFormat(SDL_PIXELFORMAT_RGB888);
    }
    ~SoftwareTarget() {
        renderer.reset();
        if (sdl != nullptr) SDL_DestroyRenderer(sdl);
        if (surface != nullptr) SDL_FreeSurface(surface);
    }
    SoftwareTarget(const SoftwareTarget&) = delete;
    SoftwareTarget& operator=(const SoftwareTarget&) = delete;

    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<engine::SdlRenderer> renderer;
};

namespace detail {
inline const Uint32* Row(const SDL_Surface* s, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
}
}  // namespace detail

// How many pixels of two same-sized surfaces differ.
inline long DifferingPixels(const SDL_Surface* a, const SDL_Surface* b) {
    long n = 0;
    for (int y = 0; y < a->h; ++y) {
        const Uint32* ra = detail::Row(a, y);
        const Uint32* rb = detail::Row(b, y);
        for (int x = 0; x < a->w; ++x) n += (ra[x] & 0xffffff) != (rb[x] & 0xffffff);
    }
    return n;
}

// The first pixel (x, y from the top) where two same-sized surfaces differ, with both
// colours, or "" when none does.
inline std::string FirstDifference(const SDL_Surface* a, const SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y) {
        const Uint32* ra = detail::Row(a, y);
        const Uint32* rb = detail::Row(b, y);
        for (int x = 0; x < a->w; ++x) {
            if ((ra[x] & 0xffffff) != (rb[x] & 0xffffff)) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): %06x vs %06x", x, y, ra[x] & 0xffffff, rb[x] & 0xffffff);
                return text;
            }
        }
    }
    return "";
}

}  // namespace pbtest
