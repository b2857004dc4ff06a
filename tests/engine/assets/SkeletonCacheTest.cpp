// SkeletonCache: the shipped skeletons load with what the game asks of them; a bad or
// missing one logs its error each time and is not cached, so a fixed file loads.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/assets/SkeletonCache.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// The cache and the resource root outlive a test, so both are put back afterwards. The second
// test's temporary folder is a local, destroyed before TearDown runs, and the root must not go on
// naming it.
class SkeletonCacheTest : public ::testing::Test {
protected:
    void SetUp() override { SkeletonCache::Reset(); }
    void TearDown() override {
        SkeletonCache::Reset();
        Resources::SetRoot(pbtest::AssetsDir());
    }
};

}  // namespace

TEST_F(SkeletonCacheTest, TheShippedSkeletonsLoadOnceWithTheirAnimationsAndEvents) {
    Resources::SetRoot(pbtest::AssetsDir());
    auto lotus = SkeletonCache::Get("Skeleton/Lotus/lotus");
    ASSERT_TRUE(lotus);
    // Equal pointers show that the second call was given the loaded skeleton and not the result of
    // a second parse.
    EXPECT_EQ(SkeletonCache::Get("Skeleton/Lotus/lotus"), lotus);
    const auto* dianji = lotus->FindAnimation("dianji");
    ASSERT_TRUE(dianji && lotus->FindAnimation("moren"));
    EXPECT_TRUE(dianji->HasEvent("over", lotus->events));
    EXPECT_NEAR(dianji->duration, 1.2f, 1e-6f);
    EXPECT_TRUE(lotus->defaultSkin->Get(lotus->FindSlot("core"), "core"));
    auto lantern = SkeletonCache::Get("Skeleton/Lantern/lantern");
    ASSERT_TRUE(lantern);
    EXPECT_TRUE(lantern->FindAnimation("moren"));
    // Three calls but two paths, hence two entries.
    EXPECT_EQ(SkeletonCache::Size(), 2u);
}

TEST_F(SkeletonCacheTest, FailuresAreLoggedEachTimeAndNotCached) {
    pbtest::TempDir dir;
    Resources::SetRoot(dir.Path());
    std::filesystem::create_directories(dir.File("S"));
    LogCapture log;
    std::string error;
    EXPECT_EQ(SkeletonCache::Get("S/x", &error), nullptr);
    EXPECT_EQ(error, "skeleton S/x.json not found");
    EXPECT_EQ(SkeletonCache::Get("S/x"), nullptr);
    // One line comes from the call that took the error text and one from the call that did not.
    EXPECT_EQ(log.Count(LogLevel::Error, "skeleton S/x.json not found"), 2);
    // The atlas's image must have the atlas's size.
    const std::string png = pbtest::ReadFile(pbtest::AssetsDir() + "/Skeleton/Lotus/lotus.png");
    // The real lotus image is 512 x 512, so the 256 declared next is what fails. The message is
    // built from the outside in: skeleton file, field, atlas file, field, reason.
    pbtest::WriteFile(dir.File("S/a.png"), png);
    pbtest::WriteFile(dir.File("S/a.atlas.json"),
                      R"({"image": "a.png", "size": [256, 512], "regions": {"r": [0, 0, 8, 8]}})");
    pbtest::WriteFile(dir.File("S/x.json"), R"({"skeleton": {"atlas": "a"}, "bones": [{"name": "root"}]})");
    EXPECT_EQ(SkeletonCache::Get("S/x", &error), nullptr);
    EXPECT_EQ(error, "S/x.json: skeleton.atlas: S/a.atlas.json: size: the image S/a.png is not 256x512");
    // The same path is asked for again with no Reset; it can load now because the failures left
    // nothing in the cache.
    pbtest::WriteFile(dir.File("S/a.atlas.json"),
                      R"({"image": "a.png", "size": [512, 512], "regions": {"r": [0, 0, 8, 8]}})");
    EXPECT_NE(SkeletonCache::Get("S/x", &error), nullptr);
    // An image outside the assets folder is never read.
    pbtest::WriteFile(dir.File("S/b.atlas.json"), R"({"image": "../../etc/passwd", "size": [8, 8], "regions": {}})");
    pbtest::WriteFile(dir.File("S/y.json"), R"({"skeleton": {"atlas": "b"}, "bones": [{"name": "root"}]})");
    EXPECT_EQ(SkeletonCache::Get("S/y", &error), nullptr);
    // The refusal is worded like that of a missing file.
    EXPECT_EQ(error, "S/y.json: skeleton.atlas: S/b.atlas.json: image: S/../../etc/passwd not found");
}
