// svgcheck: rasterises SVG art through SDL_image (the same nanosvg the game uses) and
// writes PNGs, so the art can be compared with a reference rasteriser by eye.
//
//   pb_svgcheck <out-dir> [--size W H] file.svg...
//
// Each file.svg becomes <out-dir>/<stem>.png. Without --size the SVG's own width and
// height are used (as IMG_Load does in the game). Exit code 1 if any file failed.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Stem(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

SDL_Surface* Load(const char* path, int w, int h) {
    if (w <= 0) {
        return IMG_Load(path);
    }
    SDL_RWops* rw = SDL_RWFromFile(path, "rb");
    if (rw == nullptr) {
        return nullptr;
    }
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <out-dir> [--size W H] file.svg...\n", argv[0]);
        return 2;
    }
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    std::string outDir = argv[1];
    int w = 0;
    int h = 0;
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 2 < argc) {
            w = std::atoi(argv[i + 1]);
            h = std::atoi(argv[i + 2]);
            i += 2;
            continue;
        }
        SDL_Surface* s = Load(argv[i], w, h);
        if (s == nullptr) {
            std::fprintf(stderr, "%s: cannot load: %s\n", argv[i], IMG_GetError());
            ++failures;
            continue;
        }
        std::string out = outDir + "/" + Stem(argv[i]) + ".png";
        if (IMG_SavePNG(s, out.c_str()) != 0) {
            std::fprintf(stderr, "%s: cannot save: %s\n", out.c_str(), IMG_GetError());
            ++failures;
        }
        SDL_FreeSurface(s);
    }
    IMG_Quit();
    SDL_Quit();
    return failures == 0 ? 0 : 1;
}
