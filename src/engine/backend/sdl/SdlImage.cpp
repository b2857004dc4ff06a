#include "engine/backend/sdl/SdlImage.h"

#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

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
    explicit Opened(std::string soname) : library(std::move(soname)) {
        library.Bind(img.load, "IMG_Load");
        library.Bind(img.loadSizedSvg, "IMG_LoadSizedSVG_RW");
        library.Bind(img.savePng, "IMG_SavePNG");
        library.Bind(img.savePngRw, "IMG_SavePNG_RW");
        decltype(&IMG_Init) init = nullptr;
        library.Bind(init, "IMG_Init");
        if (library.Ok()) {
            init(IMG_INIT_PNG);
        } else {
            Log::Error("images unavailable: SDL_image cannot be loaded (" + library.Error() + ")");
        }
    }
    SharedLibrary library;
    SdlImage img;
};

struct Loader {
    std::mutex mutex;
    std::string soname = kSdlImageLibrary;
    bool started = false;
    std::shared_future<const Opened*> ready;
    std::deque<std::unique_ptr<Opened>> opened;  // every one stays, see the header
};

// Never destroyed: images may still load on workers while statics are torn down.
Loader& TheLoader() {
    static auto* loader = new Loader;
    return *loader;
}

std::shared_future<const Opened*> Ready() {
    Loader& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    if (!loader.started) {
        loader.started = true;
        std::promise<const Opened*> promise;
        loader.ready = promise.get_future().share();
        const std::string soname = loader.soname;
        std::thread([promise = std::move(promise), soname]() mutable {
            auto opened = std::make_unique<Opened>(soname);
            const Opened* result = opened.get();
            {
                Loader& l = TheLoader();
                std::lock_guard keep(l.mutex);
                l.opened.push_back(std::move(opened));
            }
            promise.set_value(result);
        }).detach();
    }
    return loader.ready;
}

// The functions, or null with SDL's error saying why there are none.
const SdlImage* Img() {
    const Opened* opened = Ready().get();
    if (opened->library.Ok()) return &opened->img;
    SDL_SetError("SDL_image unavailable: %s", opened->library.Error().c_str());
    return nullptr;
}

}  // namespace

void StartLoadingSdlImage() { (void)Ready(); }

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
    if (freedst != 0 && dst != nullptr) SDL_RWclose(dst);
    return -1;
}

void SetSdlImageLibraryForTesting(std::string soname) {
    Loader& loader = TheLoader();
    std::shared_future<const Opened*> pending;
    {
        std::lock_guard lock(loader.mutex);
        pending = loader.ready;
    }
    if (pending.valid()) pending.wait();  // the thread of the last start has finished with it
    std::lock_guard lock(loader.mutex);
    loader.soname = std::move(soname);
    loader.started = false;
}

}  // namespace engine
