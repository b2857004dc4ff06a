// SdlTtf: SDL_ttf, opened on a thread of its own.
//
// SDL_ttf brings FreeType, HarfBuzz and GLib with theirs: loading and binding them took
// about 3 ms of the process start before main, on the way to the first frame. The SDL
// driver's Init calls StartLoadingSdlTtf right after SDL_Init, so the library opens
// and starts (TTF_Init, once for the process) while the game and its first scene are
// made; the first SDL_ttf function called waits for it.
//
// The SDL_ttf functions the engine calls are defined in SdlTtf.cpp over the opened
// library, with SDL_ttf's own names and signatures, so their callers use SDL_ttf as it
// stands (and link no SDL_ttf). When it cannot be loaded one error names it, and its
// functions then fail as SDL_ttf's do, with SDL's error saying why ("SDL_ttf unavailable:
// …"): no font opens and no text is drawn. Any thread.
#pragma once

#include <SDL_ttf.h>

#include <string>

namespace engine {

inline constexpr const char* kSdlTtfLibrary = "libSDL2_ttf-2.0.so.0";

// Starts opening the library (once; later calls do nothing). `then` runs once it is
// open, on the thread that opened it (or at once when it was already started): the next
// library to open, which opening beside it would only slow (they take turns in the
// system's loader).
void StartLoadingSdlTtf(void (*then)() = nullptr);

// Tests: the library the next start opens instead (the one opened stays open, and
// started, for the fonts it made). Not while text is drawn on other threads.
void SetSdlTtfLibraryForTesting(std::string soname);

}  // namespace engine
