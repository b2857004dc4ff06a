// pb_baresdl: the baseline of the start-up benchmarks. A bare SDL program that opens the
// same kind of target as the game (a resizable window with an accelerated renderer, or
// with --offscreen a software renderer on an RGB888 surface), clears and presents one
// frame, and exits. With PB_PRESENT_LOG naming a file, it writes there the wall clock
// just after its present (CLOCK_REALTIME nanoseconds) and 1 (its one clear), as the game
// logs its presents.
//
//   pb_baresdl [--offscreen] [--size WxH]
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    bool offscreen = false;
    int w = 540, h = 960;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--offscreen") == 0) {
            offscreen = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
                   std::sscanf(argv[++i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
        } else {
            std::fprintf(stderr, "usage: pb_baresdl [--offscreen] [--size WxH]\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER | (offscreen ? 0 : SDL_INIT_VIDEO)) != 0) {
        std::fprintf(stderr, "pb_baresdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (offscreen) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    } else {
        window = SDL_CreateWindow("pb_baresdl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window != nullptr)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (window != nullptr && renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
    }
    if (renderer == nullptr) {
        std::fprintf(stderr, "pb_baresdl: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 0x14, 0x1a, 0x3a, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    if (const char* log = std::getenv("PB_PRESENT_LOG"); log != nullptr && *log != '\0') {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (FILE* out = std::fopen(log, "w")) {
            std::fprintf(out, "%lld 1\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fclose(out);
        }
    }
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
    }
    SDL_DestroyRenderer(renderer);
    if (surface != nullptr) SDL_FreeSurface(surface);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
