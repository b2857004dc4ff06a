#include "engine/assets/FontLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

struct FontLibraryTest : ::testing::Test {
    pbtest::TempDir dir;
    void SetUp() override {
        Settings::Reset();
        FontLibrary::Reset();
        Resources::SetRoot(dir.Path());
        pbtest::WriteFile(dir.File("a.ttf"), "not really a font");
        pbtest::WriteFile(dir.File("b.ttf"), "not really a font either");
    }
    void TearDown() override {
        Settings::Reset();
        FontLibrary::Reset();
        Resources::SetRoot("assets");
    }
};

}  // namespace

// The default is looked up once per value of the setting: a file that disappears later is
// not searched for again on every text drawn (the frame would stat it per text).
TEST_F(FontLibraryTest, DefaultIsLookedUpOncePerSetting) {
    Settings::Set("fonts.default", "a.ttf");
    const std::string first = FontLibrary::DefaultFont();
    EXPECT_EQ(first, dir.File("a.ttf"));
    std::filesystem::remove(dir.File("a.ttf"));
    EXPECT_EQ(FontLibrary::DefaultFont(), first);
    EXPECT_EQ(FontLibrary::Resolve(""), first);
}

// A changed setting, a changed assets root and Reset each ask again.
TEST_F(FontLibraryTest, ChangedSettingRootOrResetAskAgain) {
    Settings::Set("fonts.default", "a.ttf");
    EXPECT_EQ(FontLibrary::DefaultFont(), dir.File("a.ttf"));
    Settings::Set("fonts.default", "b.ttf");
    EXPECT_EQ(FontLibrary::DefaultFont(), dir.File("b.ttf"));

    pbtest::TempDir other;
    pbtest::WriteFile(other.File("b.ttf"), "another");
    Resources::SetRoot(other.Path());
    EXPECT_EQ(FontLibrary::DefaultFont(), other.File("b.ttf"));

    std::filesystem::remove(other.File("b.ttf"));
    {
        LogCapture log;
        EXPECT_EQ(FontLibrary::DefaultFont(), other.File("b.ttf"));  // still the one found
        FontLibrary::Reset();
        EXPECT_EQ(FontLibrary::DefaultFont(), FontLibrary::SystemDefault);
        EXPECT_EQ(log.CountContaining(LogLevel::Warning, "fonts.default names a missing file"), 1);
    }
    Settings::Reset();
    EXPECT_EQ(FontLibrary::DefaultFont(), FontLibrary::SystemDefault);
}
