/*
 * Exercises Platform's static services with a HeadlessBackend owned by a live Engine and also with
 * no engine, where fixed defaults must come back. Platform's state outlives a test, so tests that
 * choose a data folder call Reset before and after and work in a temporary one. Setting the same
 * folder again forces a read of prefs.json, which tells stored values from remembered ones.
 * Damaged files are planted by hand and judged by the returned values, the captured log and what
 * is left on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "support/TestSupport.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Reset comes before SetDataFolder, since the reverse order would drop the choice. The folder lies
// two missing levels down, so its parents have to be created too. TearDown runs before dir is
// destroyed, so Platform has let go of the folder by then.
struct PlatformFixture : ::testing::Test {
    pbtest::TempDir dir;
    void SetUp() override {
        Platform::Reset();
        Platform::SetDataFolder(dir.File("data/nested"));
    }
    void TearDown() override { Platform::Reset(); }
};

}  // namespace

TEST(PlatformUrl, OnlyWebAddressesWithAHostReachTheBackend) {
    auto backend = std::make_unique<HeadlessBackend>();
    // The engine takes ownership, so a raw pointer is kept to inspect the backend; it is valid
    // while engine lives.
    HeadlessBackend* b = backend.get();
    Engine engine(std::move(backend));
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://example.com/privacy", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/a?b=c#d", true},
        {"https://user@example.com:8080/x", true},
        {"https://[::1]:80/", true},
        {"https://", false},
        {"https:///path", false},
        {"https://:80/", false},
        {"https://user@/x", false},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--flag", false},
        {"https://example.com/\x7f", false},
        {"https://exa\tmple.com", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(Platform::OpenUrl(c.url), c.ok) << c.url;
        EXPECT_EQ(log.CountContaining(LogLevel::Warning, "not opening"), c.ok ? 0 : 1) << c.url;
        if (c.ok) expected.push_back(c.url);
    }
    // Comparing the whole list checks order and spelling too: the HTTPS capitals must arrive
    // unchanged, and no refused address may appear.
    EXPECT_EQ(b->OpenedUrls(), expected);
}

TEST(PlatformServices, GoThroughTheBackendWithSafeDefaultsWithout) {
    {
        LogCapture log;
        EXPECT_FALSE(Platform::OpenUrl("https://example.com"));
    }
    EXPECT_EQ(Platform::ScreenSize(), (Vec2i{1080, 1920}));
    EXPECT_EQ(Platform::SafeArea(), (Rect{0, 0, 1080, 1920}));
    Platform::Vibrate(30);
    Platform::Quit();

    auto backend = std::make_unique<HeadlessBackend>();
    HeadlessBackend* b = backend.get();
    Engine engine(std::move(backend));
    b->SetScreenSize({720, 1280});
    b->SetSafeArea({0, 40, 720, 1200});
    EXPECT_EQ(Platform::ScreenSize(), (Vec2i{720, 1280}));
    EXPECT_EQ(Platform::SafeArea(), (Rect{0, 40, 720, 1200}));
    Platform::Vibrate();
    Platform::Vibrate(0);
    // The call without an argument is recorded as 50 and the call with 0 is not recorded. The
    // earlier 30 came before this backend existed.
    EXPECT_EQ(b->Vibrations(), (std::vector<int>{50}));
    Platform::Quit();
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(PlatformFixture, DataFolderIsCreatedWithParents) {
    EXPECT_EQ(Platform::DataFolder(), dir.File("data/nested"));
    EXPECT_TRUE(fs::is_directory(dir.File("data/nested")));
}

TEST(PlatformDataFolder, DefaultsToXdgThenHome) {
    pbtest::TempDir dir;
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the pointer from getenv may stop being valid after setenv or
    // unsetenv.
    std::string savedXdg = oldXdg ? oldXdg : "";
    Platform::Reset();
    setenv("XDG_DATA_HOME", dir.File("xdg").c_str(), 1);
    EXPECT_EQ(Platform::DataFolder(), dir.File("xdg") + "/prayer-beads");
    Platform::Reset();
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Platform::DataFolder(), std::string(std::getenv("HOME")) + "/.local/share/prayer-beads");
    // A variable that was unset at the start stays unset; one that was set, even to an empty
    // string, gets its old value back.
    if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    Platform::Reset();
}

TEST_F(PlatformFixture, PrefsRoundTripAcrossReloadAndRewriteAtomically) {
    EXPECT_FALSE(Platform::HasPref("LanguageType"));
    EXPECT_EQ(Platform::GetPrefInt("LanguageType", 7), 7);
    Platform::SetPrefInt("LanguageType", 2);
    Platform::SetPrefInt("Negative", -5);
    Platform::SetPrefInt("Gone", 1);
    Platform::DeletePref("Gone");
    // A fresh read of the file sees the same values.
    Platform::SetDataFolder(dir.File("data/nested"));
    EXPECT_EQ(Platform::GetPrefInt("LanguageType"), 2);
    EXPECT_EQ(Platform::GetPrefInt("Negative"), -5);
    EXPECT_FALSE(Platform::HasPref("Gone"));
    // Rewrites leave no temporary file behind.
    for (const auto& entry : fs::directory_iterator(dir.File("data/nested"))) {
        EXPECT_EQ(entry.path().filename(), "prefs.json");
    }
}

TEST_F(PlatformFixture, MalformedPrefsWarnWithLineAndAreKept) {
    const std::string file = dir.File("data/nested/prefs.json");
    // An empty text marks the two cases that put something other than a regular file at the path.
    // line is the tail expected right after the path in the warning.
    struct Case {
        const char* what;
        std::string text;
        const char* line;
    } cases[] = {
        {"bad JSON", "{\n  \"LanguageType\": 2,\n  oops\n}\n", " line 3"},
        {"beyond double range", "{\n  \"LanguageType\": 1e400\n}\n", " line 1"},
        {"deeply nested", "{\"LanguageType\": 2, \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         " line 1"},
        {"a folder", "", " (it is a folder)"},
        {"a named pipe", "", " (it is a named pipe)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the whole tree, so that neither prefs.json nor a .bad file from the pass before
        // can satisfy a check.
        fs::remove_all(dir.File("data"));
        fs::create_directories(dir.File("data/nested"));
        Platform::SetDataFolder(dir.File("data/nested"));
        const bool special = c.text.empty();
        if (std::string(c.what) == "a folder") fs::create_directories(file);
        else if (special) ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else pbtest::WriteFile(file, c.text);
        {
            LogCapture log;
            EXPECT_EQ(Platform::GetPrefInt("LanguageType", -1), -1);
            EXPECT_EQ(
                log.CountContaining(LogLevel::Warning,
                                    (special ? "cannot read preferences " : "malformed preferences ") + file + c.line),
                1);
        }
        if (!special) {
            EXPECT_EQ(pbtest::ReadFile(file), c.text);  // reading alone changes nothing
        }
        // The first write after a failed load must keep the unreadable item under the .bad name
        // and still store the new value.
        Platform::SetPrefInt("Vibrate", 1);
        if (special) {
            EXPECT_FALSE(fs::is_regular_file(file + ".bad"));  // moved aside as it was
        } else {
            EXPECT_EQ(pbtest::ReadFile(file + ".bad"), c.text);
        }
        Platform::SetDataFolder(dir.File("data/nested"));
        EXPECT_EQ(Platform::GetPrefInt("Vibrate"), 1);
    }
}

TEST_F(PlatformFixture, NonIntegerPrefsAreSkippedWithAWarning) {
    fs::create_directories(dir.File("data/nested"));
    pbtest::WriteFile(dir.File("data/nested/prefs.json"),
                      R"({"a": 1, "b": "x", "c": 1.5, "d": 99999999999, "e": 18446744073709551615})");
    LogCapture log;
    EXPECT_EQ(Platform::GetPrefInt("a"), 1);
    EXPECT_FALSE(Platform::HasPref("b"));
    EXPECT_FALSE(Platform::HasPref("c"));
    // 99999999999 fits in 64 bits but not in a 32-bit int.
    EXPECT_FALSE(Platform::HasPref("d"));
    EXPECT_FALSE(Platform::HasPref("e")) << Platform::GetPrefInt("e");  // past int64: not a wrapped -1
    // One warning each for b, c, d and e, however many lookups follow the load.
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "is not an integer"), 4);
}
