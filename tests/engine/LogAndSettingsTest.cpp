/*
 * Checks the engine's shared services: logging, game time, settings and file reading. Log, Time,
 * Settings and Resources are used through static calls, so what one test leaves behind reaches the
 * next; the settings and time tests therefore reset before and after. The file tests build small
 * folders in a temporary directory and check both the text returned and the reason for a refusal.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <filesystem>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "support/TestSupport.h"

using namespace engine;

TEST(Log, CaptureSeesExactMessagesAndNests) {
    LogCapture outer;
    Log::Info("one");
    {
        // The innermost capture takes the messages while it lives; when it goes out of scope, the
        // outer one receives them again.
        LogCapture inner;
        Log::Warning("two");
        EXPECT_TRUE(inner.Has(LogLevel::Warning, "two"));
        EXPECT_EQ(inner.Count(LogLevel::Info, "one"), 0);
    }
    Log::Error("three");
    EXPECT_TRUE(outer.Has(LogLevel::Info, "one"));
    // "two" went to the inner capture alone and is not passed on when that one ends.
    EXPECT_FALSE(outer.Has(LogLevel::Warning, "two"));
    EXPECT_EQ(outer.CountContaining(LogLevel::Error, "thr"), 1);
}

TEST(Time, ScaledAndUnscaledAdvanceSeparately) {
    Time::Reset();
    Time::BeginFrame(0.5);
    Time::SetTimeScale(0);
    Time::BeginFrame(0.25);
    // With scale 0 the second frame adds nothing to game time, which stays at 0.5, while unscaled
    // time reaches 0.5 + 0.25. The frame is still counted.
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.f);
    EXPECT_DOUBLE_EQ(Time::Now(), 0.5);
    EXPECT_DOUBLE_EQ(Time::UnscaledNow(), 0.75);
    EXPECT_EQ(Time::FrameCount(), 2);
    Time::BeginFrame(-1);  // a clock that went backwards counts as a zero frame
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.f);
    Time::Reset();
}

TEST(Settings, UserFileOverridesAndNestedKeysFlatten) {
    pbtest::TempDir dir;
    pbtest::WriteFile(dir.File("build.json"), R"({"store": {"clientId": "abc", "region": 1}, "flag": true})");
    pbtest::WriteFile(dir.File("user.json"), R"({"store": {"clientId": "mine"}})");
    Settings::Reset();
    // Files merge key by key, not object by object: the user's "store" replaces clientId but
    // leaves region from the build file.
    ASSERT_FALSE(Settings::Load(dir.File("build.json"), dir.File("user.json")));
    EXPECT_EQ(Settings::GetString("store.clientId"), "mine");
    EXPECT_EQ(Settings::GetInt("store.region"), 1);
    EXPECT_TRUE(Settings::GetBool("flag"));
    Settings::Reset();
}

TEST(Settings, NumbersReadAsTheStandardConversionsReadThemAndAnythingElseGivesTheFallback) {
    // No row holds a real -1, since it could not be told from the fallback.
    struct Case {
        const char* value;
        int asInt;  // -1: the fallback
        double asDouble;
    };
    // Leading space is accepted but trailing space is not, because the whole value must be used
    // up. Integers are read in base ten, so "0x10" stops at the x and falls back, while the double
    // reading takes it as hexadecimal 16. Values out of range fall back as well: 2147483648 is one
    // past the largest int, and 1e-400 is too small for a double.
    const Case cases[] = {
        {"42", 42, 42},
        {" 42", 42, 42},
        {"+7", 7, 7},
        {"-2147483648", INT_MIN, -2147483648.0},
        {"2147483648", -1, 2147483648.0},
        {"99999999999999999999", -1, 1e20},
        {"42x", -1, -1},
        {"42 ", -1, -1},
        {"", -1, -1},
        {"yes", -1, -1},
        {"0x10", -1, 16},
        {"2.5", -1, 2.5},
        {"1e3", -1, 1000},
        {"1e400", -1, -1},
        {"1e-400", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Settings::Reset();
        Settings::Set("n", c.value);
        EXPECT_EQ(Settings::GetInt("n", -1), c.asInt);
        EXPECT_DOUBLE_EQ(Settings::GetDouble("n", -1), c.asDouble);
    }
    // The word itself is a valid double, unlike 1e400 above, which overflows and gives the
    // fallback.
    Settings::Set("n", "inf");
    EXPECT_TRUE(std::isinf(Settings::GetDouble("n", -1)));
    EXPECT_EQ(Settings::GetInt("missing", 5), 5);
    EXPECT_EQ(Settings::GetDouble("missing", 0.5), 0.5);
    Settings::Reset();
}

TEST(Settings, MalformedFilesNameFileLineAndKey) {
    // The expected part starts at the colon after the file name, so each row fixes the line number
    // as well as the reason.
    struct Case {
        std::string text;
        const char* expectedPart;
    };
    const Case cases[] = {
        {"{\n  \"a\": \"x\",\n  \"b\": \n}", ":4: not valid JSON"},
        {"{\n  \"list\": [1, 2]\n}", ":2: key \"list\": expected a string, number or boolean"},
        {"[1]", ":1: the settings must be a JSON object"},
        {"{\n  \"save\": {\n    \"slot\": 1e400\n  }\n}", ":3: key \"save.slot\": a number out of range"},
        {"{\"a\": -1e999}", ":1: key \"a\": a number out of range"},
        // Flattening walks the nesting: 10,000 levels must be refused before it.
        {"{\"a\":" + std::string(10000, '[') + std::string(10000, ']') + "}", ":1: not valid JSON (nested deeper than"},
        {"\n{\"a\":" + std::string(20000, '['), ":2: not valid JSON (nested deeper than"},
    };
    for (const auto& c : cases) {
        Settings::Reset();
        // Set before the failing load to show that a bad file leaves earlier settings in place.
        Settings::Set("kept", "yes");
        auto err = Settings::LoadText(c.text, "settings.json");
        // Cut to 60 characters, since the deeply nested rows are some 20,000 long.
        ASSERT_TRUE(err) << c.text.substr(0, 60);
        EXPECT_NE(err->find(std::string("settings.json") + c.expectedPart), std::string::npos) << *err;
        EXPECT_EQ(Settings::GetString("kept"), "yes");  // nothing loaded before is lost
    }
    Settings::Reset();
}

TEST(Resources, FindsByPathWithoutExtensionAndRefusesEscapes) {
    pbtest::TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/TextAsset/Config");
    pbtest::WriteFile(dir.Path() + "/TextAsset/Config/CfgLevel.txt", "1={}");
    // Has no extension, so "../secret" would match it by its exact name; the refusals below cannot
    // be put down to a missing file.
    pbtest::WriteFile(dir.Path() + "/secret", "no");
    std::filesystem::create_directories(dir.Path() + "/root");
    Resources::SetRoot(dir.Path());
    EXPECT_EQ(Resources::LoadText("TextAsset/Config/CfgLevel").value_or(""), "1={}");
    EXPECT_FALSE(Resources::LoadText("TextAsset/Config/Missing"));
    // Moving the root one level down leaves the file just outside it, reachable only by climbing
    // or by an absolute path.
    Resources::SetRoot(dir.Path() + "/root");
    EXPECT_FALSE(Resources::LoadText("../secret"));
    EXPECT_FALSE(Resources::LoadText(dir.Path() + "/secret"));
}

// A named pipe with no writer would block a plain open for ever; nothing but a regular
// file is read, and a data file's link must stay inside its folder.
TEST(Resources, OnlyRegularFilesAreReadAndDataLinksStayInTheirFolder) {
    namespace fs = std::filesystem;
    pbtest::TempDir dir;
    const std::string data = dir.File("data");
    fs::create_directories(data + "/folder");
    pbtest::WriteFile(data + "/plain", "text");
    pbtest::WriteFile(dir.File("outside"), "secret");
    // Fails the test at once if the pipe cannot be made, since the rows for it would then mean
    // nothing.
    ASSERT_EQ(::mkfifo((data + "/pipe").c_str(), 0600), 0);
    fs::create_symlink(data + "/plain", data + "/link-in");
    fs::create_symlink(dir.File("outside"), data + "/link-out");
    // A relative target is resolved from the link's own folder, so this reaches the same outside
    // file as link-out.
    fs::create_symlink("../outside", data + "/link-up");
    // Stays inside the folder, so only a check of what the link leads to can refuse it.
    fs::create_symlink(data + "/pipe", data + "/link-to-pipe");
    // A missing file gives no text and an empty reason, which is how callers tell it from a file
    // that exists but is refused. The two link rows that leave the folder are where the readers
    // differ: the plain one returns "secret", the data one refuses.
    struct Case {
        const char* name;
        const char* text;  // nullptr: refused
        const char* why;   // ReadFileText's reason, then ReadDataFileText's
        const char* dataWhy;
    } cases[] = {
        {"plain", "text", "", ""},
        {"missing", nullptr, "", ""},
        {"folder", nullptr, "it is a folder", "it is a folder"},
        {"pipe", nullptr, "it is a named pipe", "it is a named pipe"},
        {"link-in", "text", "", ""},
        {"link-to-pipe", nullptr, "it is a named pipe", "it is a named pipe"},
        {"link-out", "secret", "", "it is a symbolic link out of the data folder"},
        {"link-up", "secret", "", "it is a symbolic link out of the data folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = data + "/" + c.name;
        // Starts with a marker so that a reader that left the reason untouched would be noticed;
        // on success it must be set to empty.
        std::string why = "unset";
        auto text = ReadFileText(file, &why);
        // Text is expected only where this reader has no reason to refuse; otherwise the result
        // must be empty.
        EXPECT_EQ(text.value_or("<none>"), c.text && !(std::string(c.why).size()) ? c.text : "<none>");
        EXPECT_EQ(why, c.why);
        auto dataText = ReadDataFileText(file, data, &why);
        EXPECT_EQ(dataText.value_or("<none>"), c.text && !std::string(c.dataWhy).size() ? c.text : "<none>");
        EXPECT_EQ(why, c.dataWhy);
    }
    // A user settings file that is a pipe stops the start with its name, not a hang.
    Settings::Reset();
    pbtest::WriteFile(dir.File("build.json"), R"({"a": "b"})");
    // The build file is valid, so the error can come only from the user file.
    auto err = Settings::Load(dir.File("build.json"), data + "/pipe");
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, data + "/pipe: cannot be read (it is a named pipe)");
    Settings::Reset();
}
