// prayer-beads: the one composition root. Parses the command line, finds the assets and
// the data folder, loads the settings, chooses the driver (headless, offscreen SDL for
// headless screenshots, or an SDL window), starts the game and runs the frame loop.
//
// Exit codes: 0 done; 1 a runtime failure (driver, screenshot, input script, an
// uncaught exception); 2 bad command line, settings or input script file.
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "GameStart.h"
#include "engine/CommandLine.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlPicture.h"
#include "game/data/JsonSaver.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string BinaryDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

bool IsDir(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Roots, data folder and settings: shared by the game and the save subcommand.
// Returns an error message, or empty.
std::string SetUpEnvironment(const engine::CommandLine& cl) {
    const std::string binDir = BinaryDir();
    std::string assets = cl.assetsDir;
    if (assets.empty()) assets = IsDir(binDir + "/assets") ? binDir + "/assets" : "assets";
    if (!IsDir(assets)) return "prayer-beads: assets folder not found: " + assets;
    engine::Resources::SetRoot(assets);
    if (IsDir(binDir + "/generated")) engine::Resources::AddRoot(binDir + "/generated");
    if (!cl.dataDir.empty()) engine::Platform::SetDataFolder(cl.dataDir);
    const std::string& data = engine::Platform::DataFolder();
    if (auto err = engine::Settings::Load(assets + "/settings.json", data + "/settings.json")) {
        return "prayer-beads: " + *err;
    }
    if (auto err = game::JsonSaver::CheckCodeKey()) return "prayer-beads: " + *err;
    return "";
}

// The game has saved and let go of its services (StopGame); what is left (the window, the
// audio device and its thread, textures, rasters still on the worker) is the system's to
// reclaim. Taking it down piece by piece made every quit wait tens of milliseconds for
// nobody: closing the audio device alone waits for its thread's next buffer.
[[noreturn]] void EndProcess(int code) {
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // Sanitizer builds still look for leaks at this point (everything alive is reachable).
    __lsan_do_leak_check();
#endif
    std::_Exit(code);
}

// The process's resident memory now, in KiB (the second field of /proc/self/statm, in
// pages); -1 where the system does not say.
long ResidentKib() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    long size = 0, resident = -1;
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(statm);
    const long page = sysconf(_SC_PAGESIZE);
    return resident < 0 || page <= 0 ? -1 : resident * (page / 1024);
}

// With PB_PRESENT_LOG naming a file, the run's first presents are logged there, a line
// each: the wall clock just after it (CLOCK_REALTIME nanoseconds) and how many draw
// commands it showed. The start-up check (bench/startup_check.sh) reads how long the
// process took to its first picture; the bare program writes the same line.
void LogPresents(engine::Engine& engine) {
    const char* path = std::getenv("PB_PRESENT_LOG");
    if (path == nullptr || *path == '\0') return;
    struct Log {
        std::string path;
        size_t commands = 0;
        long presents = 0;
    };
    auto log = std::make_shared<Log>(Log{path});
    engine.AddRenderHook([log](engine::DrawList& list) { log->commands = list.commands.size(); });
    engine.AddPresentHook([log, &engine] {
        constexpr long kLogged = 8;
        if (engine.PresentCount() == log->presents || log->presents >= kLogged) return;
        log->presents = engine.PresentCount();
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (FILE* out = std::fopen(log->path.c_str(), log->presents == 1 ? "w" : "a")) {
            std::fprintf(out, "%lld %zu\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                         log->commands);
            std::fclose(out);
        }
    });
}

int RunGame(const engine::CommandLine& cl) {
    engine::BackendConfig config;
    if (cl.size) config.size = *cl.size;
    config.quitOnSignals = true;  // INT, TERM, HUP: the quit button's path, which saves
    // A window the player sizes: it fits the display at first and comes back where it was.
    const bool rememberWindow = !cl.headless && !cl.size;
    if (rememberWindow) {
        config.fitToDisplay = true;
        config.restore = engine::Platform::SavedWindowBounds();
    }
    engine::InputScript script;
    const bool hasScript = !cl.inputFile.empty();
    if (hasScript) {
        if (auto err = engine::InputScript::Load(cl.inputFile, script)) {
            std::fprintf(stderr, "prayer-beads: %s\n", err->c_str());
            return 2;
        }
        // A headless run plays the script out frame by frame; the count must fit.
        if (cl.headless && !cl.frames && std::ceil(script.EndTime() / cl.dt) + 2 > INT_MAX) {
            std::fprintf(stderr, "prayer-beads: %s: the script lasts %.0f s, more frames of %g s than one run plays\n",
                         cl.inputFile.c_str(), script.EndTime(), cl.dt);
            return 2;
        }
    }
    // A headless run needs pixels when anything asks for a screenshot, the script included.
    bool wantsPixels = !cl.screenshot.empty();
    for (const auto& action : script.Actions()) {
        wantsPixels = wantsPixels || action.kind == engine::InputScript::Action::Kind::Screenshot;
    }

    std::unique_ptr<engine::IBackend> backend;
    if (cl.headless && !wantsPixels) {
        auto headless = std::make_unique<engine::HeadlessBackend>();
        // Pictures the game makes (the share card) need no display either.
        headless->SetPictureRenderer(engine::RenderPictureWithSdl);
        backend = std::move(headless);
    } else {
        config.renderOffscreen = cl.headless;
        backend = std::make_unique<engine::SdlBackend>();
    }
    if (!backend->Init(config)) {
        std::fprintf(stderr, "prayer-beads: cannot start the %s driver (see the log above)\n", backend->Name());
        return 1;
    }

    engine::Engine engine(std::move(backend));
    if (hasScript) script.Attach(engine);
    StartGame(engine, cl);
    LogPresents(engine);  // after the game's own hooks: it sees the whole draw list

    int code = 0;
    if (cl.headless) {
        int frames = 60;
        if (cl.frames) {
            frames = *cl.frames;
        } else if (hasScript) {
            // Until the script has played out: its last action plus the frames that
            // release a final tap.
            frames = static_cast<int>(std::ceil(script.EndTime() / cl.dt)) + 2;
        }
        for (int i = 0; i < frames && !engine.QuitRequested(); ++i) {
            engine.RunFrame(cl.dt);
            if (hasScript && !cl.frames && script.Finished()) break;
        }
        engine.RequestQuit();
        engine.RunFrames(0, cl.dt);  // delivers OnApplicationQuit
    } else {
        engine.Run();
        if (rememberWindow)
            if (auto bounds = engine.Backend().GetWindowBounds()) engine::Platform::SaveWindowBounds(*bounds);
    }
    if (!cl.screenshot.empty()) {
        // A run too short to show anything (the first frames present no empty picture)
        // saves the empty one.
        if (engine.PresentCount() == 0) engine.Backend().Present(engine::DrawList{});
        if (engine.Backend().SaveScreenshot(cl.screenshot)) {
            engine::Log::Info("screenshot written: " + cl.screenshot);
        } else {
            code = 1;
        }
    }
    if (hasScript && script.Failed()) code = 1;
    // What the loop did, for idle checks (bench/idle_check.sh): an idle screen runs few
    // frames and presents none; and the memory held at the end of the run (the start-up
    // check's memory after 1,000 beads, bench/startup_check.sh).
    const long resident = ResidentKib();
    engine::Log::Info("frames run: " + std::to_string(engine::Time::FrameCount()) +
                      ", presented: " + std::to_string(engine.PresentCount()) +
                      (resident >= 0 ? ", resident: " + std::to_string(resident) + " KiB" : std::string()));
    StopGame();
    script.Detach();
    engine::InputScript::ResetPathResolver();
    EndProcess(code);
}

int RunMain(int argc, char* argv[]) {
    engine::CommandLine cl;
    if (auto err = engine::CommandLine::Parse(argc, argv, cl)) {
        std::fprintf(stderr, "%s\n", err->c_str());
        return 2;
    }
    if (cl.help) {
        std::fputs(engine::CommandLine::Usage().c_str(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("%s\n", engine::CommandLine::kVersion);
        return 0;
    }
    if (std::string err = SetUpEnvironment(cl); !err.empty()) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 2;
    }
    if (cl.subcommand == "save") return RunSaveCommand(cl.subcommandArgs);
    return RunGame(cl);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Pixel buffers of several megabytes come and go with screens and rasters. glibc
    // raises its mmap threshold past the first one freed, and later ones then stay in the
    // heap after they are freed; with a fixed threshold they go back to the system.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // The player never sees a crash: anything that escapes is logged and ends the run.
    try {
        return RunMain(argc, argv);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("prayer-beads stopped: ") + e.what());
    } catch (...) {
        engine::Log::Error("prayer-beads stopped: unknown exception");
    }
    return 1;
}
