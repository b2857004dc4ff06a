/*
 * Defines the SDL_ttf functions the engine calls as thin forwarders to a table of pointers bound
 * at run time. Each forwarder asks Ttf() for the table; the loader behind it is shared by the
 * whole process and is created on first use. If the library could not be bound, Ttf() sets SDL's
 * error and returns null, and the forwarder gives its own failure value instead of calling through
 * a pointer.
 */
#include "engine/backend/sdl/SdlTtf.h"

#include "engine/Log.h"
#include "engine/SharedLibrary.h"

namespace engine {
namespace {

// Taking the types from the header's declarations makes a signature mismatch in a forwarder a
// compile error.
struct SdlTtf {
    decltype(&TTF_Init) init = nullptr;
    decltype(&TTF_WasInit) wasInit = nullptr;
    decltype(&TTF_Quit) quit = nullptr;
    decltype(&TTF_OpenFont) openFont = nullptr;
    decltype(&TTF_OpenFontRW) openFontRw = nullptr;
    decltype(&TTF_CloseFont) closeFont = nullptr;
    decltype(&TTF_SetFontOutline) setFontOutline = nullptr;
    decltype(&TTF_FontLineSkip) fontLineSkip = nullptr;
    decltype(&TTF_SizeUTF8) sizeUtf8 = nullptr;
    decltype(&TTF_RenderUTF8_Blended) renderUtf8Blended = nullptr;
};

struct Opened {
    // All names are bound before the single Ok() check, so init is called only through a table
    // that bound completely.
    explicit Opened(std::string soname) : library(std::move(soname)) {
        library.Bind(ttf.init, "TTF_Init");
        library.Bind(ttf.wasInit, "TTF_WasInit");
        library.Bind(ttf.quit, "TTF_Quit");
        library.Bind(ttf.openFont, "TTF_OpenFont");
        library.Bind(ttf.openFontRw, "TTF_OpenFontRW");
        library.Bind(ttf.closeFont, "TTF_CloseFont");
        library.Bind(ttf.setFontOutline, "TTF_SetFontOutline");
        library.Bind(ttf.fontLineSkip, "TTF_FontLineSkip");
        library.Bind(ttf.sizeUtf8, "TTF_SizeUTF8");
        library.Bind(ttf.renderUtf8Blended, "TTF_RenderUTF8_Blended");
        if (!library.Ok()) {
            Log::Error("text unavailable: SDL_ttf cannot be loaded (" + library.Error() + ")");
        } else if (ttf.init() != 0) {
            // The fonts then fail to open, each saying so.
            Log::Error(std::string("text unavailable: SDL_ttf cannot start: ") + SDL_GetError());
        }
    }
    SharedLibrary library;
    SdlTtf ttf;
};

// Never destroyed: text may still be drawn while statics are torn down.
OpenedOnThread<Opened>& TheLoader() {
    static auto* loader = new OpenedOnThread<Opened>(kSdlTtfLibrary);
    return *loader;
}

// The functions, or null with SDL's error saying why there are none.
const SdlTtf* Ttf() {
    const Opened& opened = TheLoader().Get();
    // Ok() covers loading and binding only. After a failed init the table is still handed out, and
    // calls reach the real library.
    if (opened.library.Ok()) return &opened.ttf;
    SDL_SetError("SDL_ttf unavailable: %s", opened.library.Error().c_str());
    return nullptr;
}

}  // namespace

void StartLoadingSdlTtf(void (*then)()) {
    // When Start returns false, `then` runs here, on the caller's thread; it is null by default.
    if (!TheLoader().Start(then) && then != nullptr) then();
}

void SetSdlTtfLibraryForTesting(std::string soname) { TheLoader().SetForTesting(std::move(soname)); }

}  // namespace engine

// ---- SDL_ttf's functions, over the opened library ------------------------------------

using engine::Ttf;

// SDL_ttf counts its inits and Opened already holds one, so a caller's balanced TTF_Init and
// TTF_Quit leave the library started.
int TTF_Init(void) {
    const auto* ttf = Ttf();
    return ttf != nullptr ? ttf->init() : -1;
}

int TTF_WasInit(void) {
    const auto* ttf = Ttf();
    return ttf != nullptr ? ttf->wasInit() : 0;
}

void TTF_Quit(void) {
    if (const auto* ttf = Ttf()) ttf->quit();
}

TTF_Font* TTF_OpenFont(const char* file, int ptsize) {
    const auto* ttf = Ttf();
    return ttf != nullptr ? ttf->openFont(file, ptsize) : nullptr;
}

TTF_Font* TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize) {
    if (const auto* ttf = Ttf()) return ttf->openFontRw(src, freesrc, ptsize);
    // A nonzero freesrc hands `src` over even when opening fails, so without the library it must
    // be closed here or it would leak.
    if (freesrc != 0 && src != nullptr) SDL_RWclose(src);
    return nullptr;
}

void TTF_CloseFont(TTF_Font* font) {
    if (const auto* ttf = Ttf()) ttf->closeFont(font);
}

void TTF_SetFontOutline(TTF_Font* font, int outline) {
    if (const auto* ttf = Ttf()) ttf->setFontOutline(font, outline);
}

int TTF_FontLineSkip(const TTF_Font* font) {
    const auto* ttf = Ttf();
    return ttf != nullptr ? ttf->fontLineSkip(font) : 0;
}

int TTF_SizeUTF8(TTF_Font* font, const char* text, int* w, int* h) {
    const auto* ttf = Ttf();
    // On -1 from a missing library, `*w` and `*h` are left unwritten.
    return ttf != nullptr ? ttf->sizeUtf8(font, text, w, h) : -1;
}

SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg) {
    const auto* ttf = Ttf();
    return ttf != nullptr ? ttf->renderUtf8Blended(font, text, fg) : nullptr;
}
