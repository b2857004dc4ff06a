// SoftwareBlend: a blended solid fill done on an RGB888 surface directly, with the same
// integer arithmetic as SDL's software renderer (each channel d becomes
// (255 - a) * d / 255 + c * a / 255, the unused byte 0), so the pixels are the same; four
// pixels at a time where SSE2 is there. SDL's own loop takes about 4 ms for a 1080 x 1920
// mask, a tenth of the start-up to the login screen.
#pragma once

#include <SDL.h>

namespace engine {

// `rect` must lie inside the surface, whose format must be SDL_PIXELFORMAT_RGB888.
void BlendFillRgb888(SDL_Surface* surface, const SDL_Rect& rect, SDL_Color colour);

}  // namespace engine
