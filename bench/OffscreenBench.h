// Shared by the software-rendering benchmarks: the offscreen SDL driver at a size, and
// the assets folder (run from the source tree, or point PB_ASSETS at it).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/backend/sdl/SdlBackend.h"

namespace benchsupport {

inline std::string AssetsDir() {
    const char* assets = std::getenv("PB_ASSETS");
    return assets ? assets : "assets";
}

// Starts `backend` offscreen at `size`; false (and the benchmark skipped) when it cannot.
inline bool StartOffscreen(engine::SdlBackend& backend, engine::Vec2i size, benchmark::State& state) {
    engine::BackendConfig config;
    config.size = size;
    config.renderOffscreen = true;
    if (backend.Init(config)) return true;
    state.SkipWithError("the offscreen SDL renderer could not start");
    return false;
}

}  // namespace benchsupport
