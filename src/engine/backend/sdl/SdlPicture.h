// SdlPicture: draws a draw list into a picture of its own and encodes it as PNG, with the
// SDL renderer the frames use (SdlRenderer) on a software surface made for the one call —
// the same art and fonts as the screen, with no window and no SDL video start (the
// headless driver uses it too).
//
// Every raster is made on the calling thread (nothing waits on the worker), and nothing is
// kept between calls. SDL_ttf is started for the call when nobody has started it. Main
// thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/backend/Backend.h"

namespace engine {

// Largest picture side drawn, in pixels: a bigger ask is refused, not allocated.
inline constexpr int kMaxPictureSide = 8192;

// `png` receives the PNG bytes of `size` (sides 1..kMaxPictureSide); the error when it
// cannot be drawn or encoded, none when done.
[[nodiscard]] std::optional<std::string> RenderPictureWithSdl(const DrawList& list, Vec2i size, std::string& png);

}  // namespace engine
