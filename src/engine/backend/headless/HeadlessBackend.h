// HeadlessBackend: the deterministic driver. No window, no pixels, no sound: a manual
// clock, injected input and records of everything the game asked of the machine.
//
// The clock starts at 0 and advances by each frame's dt (BeginFrame) and by the waits
// of PumpEvents when nothing is queued, so Engine::Run also works on it. Injected events
// are delivered by the next PumpEvents, in injection order. Positions are window pixels
// with y up. MeasureText estimates: CJK glyphs 1.0 x fontSize wide, others 0.55 x,
// lines 1.2 x fontSize high. Works without Init (the defaults of BackendConfig). Wake,
// exposure (ExposeWindow) and preloads are recorded.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/headless/HeadlessAudioDevice.h"

namespace engine {

class HeadlessBackend final : public IBackend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // [SECTION] IBackend
    [[nodiscard]] const char* Name() const override { return "headless"; }
    [[nodiscard]] bool Init(const BackendConfig& config) override;
    void Shutdown() override;
    [[nodiscard]] double NowSeconds() override { return _clock; }
    void BeginFrame(double dt) override { _clock += dt; }
    void PumpEvents(std::vector<InputEvent>& out, double waitSeconds) override;
    void Present(const DrawList& list) override;
    // Always false with a warning: this driver has no pixels (offscreen rendering is the
    // SDL driver's renderOffscreen mode).
    [[nodiscard]] bool SaveScreenshot(const std::string& pngPath) override;
    [[nodiscard]] std::optional<Color> ReadPixel(Vec2i position) override { return std::nullopt; }
    // Recorded (Pictures); drawn by the picture renderer when one is set, else refused.
    [[nodiscard]] std::optional<std::string> RenderPicture(const DrawList& list, Vec2i size, std::string& png) override;
    [[nodiscard]] Vec2 MeasureText(const std::string& font, float fontSize, const std::string& text,
                                   float wrapWidth) override;
    [[nodiscard]] Vec2i ScreenSize() const override { return _size; }
    [[nodiscard]] Rect SafeArea() const override;
    IAudioDevice& Audio() override { return _audio; }
    // Recorded; with SetBrowserAvailable(false) the address is also answered as not opened.
    void OpenUrl(const std::string& url, std::function<void()> onFailed) override {
        _openedUrls.push_back(url);
        if (!_browser && onFailed) onFailed();
    }
    bool SetClipboardText(const std::string& text) override {
        _clipboard = text;
        return true;
    }
    void Vibrate(int milliseconds) override { _vibrations.push_back(milliseconds); }
    void StartTextInput() override;
    void StopTextInput() override;
    void OnQuitRequested() override { ++_quitRequests; }
    void Wake() override { _wakes.fetch_add(1, std::memory_order_relaxed); }
    [[nodiscard]] bool NeedsRedraw() const override { return _exposed; }
    void PreloadImage(const std::string& file, Vec2i size) override { _preloads.push_back({file, size}); }
    void SetFullscreen(bool on) override { _fullscreen = on; }
    [[nodiscard]] bool IsFullscreen() const override { return _fullscreen; }

    // [SECTION] Driving
    // Runs `frames` frames of `dt` seconds on the current Engine (none: does nothing).
    void Step(int frames = 1, double dt = 1.0 / 60);
    void AdvanceClock(double seconds) { _clock += seconds; }
    void InjectEvent(const InputEvent& event) { _queue.push_back(event); }
    void InjectPointerDown(Vec2 position);
    void InjectPointerUp(Vec2 position);
    void InjectPointerMove(Vec2 position);
    // A press and a release at the same place, delivered in the same frame.
    void InjectTap(Vec2 position);
    void InjectKey(KeyCode key);  // down then up
    void InjectText(const std::string& text);
    // Changes the screen and queues a Resized event.
    void SetScreenSize(Vec2i size);
    // Overrides the safe area (default: the whole screen).
    void SetSafeArea(Rect area);
    // As if the window system had lost the window's pixels: NeedsRedraw until the next
    // Present.
    void ExposeWindow() { _exposed = true; }

    // What draws pictures for this driver (the composition root gives it SDL's software
    // renderer, which needs no display); none by default.
    using PictureRenderer = std::function<std::optional<std::string>(const DrawList&, Vec2i, std::string&)>;
    void SetPictureRenderer(PictureRenderer renderer) { _pictureRenderer = std::move(renderer); }

    // [SECTION] Records
    [[nodiscard]] const std::vector<int>& Vibrations() const { return _vibrations; }
    [[nodiscard]] const std::vector<std::string>& OpenedUrls() const { return _openedUrls; }
    // A machine without a browser (every address fails to open); true by default.
    void SetBrowserAvailable(bool available) { _browser = available; }
    [[nodiscard]] const std::string& Clipboard() const { return _clipboard; }
    [[nodiscard]] int QuitRequests() const { return _quitRequests; }
    [[nodiscard]] HeadlessAudioDevice& HeadlessAudio() { return _audio; }
    [[nodiscard]] bool TextInputActive() const { return _textInput; }
    [[nodiscard]] int TextInputStarts() const { return _textInputStarts; }
    [[nodiscard]] int TextInputStops() const { return _textInputStops; }
    [[nodiscard]] const DrawList& LastDrawList() const { return _lastDrawList; }
    [[nodiscard]] int PresentCount() const { return _presentCount; }
    [[nodiscard]] const std::vector<std::string>& RequestedScreenshots() const { return _screenshots; }
    // Wake calls, ever (any thread).
    [[nodiscard]] int Wakes() const { return _wakes.load(std::memory_order_relaxed); }
    struct Preload {
        std::string file;
        Vec2i size;
    };
    [[nodiscard]] const std::vector<Preload>& Preloads() const { return _preloads; }
    struct Picture {
        Vec2i size;
        DrawList list;
    };
    [[nodiscard]] const std::vector<Picture>& Pictures() const { return _pictures; }

private:
    std::atomic<int> _wakes{0};
    bool _exposed = false;
    std::vector<Preload> _preloads;
    std::vector<Picture> _pictures;
    PictureRenderer _pictureRenderer;
    double _clock = 0;
    Vec2i _size = {540, 960};
    bool _quitOnSignals = false;
    bool _hasSafeArea = false;
    Rect _safeArea;
    std::deque<InputEvent> _queue;
    HeadlessAudioDevice _audio;
    std::vector<int> _vibrations;
    std::vector<std::string> _openedUrls;
    std::vector<std::string> _screenshots;
    int _quitRequests = 0;
    bool _fullscreen = false;
    bool _browser = true;
    std::string _clipboard;
    bool _textInput = false;
    int _textInputStarts = 0;
    int _textInputStops = 0;
    DrawList _lastDrawList;
    int _presentCount = 0;
};

}  // namespace engine
