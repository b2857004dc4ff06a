/*
 * Binds SDL_image's functions at run time and forwards calls to them. One process-wide loader
 * opens the library on its own thread; each wrapper gets the function table through Img(), which
 * goes through that loader and checks the result. When the library is not usable, Img() sets SDL's
 * error and returns null, and each wrapper turns that into its own failure value.
 */
#include "engine/backend/sdl/SdlImage.h"

#include "engine/Log.h"
#include "engine/SharedLibrary.h"

namespace engine {
namespace {

struct SdlImage {
    decltype(&IMG_Load) load = nullptr;
    decltype(&IMG_LoadSizedSVG_RW) loadSizedSvg = nullptr;
    decltype(&IMG_SavePNG) savePng = nullptr;
    decltype(&IMG_SavePNG_RW) savePngRw = nullptr;
};

struct Opened {
    // Members are initialised before this body runs, so img's null defaults cannot overwrite what
    // Bind stores.
    explicit Opened(std::string soname) : library(std::move(soname)) {
        library.Bind(img.load, "IMG_Load");
        library.Bind(img.loadSizedSvg, "IMG_LoadSizedSVG_RW");
        library.Bind(img.savePng, "IMG_SavePNG");
        library.Bind(img.savePngRw, "IMG_SavePNG_RW");
        decltype(&IMG_Init) init = nullptr;
        library.Bind(init, "IMG_Init");
        // init is null until bound, so it is called only once the library reports Ok.
        if (library.Ok()) {
            init(IMG_INIT_PNG);
        } else {
            Log::Error("images unavailable: SDL_image cannot be loaded (" + library.Error() + ")");
        }
    }
    SharedLibrary library;
    SdlImage img;
};

// Never destroyed: images may still load on workers while statics are torn down.
OpenedOnThread<Opened>& TheLoader() {
    static auto* loader = new OpenedOnThread<Opened>(kSdlImageLibrary);
    return *loader;
}

// The functions, or null with SDL's error saying why there are none.
const SdlImage* Img() {
    const Opened& opened = TheLoader().Get();
    if (opened.library.Ok()) return &opened.img;
    SDL_SetError("SDL_image unavailable: %s", opened.library.Error().c_str());
    return nullptr;
}

}  // namespace

void StartLoadingSdlImage() { (void)TheLoader().Start(); }

SDL_Surface* ImgLoad(const char* file) {
    const SdlImage* img = Img();
    return img != nullptr ? img->load(file) : nullptr;
}

SDL_Surface* ImgLoadSizedSvg(SDL_RWops* src, int width, int height) {
    const SdlImage* img = Img();
    return img != nullptr ? img->loadSizedSvg(src, width, height) : nullptr;
}

int ImgSavePng(SDL_Surface* surface, const char* file) {
    const SdlImage* img = Img();
    return img != nullptr ? img->savePng(surface, file) : -1;
}

int ImgSavePngRw(SDL_Surface* surface, SDL_RWops* dst, int freedst) {
    if (const SdlImage* img = Img()) return img->savePngRw(surface, dst, freedst);
    // With freedst set the caller has given the stream away and will not close it, so it is closed
    // here too; otherwise it would leak.
    if (freedst != 0 && dst != nullptr) SDL_RWclose(dst);
    return -1;
}

void SetSdlImageLibraryForTesting(std::string soname) { TheLoader().SetForTesting(std::move(soname)); }

}  // namespace engine
