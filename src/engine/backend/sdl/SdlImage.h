// SdlImage: SDL_image's functions, from a library opened on a thread of its own.
//
// SDL_image brings eight codec libraries (TIFF, JPEG, WebP, …) whose loading and binding
// took a sixth of the process start before main. StartLoadingSdlImage (called once SDL_ttf
// is open, see SdlTtf.h) opens kSdlImageLibrary in the background while
// the game and the first frames' scenes are made; the first image loaded or saved waits
// for it. When it cannot be loaded one error names it, images then fail to load
// as missing files do (each file warned once by the renderer) and screenshots fail.
// Any thread.
#pragma once

#include <SDL_image.h>

#include <string>

namespace engine {

inline constexpr const char* kSdlImageLibrary = "libSDL2_image-2.0.so.0";

// Starts opening the library (once; later calls do nothing).
void StartLoadingSdlImage();

// IMG_Load, IMG_LoadSizedSVG_RW, IMG_SavePNG and IMG_SavePNG_RW, waiting for the library;
// without it they fail with SDL's error set to why ("SDL_image unavailable: …"), and a
// `freedst` output is still closed.
[[nodiscard]] SDL_Surface* ImgLoad(const char* file);
[[nodiscard]] SDL_Surface* ImgLoadSizedSvg(SDL_RWops* src, int width, int height);
[[nodiscard]] int ImgSavePng(SDL_Surface* surface, const char* file);
[[nodiscard]] int ImgSavePngRw(SDL_Surface* surface, SDL_RWops* dst, int freedst);

// Tests: the library the next StartLoadingSdlImage opens instead (the one opened stays
// open for what holds its functions). Not while images load on other threads.
void SetSdlImageLibraryForTesting(std::string soname);

}  // namespace engine
