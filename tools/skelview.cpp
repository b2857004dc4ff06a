// pb_skelview: renders frames of a skeleton animation to PNG files, to look at art
// without the game. `pb_skelview ASSETS SKELETON ANIMATION OUT_PREFIX [SIZE] [TIMES…]`
// draws SKELETON (a resource path, e.g. Skeleton/Lotus/lotus) playing ANIMATION on a
// dark background at the centre of a SIZE × SIZE picture (default 600) at each time in
// seconds (default 0 0.3 0.6 0.9 1.2), writing OUT_PREFIX-<time>.png.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/assets/SkeletonCache.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/scene/Canvas.h"
#include "engine/ui/SkeletonGraphic.h"
#include "engine/ui/UiRuntime.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: pb_skelview ASSETS SKELETON ANIMATION OUT_PREFIX [SIZE] [TIMES...]\n");
        return 2;
    }
    engine::Resources::SetRoot(argv[1]);
    const int size = argc > 5 ? std::stoi(argv[5]) : 600;
    std::vector<float> times;
    for (int i = 6; i < argc; ++i) times.push_back(std::stof(argv[i]));
    if (times.empty()) times = {0, 0.3f, 0.6f, 0.9f, 1.2f};
    auto data = engine::SkeletonCache::Get(argv[2]);
    if (!data) return 1;
    SDL_Init(0);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    int status = 0;
    {
        engine::SdlRenderer renderer(sdl);
        auto* canvas = engine::Scene::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto* node = engine::Scene::Create("Skeleton", canvas);
        auto* graphic = node->AddComponent<engine::SkeletonGraphic>();
        graphic->SetSkeletonData(data);
        if (!graphic->State()->SetAnimation(0, argv[3], true)) {
            std::fprintf(stderr, "skelview: no animation %s\n", argv[3]);
            status = 1;
        }
        float now = 0;
        for (float t : times) {
            graphic->Advance(t - now);
            now = t;
            engine::DrawList list;
            list.clearColor = engine::Color::Hex(0x1b1a3a);
            engine::UiRuntime::Layout({size, size});
            engine::UiRuntime::BuildDrawList(list);
            renderer.Draw(list);
            char name[64];
            std::snprintf(name, sizeof name, "-%.2f.png", static_cast<double>(t));
            if (!renderer.SavePng(argv[4] + std::string(name))) status = 1;
        }
        engine::UiRuntime::ResetAll();
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    SDL_Quit();
    return status;
}
