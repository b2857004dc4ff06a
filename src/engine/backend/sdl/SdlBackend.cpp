// SdlBackend
//
// [SECTION] Init and shutdown
// [SECTION] Events
// [SECTION] Frames and read-back
// [SECTION] OS services
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <future>

#include "engine/Log.h"
#include "engine/backend/BackendUtil.h"
#include "engine/backend/TerminationSignals.h"
#include "engine/backend/sdl/SdlAudioDevice.h"
#include "engine/backend/sdl/SdlImage.h"
#include "engine/backend/sdl/SdlPicture.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/backend/sdl/SdlTtf.h"
#include "tasks/Worker.h"

extern char** environ;

namespace engine {
namespace {

KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Num0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Escape;  // Android's back button
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        default: return KeyCode::Unknown;
    }
}

}  // namespace

struct SdlBackend::Impl {
    BackendConfig config;
    bool initialised = false;
    bool offscreen = false;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    void* surfacePixels = nullptr;  // its pixels when mapped here (MapTargetSurface)
    size_t surfaceBytes = 0;
    std::shared_future<void> faultedIn;  // those pixels made resident (see MapTargetSurface)
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlRenderer> draw;
    SdlAudioDevice audio;
    SDL_Haptic* haptic = nullptr;
    bool hapticRumble = false;
    bool minimised = false;
    bool hasFrame = false;
    bool stale = false;  // the window's pixels were lost or resized since the last present
    Uint32 wakeEvent = static_cast<Uint32>(-1);
    DrawList lastList;
    SDL_FingerID firstFinger = 0;
    bool fingerDown = false;
    struct Child {
        pid_t pid;
        std::function<void()> onFailed;
    };
    std::vector<Child> children;
    std::vector<std::function<void()>> failedOpens;  // to run at the next pump
    WindowBounds windowed;                           // the window's last bounds outside full screen

    void RememberWindowed() {
        if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) return;
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
    }

    [[nodiscard]] Vec2i OutputSize() const {
        int w = config.size.x, h = config.size.y;
        if (renderer != nullptr) SDL_GetRendererOutputSize(renderer, &w, &h);
        return {w, h};
    }

    // Window coordinates (top-left, points) to output pixels with y up.
    [[nodiscard]] Vec2 ToPixels(float x, float y) const {
        Vec2i out = OutputSize();
        float sx = 1, sy = 1;
        if (window != nullptr) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window, &ww, &wh);
            if (ww > 0 && wh > 0) {
                sx = static_cast<float>(out.x) / static_cast<float>(ww);
                sy = static_cast<float>(out.y) / static_cast<float>(wh);
            }
        }
        return {x * sx, static_cast<float>(out.y) - y * sy};
    }

    void ReapChildren() {
        std::erase_if(children, [this](Child& child) {
            int status = 0;
            pid_t r = waitpid(child.pid, &status, WNOHANG);
            if (r == child.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0) && child.onFailed) {
                Log::Warning("no browser opened the address (xdg-open exit status " +
                             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
                failedOpens.push_back(std::move(child.onFailed));
            }
            return r == child.pid || (r < 0 && errno == ECHILD);
        });
    }
    // Runs the failure answers gathered so far (main thread, outside any SDL call).
    void AnswerFailedOpens() {
        std::vector<std::function<void()>> due;
        due.swap(failedOpens);
        for (auto& answer : due) answer();
    }

    void Translate(const SDL_Event& e, std::vector<InputEvent>& out) {
        InputEvent ev;
        switch (e.type) {
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                // The driver lost what was drawn into target textures.
                if (draw) draw->DropRenderTargets();
                stale = true;
                break;
            case SDL_QUIT:
                ev.type = InputEventType::Quit;
                out.push_back(ev);
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                ev.type = InputEventType::Pause;
                out.push_back(ev);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                ev.type = InputEventType::Resume;
                out.push_back(ev);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (!minimised) {
                            minimised = true;
                            ev.type = InputEventType::Pause;
                            out.push_back(ev);
                        }
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN: stale = true; break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        stale = true;
                        if (minimised) {
                            minimised = false;
                            ev.type = InputEventType::Resume;
                            out.push_back(ev);
                        }
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        ev.type = InputEventType::FocusGained;
                        out.push_back(ev);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        ev.type = InputEventType::FocusLost;
                        out.push_back(ev);
                        break;
                    case SDL_WINDOWEVENT_MOVED: RememberWindowed(); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        stale = true;
                        RememberWindowed();
                        ev.type = InputEventType::Resized;
                        ev.size = OutputSize();
                        out.push_back(ev);
                        break;
                    default: break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touches arrive as finger events; their synthesised mouse copies would
                // double every tap.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEventType::PointerDown : InputEventType::PointerUp;
                ev.position = ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                out.push_back(ev);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                ev.type = InputEventType::PointerMove;
                ev.position = ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                out.push_back(ev);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                if (e.type == SDL_FINGERDOWN && !fingerDown) {
                    fingerDown = true;
                    firstFinger = e.tfinger.fingerId;
                } else if (!fingerDown || e.tfinger.fingerId != firstFinger) {
                    break;
                }
                Vec2i size = OutputSize();
                ev.position = {e.tfinger.x * static_cast<float>(size.x),
                               static_cast<float>(size.y) - e.tfinger.y * static_cast<float>(size.y)};
                ev.type = e.type == SDL_FINGERDOWN ? InputEventType::PointerDown
                          : e.type == SDL_FINGERUP ? InputEventType::PointerUp
                                                   : InputEventType::PointerMove;
                if (e.type == SDL_FINGERUP) fingerDown = false;
                out.push_back(ev);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                ev.type = e.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
                ev.key = MapKey(e.key.keysym.sym);
                out.push_back(ev);
                break;
            case SDL_TEXTINPUT:
                ev.type = InputEventType::TextInput;
                ev.text = e.text.text;
                out.push_back(ev);
                break;
            default: break;
        }
    }
};

// ---------------------------------------------------------------------------------------
// [SECTION] Init and shutdown
// ---------------------------------------------------------------------------------------

namespace {

// Writes a byte of each page, so that every page of [at, at + bytes) is resident.
void FaultIn(void* at, size_t bytes) {
    const long page = sysconf(_SC_PAGESIZE);
    const size_t step = page > 0 ? static_cast<size_t>(page) : 4096;
    auto* p = static_cast<volatile unsigned char*>(at);
    for (size_t i = 0; i < bytes; i += step) p[i] = 0;  // the system hands pages out cleared
}

// The offscreen target (RGB888), its pixels mapped here, cleared by the system. Making
// its pages resident is most of the driver's start (8 MB at 1080x1920, a fault per page:
// SDL's own surface takes them one by one while it clears them again), and nothing
// draws before the first frame is recorded: a worker does it meanwhile, and `faultedIn`
// must be waited for before the pixels are first touched (a job the pool dropped never
// touches them). Page faults of one mapping hold no lock that the game's own allocations
// wait for. Falls back to SDL's surface when the mapping fails; `pixels` is then null.
SDL_Surface* MapTargetSurface(Vec2i size, void*& pixels, size_t& bytes, std::shared_future<void>& faultedIn) {
    pixels = nullptr;
    bytes = static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4;
    if (bytes / 4 / static_cast<size_t>(size.y) == static_cast<size_t>(size.x) && size.x <= INT_MAX / 4) {
        void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at != MAP_FAILED) {
            if (SDL_Surface* s =
                    SDL_CreateRGBSurfaceWithFormatFrom(at, size.x, size.y, 32, size.x * 4, SDL_PIXELFORMAT_RGB888)) {
                pixels = at;
                auto done = std::make_shared<std::promise<void>>();
                faultedIn = done->get_future().share();
                tasks::detail::SubmitToWorker([at, bytes, done] {
                    FaultIn(at, bytes);
                    done->set_value();
                });
                return s;
            }
            munmap(at, bytes);
        }
    }
    return SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_RGB888);
}

}  // namespace

SdlBackend::SdlBackend() : _impl(std::make_unique<Impl>()) {}

SdlBackend::~SdlBackend() { Shutdown(); }

bool SdlBackend::IsOffscreen() const { return _impl->offscreen; }

bool SdlBackend::Init(const BackendConfig& config) {
    Impl& im = *_impl;
    if (im.initialised) Shutdown();
    im.config = config;
    im.offscreen = config.renderOffscreen;
    if (config.size.x <= 0 || config.size.y <= 0) {
        Log::Error("sdl backend: invalid size " + std::to_string(config.size.x) + "x" + std::to_string(config.size.y));
        return false;
    }
    // Offscreen needs no video driver at all, so it runs on a machine without a display.
    // No SDL timers are used: SDL_INIT_TIMER would only start a thread of SDL's.
    Uint32 systems = SDL_INIT_EVENTS | (im.offscreen ? 0 : SDL_INIT_VIDEO);
    // SDL's own handlers cover INT and TERM only; ours cover HUP as well, in both drivers.
    if (config.quitOnSignals) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(systems) != 0) {
        Log::Error(std::string("cannot start SDL: ") + SDL_GetError());
        return false;
    }
    im.initialised = true;
    if (config.quitOnSignals) TerminationSignals::Install();
    // The libraries the driver draws with open in the background while the game and its
    // first scene are made (see SdlTtf.h, SdlImage.h), the fonts' first: the first frame
    // measures its texts before it loads an image. Their loading is the longest thing on
    // the way to the first frame, so it starts as early as it can: after SDL_Init, which
    // opens a library of its own (D-Bus), and after the workers (which make the target
    // resident and the first rasters): while the system's loader maps a library, other
    // threads' library openings and every new thread wait for it.
    tasks::StartWorkers();
    StartLoadingSdlTtf(&StartLoadingSdlImage);

    if (im.offscreen) {
        im.surface = MapTargetSurface(config.size, im.surfacePixels, im.surfaceBytes, im.faultedIn);
        im.renderer = im.surface != nullptr ? SDL_CreateSoftwareRenderer(im.surface) : nullptr;
        if (im.renderer == nullptr) {
            Log::Error(std::string("cannot create the offscreen renderer: ") + SDL_GetError());
            Shutdown();
            return false;
        }
    } else {
        // A laptop's 768 rows do not hold a 960-row window: fit the display instead.
        std::vector<WindowBounds> areas;
        if (config.fitToDisplay) {
            for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
                SDL_Rect r;
                if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) areas.push_back({r.x, r.y, r.w, r.h});
            }
        }
        std::optional<WindowBounds> placed;
        if (config.restore) placed = PlaceRestoredWindow(*config.restore, areas);
        const bool fit = !placed && !areas.empty();
        if (fit) placed = FitPortraitWindow(areas.front(), 0);
        WindowBounds b =
            placed.value_or(WindowBounds{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.size.x, config.size.y});
        im.window =
            SDL_CreateWindow(config.title.c_str(), b.x, b.y, b.w, b.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (im.window == nullptr) {
            Log::Error(std::string("cannot open the window: ") + SDL_GetError());
            Shutdown();
            return false;
        }
        // The player's window keeps the smallest size the layout is made for; a size asked
        // for on the command line is taken as it is.
        if (config.fitToDisplay) SDL_SetWindowMinimumSize(im.window, kMinWindowWidth, kMinWindowHeight);
        int titleBar = 0;
        if (fit && SDL_GetWindowBordersSize(im.window, &titleBar, nullptr, nullptr, nullptr) == 0 && titleBar > 0) {
            // The title bar is known only once the window exists: make room for it.
            b = FitPortraitWindow(areas.front(), titleBar);
            SDL_SetWindowSize(im.window, b.w, b.h);
            SDL_SetWindowPosition(im.window, b.x, b.y);
        }
        im.RememberWindowed();
        im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (im.renderer == nullptr) im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_ACCELERATED);
        if (im.renderer == nullptr) im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_SOFTWARE);
        if (im.renderer == nullptr) {
            Log::Error(std::string("cannot create a renderer: ") + SDL_GetError());
            Shutdown();
            return false;
        }
        // SDL starts with text input on; only focused text fields want it.
        SDL_StopTextInput();
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            im.haptic = SDL_HapticOpen(0);
            im.hapticRumble = im.haptic != nullptr && SDL_HapticRumbleInit(im.haptic) == 0;
        }
    }
    SDL_SetRenderDrawBlendMode(im.renderer, SDL_BLENDMODE_BLEND);
    im.draw = std::make_unique<SdlRenderer>(im.renderer);
    im.draw->SetTargetFormat(im.surface != nullptr ? im.surface->format->format : SDL_GetWindowPixelFormat(im.window));
    im.draw->SetSoftwareSurface(im.surface);
    if (im.faultedIn.valid()) im.draw->SetTargetPending([faulted = im.faultedIn] { faulted.wait(); });
    im.wakeEvent = SDL_RegisterEvents(1);
    im.audio.Open(im.offscreen);
    return true;
}

void SdlBackend::Shutdown() {
    Impl& im = *_impl;
    im.ReapChildren();
    im.failedOpens.clear();  // nobody is left to tell
    if (!im.initialised) return;
    im.audio.Close();
    im.draw.reset();
    if (im.faultedIn.valid()) im.faultedIn.wait();  // before its pages go
    im.faultedIn = {};
    if (im.haptic != nullptr) SDL_HapticClose(im.haptic);
    im.haptic = nullptr;
    if (im.renderer != nullptr) SDL_DestroyRenderer(im.renderer);
    im.renderer = nullptr;
    if (im.surface != nullptr) SDL_FreeSurface(im.surface);
    im.surface = nullptr;
    if (im.surfacePixels != nullptr) munmap(im.surfacePixels, im.surfaceBytes);
    im.surfacePixels = nullptr;
    if (im.window != nullptr) SDL_DestroyWindow(im.window);
    im.window = nullptr;
    im.hasFrame = false;
    SDL_Quit();
    if (im.config.quitOnSignals) TerminationSignals::Uninstall();
    im.initialised = false;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Events
// ---------------------------------------------------------------------------------------

double SdlBackend::NowSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlBackend::PumpEvents(std::vector<InputEvent>& out, double waitSeconds) {
    Impl& im = *_impl;
    if (!im.initialised) return;
    im.ReapChildren();
    im.AnswerFailedOpens();
    SDL_Event e;
    size_t before = out.size();
    if (im.config.quitOnSignals && TerminationSignals::Take() != 0) {
        InputEvent quit;
        quit.type = InputEventType::Quit;
        out.push_back(quit);
    }
    while (SDL_PollEvent(&e) != 0) im.Translate(e, out);
    if (out.size() == before && waitSeconds > 0) {
        // An endless wait (or one beyond SDL's int milliseconds) sleeps until an event.
        const bool endless = !(waitSeconds < 1e6);
        const int ms = endless ? 0 : std::max(1, static_cast<int>(std::ceil(waitSeconds * 1000)));
        if ((endless ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, ms)) != 0) {
            im.Translate(e, out);
            while (SDL_PollEvent(&e) != 0) im.Translate(e, out);
        }
    }
}

void SdlBackend::Wake() {
    // SDL_PushEvent is thread-safe; an event nobody translates only ends the wait.
    const Uint32 type = _impl->wakeEvent;
    if (type == static_cast<Uint32>(-1) || type == 0) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    SDL_PushEvent(&e);
}

void SdlBackend::ExposeWindow() { _impl->stale = true; }

bool SdlBackend::NeedsRedraw() const {
    const Impl& im = *_impl;
    return im.stale || (im.draw && im.draw->HasNewArt());
}

void SdlBackend::PreloadImage(const std::string& file, Vec2i size) {
    if (_impl->draw) _impl->draw->Preload(file, size);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Frames and read-back
// ---------------------------------------------------------------------------------------

void SdlBackend::Present(const DrawList& list) {
    Impl& im = *_impl;
    if (!im.draw) return;
    // Only a target that still shows the last frame is redrawn where the frame changed.
    if (im.stale || !im.hasFrame) im.draw->Invalidate();
    im.draw->Draw(list);
    im.lastList = list;
    im.hasFrame = true;
    im.stale = false;
    SDL_RenderPresent(im.renderer);
}

bool SdlBackend::SaveScreenshot(const std::string& pngPath) {
    Impl& im = *_impl;
    if (!im.hasFrame) {
        Log::Warning("no frame to save as " + pngPath);
        return false;
    }
    // A window's back buffer is undefined after presenting, so draw the frame again; so
    // does art that was still rasterising.
    if (!im.offscreen) im.draw->Invalidate();
    if (im.draw->FinishLoads() || !im.offscreen) im.draw->Draw(im.lastList);
    return im.draw->SavePng(pngPath);
}

std::optional<std::string> SdlBackend::RenderPicture(const DrawList& list, Vec2i size, std::string& png) {
    return RenderPictureWithSdl(list, size, png);
}

std::optional<Color> SdlBackend::ReadPixel(Vec2i position) {
    Impl& im = *_impl;
    if (!im.hasFrame) return std::nullopt;
    if (!im.offscreen) im.draw->Invalidate();
    if (im.draw->FinishLoads() || !im.offscreen) im.draw->Draw(im.lastList);
    return im.draw->ReadPixel(position);
}

Vec2 SdlBackend::MeasureText(const std::string& font, float fontSize, const std::string& text, float wrapWidth) {
    if (!_impl->draw) return {0, 0};
    return _impl->draw->MeasureText(font, fontSize, text, wrapWidth);
}

Vec2i SdlBackend::ScreenSize() const { return _impl->OutputSize(); }

Rect SdlBackend::SafeArea() const {
    Vec2i size = _impl->OutputSize();
    return {0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
}

IAudioDevice& SdlBackend::Audio() { return _impl->audio; }

// ---------------------------------------------------------------------------------------
// [SECTION] OS services
// ---------------------------------------------------------------------------------------

void SdlBackend::OpenUrl(const std::string& url, std::function<void()> onFailed) {
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Warning(std::string("cannot open a browser (xdg-open): ") + std::strerror(rc));
        if (onFailed) _impl->failedOpens.push_back(std::move(onFailed));
        return;
    }
    _impl->children.push_back({pid, std::move(onFailed)});
}

bool SdlBackend::SetClipboardText(const std::string& text) {
    if (_impl->window == nullptr || SDL_SetClipboardText(text.c_str()) != 0) {
        Log::Warning(std::string("no clipboard to copy to: ") + (_impl->window ? SDL_GetError() : "no window"));
        return false;
    }
    return true;
}

std::optional<WindowBounds> SdlBackend::GetWindowBounds() const {
    if (_impl->window == nullptr) return std::nullopt;
    _impl->RememberWindowed();
    return _impl->windowed;
}

void SdlBackend::SetFullscreen(bool on) {
    Impl& im = *_impl;
    if (im.window == nullptr || on == IsFullscreen()) return;
    im.RememberWindowed();
    if (SDL_SetWindowFullscreen(im.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(std::string("cannot switch full screen: ") + SDL_GetError());
}

bool SdlBackend::IsFullscreen() const {
    return _impl->window != nullptr && (SDL_GetWindowFlags(_impl->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlBackend::Vibrate(int milliseconds) {
    Impl& im = *_impl;
    if (im.hapticRumble && milliseconds > 0) SDL_HapticRumblePlay(im.haptic, 0.5f, static_cast<Uint32>(milliseconds));
}

void SdlBackend::StartTextInput() {
    if (_impl->initialised) SDL_StartTextInput();
}

void SdlBackend::StopTextInput() {
    if (_impl->initialised) SDL_StopTextInput();
}

}  // namespace engine
