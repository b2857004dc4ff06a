// CompactRaster: a raster's pixels kept compressed (zstd, fastest level) while nothing
// draws it. Vector art rasterised without dithering is mostly runs of equal pixels: a
// full-screen background of 8.3 MB keeps in about 0.2 MB, compresses in a few
// milliseconds (on the worker, where it was rasterised) and comes back in about 3 ms,
// against the hundreds of milliseconds rasterising it again would take. The rows are
// compressed in bands of kBandRows, each on its own, so that a part of the picture comes
// back without the rest (ExpandBand).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

struct CompactRaster {
    static constexpr int kBandRows = 64;

    int w = 0, h = 0;
    Uint32 format = 0;               // SDL_PixelFormatEnum of the 32-bit pixels
    bool opaque = false;             // every pixel has alpha 255 (as found when it was made)
    std::vector<uint8_t> bytes;      // the bands compressed, one after another
    std::vector<uint32_t> bandEnds;  // where each band ends in `bytes`

    [[nodiscard]] int Bands() const { return h > 0 ? (h + kBandRows - 1) / kBandRows : 0; }
    // The rows of `band` (kBandRows of them, fewer in the last band), packed at w * 4
    // bytes a row, into `out`; false (out undefined) when the bytes are damaged.
    bool ExpandBand(int band, uint8_t* out) const;

    // The pixels compressed; none for a surface that is not 32 bits a pixel or that the
    // compressor refuses.
    [[nodiscard]] static std::optional<CompactRaster> Of(SDL_Surface* surface, bool opaque);
    // A new surface with the pixels (the caller frees it); null when the bytes are not a
    // raster of w x h (damaged) or no surface can be made.
    [[nodiscard]] SDL_Surface* Expand() const;
    // The pixels straight into a new texture of `renderer` (no surface in between); null
    // when damaged or when no texture can be made.
    [[nodiscard]] SDL_Texture* ExpandToTexture(SDL_Renderer* renderer) const;
    // The pixels over those of `texture`, a streaming texture of the same size and format;
    // false (and the texture unchanged) when damaged or when it cannot be locked.
    bool ExpandInto(SDL_Texture* texture) const;
    // A streaming texture (which ExpandInto can write over later) with `surface`'s pixels.
    [[nodiscard]] static SDL_Texture* StreamingCopy(SDL_Renderer* renderer, SDL_Surface* surface);
};

}  // namespace engine
