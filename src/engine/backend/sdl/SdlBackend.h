// SdlBackend: the SDL2 driver. A resizable window (or, with renderOffscreen, no window
// and a software renderer on an RGB888 surface), SDL_mixer audio, SDL_ttf text.
//
// Input: the left mouse button and the first touch are the one pointer; positions are
// converted to window pixels with y up. Window close -> Quit, minimise/restore ->
// Pause/Resume, focus changes, size changes -> Resized; exposure, size changes, restoring
// and lost render targets ask for the frame to be presented again (NeedsRedraw), as does
// art that arrived from the worker. Screenshots and read-back first wait for art still
// rasterising, so they show the finished picture. A window asked to fit the display
// starts at its usable height at 9:16 (or where it was left), never below 360 x 640; full
// screen (SetFullscreen) takes the desktop's resolution. OpenUrl runs xdg-open without a
// shell (the URL is one argv element) and reaps it later; a failure to start it or a
// non-zero exit is reported through the caller's onFailed when the next events are pumped. This header includes no SDL
// type so that the composition root can create the driver without SDL headers.
#pragma once

#include <memory>
#include <vector>

#include "engine/backend/Backend.h"

namespace engine {

class SdlBackend final : public IBackend {
public:
    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    [[nodiscard]] const char* Name() const override { return "sdl"; }
    [[nodiscard]] bool Init(const BackendConfig& config) override;
    void Shutdown() override;
    [[nodiscard]] double NowSeconds() override;
    void PumpEvents(std::vector<InputEvent>& out, double waitSeconds) override;
    void Wake() override;
    [[nodiscard]] bool NeedsRedraw() const override;
    void PreloadImage(const std::string& file, Vec2i size) override;
    void Present(const DrawList& list) override;
    [[nodiscard]] bool SaveScreenshot(const std::string& pngPath) override;
    [[nodiscard]] std::optional<Color> ReadPixel(Vec2i position) override;
    // On a software surface of its own (RenderPictureWithSdl), so the window is untouched.
    [[nodiscard]] std::optional<std::string> RenderPicture(const DrawList& list, Vec2i size, std::string& png) override;
    [[nodiscard]] Vec2 MeasureText(const std::string& font, float fontSize, const std::string& text,
                                   float wrapWidth) override;
    [[nodiscard]] Vec2i ScreenSize() const override;
    [[nodiscard]] Rect SafeArea() const override;
    IAudioDevice& Audio() override;
    void OpenUrl(const std::string& url, std::function<void()> onFailed) override;
    bool SetClipboardText(const std::string& text) override;
    void Vibrate(int milliseconds) override;
    void StartTextInput() override;
    void StopTextInput() override;
    [[nodiscard]] std::optional<WindowBounds> GetWindowBounds() const override;
    void SetFullscreen(bool on) override;
    [[nodiscard]] bool IsFullscreen() const override;

    [[nodiscard]] bool IsOffscreen() const;
    // As if the window system had lost the window's pixels: NeedsRedraw until the next
    // Present (benchmarks of drawing a still screen).
    void ExposeWindow();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
