// The game's real screens for benchmarks: the whole game installed on the headless driver
// or the SDL driver's software renderer (offscreen), signed in from a fresh data folder,
// a screen opened from the shipped templates, then whole engine frames (input, timers,
// tasks, tweens, layout, the draw list and Present) timed one by one.
//
// A still screen (no per-frame action) is drawn anew every frame, as after an exposure;
// in play it is presented once and then not again while nothing changes.
// Every case prints its share of a 16.7 ms frame (`frame_fraction`) and its ratio to a
// bare clear + present of an empty frame on the same renderer, measured in the same run
// just before it (`vs_bare`; `bare_ms` is that frame). A screen is one row of kScreens: a
// name and how to reach it (and what to do every frame), so a new screen is a new row.
// Run from the source tree, or point PB_ASSETS at the assets folder.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/events/EventSystem.h"
#include "engine/ui/UiRuntime.h"
#include "game/app/App.h"
#include "game/app/GameReset.h"
#include "game/data/DataMgr.h"
#include "game/screens/RotationImage2D.h"
#include "game/screens/UIGamePanel.h"
#include "game/services/SdkManager.h"
#include "game/ui/UISystem.h"

namespace benchsupport {

namespace fs = std::filesystem;

inline std::string GameAssetsDir() {
    if (const char* env = std::getenv("PB_ASSETS")) return env;
    for (const char* candidate : {"assets", "../assets", "../../assets", "../../../assets"}) {
        if (fs::is_directory(candidate)) return candidate;
    }
    return "assets";
}

enum class Driver { Headless, Software };

// The whole game on one driver, signed in ("bench") with nothing saved before.
class GameSession {
public:
    GameSession(Driver driver, engine::Vec2i size) {
        game::ResetGame();
        _data = (fs::temp_directory_path() / ("pb-bench-" + std::to_string(getpid()))).string();
        fs::remove_all(_data);
        fs::create_directories(_data);
        const std::string assets = GameAssetsDir();
        engine::Resources::SetRoot(assets);
        engine::Platform::SetDataFolder(_data);
        (void)engine::Settings::Load(assets + "/settings.json", _data + "/settings.json");
        engine::Settings::Set("ads.videoSeconds", "600");  // an advert row plays through a whole run
        std::unique_ptr<engine::IBackend> backend;
        if (driver == Driver::Software) {
            auto sdl = std::make_unique<engine::SdlBackend>();
            _sdl = sdl.get();
            backend = std::move(sdl);
        } else {
            backend = std::make_unique<engine::HeadlessBackend>();
        }
        engine::BackendConfig config;
        config.size = size;
        config.renderOffscreen = true;
        if (!backend->Init(config)) return;
        _engine = std::make_unique<engine::Engine>(std::move(backend));
        _engine->AddEventSource([this](std::vector<engine::InputEvent>& out) {
            out.insert(out.end(), _queued.begin(), _queued.end());
            _queued.clear();
        });
        game::InstallGame(*_engine, {.lang = "", .gallery = false, .seed = 1u});
        Frames(3);
        game::DataMgr::OnGameStartup("bench");
        auto* ui = game::UISystem::Ins();
        if (ui == nullptr) return;
        ui->ClosePanel(game::UIPanelType::Login);
        ui->OpenPanel(game::UIPanelType::Main);
        Frames(30);
        _ok = ui->IsShowing(game::UIPanelType::Main);
    }
    ~GameSession() {
        if (_engine) {
            _engine->RequestQuit();
            _engine->RunFrames(0, kDt);
            game::ShutdownGame();
        }
        _engine.reset();
        game::ResetGame();
        std::error_code ec;
        fs::remove_all(_data, ec);
    }
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    static constexpr double kDt = 1.0 / 60;

    [[nodiscard]] bool Ok() const { return _ok; }
    [[nodiscard]] engine::Engine& Engine() { return *_engine; }
    // The SDL driver (Software), else null.
    [[nodiscard]] engine::SdlBackend* Sdl() const { return _sdl; }
    void Frames(int n) { _engine->RunFrames(n, kDt); }
    // Art still rasterising on the worker is finished, so that frames measure drawing.
    void SettleArt() {
        if (_sdl != nullptr) (void)_sdl->ReadPixel({0, 0});
        Frames(2);
    }
    // The pointer moved to `at` (window pixels, y up), delivered in the next frame.
    void Move(engine::Vec2 at) {
        engine::InputEvent move;
        move.type = engine::InputEventType::PointerMove;
        move.position = at;
        _queued.push_back(move);
    }
    // A tap at the centre of the object whose scene path ends with `path`; false if none.
    bool Press(const std::string& path) {
        auto at = engine::UiRuntime::ResolvePath(path);
        if (!at) return false;
        engine::InputEvent down;
        down.type = engine::InputEventType::PointerDown;
        down.position = *at;
        engine::InputEvent up = down;
        up.type = engine::InputEventType::PointerUp;
        _queued.push_back(down);
        Frames(1);
        _queued.push_back(up);
        Frames(1);
        return true;
    }
    [[nodiscard]] game::UIGamePanel* GamePanel() const {
        auto* ui = game::UISystem::Ins();
        return ui ? dynamic_cast<game::UIGamePanel*>(ui->GetPanel(game::UIPanelType::Game)) : nullptr;
    }
    void OpenGame() {
        auto* ui = game::UISystem::Ins();
        ui->ClosePanel(game::UIPanelType::Main);
        ui->OpenPanel(game::UIPanelType::Game);
        Frames(60);
    }

private:
    std::unique_ptr<engine::Engine> _engine;
    engine::SdlBackend* _sdl = nullptr;
    std::vector<engine::InputEvent> _queued;
    std::string _data;
    bool _ok = false;
};

// Milliseconds of one bare frame on a fresh driver of the same kind and size: an empty
// draw list cleared and presented (the median of five batches). Headless: its Present.
inline double BareFrameMs(Driver driver, engine::Vec2i size) {
    std::unique_ptr<engine::IBackend> backend;
    if (driver == Driver::Software) {
        backend = std::make_unique<engine::SdlBackend>();
    } else {
        backend = std::make_unique<engine::HeadlessBackend>();
    }
    engine::BackendConfig config;
    config.size = size;
    config.renderOffscreen = true;
    if (!backend->Init(config)) return 0;
    engine::DrawList empty;
    empty.clearColor = engine::Color::Hex(0x141a3a);
    // The SDL driver redraws only what changed since its last frame: an exposure makes
    // every frame a whole clear.
    auto* sdl = dynamic_cast<engine::SdlBackend*>(backend.get());
    auto present = [&] {
        if (sdl != nullptr) sdl->ExposeWindow();
        backend->Present(empty);
    };
    present();
    std::vector<double> batches;
    for (int b = 0; b < 5; ++b) {
        constexpr int kFrames = 40;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) present();
        batches.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                          kFrames);
    }
    backend->Shutdown();
    std::sort(batches.begin(), batches.end());
    return batches[2];
}

// One screen: how to reach it from the main menu, and what happens every frame (`frame`
// counts from 0).
struct Screen {
    const char* name;
    std::function<bool(GameSession&)> open;
    std::function<void(GameSession&, int frame)> everyFrame;
};

inline void CountBead(GameSession& s) {
    if (auto* panel = s.GamePanel(); panel && panel->rotationImage()) panel->rotationImage()->Change(-1);
}

// The skin screen from the play screen's button, both grids filled, at rest.
inline bool OpenSkinScreen(GameSession& s) {
    s.OpenGame();
    auto* panel = s.GamePanel();
    if (panel == nullptr) return false;
    panel->OnClickSkinBtn();
    s.Frames(60);
    return game::UISystem::Ins()->IsShowing(game::UIPanelType::Skin);
}

inline const std::vector<Screen>& Screens() {
    static const std::vector<Screen> screens = {
        {"login",
         [](GameSession& s) {
             auto* ui = game::UISystem::Ins();
             ui->ClosePanel(game::UIPanelType::Main);
             ui->OpenPanel(game::UIPanelType::Login);
             s.Frames(30);
             return ui->IsShowing(game::UIPanelType::Login);
         },
         nullptr},
        {"main", [](GameSession&) { return game::UISystem::Ins()->IsShowing(game::UIPanelType::Main); }, nullptr},
        {"game_still",
         [](GameSession& s) {
             s.OpenGame();
             return s.GamePanel() != nullptr;
         },
         nullptr},
        // A bead every ninth frame: the ring never rests and about ten texts are rising.
        {"game_turning_10_texts",
         [](GameSession& s) {
             s.OpenGame();
             return s.GamePanel() != nullptr;
         },
         [](GameSession& s, int frame) {
             if (frame % 9 == 0) CountBead(s);
         }},
        // Beads faster than a hand can count: about a hundred texts in flight.
        {"game_100_texts",
         [](GameSession& s) {
             s.OpenGame();
             return s.GamePanel() != nullptr;
         },
         [](GameSession& s, int frame) {
             CountBead(s);
             if (frame % 7 == 0) CountBead(s);
         }},
        {"settings",
         [](GameSession& s) {
             s.OpenGame();
             auto* panel = s.GamePanel();
             if (panel == nullptr) return false;
             panel->OnClickSettingBtn();
             s.Frames(60);
             return true;
         },
         nullptr},
        // The skin screen from the play screen's button, both grids filled, at rest.
        {"skin", OpenSkinScreen, nullptr},
        // The pointer sweeping over the skin screen's grids: a hit test and hover states
        // every frame (what the 500-widget scene of the old UI benchmark measured).
        {"skin_pointer_moving", OpenSkinScreen,
         [](GameSession& s, int frame) {
             const engine::Vec2i size = engine::UiRuntime::ScreenSize();
             const float x = static_cast<float>((frame * 37) % std::max(1, size.x));
             const float y = static_cast<float>(size.y) * (0.2f + 0.6f * static_cast<float>(frame % 100) / 100.f);
             s.Move({x, y});
         }},
        // A rewarded advert playing over the play screen: its moving picture, countdown and
        // progress bar change every frame.
        {"advert_overlay",
         [](GameSession& s) {
             s.OpenGame();
             game::SdkManager::Ins().PlayExpressRewardVideoAd([](int) {});
             s.Frames(90);  // the advert loads (its latency), then shows
             return game::SdkManager::isPlayingAd;
         },
         [](GameSession&, int) {}},
    };
    return screens;
}

inline void SetCounters(benchmark::State& state, double bareMs, double totalSeconds) {
    const double perFrameMs = state.iterations() > 0 ? totalSeconds * 1e3 / static_cast<double>(state.iterations()) : 0;
    state.counters["frame_fraction"] = perFrameMs / (1000.0 / 60);
    state.counters["bare_ms"] = bareMs;
    state.counters["vs_bare"] = bareMs > 0 ? perFrameMs / bareMs : 0;
}

// The benchmark body for screen `index` on `driver` at `size`.
inline void RunScreen(benchmark::State& state, size_t index, Driver driver, engine::Vec2i size) {
    engine::Log::SetStderrLevel(engine::LogLevel::Error);
    const Screen& screen = Screens()[index];
    const double bare = BareFrameMs(driver, size);
    GameSession session(driver, size);
    if (!session.Ok() || !screen.open(session)) {
        state.SkipWithError("the screen did not open (run from the source tree or set PB_ASSETS)");
        return;
    }
    // The steady state: warm caches, art rasterised, texts rising.
    int frame = 0;
    for (; frame < 120; ++frame) {
        if (screen.everyFrame) screen.everyFrame(session, frame);
        session.Frames(1);
    }
    session.SettleArt();
    // A still screen is never presented again (nothing changed): it is drawn anew every
    // frame here, as after the window was exposed, to measure what drawing it costs.
    auto* headless = dynamic_cast<engine::HeadlessBackend*>(&session.Engine().Backend());
    double total = 0;
    for (auto _ : state) {
        if (screen.everyFrame) {
            screen.everyFrame(session, frame);
        } else if (session.Sdl() != nullptr) {
            session.Sdl()->ExposeWindow();
        } else if (headless != nullptr) {
            headless->ExposeWindow();
        }
        ++frame;
        const auto t0 = std::chrono::steady_clock::now();
        session.Frames(1);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (auto* panel = session.GamePanel())
        state.counters["texts_in_flight"] = static_cast<double>(panel->HudTextsInFlight());
    SetCounters(state, bare, total);
    // PB_BENCH_SHOT=<folder>: each software case's last frame as a PNG there, to compare
    // two builds of the renderer picture by picture.
    if (const char* shots = std::getenv("PB_BENCH_SHOT"); shots != nullptr && session.Sdl() != nullptr) {
        session.Sdl()->ExposeWindow();
        session.Frames(1);
        (void)session.Sdl()->SaveScreenshot(std::string(shots) + "/" + screen.name + "_" + std::to_string(size.x) +
                                            "x" + std::to_string(size.y) + ".png");
    }
}

// The first switch to each other bracelet from the play screen (the right arrow, three
// times): its background must come at once (it was preloaded after the first frame) and
// no frame may take over 33 ms. Timed: the switch frame and the five after it, one by one;
// `max_frame_ms` is the slowest of them over the three switches, `switch_frame_ms` the
// mean of the switch frames themselves.
inline void RunFirstSwitch(benchmark::State& state, Driver driver, engine::Vec2i size) {
    engine::Log::SetStderrLevel(engine::LogLevel::Error);
    double worst = 0, switches = 0, switchTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto owned = std::make_unique<GameSession>(driver, size);
        GameSession& session = *owned;
        if (!session.Ok()) {
            state.SkipWithError("the game did not start (run from the source tree or set PB_ASSETS)");
            return;
        }
        session.OpenGame();
        session.SettleArt();  // the preloads have arrived, as a second after the first frame
        auto* panel = session.GamePanel();
        if (panel == nullptr) {
            state.SkipWithError("the play screen did not open");
            return;
        }
        state.ResumeTiming();
        for (int i = 0; i < 3; ++i) {
            engine::PointerEventData tap;
            panel->OnClickChangeRightBracelet(tap);
            for (int f = 0; f < 6; ++f) {
                const auto t0 = std::chrono::steady_clock::now();
                session.Frames(1);
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                worst = std::max(worst, ms);
                if (f == 0) {
                    switchTotal += ms;
                    ++switches;
                }
            }
        }
        state.PauseTiming();
        owned.reset();
        state.ResumeTiming();
    }
    state.counters["max_frame_ms"] = worst;
    state.counters["switch_frame_ms"] = switches > 0 ? switchTotal / switches : 0;
}

// Registers every screen on every driver and size.
inline void RegisterScreens() {
    const struct {
        const char* name;
        Driver driver;
        engine::Vec2i size;
    } targets[] = {
        {"headless_540x960", Driver::Headless, {540, 960}},
        {"headless_1080x1920", Driver::Headless, {1080, 1920}},
        {"software_540x960", Driver::Software, {540, 960}},
        {"software_1080x1920", Driver::Software, {1080, 1920}},
    };
    for (size_t i = 0; i < Screens().size(); ++i) {
        for (const auto& t : targets) {
            const std::string name = std::string("BM_Screen/") + Screens()[i].name + "/" + t.name;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [i, t](benchmark::State& state) { RunScreen(state, i, t.driver, t.size); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    for (const auto& t : targets) {
        if (t.driver != Driver::Software) continue;
        const std::string name = std::string("BM_FirstBraceletSwitch/") + t.name;
        benchmark::RegisterBenchmark(name.c_str(),
                                     [t](benchmark::State& state) { RunFirstSwitch(state, t.driver, t.size); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
}

}  // namespace benchsupport
