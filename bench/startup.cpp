// Start-up to the first drawn frame of the login panel (headless, and with the SDL
// renderer offscreen at 1080 x 1920, beside a bare SDL start of the same target measured
// in the same run: `vs_bare`; the timed part is the start and the frames up to the login,
// not the teardown), and resident memory after 1,000 counted beads. bench/startup_check.sh
// measures whole processes (offscreen and in a window) against tools/baresdl.cpp.
// Run from the build folder (assets beside the binary's source tree: PB_ASSETS or ./assets).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/ui/UiRuntime.h"
#include "game/app/App.h"
#include "game/app/GameReset.h"
#include "game/audio/AudioHelper.h"
#include "game/audio/SoundManager.h"
#include "game/config/ConfigManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/Global.h"
#include "game/core/ObjectPool.h"
#include "game/core/Observable.h"
#include "game/data/DataMgr.h"
#include "game/data/JsonSaver.h"
#include "game/language/LanguageManager.h"
#include "game/services/SdkManager.h"
#include "game/ui/AssetsManager.h"
#include "game/ui/NodePool.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UIItemPool.h"
#include "game/ui/UIRoot.h"
#include "game/ui/UISystem.h"
#include "tasks/Scheduler.h"
#include "tween/TweenManager.h"

namespace {

namespace fs = std::filesystem;

std::string AssetsDir() {
    if (const char* env = std::getenv("PB_ASSETS")) return env;
    for (const char* candidate : {"assets", "../assets", "../../assets", "../../../assets"})
        if (fs::is_directory(candidate)) return candidate;
    return "assets";
}

void ResetAll() { game::ResetGame(); }

struct Session {
    std::unique_ptr<engine::Engine> eng;
    engine::HeadlessBackend* headless = nullptr;
    std::string data;

    explicit Session(bool sdl) {
        ResetAll();
        data = (fs::temp_directory_path() / ("pb-bench-" + std::to_string(getpid()))).string();
        fs::create_directories(data);
        const std::string assets = AssetsDir();
        engine::Resources::SetRoot(assets);
        engine::Platform::SetDataFolder(data);
        (void)engine::Settings::Load(assets + "/settings.json", data + "/settings.json");
        std::unique_ptr<engine::IBackend> backend;
        if (sdl) {
            backend = std::make_unique<engine::SdlBackend>();
        } else {
            auto h = std::make_unique<engine::HeadlessBackend>();
            headless = h.get();
            backend = std::move(h);
        }
        engine::BackendConfig config;
        config.size = engine::Vec2i{1080, 1920};
        config.renderOffscreen = true;
        if (!backend->Init(config)) return;
        eng = std::make_unique<engine::Engine>(std::move(backend));
        game::InstallGame(*eng, {});
    }
    ~Session() {
        if (eng) {
            eng->RequestQuit();
            eng->RunFrames(0, 1.0 / 60);
        }
        ResetAll();
        eng.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    // Frames until the login panel has been drawn once; false when it never shows.
    bool UntilLoginDrawn() {
        for (int i = 0; i < 10; ++i) {
            eng->RunFrame(1.0 / 60);
            game::UISystem* ui = game::UISystem::Ins();
            if (ui && ui->IsShowing(game::UIPanelType::Login)) return true;
        }
        return false;
    }
};

// The bare baseline: SDL with a software renderer on an RGB888 surface of the same size,
// one frame cleared and presented, torn down (as tools/baresdl.cpp --offscreen does).
double BareOffscreenMs() {
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 0;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_RGB888);
        SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (renderer != nullptr) {
            SDL_SetRenderDrawColor(renderer, 0x14, 0x1a, 0x3a, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
            SDL_DestroyRenderer(renderer);
        }
        if (surface != nullptr) SDL_FreeSurface(surface);
        SDL_Quit();
        runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void StartUp(benchmark::State& state, bool sdl) {
    const double bare = sdl ? BareOffscreenMs() : 0;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Session s(sdl);
        if (!s.eng) {
            state.SkipWithError("the driver did not start");
            return;
        }
        if (!s.UntilLoginDrawn()) {
            state.SkipWithError("the login panel never showed");
            return;
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    if (sdl && bare > 0 && state.iterations() > 0) {
        state.counters["bare_ms"] = bare;
        state.counters["vs_bare"] = total / static_cast<double>(state.iterations()) / bare;
    }
}
void BM_StartupToLoginHeadless(benchmark::State& state) { StartUp(state, false); }
void BM_StartupToLoginSdlOffscreen(benchmark::State& state) { StartUp(state, true); }
BENCHMARK(BM_StartupToLoginHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupToLoginSdlOffscreen)->Unit(benchmark::kMillisecond);

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// 1,000 beads turned with the Space key on the game panel of a signed-in game.
void BM_ResidentAfter1000Taps(benchmark::State& state) {
    for (auto _ : state) {
        Session s(false);
        if (!s.eng || !s.UntilLoginDrawn()) {
            state.SkipWithError("no login panel");
            return;
        }
        game::DataMgr::OnGameStartup("bench");
        game::UISystem::Ins()->ClosePanel(game::UIPanelType::Login);
        game::UISystem::Ins()->OpenPanel(game::UIPanelType::Game);
        s.eng->RunFrames(2, 1.0 / 60);
        const long before = ResidentKiB();
        for (int i = 0; i < 1000; ++i) {
            s.headless->InjectKey(engine::KeyCode::Space);
            s.eng->RunFrame(1.0 / 60);
        }
        s.eng->RunFrames(120, 1.0 / 60);
        state.counters["rss_before_kib"] = static_cast<double>(before);
        state.counters["rss_after_kib"] = static_cast<double>(ResidentKiB());
    }
}
BENCHMARK(BM_ResidentAfter1000Taps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
