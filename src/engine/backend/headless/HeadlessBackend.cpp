/*
 * Stands in for a window system by keeping plain state: injected input waits in a queue until
 * PumpEvents hands it over, and output calls are stored for later inspection. Time is a number
 * that moves only when a frame begins, a wait passes or the caller advances it, so runs are
 * repeatable. The audio device reads the same number, which keeps sound and frames in step. Init
 * and Shutdown matter only for the screen size and the signal handlers.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include "engine/backend/TerminationSignals.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/backend/BackendUtil.h"

namespace engine {

// The lambda reads `_clock` at each call, so the device sees every later advance. It captures
// `this`, which is valid as the device is a member.
HeadlessBackend::HeadlessBackend() : _audio([this] { return _clock; }) {}

bool HeadlessBackend::Init(const BackendConfig& config) {
    // Refused before anything is stored, so a failed Init leaves the size and the signal handlers
    // as they were.
    if (config.size.x <= 0 || config.size.y <= 0) {
        Log::Error("headless backend: invalid screen size " + std::to_string(config.size.x) + "x" +
                   std::to_string(config.size.y));
        return false;
    }
    _size = config.size;
    _quitOnSignals = config.quitOnSignals;
    if (_quitOnSignals) TerminationSignals::Install();
    return true;
}

void HeadlessBackend::Shutdown() {
    if (_quitOnSignals) TerminationSignals::Uninstall();
    // Clearing the flag makes a second call do nothing, which matters because the destructor calls
    // Shutdown again.
    _quitOnSignals = false;
}

HeadlessBackend::~HeadlessBackend() { Shutdown(); }

void HeadlessBackend::PumpEvents(std::vector<InputEvent>& out, double waitSeconds) {
    // The quit joins the end of the queue, so input injected earlier is delivered first.
    if (_quitOnSignals && TerminationSignals::Take() != 0) {
        InputEvent quit;
        quit.type = InputEventType::Quit;
        _queue.push_back(quit);
    }
    // With events waiting, the call returns at once and the clock stands still, whatever wait was
    // asked for.
    if (_queue.empty()) {
        // Nothing will ever arrive while we "block": the wait passes in full (an endless
        // one passes no time: the caller finds nothing has changed).
        if (waitSeconds > 0 && std::isfinite(waitSeconds)) _clock += waitSeconds;
        return;
    }
    for (auto& ev : _queue) out.push_back(std::move(ev));
    _queue.clear();
}

void HeadlessBackend::Present(const DrawList& list) {
    _lastDrawList = list;
    ++_presentCount;
    // The new frame answers an exposure, so NeedsRedraw turns false again.
    _exposed = false;
}

bool HeadlessBackend::SaveScreenshot(const std::string& pngPath) {
    _screenshots.push_back(pngPath);
    Log::Warning("headless backend has no pixels; screenshot not written: " + pngPath);
    return false;
}

std::optional<std::string> HeadlessBackend::RenderPicture(const DrawList& list, Vec2i size, std::string& png) {
    // Stored before the renderer is looked for, so a refused picture is still listed in Pictures.
    _pictures.push_back({size, list});
    png.clear();
    if (!_pictureRenderer) return std::string("the headless driver has no picture renderer");
    return _pictureRenderer(list, size, png);
}

// Wrapping and measuring share one width function, so line breaks and the result agree. At font
// size 20, "ab" on one line measures 2 x 0.55 x 20 = 22 wide and 1.2 x 20 = 24 high; two CJK
// glyphs are 40 wide.
Vec2 HeadlessBackend::MeasureText(const std::string& font, float fontSize, const std::string& text, float wrapWidth) {
    auto width = [fontSize](std::string_view piece) {
        float w = 0;
        size_t pos = 0;
        while (pos < piece.size()) w += (IsCjk(DecodeUtf8(piece, pos)) ? 1.0f : 0.55f) * fontSize;
        return w;
    };
    float maxWidth = 0;
    auto lines = WrapLines(text, wrapWidth, width);
    for (auto [b, e] : lines) maxWidth = std::max(maxWidth, width(std::string_view(text).substr(b, e - b)));
    return {maxWidth, static_cast<float>(lines.size()) * 1.2f * fontSize};
}

Rect HeadlessBackend::SafeArea() const {
    // Without an override the area follows `_size`, so it changes with SetScreenSize; an override
    // stays as set.
    if (_hasSafeArea) return _safeArea;
    return {0, 0, static_cast<float>(_size.x), static_cast<float>(_size.y)};
}

void HeadlessBackend::StartTextInput() {
    _textInput = true;
    // Counts calls, not changes of state: starting twice in a row counts two.
    ++_textInputStarts;
}

void HeadlessBackend::StopTextInput() {
    _textInput = false;
    ++_textInputStops;
}

// The frames run inside this call, so their effects can be checked as soon as it returns.
void HeadlessBackend::Step(int frames, double dt) {
    if (Engine* engine = Engine::Current()) engine->RunFrames(frames, dt);
}

void HeadlessBackend::InjectPointerDown(Vec2 position) {
    InputEvent ev;
    ev.type = InputEventType::PointerDown;
    ev.position = position;
    InjectEvent(ev);
}

void HeadlessBackend::InjectPointerUp(Vec2 position) {
    InputEvent ev;
    ev.type = InputEventType::PointerUp;
    ev.position = position;
    InjectEvent(ev);
}

void HeadlessBackend::InjectPointerMove(Vec2 position) {
    InputEvent ev;
    ev.type = InputEventType::PointerMove;
    ev.position = position;
    InjectEvent(ev);
}

void HeadlessBackend::InjectTap(Vec2 position) {
    InjectPointerDown(position);
    InjectPointerUp(position);
}

void HeadlessBackend::InjectKey(KeyCode key) {
    InputEvent ev;
    ev.type = InputEventType::KeyDown;
    ev.key = key;
    InjectEvent(ev);
    // The same event is reused; the queue holds copies, so the queued KeyDown does not change.
    ev.type = InputEventType::KeyUp;
    InjectEvent(ev);
}

void HeadlessBackend::InjectText(const std::string& text) {
    InputEvent ev;
    ev.type = InputEventType::TextInput;
    ev.text = text;
    InjectEvent(ev);
}

// ScreenSize answers the new size at once, while the Resized event waits for the next PumpEvents.
void HeadlessBackend::SetScreenSize(Vec2i size) {
    _size = size;
    InputEvent ev;
    ev.type = InputEventType::Resized;
    ev.size = size;
    InjectEvent(ev);
}

void HeadlessBackend::SetSafeArea(Rect area) {
    _hasSafeArea = true;
    _safeArea = area;
}

}  // namespace engine
