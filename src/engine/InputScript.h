// InputScript: scripted input for automation (`--input FILE`), played as real events.
//
// One action per line; "#" starts a comment, blank lines are ignored. `<t>` is seconds of
// game time from the start (Time::Now); coordinates are window pixels with the origin at
// the TOP-left, as in a screenshot (converted to the engine's y-up when fired):
//   <t> tap <x> <y>                         pointer down, then up the next frame
//   <t> drag <x1> <y1> <x2> <y2> <seconds>  down, a move every frame, up at the end
//   <t> press <path>                        tap at the centre of the object whose scene
//                                           path ends with <path> (see SetPathResolver)
//   <t> key <name>                          KeyDown + KeyUp (names of KeyFromName)
//   <t> text <string>                       TextInput with the rest of the line
//   <t> pause | resume | quit               the application events
//   <t> screenshot <file.png>               the frame presented at <t>
//   <t> realtime <seconds>                  from <t> on, for <seconds>, game time runs no
//                                           faster than the wall clock (frames wait), so
//                                           answers from other threads or processes (the
//                                           store's network) arrive as in a real session
// Actions fire at the first frame whose game time reaches <t>, in file order for equal
// times, through Engine::AddEventSource (the real input path). A press resolves its path
// when it fires; an unknown path or a failed screenshot is an error naming the file and
// line: the script stops, logs it, reports Failed() and sends Quit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"

namespace engine {

class Engine;

class InputScript {
public:
    // The latest time (and drag end) a script may name: a week of game time. Later ones
    // are refused when the script is read (their frame count would not fit a run).
    static constexpr double kMaxSeconds = 7 * 24 * 3600;
    // The longest realtime span one action may ask for.
    static constexpr double kMaxRealtimeSeconds = 600;

    // Finds the centre of the object whose scene path ends with the given path, in window
    // pixels with y up; none when there is no such (active) object.
    using PathResolver = std::function<std::optional<Vec2>(const std::string&)>;

    struct Action {
        enum class Kind { Tap, Drag, Press, Key, Text, Pause, Resume, Screenshot, Quit, Realtime };
        double time = 0;
        Kind kind = Kind::Tap;
        Vec2 from;            // Tap, Drag: top-left origin
        Vec2 to;              // Drag
        double duration = 0;  // Drag, Realtime
        KeyCode key = KeyCode::Unknown;
        std::string text;  // Press: path; Text: the text; Screenshot: the file
        int line = 0;
    };

    static void SetPathResolver(PathResolver resolver);
    static void ResetPathResolver();

    InputScript() = default;
    ~InputScript();
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;
    InputScript(InputScript&&) = delete;
    InputScript& operator=(InputScript&&) = delete;

    // Replaces the actions of `out`. On failure: a message "<file> line <n>: …".
    [[nodiscard]] static std::optional<std::string> Parse(const std::string& text, const std::string& fileName,
                                                          InputScript& out);
    [[nodiscard]] static std::optional<std::string> Load(const std::string& file, InputScript& out);

    // Starts playing on `engine` (which must outlive the attachment, or call Detach).
    void Attach(Engine& engine);
    void Detach();

    [[nodiscard]] const std::vector<Action>& Actions() const { return _actions; }
    // Every action fired, the last tap released, every drag and screenshot done.
    [[nodiscard]] bool Finished() const;
    [[nodiscard]] bool Failed() const { return !_error.empty(); }
    [[nodiscard]] const std::string& Error() const { return _error; }
    // Game time at which the last action ends (drags last their duration).
    [[nodiscard]] double EndTime() const;

private:
    void Collect(std::vector<InputEvent>& out);
    void TakeScreenshots();
    void Fail(std::vector<InputEvent>* out, std::string message);
    [[nodiscard]] Vec2 ToEngine(Vec2 topLeft) const;

    std::string _fileName;
    std::vector<Action> _actions;
    size_t _next = 0;
    std::vector<Vec2> _pendingUps;      // engine coordinates
    std::vector<size_t> _activeDrags;   // indexes into _actions
    std::vector<size_t> _pendingShots;  // indexes into _actions
    // A realtime span: game time until which frames are held to the wall clock, and the
    // game and wall times it started at.
    double _realtimeUntil = -1;
    double _realtimeGameStart = 0;
    double _realtimeWallStart = 0;
    std::string _error;
    Engine* _engine = nullptr;
    int _sourceId = 0;
    int _presentId = 0;
    int _busyId = 0;
    int _wakeId = 0;
};

}  // namespace engine
