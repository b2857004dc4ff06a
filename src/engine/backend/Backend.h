// Backend: the one seam between the engine and the machine.
//
// A backend is a window (or none), a renderer, an audio device, an input source, a
// monotonic clock and a few OS services. Two drivers implement it: HeadlessBackend
// (deterministic, no display, records what the game asked of the machine) and SdlBackend
// (the only code that includes SDL). Everything above this header sees engine types only.
//
// Coordinates: window pixels, y growing UPWARD, origin at the bottom-left corner.
// All calls happen on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"

namespace engine {

// ---------------------------------------------------------------------------------------
// [SECTION] Draw list: what the scene asks the renderer to draw this frame, in order.
// ---------------------------------------------------------------------------------------

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextRun {
    std::string text;  // UTF-8, markup already removed
    Color color;
    bool operator==(const TextRun&) const = default;
};

// One corner of a Triangles command: window pixels (y up), texture coordinates normalised
// with v down (0 = the top row of the image), straight-alpha colour.
struct Vertex2D {
    Vec2 position;
    Vec2 uv;
    Color color;
    bool operator==(const Vertex2D&) const = default;
};

enum class GeometryBlend { Normal, Additive };

struct DrawCommand {
    enum class Kind { Image, Text, PushClip, PopClip, Triangles } kind = Kind::Image;

    // Image and Text: the destination rectangle before rotation, window pixels (y up).
    Rect rect;
    float rotationDegrees = 0;  // counter-clockwise, around `pivot`
    Vec2 pivot;                 // window pixels
    Color color;                // multiplies the texture; alpha included

    // Image: `texture` is a file path (PNG or SVG) already resolved by the engine's sprite
    // cache; empty draws a plain `color` quad. `source` is the part of the texture in its
    // own pixels (y down, as in the file); w == 0 means the whole texture.
    std::string texture;
    Rect source;
    ImageType imageType = ImageType::Simple;
    float border[4] = {0, 0, 0, 0};  // Sliced: left, bottom, right, top, in texture pixels
    float borderScale = 1;           // Sliced: destination pixels per texture pixel of border
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;     // Filled: 0..1
    bool fillOrigin = false;  // Filled: false = from left/bottom, true = from right/top

    // Text: runs drawn one after another with `font` (a font file path) at `fontSize` pixels.
    std::vector<TextRun> runs;
    std::string font;
    float fontSize = 36;
    TextAlign align = TextAlign::MiddleCenter;
    bool wrap = true;  // wrap at rect.w; otherwise one line per explicit "\n"
    float lineSpacing = 1;
    Color outlineColor = Color::Clear();  // alpha 0: no outline
    float outlineWidth = 0;               // pixels

    // PushClip: `rect` clips everything until the matching PopClip (intersected with any
    // enclosing clip).

    // Triangles: `texture` (an image file, or a runtime texture's name, see
    // RuntimeTextures) sampled at the vertices' uvs and multiplied by their colours (the
    // colours already include `color`, kept for the record); `indices` three per triangle;
    // `blend` Normal is straight-alpha blending, Additive adds. `fillPhase` 0..1 mixes
    // the drawn colour toward white (not its alpha): a flash.
    std::vector<Vertex2D> vertices;
    std::vector<int> indices;
    GeometryBlend blend = GeometryBlend::Normal;
    float fillPhase = 0;

    bool operator==(const DrawCommand&) const = default;
};

struct DrawList {
    Color clearColor = Color::Black();
    std::vector<DrawCommand> commands;
    bool operator==(const DrawList&) const = default;
};

// ---------------------------------------------------------------------------------------
// [SECTION] Audio device
// ---------------------------------------------------------------------------------------

using ClipId = uint32_t;   // 0 = none
using VoiceId = uint32_t;  // 0 = none

class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    // True when no real device could be opened: every call still works and plays nothing.
    [[nodiscard]] virtual bool IsSilent() const = 0;
    // Loads a WAV or OGG file; 0 when it cannot be read (the caller logs).
    [[nodiscard]] virtual ClipId LoadClip(const std::string& file) = 0;
    virtual void UnloadClip(ClipId clip) = 0;                       // stops voices playing it
    [[nodiscard]] virtual float ClipLength(ClipId clip) const = 0;  // seconds; 0 when unknown
    // Starts a voice; 0 when none could be started. `volume` 0..1.
    virtual VoiceId Play(ClipId clip, float volume, bool loop) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual void SetPaused(VoiceId voice, bool paused) = 0;
    [[nodiscard]] virtual bool IsPlaying(VoiceId voice) const = 0;  // false once it ended
};

// ---------------------------------------------------------------------------------------
// [SECTION] Backend
// ---------------------------------------------------------------------------------------

// A window's place on the desktop: screen coordinates of its client area (top-left
// origin, points, title bar not included).
struct WindowBounds {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowBounds&) const = default;
};

struct BackendConfig {
    std::string title = "prayer-beads";
    Vec2i size = {540, 960};       // window or offscreen size in pixels
    bool renderOffscreen = false;  // headless: render into an offscreen software target
    // INT, TERM and HUP become a Quit event (TerminationSignals) while the driver runs.
    // Off by default: a test's engine leaves the process's signals alone.
    bool quitOnSignals = false;
    // A window without an asked size: placed back at `restore` when that still shows on a
    // display (PlaceRestoredWindow), else sized to the display's usable height at 9:16
    // (FitPortraitWindow); `size` is then ignored.
    bool fitToDisplay = false;
    std::optional<WindowBounds> restore = std::nullopt;
};

class IBackend {
public:
    virtual ~IBackend() = default;
    [[nodiscard]] virtual const char* Name() const = 0;  // "headless", "sdl"

    // Opens what the driver needs. False (with a logged error) when it cannot run at all;
    // a missing audio device is not a failure (silent device and a warning).
    [[nodiscard]] virtual bool Init(const BackendConfig& config) = 0;
    virtual void Shutdown() = 0;

    // Seconds of a monotonic clock. Headless: the manual clock.
    [[nodiscard]] virtual double NowSeconds() = 0;
    // The engine starts a frame of `dt` unscaled seconds (headless: advances its clock).
    virtual void BeginFrame(double dt) {}
    // Appends pending events to `out`. With `waitSeconds` > 0 and no event pending, blocks
    // up to that long for one (an idle game sleeps here instead of spinning); an infinite
    // `waitSeconds` blocks until an event or Wake.
    virtual void PumpEvents(std::vector<InputEvent>& out, double waitSeconds) = 0;
    // Ends a PumpEvents wait early. Safe from any thread; a no-op for a driver that never
    // blocks.
    virtual void Wake() {}
    // The frame on screen is out of date although the draw list did not change: art it
    // lacked has arrived, or the window system lost or resized the window's pixels. The
    // engine presents again when true; presenting clears it.
    [[nodiscard]] virtual bool NeedsRedraw() const { return false; }
    // Prepares the image file `file` for drawing at `size` pixels before it is first drawn
    // (vector art rasterised ahead, off the main thread). A driver that draws nothing
    // ignores it.
    virtual void PreloadImage(const std::string& file, Vec2i size) {}

    // Draws a frame and shows it. Headless without offscreen rendering draws nothing.
    virtual void Present(const DrawList& list) = 0;
    // Writes the last presented frame as PNG. False (logged) when there is no frame or
    // the file cannot be written.
    [[nodiscard]] virtual bool SaveScreenshot(const std::string& pngPath) = 0;
    // Reads one pixel of the last presented frame (window pixels, y up); none without one.
    [[nodiscard]] virtual std::optional<Color> ReadPixel(Vec2i position) = 0;
    // Draws `list` (window pixels of a picture of `size`, y up) into a picture of its own,
    // apart from the frames on screen, with the same art and fonts, and gives it as PNG
    // bytes in `png`. The error when it cannot; none when done.
    [[nodiscard]] virtual std::optional<std::string> RenderPicture(const DrawList& list, Vec2i size, std::string& png) {
        (void)list, (void)size, (void)png;
        return std::string(Name()) + " driver draws no pictures";
    }

    // Size of the text in pixels when drawn with `font` at `fontSize`; wrapped at
    // `wrapWidth` when > 0. Headless estimates from the character count.
    [[nodiscard]] virtual Vec2 MeasureText(const std::string& font, float fontSize, const std::string& text,
                                           float wrapWidth) = 0;

    [[nodiscard]] virtual Vec2i ScreenSize() const = 0;
    [[nodiscard]] virtual Rect SafeArea() const = 0;  // pixels, y up

    virtual IAudioDevice& Audio() = 0;

    // OS services. The engine has already checked the URL (http/https only).
    // `onFailed` (may be empty) runs on the main thread, once, when no browser took the
    // address: none could be started, or the opener reported a failure. Nothing runs on
    // success.
    virtual void OpenUrl(const std::string& url, std::function<void()> onFailed) = 0;
    // Puts `text` on the system clipboard; false (logged) when there is none.
    virtual bool SetClipboardText(const std::string& text) {
        (void)text;
        return false;
    }
    virtual void Vibrate(int milliseconds) = 0;
    virtual void StartTextInput() = 0;
    virtual void StopTextInput() = 0;
    // The engine was asked to quit (headless records it).
    virtual void OnQuitRequested() {}

    // The window's bounds the last time it was not full screen; none without a window.
    [[nodiscard]] virtual std::optional<WindowBounds> GetWindowBounds() const { return std::nullopt; }
    // Full screen on the window's display (desktop resolution) or back to the window.
    virtual void SetFullscreen(bool on) { (void)on; }
    [[nodiscard]] virtual bool IsFullscreen() const { return false; }
};

}  // namespace engine
