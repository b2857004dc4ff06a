// Sliced buttons on the software renderer at 540 x 960 (border scale 0.5, as the game's
// buttons are drawn there): twelve of the real 720 x 140 button art per frame. Arg 0:
// sizes that stay put, so each is composed once and blitted; arg 1: widths that alternate
// by a pixel every frame, so none settles and all nine pieces are scaled every frame.
// Present included (the offscreen driver).
// Run from the source tree, or point PB_ASSETS at the assets folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "OffscreenBench.h"
#include "engine/backend/sdl/SdlBackend.h"

using namespace engine;

static void BM_SlicedButtonsSoftware540x960(benchmark::State& state) {
    const std::string art = benchsupport::AssetsDir() + "/UI/Common/Button.svg";
    SdlBackend backend;
    if (!benchsupport::StartOffscreen(backend, {540, 960}, state)) return;
    const bool wobble = state.range(0) != 0;
    DrawList list;
    for (int i = 0; i < 12; ++i) {
        DrawCommand c;
        c.rect = {20.f + static_cast<float>(i % 3) * 170.f, 80.f + static_cast<float>(i / 3) * 200.f, 150.5f, 60};
        c.color = Color::White();
        c.texture = art;
        c.imageType = ImageType::Sliced;
        for (float& b : c.border) b = 64;
        c.borderScale = 0.5f;
        list.commands.push_back(c);
    }
    backend.Present(list);  // loads the art
    int frame = 0;
    for (auto _ : state) {
        if (wobble) {
            for (auto& c : list.commands) c.rect.w = 150.5f + static_cast<float>(frame % 2);
        }
        ++frame;
        backend.Present(list);
    }
    // The button's middle must have been drawn (the art was found).
    const auto middle = backend.ReadPixel({95, 110});
    if (!middle || (middle->r == 0 && middle->g == 0 && middle->b == 0)) {
        state.SkipWithError("the button art did not load (run from the source tree or set PB_ASSETS)");
    }
    backend.Shutdown();
}
BENCHMARK(BM_SlicedButtonsSoftware540x960)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
