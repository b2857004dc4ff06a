// Sprite atlases: named rectangles of one sheet, looked up by "Atlas/<atlas>/<name>",
// and every way an entry can be missing or malformed (one warning per path, ever).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/assets/SpriteCache.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTestSupport.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// The smallest bytes ParsePngSize accepts: signature and an IHDR of w x h.
std::string PngHeader(uint32_t w, uint32_t h) {
    // PNG stores numbers with the most significant byte first: 64 becomes 00 00 00 40.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
    };
    // 13 is the length of the IHDR data: four bytes each for w and h, and five more left at zero.
    // No checksum or pixel data follows, so the result serves size reading and not decoding.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + std::string(5, '\0');
}

// Writes a sheet and its index anew for each test. On the 64 x 32 sheet, lock takes the upper half
// of the left side and pill the whole right side, while bad has a width of 0.
class SpriteAtlasTest : public uitest::UiTest {
protected:
    pbtest::TempDir dir;
    std::string json;
    void SetUp() override {
        UiTest::SetUp();
        Resources::SetRoot(dir.Path());
        std::filesystem::create_directories(dir.File("Atlas"));
        pbtest::WriteFile(dir.File("Atlas/Icons.png"), PngHeader(64, 32));
        json = dir.File("Atlas/Icons.json");
        pbtest::WriteFile(json, R"({"sprites": {
            "lock": {"rect": [0, 0, 32, 16]},
            "pill": {"rect": [32, 0, 32, 32], "border": [4, 5, 6, 7]},
            "bad":  {"rect": [1, 2, 0, 3]}}})");
    }
};

TEST_F(SpriteAtlasTest, EntriesAreRectanglesOfTheSheetWithTheirBorders) {
    const Sprite* lock = SpriteCache::Get("Atlas/Icons/lock");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->file, dir.File("Atlas/Icons.png"));
    EXPECT_EQ(lock->rect, (Rect{0, 0, 32, 16}));
    EXPECT_EQ(lock->nativeSize, (Vec2{32, 16}));
    EXPECT_FALSE(lock->HasBorder());
    const Sprite* pill = SpriteCache::GetFromAtlas("Icons", "pill");
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill, SpriteCache::Get("Atlas/Icons/pill"));  // one shared entry
    EXPECT_EQ(pill->border[0], 4);
    EXPECT_EQ(pill->border[3], 7);

    // An image of an atlas entry draws that part of the sheet and sizes to it.
    auto* canvas = MakeCanvas();
    auto* o = Box("Icon", canvas, {0, 0}, {10, 10});
    auto* img = o->AddComponent<Image>();
    img->SetSprite("Atlas/Icons/lock");
    // The box starts at 10 x 10; taking the native size makes it 32 wide, which the drawn
    // rectangle below has to show.
    img->SetNativeSize();
    UiRuntime::Layout({1080, 1920});
    DrawList list;
    UiRuntime::BuildDrawList(list);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].texture, lock->file);
    EXPECT_EQ(list.commands[0].source, lock->rect);
    EXPECT_EQ(list.commands[0].rect.w, 32);
}

TEST_F(SpriteAtlasTest, AMissingOrBrokenEntryWarnsOnceAndDrawsNothing) {
    // The cases fail at different depths: a name absent from a good index, an entry with zero
    // width, and no atlas at all. The index file is named in the message when there is one.
    struct Case {
        std::string path, warning;
    } cases[] = {
        {"Atlas/Icons/ghost", "Sprite \"Atlas/Icons/ghost\": no sprite \"ghost\" in " + json},
        {"Atlas/Icons/bad", "Sprite \"Atlas/Icons/bad\": " + json + ": sprites.bad.rect must be [x, y, w, h]"},
        {"Atlas/Nope/lock", "Sprite \"Atlas/Nope/lock\": atlas \"Atlas/Nope\" not found"},
    };
    auto* canvas = MakeCanvas();
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(SpriteCache::Get(c.path), nullptr) << c.path;
        EXPECT_EQ(SpriteCache::Get(c.path), nullptr) << c.path;
        auto* o = Box("Icon", canvas, {0, 0}, {10, 10});
        auto* img = o->AddComponent<Image>();
        img->SetSprite(c.path);
        EXPECT_FALSE(img->HasSprite());
        DrawList list;
        UiRuntime::BuildDrawList(list);
        EXPECT_TRUE(list.commands.empty()) << c.path;  // not a white box in its place
        // Entries counts messages of every level, so two lookups and a SetSprite on the same path
        // may log nothing beyond the one warning.
        EXPECT_EQ(log.Entries().size(), 1u) << c.path;
        EXPECT_TRUE(log.Has(LogLevel::Warning, c.warning)) << c.path;
        // Removes the icon, so that the next case's draw list holds just its own.
        GameObject::DestroyImmediate(o);
    }
}

TEST_F(SpriteAtlasTest, AnUnreadableIndexNamesItsFile) {
    // Replaces the good index from SetUp before this test looks up a sprite. An array has no names
    // to search, so the message blames the file and field and not a missing lock.
    pbtest::WriteFile(json, R"({"sprites": [1, 2]})");
    LogCapture log;
    EXPECT_EQ(SpriteCache::Get("Atlas/Icons/lock"), nullptr);
    EXPECT_TRUE(
        log.Has(LogLevel::Warning, "Sprite \"Atlas/Icons/lock\": " + json + ": field \"sprites\" must be an object"));
}

}  // namespace
