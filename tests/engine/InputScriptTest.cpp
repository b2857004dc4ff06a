/*
 * Checks input scripts from text to delivered events: Parse turns lines into actions sorted by
 * time, Attach ties the script to an Engine, and running frames fires each action once game time
 * reaches it. Parse and Load return an error message, or nothing on success, while a failure
 * during play is kept in the script, logged and ends the run. ScriptRun records what the engine's
 * input hook receives, stamped with the frame number. The path resolver is shared by all scripts,
 * so tests that set one put the default back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// One line per delivered event: "<frame> <type> [x y | key | text]".
struct ScriptRun {
    HeadlessBackend* backend = nullptr;
    std::unique_ptr<Engine> engine;
    std::vector<std::string> seen;
    std::vector<std::string> app;

    ScriptRun() {
        auto b = std::make_unique<HeadlessBackend>();
        backend = b.get();
        engine = std::make_unique<Engine>(std::move(b));  // screen 540 x 960
        engine->AddInputHook([this](const InputEvent& e) {
            std::string line = std::to_string(Time::FrameCount()) + " ";
            char buf[64];
            switch (e.type) {
                case InputEventType::PointerDown: line += "down"; break;
                case InputEventType::PointerUp: line += "up"; break;
                case InputEventType::PointerMove: line += "move"; break;
                case InputEventType::KeyDown: line += std::string("keydown ") + KeyName(e.key); break;
                case InputEventType::KeyUp: line += std::string("keyup ") + KeyName(e.key); break;
                case InputEventType::TextInput: line += "text " + e.text; break;
                default: line += "other"; break;
            }
            if (e.type == InputEventType::PointerDown || e.type == InputEventType::PointerUp ||
                e.type == InputEventType::PointerMove) {
                // %g prints whole coordinates without decimals, so the expected lines can say "10
                // 900".
                std::snprintf(buf, sizeof buf, " %g %g", e.position.x, e.position.y);
                line += buf;
            }
            seen.push_back(line);
        });
    }
};

// Writes into the caller's vector through a reference, so that vector must still exist whenever
// the engine calls back.
class AppRecorder : public Behaviour {
public:
    explicit AppRecorder(std::vector<std::string>& out) : _out(out) {}
    void OnApplicationPause(bool paused) override {
        _out.push_back(std::to_string(Time::FrameCount()) + (paused ? " pause" : " resume"));
    }
    void OnApplicationQuit() override { _out.push_back(std::to_string(Time::FrameCount()) + " quit"); }

private:
    std::vector<std::string>& _out;
};

}  // namespace

TEST(InputScript, ParsesEveryActionAndSortsByTime) {
    InputScript script;
    const std::string text =
        "# a comment\n"
        "\n"
        "1.5 tap 10 20\n"
        "0.25 drag 0 0 100 50 0.5 # note\n";
    // "#" starts a comment only at the start of a line, so the last line has extra words.
    auto err = InputScript::Parse(text, "s.txt", script);
    ASSERT_TRUE(err);
    // The five numbers, then "#" and "note", make seven words. The words are counted before any is
    // read as a number, so the message gives the count and not a bad number.
    EXPECT_EQ(*err, "s.txt line 4: 'drag' takes 5 numbers, got 7");

    // The same script object is used again after the failed parse. The count of 9 below shows that
    // the tap read before that error was not kept.
    ASSERT_FALSE(
        InputScript::Parse("  # indented comment\r\n"
                           "1.5 tap 10 20\r\n"
                           "0.25 drag 0 0 100 50 0.5\n"
                           "2 press Button/SaveBtn\n"
                           "2 key enter\n"
                           "3 text 功德 and spaces\n"
                           "4 pause\n4 resume\n5 screenshot out.png\n6 quit\n",
                           "s.txt", script));
    const auto& a = script.Actions();
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[0].kind, InputScript::Action::Kind::Drag);
    // Sorting moves the 0.25 s drag to the front, but it keeps the line it was written on,
    // counting the comment line, so later errors can still name it.
    EXPECT_EQ(a[0].line, 3);
    EXPECT_EQ(a[0].to, (Vec2{100, 50}));
    EXPECT_DOUBLE_EQ(a[0].duration, 0.5);
    EXPECT_EQ(a[1].kind, InputScript::Action::Kind::Tap);
    // Press and key share time 2 and keep their written order, as pause and resume do at time 4.
    // Playback relies on this: resume must not come before pause.
    EXPECT_EQ(a[2].text, "Button/SaveBtn");
    EXPECT_EQ(a[3].key, KeyCode::Return);
    // The rest of the line is the text, so inner spaces survive while the "\r" of other lines is
    // stripped.
    EXPECT_EQ(a[4].text, "功德 and spaces");
    EXPECT_EQ(a[5].kind, InputScript::Action::Kind::Pause);
    EXPECT_EQ(a[7].text, "out.png");
    EXPECT_EQ(a[8].kind, InputScript::Action::Kind::Quit);
    EXPECT_DOUBLE_EQ(script.EndTime(), 6);
}

TEST(InputScript, ARealtimeSpanLastsPastItsStart) {
    InputScript script;
    ASSERT_FALSE(InputScript::Parse("2 realtime 3\n4 quit\n", "f", script));
    ASSERT_EQ(script.Actions().size(), 2u);
    EXPECT_EQ(script.Actions()[0].kind, InputScript::Action::Kind::Realtime);
    EXPECT_DOUBLE_EQ(script.Actions()[0].duration, 3);
    // The end is the latest finish, not the last start: 2 + 3 = 5 beats the quit at 4.
    EXPECT_DOUBLE_EQ(script.EndTime(), 5) << "a headless run plays the whole span";
}

TEST(InputScript, ParseErrorsNameFileAndLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"x tap 1 2", "f line 1: bad time 'x'"},
        {"-1 tap 1 2", "f line 1: bad time '-1'"},
        {"1", "f line 1: missing action"},
        {"\n\n1 jump", "f line 3: unknown action 'jump'"},
        {"1 tap 1", "f line 1: 'tap' takes 2 numbers, got 1"},
        {"1 tap 1 y", "f line 1: bad number 'y' for 'tap'"},
        {"1 drag 0 0 1 1 -2", "f line 1: bad drag duration '-2'"},
        {"1 key Hyper", "f line 1: unknown key 'Hyper'"},
        {"1 key", "f line 1: 'key' takes one key name"},
        {"1 press", "f line 1: 'press' takes one object path"},
        {"1 text", "f line 1: 'text' needs the text"},
        {"1 quit now", "f line 1: 'quit' takes no arguments"},
        {"1 screenshot", "f line 1: 'screenshot' takes one file name"},
        // Past a week of game time a run's frame count would overflow and play nothing.
        {"1 tap 1 2\n3.7e7 tap 1 2", "f line 2: time '3.7e7' is past the longest script (604800 s)"},
        {"604801 key Space", "f line 1: time '604801' is past the longest script"},
        {"604000 drag 0 0 1 1 900", "f line 1: drag ends past the longest script (604800 s)"},
        {"1e400 tap 1 2", "f line 1: bad time '1e400'"},
        {"1 realtime -1", "f line 1: bad realtime span '-1'"},
        {"1 realtime 601", "f line 1: bad realtime span '601'"},
        {"1 realtime", "f line 1: 'realtime' takes 1 numbers, got 0"},
    };
    for (const auto& c : cases) {
        InputScript script;
        // No message is expected to be whole: the table may give only its beginning.
        auto err = InputScript::Parse(c.text, "f", script);
        ASSERT_TRUE(err) << c.text;
        // With position 0, rfind can match only at the start, so this tests for a prefix.
        EXPECT_EQ(err->rfind(c.message, 0), 0u) << *err;
    }
    InputScript script;
    auto err = InputScript::Load("/nonexistent/script.txt", script);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "cannot read input script /nonexistent/script.txt (no such file)");
    // A folder read as a script was an empty script: a run that played nothing and passed.
    pbtest::TempDir dir;
    err = InputScript::Load(dir.Path(), script);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "cannot read input script " + dir.Path() + " (it is a folder)");
    // The limit is inclusive: 604800 itself still parses.
    EXPECT_TRUE(InputScript::Parse("604800 key Space", "f", script) == std::nullopt);
}

TEST(InputScript, FiresAtTheFrameWhoseGameTimeReachesItsTime) {
    ScriptRun run;
    std::vector<std::string> app;
    run.engine->AddBehaviour(std::make_shared<AppRecorder>(app));
    // Stands in for the lookup of a scene object by path; an empty result means that there is no
    // such object.
    InputScript::SetPathResolver([](const std::string& path) -> std::optional<Vec2> {
        if (path == "Button/SaveBtn") return Vec2{300, 400};
        return std::nullopt;
    });
    InputScript script;
    // dt 0.1: frame n has game time n * 0.1.
    ASSERT_FALSE(
        InputScript::Parse("0.2 tap 10 60\n"
                           "0.3 drag 0 960 100 860 0.2\n"
                           "0.6 press Button/SaveBtn\n"
                           "0.65 key Space\n"
                           "0.7 text 你好\n"
                           "0.8 pause\n0.8 resume\n"
                           "1.0 quit\n",
                           "s", script));
    script.Attach(*run.engine);
    // Waiting for its first action, a script does not keep the window busy: the loop may
    // sleep until it is due.
    EXPECT_FALSE(run.engine->IsBusy());
    ASSERT_TRUE(run.engine->SecondsUntilWake());
    // Game time is still 0, so the wait is the whole 0.2 s of the first action.
    EXPECT_NEAR(*run.engine->SecondsUntilWake(), 0.2, 1e-9);
    // The quit at 1.0 s ends the run at frame 10, well before the 100 frames allowed.
    run.engine->RunFrames(100, 0.1);
    EXPECT_FALSE(run.engine->IsBusy());
    // A tap is pressed on one frame and released on the next. The 0.2 s drag covers two frames, so
    // frame 4 is halfway: script y 910 becomes 50. The key due at 0.65 waits for frame 7, the
    // first at or past that time, and so shares it with the text due at 0.7.
    EXPECT_EQ(run.seen, (std::vector<std::string>{"2 down 10 900", "3 up 10 900",  // y flips: 960 - 60
                                                  "3 down 0 0", "4 move 50 50", "5 move 100 100", "5 up 100 100",
                                                  "6 down 300 400",
                                                  "7 up 300 400",  // the resolver's coordinates are y up already
                                                  "7 keydown Space", "7 keyup Space", "7 text 你好"}));
    // Resume fires on the same frame as pause, so a paused game does not stop the script from
    // going on.
    EXPECT_EQ(app, (std::vector<std::string>{"8 pause", "8 resume", "10 quit"}));
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(script.Failed());
    // Without this, later tests in the same process would still find the made-up button.
    InputScript::ResetPathResolver();
}

TEST(InputScript, UnknownPathFailsWhenItFiresAndQuits) {
    ScriptRun run;
    int resolved = 0;
    // The lambda refers to a local counter, so it must be taken out again before this test
    // returns.
    InputScript::SetPathResolver([&](const std::string&) -> std::optional<Vec2> {
        ++resolved;
        return std::nullopt;
    });
    InputScript script;
    ASSERT_FALSE(InputScript::Parse("0.5 press Missing/Btn\n0.6 tap 1 1\n", "s.txt", script));
    script.Attach(*run.engine);
    EXPECT_EQ(resolved, 0);  // nothing is resolved ahead of time
    LogCapture log;
    run.engine->RunFrames(100, 0.1);
    // One lookup only: the press is not tried again on later frames.
    EXPECT_EQ(resolved, 1);
    EXPECT_TRUE(script.Failed());
    EXPECT_EQ(script.Error(), "s.txt line 1: no object with path 'Missing/Btn'");
    EXPECT_TRUE(log.Has(LogLevel::Error, "input script failed: s.txt line 1: no object with path 'Missing/Btn'"));
    EXPECT_TRUE(run.engine->QuitRequested());
    // The tap due at 0.6 is dropped too, since a failed action ends the whole script.
    EXPECT_TRUE(run.seen.empty());
    InputScript::ResetPathResolver();
}

TEST(InputScript, ScreenshotOnHeadlessFailsNamingTheLine) {
    ScriptRun run;
    InputScript script;
    ASSERT_FALSE(InputScript::Parse("0.1 screenshot shot.png\n", "s.txt", script));
    script.Attach(*run.engine);
    LogCapture log;
    run.engine->RunFrames(5, 0.1);
    // The backend notes the request even though it cannot write the file, so a test can tell a
    // refused screenshot from one never asked for.
    EXPECT_EQ(run.backend->RequestedScreenshots(), (std::vector<std::string>{"shot.png"}));
    EXPECT_EQ(script.Error(), "s.txt line 1: cannot write screenshot shot.png");
    EXPECT_TRUE(log.Has(LogLevel::Warning, "headless backend has no pixels; screenshot not written: shot.png"));
}

TEST(InputScript, DetachStopsDelivery) {
    ScriptRun run;
    InputScript script;
    ASSERT_FALSE(InputScript::Parse("0.5 tap 1 1\n", "s", script));
    script.Attach(*run.engine);
    // Two frames reach only 0.2 s, so the tap due at 0.5 is still waiting when the script is
    // detached. The ten frames after it pass that time.
    run.engine->RunFrames(2, 0.1);
    script.Detach();
    run.engine->RunFrames(10, 0.1);
    EXPECT_TRUE(run.seen.empty());
    // Detaching does not count as playing to the end.
    EXPECT_FALSE(script.Finished());
}

// A script that waits for its next action lets the window loop sleep, as a player's pause
// would: a minute of script with three actions runs a handful of frames, not 3,600.
TEST(InputScript, AWaitingScriptLetsTheLoopSleep) {
    ScriptRun run;
    InputScript script;
    ASSERT_FALSE(InputScript::Parse("20 key Space\n40 tap 10 10\n60 quit\n", "s", script));
    script.Attach(*run.engine);
    int frames = 0;
    // Counts the frames that really run, to tell sleeping from idling through frames.
    run.engine->AddHook(FrameStage::Update, [&] { ++frames; });
    run.engine->Run(60);
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(script.Failed());
    // A frame may land a little past its due time, so this is a lower bound.
    EXPECT_GE(Time::Now(), 60.0);
    EXPECT_LE(frames, 20);
    // Frame 1 comes at once; each action's frame after a sleep of its own.
    EXPECT_EQ(run.seen, (std::vector<std::string>{"2 keydown Space", "2 keyup Space", "3 down 10 950", "4 up 10 950"}));
    script.Detach();
}
