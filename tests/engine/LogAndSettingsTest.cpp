#include <gtest/gtest.h>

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
        LogCapture inner;
        Log::Warning("two");
        EXPECT_TRUE(inner.Has(LogLevel::Warning, "two"));
        EXPECT_EQ(inner.Count(LogLevel::Info, "one"), 0);
    }
    Log::Error("three");
    EXPECT_TRUE(outer.Has(LogLevel::Info, "one"));
    EXPECT_FALSE(outer.Has(LogLevel::Warning, "two"));
    EXPECT_EQ(outer.CountContaining(LogLevel::Error, "thr"), 1);
}

TEST(Time, ScaledAndUnscaledAdvanceSeparately) {
    Time::Reset();
    Time::BeginFrame(0.5);
    Time::SetTimeScale(0);
    Time::BeginFrame(0.25);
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
    ASSERT_FALSE(Settings::Load(dir.File("build.json"), dir.File("user.json")));
    EXPECT_EQ(Settings::GetString("store.clientId"), "mine");
    EXPECT_EQ(Settings::GetInt("store.region"), 1);
    EXPECT_TRUE(Settings::GetBool("flag"));
    Settings::Reset();
}

TEST(Settings, MalformedFilesNameFileLineAndKey) {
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
        Settings::Set("kept", "yes");
        auto err = Settings::LoadText(c.text, "settings.json");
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
    pbtest::WriteFile(dir.Path() + "/secret", "no");
    std::filesystem::create_directories(dir.Path() + "/root");
    Resources::SetRoot(dir.Path());
    EXPECT_EQ(Resources::LoadText("TextAsset/Config/CfgLevel").value_or(""), "1={}");
    EXPECT_FALSE(Resources::LoadText("TextAsset/Config/Missing"));
    Resources::SetRoot(dir.Path() + "/root");
    EXPECT_FALSE(Resources::LoadText("../secret"));
    EXPECT_FALSE(Resources::LoadText(dir.Path() + "/secret"));
}
