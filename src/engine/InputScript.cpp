/*
 * Reads a text script into a time-sorted list of actions and plays it into an engine as input
 * events. Parse builds the list, Attach hooks the script into the engine, and from then on Collect
 * emits the events due in each frame while TakeScreenshots runs after presenting. The cursor _next
 * walks the list once, and three queues carry unfinished releases, drags and screenshots between
 * callbacks. Drags and screenshots are queued as indexes into _actions, so the list must not
 * change during play; Parse therefore detaches first. Runtime errors go through Fail, which ends
 * playback and asks the engine to quit.
 */
#include "engine/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Time.h"

namespace engine {
namespace {

// The wall clock, only for holding realtime spans to it (never for game logic).
double WallSeconds() {
    // A steady clock never jumps when the system time is adjusted. Its epoch is arbitrary, so only
    // differences between two readings mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One resolver is shared by all scripts. As a function-local static it is built on first use, so
// it can be set during static initialisation too.
InputScript::PathResolver& Resolver() {
    static InputScript::PathResolver resolver;
    return resolver;
}

// The whole token must be a finite number. strtod reports range errors only through errno, hence
// the reset before the call: "1e999" fails there, "12abc" fails because end stops at 'a', and
// "inf" or "nan" parse but fail isfinite.
std::optional<double> ParseNumber(const std::string& token) {
    if (token.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(token.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Drops the fraction, so limits print as "604800" and not "604800.000000".
std::string FormatSeconds(double seconds) { return std::to_string(static_cast<long long>(seconds)); }

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Slack for rounding in summed frame times: ten steps of 0.1 add up to just under 1, and without
// it an action at 1 would fire a frame late.
constexpr double kTimeEpsilon = 1e-9;

}  // namespace

void InputScript::SetPathResolver(PathResolver resolver) { Resolver() = std::move(resolver); }
// Leaves an empty function, which makes any later press action fail as if its object did not
// exist.
void InputScript::ResetPathResolver() { Resolver() = nullptr; }

// The engine's hooks capture this object's address, so they must be removed before it dies.
InputScript::~InputScript() { Detach(); }

// Returns nothing on success and a message on failure. The old actions are dropped before reading
// starts, so a failed parse leaves `out` detached and with no actions.
std::optional<std::string> InputScript::Parse(const std::string& text, const std::string& fileName, InputScript& out) {
    out.Detach();
    out._fileName = fileName;
    out._actions.clear();
    out._next = 0;
    out._pendingUps.clear();
    out._activeDrags.clear();
    out._pendingShots.clear();
    out._error.clear();

    // Collected locally and handed over only at the end, so `out` never holds part of a script.
    std::vector<Action> actions;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        auto where = [&](const std::string& msg) { return fileName + " line " + std::to_string(lineNo) + ": " + msg; };
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;

        std::istringstream words(line);
        std::string timeText, verb;
        words >> timeText >> verb;
        auto time = ParseNumber(timeText);
        if (!time || *time < 0) return where("bad time '" + timeText + "' (expected seconds >= 0)");
        if (*time > kMaxSeconds)
            return where("time '" + timeText + "' is past the longest script (" + FormatSeconds(kMaxSeconds) + " s)");
        if (verb.empty()) return where("missing action after the time");
        // The rest after the verb, for actions whose argument may hold spaces.
        std::string rest;
        {
            // The search starts past the time token, and only one separator is removed, so extra
            // leading spaces belong to the text: "2 text  hi" types " hi". Trailing blanks are
            // already gone through Trim.
            size_t p = line.find(verb, timeText.size());
            rest = line.substr(p + verb.size());
            if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.erase(0, 1);
        }
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        // Checks the argument count before converting, so after success the callers can index
        // `values` up to count - 1.
        auto numbers = [&](size_t count, std::vector<double>& values) -> std::optional<std::string> {
            if (args.size() != count) {
                return where("'" + verb + "' takes " + std::to_string(count) + " numbers, got " +
                             std::to_string(args.size()));
            }
            for (const auto& a : args) {
                auto v = ParseNumber(a);
                if (!v) return where("bad number '" + a + "' for '" + verb + "'");
                values.push_back(*v);
            }
            return std::nullopt;
        };

        Action a;
        a.time = *time;
        a.line = lineNo;
        std::vector<double> v;
        if (verb == "tap") {
            if (auto err = numbers(2, v)) return err;
            a.kind = Action::Kind::Tap;
            a.from = {static_cast<float>(v[0]), static_cast<float>(v[1])};
        } else if (verb == "drag") {
            if (auto err = numbers(5, v)) return err;
            if (v[4] < 0) return where("bad drag duration '" + args[4] + "' (expected seconds >= 0)");
            // The end is limited as well as the start: a 20 s drag at 604790 would end at 604810,
            // past 604800, and is refused.
            if (a.time + v[4] > kMaxSeconds)
                return where("drag ends past the longest script (" + FormatSeconds(kMaxSeconds) + " s)");
            a.kind = Action::Kind::Drag;
            a.from = {static_cast<float>(v[0]), static_cast<float>(v[1])};
            a.to = {static_cast<float>(v[2]), static_cast<float>(v[3])};
            a.duration = v[4];
        } else if (verb == "press") {
            if (args.size() != 1) return where("'press' takes one object path");
            a.kind = Action::Kind::Press;
            a.text = args[0];
        } else if (verb == "key") {
            if (args.size() != 1) return where("'key' takes one key name");
            a.kind = Action::Kind::Key;
            a.key = KeyFromName(args[0]);
            // This also refuses the literal name "Unknown", which is in the key table.
            if (a.key == KeyCode::Unknown) return where("unknown key '" + args[0] + "'");
        } else if (verb == "text") {
            if (rest.empty()) return where("'text' needs the text to type");
            a.kind = Action::Kind::Text;
            a.text = rest;
        } else if (verb == "screenshot") {
            if (args.size() != 1) return where("'screenshot' takes one file name");
            a.kind = Action::Kind::Screenshot;
            a.text = args[0];
        } else if (verb == "realtime") {
            if (auto err = numbers(1, v)) return err;
            if (v[0] < 0 || v[0] > kMaxRealtimeSeconds) {
                return where("bad realtime span '" + args[0] + "' (expected seconds from 0 to " +
                             FormatSeconds(kMaxRealtimeSeconds) + ")");
            }
            a.kind = Action::Kind::Realtime;
            a.duration = v[0];
        } else if (verb == "pause" || verb == "resume" || verb == "quit") {
            if (!args.empty()) return where("'" + verb + "' takes no arguments");
            a.kind = verb == "pause"    ? Action::Kind::Pause
                     : verb == "resume" ? Action::Kind::Resume
                                        : Action::Kind::Quit;
        } else {
            return where("unknown action '" + verb + "'");
        }
        actions.push_back(std::move(a));
    }
    // Collect stops at the first action that is not yet due, so times must ascend. The stable sort
    // keeps file order for equal times, and each action keeps its source line for error messages.
    std::stable_sort(actions.begin(), actions.end(), [](const Action& x, const Action& y) { return x.time < y.time; });
    out._actions = std::move(actions);
    return std::nullopt;
}

std::optional<std::string> InputScript::Load(const std::string& file, InputScript& out) {
    std::string why;
    auto text = ReadFileText(file, &why);
    if (!text) return "cannot read input script " + file + (why.empty() ? " (no such file)" : " (" + why + ")");
    return Parse(*text, file, out);
}

// Detaching first keeps a second call from leaving two sets of hooks. The cursor is not rewound,
// so attaching again continues where playback stopped; Parse is what resets it.
void InputScript::Attach(Engine& engine) {
    Detach();
    _engine = &engine;
    _sourceId = engine.AddEventSource([this](std::vector<InputEvent>& out) { Collect(out); });
    _presentId = engine.AddPresentHook([this] { TakeScreenshots(); });
    // A script stands in for a player's hand: a drag under way, a tap to release and a
    // screenshot to take need the next frame; between actions the loop may sleep until
    // the next one is due, as it would between a player's taps.
    _busyId = engine.AddBusyCheck(
        [this] { return !Failed() && (!_pendingUps.empty() || !_activeDrags.empty() || !_pendingShots.empty()); });
    // Reports the game time of the next action, or nothing once the list is used up or the script
    // has failed.
    _wakeId = engine.AddWakeCheck([this]() -> std::optional<double> {
        if (Failed() || _next >= _actions.size()) return std::nullopt;
        return _actions[_next].time;
    });
}

// May be called repeatedly, since _engine is null after the first call. Actions and queues are
// kept.
void InputScript::Detach() {
    // The engine may already be gone at shutdown; only a live one holds our hooks.
    if (_engine != nullptr && Engine::Current() == _engine) {
        _engine->RemoveHook(_sourceId);
        _engine->RemoveHook(_presentId);
        _engine->RemoveHook(_busyId);
        _engine->RemoveHook(_wakeId);
    }
    _engine = nullptr;
}

// A failed script counts as finished, so callers must check Failed() to tell the two apart. A
// realtime span still running does not delay this.
bool InputScript::Finished() const {
    return Failed() ||
           (_next >= _actions.size() && _pendingUps.empty() && _activeDrags.empty() && _pendingShots.empty());
}

// Scans every action because the last to start need not be the last to end: a 5 s drag at 1
// outlasts a tap at 3, giving 6.
double InputScript::EndTime() const {
    double end = 0;
    for (const auto& a : _actions) {
        const bool spans = a.kind == Action::Kind::Drag || a.kind == Action::Kind::Realtime;
        end = std::max(end, a.time + (spans ? a.duration : 0));
    }
    return end;
}

// The height is read on each call, so a resize during a drag affects its later points. In a window
// 600 pixels high, y = 100 becomes 500.
Vec2 InputScript::ToEngine(Vec2 topLeft) const {
    float height = _engine != nullptr ? static_cast<float>(_engine->Backend().ScreenSize().y) : 0.f;
    return {topLeft.x, height - topLeft.y};
}

// The first error wins. _error doubles as the failed flag, so the message must not be empty.
// Collect passes its event list and Quit joins that frame's events; TakeScreenshots has no list
// and passes null, so the engine is asked directly.
void InputScript::Fail(std::vector<InputEvent>* out, std::string message) {
    if (Failed()) return;
    _error = std::move(message);
    Log::Error("input script failed: " + _error);
    _pendingUps.clear();
    _activeDrags.clear();
    _pendingShots.clear();
    _next = _actions.size();
    InputEvent quit;
    quit.type = InputEventType::Quit;
    if (out != nullptr) {
        out->push_back(quit);
    } else if (_engine != nullptr) {
        _engine->RequestQuit();
    }
}

// The order within a frame matters: releases from the previous frame come first, then running
// drags advance, then newly due actions start. A tap is thus released before the next one presses.
void InputScript::Collect(std::vector<InputEvent>& out) {
    if (Failed()) return;
    const double now = Time::Now();
    if (now < _realtimeUntil) {
        // Hold this frame until the wall clock has caught up with game time.
        const double ahead = (now - _realtimeGameStart) - (WallSeconds() - _realtimeWallStart);
        // Sleeps for the lead of game time over wall time: 0.5 s played in 0.2 s real waits 0.3 s.
        // One frame waits at most 1 s; any lead left is measured again next frame.
        if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(ahead, 1.0)));
    }
    auto pointer = [&](InputEventType type, Vec2 position) {
        InputEvent ev;
        ev.type = type;
        ev.position = position;
        out.push_back(ev);
    };

    // Stored in engine coordinates at press time, so the release lands exactly where the press did
    // even if the window was resized.
    for (Vec2 p : _pendingUps) pointer(InputEventType::PointerUp, p);
    _pendingUps.clear();

    auto advanceDrags = [&] {
        for (auto it = _activeDrags.begin(); it != _activeDrags.end();) {
            const Action& a = _actions[*it];
            // For a drag at 2 lasting 4 s, progress at time 3 is 0.25, so x going from 100 to 300
            // is at 150.
            double progress = a.duration <= 0 ? 1.0 : (now - a.time) / a.duration;
            if (progress >= 1.0 - kTimeEpsilon) {
                // Frames rarely land exactly on the end time, so the last move goes to the exact
                // target before the release.
                pointer(InputEventType::PointerMove, ToEngine(a.to));
                pointer(InputEventType::PointerUp, ToEngine(a.to));
                it = _activeDrags.erase(it);
            } else {
                // Actions may fire up to kTimeEpsilon early, which can make progress slightly
                // negative.
                float t = static_cast<float>(std::max(progress, 0.0));
                Vec2 p = a.from + (a.to - a.from) * t;
                pointer(InputEventType::PointerMove, ToEngine(p));
                ++it;
            }
        }
    };
    advanceDrags();

    // A loop, because one long frame can make several actions due; all of them fire in this frame.
    while (_next < _actions.size() && _actions[_next].time <= now + kTimeEpsilon) {
        const Action& a = _actions[_next++];
        InputEvent ev;
        switch (a.kind) {
            case Action::Kind::Tap:
                pointer(InputEventType::PointerDown, ToEngine(a.from));
                _pendingUps.push_back(ToEngine(a.from));
                break;
            case Action::Kind::Drag:
                pointer(InputEventType::PointerDown, ToEngine(a.from));
                // Zero-length drags end in this frame; others move from the next one.
                if (a.duration <= 0) {
                    pointer(InputEventType::PointerMove, ToEngine(a.to));
                    pointer(InputEventType::PointerUp, ToEngine(a.to));
                } else {
                    // _next has already moved on, so the current action is at _next - 1.
                    _activeDrags.push_back(_next - 1);
                }
                break;
            case Action::Kind::Press: {
                std::optional<Vec2> centre;
                // The resolver already answers in y-up pixels, so its result skips ToEngine.
                // Having no resolver set is treated like an unknown path.
                if (Resolver()) centre = Resolver()(a.text);
                if (!centre) {
                    Fail(&out,
                         _fileName + " line " + std::to_string(a.line) + ": no object with path '" + a.text + "'");
                    // Events already added this frame stay in `out` ahead of the Quit.
                    return;
                }
                pointer(InputEventType::PointerDown, *centre);
                _pendingUps.push_back(*centre);
                break;
            }
            case Action::Kind::Key:
                // Down and up go out in the same frame, so the key is never held across frames.
                ev.type = InputEventType::KeyDown;
                ev.key = a.key;
                out.push_back(ev);
                ev.type = InputEventType::KeyUp;
                out.push_back(ev);
                break;
            case Action::Kind::Text:
                ev.type = InputEventType::TextInput;
                ev.text = a.text;
                out.push_back(ev);
                break;
            case Action::Kind::Pause:
                ev.type = InputEventType::Pause;
                out.push_back(ev);
                break;
            case Action::Kind::Resume:
                ev.type = InputEventType::Resume;
                out.push_back(ev);
                break;
            case Action::Kind::Quit:
                ev.type = InputEventType::Quit;
                out.push_back(ev);
                break;
            // Only queued here; the present hook saves it once this frame has been presented.
            case Action::Kind::Screenshot: _pendingShots.push_back(_next - 1); break;
            case Action::Kind::Realtime:
                // A new span replaces one still running. It ends by the script's time but measures
                // from the frame that actually started it.
                _realtimeUntil = a.time + a.duration;
                _realtimeGameStart = now;
                _realtimeWallStart = WallSeconds();
                break;
        }
    }
}

void InputScript::TakeScreenshots() {
    if (_engine == nullptr) return;
    // The list is moved out first because Fail clears _pendingShots, which must not happen to a
    // vector being iterated.
    auto shots = std::move(_pendingShots);
    _pendingShots.clear();
    for (size_t index : shots) {
        const Action& a = _actions[index];
        if (!_engine->Backend().SaveScreenshot(a.text)) {
            Fail(nullptr, _fileName + " line " + std::to_string(a.line) + ": cannot write screenshot " + a.text);
            // The first failed write drops the remaining screenshots of this frame.
            return;
        }
        Log::Info("screenshot written: " + a.text);
    }
}

}  // namespace engine
