// The share card: where it goes (the pictures folder from the environment or the
// user-dirs file), that it never replaces a file, what it shows in either language, and
// that a failure is told in the tip instead of a success.
#include "game/screens/ShareCard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "engine/Resources.h"
#include "game/language/LanguageManager.h"
#include "game/rules/Practice.h"
#include "game/screens/GameScreenFixture.h"
#include "game/screens/UIMainPanel.h"

namespace {

using namespace game;
namespace fs = std::filesystem;

// ---- the pictures folder ----

struct FolderCase {
    const char* name;
    // A name that is not in the map is an unset variable, which differs from one set to an empty
    // string; the cases use both.
    std::map<std::string, std::string> env;
    // Full path to content. A path that is not listed reads as a missing file.
    std::map<std::string, std::string> files;
    // Empty when no folder can be named at all, which happens without a usable HOME or pictures
    // variable.
    std::optional<std::string> expected;
};

// An absolute variable wins. Next comes the last valid, quoted and absolute entry of the user-dirs
// file, and then Pictures under HOME. A value that fails these rules is passed over, so a relative
// variable still ends at /home/ann/Pictures.
TEST(ShareCardFolder, FollowsTheEnvironmentThenTheUserDirsFileThenHome) {
    // Where the file is looked for without XDG_CONFIG_HOME. One case sets that variable and fills
    // both places, to show that this one is then ignored.
    const std::string dirs = "/home/ann/.config/user-dirs.dirs";
    const FolderCase cases[] = {
        {"the variable", {{"XDG_PICTURES_DIR", "/data/pics"}, {"HOME", "/home/ann"}}, {}, "/data/pics"},
        {"the variable before the file",
         {{"XDG_PICTURES_DIR", "/data/pics"}, {"HOME", "/home/ann"}},
         {{dirs, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
         "/data/pics"},
        {"a relative variable is no folder",
         {{"XDG_PICTURES_DIR", "pics"}, {"HOME", "/home/ann"}},
         {},
         "/home/ann/Pictures"},
        {"an empty variable", {{"XDG_PICTURES_DIR", ""}, {"HOME", "/home/ann"}}, {}, "/home/ann/Pictures"},
        {"the file under $HOME",
         {{"HOME", "/home/ann"}},
         {{dirs,
           "# written by "
           "xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
         "/home/ann/Bilder"},
        {"the file with an absolute path",
         {{"HOME", "/home/ann"}},
         {{dirs, "XDG_PICTURES_DIR=\"/mnt/photos\"\n"}},
         "/mnt/photos"},
        {"the file in XDG_CONFIG_HOME",
         {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/etc/ann"}},
         {{dirs, "XDG_PICTURES_DIR=\"$HOME/Wrong\"\n"},
          {"/etc/ann/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n"}},
         "/home/ann/Fotos"},
        {"a commented line",
         {{"HOME", "/home/ann"}},
         {{dirs, "# XDG_PICTURES_DIR=\"$HOME/Old\"\n"}},
         "/home/ann/Pictures"},
        {"an unquoted or relative value",
         {{"HOME", "/home/ann"}},
         {{dirs, "XDG_PICTURES_DIR=$HOME/Bare\nXDG_PICTURES_DIR=\"Relative\"\n"}},
         "/home/ann/Pictures"},
        {"$HOMEX is not $HOME",
         {{"HOME", "/home/ann"}},
         {{dirs, "XDG_PICTURES_DIR=\"$HOMEX/y\"\n"}},
         "/home/ann/Pictures"},
        {"no file", {{"HOME", "/home/ann"}}, {}, "/home/ann/Pictures"},
        {"no HOME at all", {}, {}, std::nullopt},
        {"a relative HOME", {{"HOME", "ann"}}, {}, std::nullopt},
        {"no HOME, but the variable", {{"XDG_PICTURES_DIR", "/srv/pics"}}, {}, "/srv/pics"},
    };
    for (const FolderCase& c : cases) {
        // The lookups are passed in as functions, so the cases touch neither the real environment
        // nor the disk. The maps are captured by reference, which is fine as the functions do not
        // outlive the loop pass.
        auto env = [&c](const std::string& name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        auto read = [&c](const std::string& path) -> std::optional<std::string> {
            auto it = c.files.find(path);
            return it == c.files.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(ShareCard::PicturesFolder(env, read), c.expected) << c.name;
    }
}

// ---- writing ----

TEST(ShareCardWrite, MakesTheFolderAndNeverReplacesAFile) {
    pbtest::TempDir dir;
    // None of these nested folders exists yet, so the first write has to create the parents as
    // well.
    const std::string folder = dir.File("a/b/Pictures");
    ShareCard::Result first = ShareCard::WriteNew(folder, "prayer-beads-2026-12-25", "one");
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_EQ(first.path, folder + "/prayer-beads-2026-12-25.png");
    // Occupies the name with suffix 2 from outside, so the next write must test for free names and
    // cannot rely on a counter of its own. It has to go on to suffix 3.
    pbtest::WriteFile(folder + "/prayer-beads-2026-12-25-2.png", "someone else's");
    ShareCard::Result third = ShareCard::WriteNew(folder, "prayer-beads-2026-12-25", "three");
    ASSERT_TRUE(third.ok()) << third.error;
    EXPECT_EQ(third.path, folder + "/prayer-beads-2026-12-25-3.png");
    // Reading all three files back shows that the later write changed neither of the earlier ones.
    EXPECT_EQ(pbtest::ReadFile(first.path), "one");
    EXPECT_EQ(pbtest::ReadFile(folder + "/prayer-beads-2026-12-25-2.png"), "someone else's");
    EXPECT_EQ(pbtest::ReadFile(third.path), "three");
}

TEST(ShareCardWrite, AFolderThatCannotBeMadeIsAnErrorNamingIt) {
    pbtest::TempDir dir;
    pbtest::WriteFile(dir.File("file"), "x");
    // A folder under a plain file cannot be made, by root neither.
    ShareCard::Result r = ShareCard::WriteNew(dir.File("file/Pictures"), "card", "png");
    EXPECT_FALSE(r.ok());
    // A failed result has no path but still names the folder, because the tip has to say where the
    // card could not go.
    EXPECT_TRUE(r.path.empty());
    EXPECT_EQ(r.folder, dir.File("file/Pictures"));
    EXPECT_EQ(r.error, "the folder cannot be made (Not a directory)");
    // The failed attempt must leave the obstacle as it was, not swap it for a folder.
    EXPECT_TRUE(fs::is_regular_file(dir.File("file")));
}

// Checks the shortening of a folder on its own first, then the whole tip that uses it, in both
// languages.
TEST(ShareCardTip, SaysWhereInTwoShortLines) {
    LanguageManager::Create(pbtest::ReadFile(pbtest::AssetsDir() + "/TextAsset/Language/Language.txt"));
    const std::optional<std::string> home = "/home/ann";
    struct Case {
        const char* folder;
        // The room for the folder. The annex path is exactly 20 characters and stays whole at 20.
        // The long one under HOME is 26 after the tilde is put in, so it is cut at 20 and whole at
        // 40.
        size_t columns;
        const char* shown;
    } cases[] = {
        {"/home/ann/Pictures", 20, "~/Pictures"},
        {"/home/ann", 20, "~"},
        {"/home/annex/Pictures", 20, "/home/annex/Pictures"},
        {"/mnt/photos", 20, "/mnt/photos"},
        {"/home/ann/a/long/way/down/Pictures", 20, "~/…/Pictures"},
        {"/home/ann/a/long/way/down/Pictures", 40, "~/a/long/way/down/Pictures"},
        {"/srv/shared/family/photos/Pictures", 20, "/srv/…/Pictures"},
        {"/srv/照片", 8, "/srv/照片"},  // nothing between to leave out
    };
    // HOME is replaced by a tilde at a folder boundary only, so /home/annex is left alone. When
    // the text is too long, the first and last parts stay and the middle becomes an ellipsis.
    for (const Case& c : cases) EXPECT_EQ(ShareCard::ShownFolder(c.folder, home, c.columns), c.shown) << c.folder;
    // Without a known home there is nothing to abbreviate, and the path is shown in full.
    EXPECT_EQ(ShareCard::ShownFolder("/home/ann/Pictures", std::nullopt, 40), "/home/ann/Pictures");

    // The fields are path, folder and error. With an empty error the second line of the tip is the
    // file's name; otherwise it is the reason.
    ShareCard::Result done{"/home/ann/Pictures/prayer-beads-2026-12-25.png", "/home/ann/Pictures", ""};
    EXPECT_EQ(ShareCard::TipText(done, home), "分享卡片已保存在 ~/Pictures\nprayer-beads-2026-12-25.png");
    ShareCard::Result failed{"", "/mnt/photos", "the folder cannot be made (Read-only file system)"};
    EXPECT_EQ(ShareCard::TipText(failed, home),
              "分享卡片未能保存到 /mnt/photos\nthe folder cannot be made (Read-only file system)");
    // A folder that would not fit beside the phrase on the first line is shortened.
    ShareCard::Result deep{"/tmp/shots/out/zh-540x960/pics/prayer-beads-2026-12-25.png",
                           "/tmp/shots/out/zh-540x960/pics", ""};
    EXPECT_EQ(ShareCard::TipText(deep, home), "分享卡片已保存在 /tmp/…/pics\nprayer-beads-2026-12-25.png");
    LanguageManager::ChangeLanguage(LanguageType::English);
    EXPECT_EQ(ShareCard::TipText(done, home), "Share card saved in ~/Pictures\nprayer-beads-2026-12-25.png");
    // With no folder to name, the first line has to end after the phrase instead of trailing off
    // into an empty place.
    ShareCard::Result nowhere{"", "", "no pictures folder (neither XDG_PICTURES_DIR nor HOME is set)"};
    EXPECT_EQ(ShareCard::TipText(nowhere, home),
              "The share card could not be saved\nno pictures folder (neither XDG_PICTURES_DIR nor HOME is set)");
    // The language is shared by the whole process, so it is put back for the tests that follow.
    LanguageManager::ChangeLanguage(LanguageType::Chinese);
}

// ---- the share button ----

class ShareButtonTest : public gamescreen::GameScreenTest {
protected:
    // The order counts: the variables are saved before they are replaced, and the panel type is
    // registered before it is opened. The clock is set before the beads are counted, so they
    // belong to the day that the card shows.
    void SetUp() override {
        GameScreenTest::SetUp();
        // A variable that was not set gets no entry, which later tells TearDown to remove it. The
        // value is copied into a string because the pointer from getenv may not survive a later
        // setenv.
        for (const char* name : kVariables)
            if (const char* value = std::getenv(name)) saved[name] = value;
        // A home of the test's own, without a user-dirs file: the card goes to ~/Pictures.
        setenv("HOME", dir.Path().c_str(), 1);
        unsetenv("XDG_PICTURES_DIR");
        unsetenv("XDG_CONFIG_HOME");
        // A constant time makes the date in the file names and on the card predictable; the tests
        // expect 2026-12-25.
        PracticeInterface::SetClock([] { return std::time_t{1798200000}; }, [](std::time_t) { return 0L; });
        LanguageManager::Create(pbtest::ReadFile(pbtest::AssetsDir() + "/TextAsset/Language/Language.txt"));
        UIConfig::Register<UIMainPanel>(UIPanelType::Main);
        // Counts 30 beads directly in the rules, without the play screen. Today's and the lifetime
        // count both become 30, while the level on the card is still 1.
        for (int i = 0; i < 30; ++i) (void)PracticeInterface::OnBead(0);
        panel = ui->OpenPanel(UIPanelType::Main);
        ASSERT_NE(panel, nullptr);
        Run(1);
    }
    // Puts the environment back before the base fixture goes, so later tests in the same process
    // do not inherit this test's home.
    void TearDown() override {
        for (const char* name : kVariables) {
            auto it = saved.find(name);
            if (it != saved.end()) setenv(name, it->second.c_str(), 1);
            else unsetenv(name);
        }
        GameScreenTest::TearDown();
    }
    // One list for saving and restoring. A further variable changed by a test of this class
    // belongs here too, or its value would leak.
    static constexpr const char* kVariables[] = {"HOME", "XDG_PICTURES_DIR", "XDG_CONFIG_HOME"};
    void Share() {
        Tap(Centre(panel->node()->Find("ShareBtn")));
        Run(0.6);  // buttons take one click per half second
    }
    // Every text the last picture draws, in order.
    std::string PictureTexts() const {
        // The bar after each run keeps neighbours apart but searchable together, so "30|今日|"
        // proves that the number stands right before its label.
        std::string all;
        // Asking an empty list for its last element would be undefined, so a missing picture gives
        // an empty text and the search fails normally.
        if (headless->Pictures().empty()) return all;
        for (const auto& c : headless->Pictures().back().list.commands)
            for (const auto& run : c.runs) all += run.text + "|";
        return all;
    }
    std::map<std::string, std::string> saved;
    UIPanel* panel = nullptr;
};

TEST_F(ShareButtonTest, WritesTheCardIntoThePicturesFolderAndSaysWhere) {
    const std::string folder = dir.File("Pictures");
    // Stands in for the real drawing by writing the requested size as the file's content. Reading
    // the file back then checks the size and that the bytes arrive unchanged. An empty optional
    // reports success.
    headless->SetPictureRenderer([](const engine::DrawList&, engine::Vec2i size, std::string& png) {
        png = "PNG " + std::to_string(size.x) + "x" + std::to_string(size.y);
        return std::optional<std::string>();
    });
    engine::LogCapture log;
    Share();
    const std::string path = folder + "/prayer-beads-2026-12-25.png";
    EXPECT_EQ(pbtest::ReadFile(path), "PNG 1080x1350");
    ASSERT_FALSE(gamescreen::RecordingTips::shown.empty());
    EXPECT_EQ(gamescreen::RecordingTips::shown.back(), "分享卡片已保存在 ~/Pictures\nprayer-beads-2026-12-25.png");
    EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "分享")) << "the button keeps its log line";
    EXPECT_EQ(Plays("Sound/Click/Click"), 1) << "and its click";
    ASSERT_EQ(headless->Pictures().size(), 1u);
    EXPECT_EQ(headless->Pictures()[0].size, (engine::Vec2i{1080, 1350}));
    // Everything the card says, in Chinese: the bracelet, its realm and level, today's and
    // lifetime beads, the date and the game's title.
    const std::string zh = PictureTexts();
    for (const char* part : {"功德手串|", "等级 1/30|", "30|今日|", "30|累计|", "2026年12月25日|", "转念珠|"})
        EXPECT_NE(zh.find(part), std::string::npos) << part << " in " << zh;
    // Every drawn thing lies inside the card; the ring's twelve beads are drawn.
    int beads = 0;
    for (const auto& c : headless->Pictures()[0].list.commands) {
        // Adds 1 for a command whose texture path contains the bead folder. This has to come
        // before the next line, which leaves the loop pass for anything that is not text.
        beads += c.texture.find("FoZhu") != std::string::npos;
        if (c.kind != engine::DrawCommand::Kind::Text) continue;
        EXPECT_GE(c.rect.x, 0.f) << c.runs[0].text;
        EXPECT_LE(c.rect.x + c.rect.w, 1080.f) << c.runs[0].text;
        EXPECT_GE(c.rect.y, 0.f) << c.runs[0].text;
        EXPECT_LE(c.rect.y + c.rect.h, 1350.f) << c.runs[0].text;
    }
    EXPECT_EQ(beads, 12);
    // The card is built as a node for drawing, and it has to be gone again once the share is over.
    EXPECT_EQ(engine::Scene::FindByPathSuffix("ShareCard"), nullptr) << "the card is never left in the scene";

    // A second share the same day is a new file; the first stays; in English this time.
    LanguageManager::ChangeLanguage(LanguageType::English);
    // The date has not changed, so the plain name is taken and the card must get suffix 2.
    Share();
    EXPECT_EQ(pbtest::ReadFile(path), "PNG 1080x1350");
    EXPECT_EQ(gamescreen::RecordingTips::shown.back(), "Share card saved in ~/Pictures\nprayer-beads-2026-12-25-2.png");
    EXPECT_EQ(pbtest::ReadFile(folder + "/prayer-beads-2026-12-25-2.png"), "PNG 1080x1350");
    const std::string en = PictureTexts();
    for (const char* part :
         {"Merit Bracelet|", "Level 1/30|", "Today|", "Lifetime|", "December 25, 2026|", "Prayer Beads|"})
        EXPECT_NE(en.find(part), std::string::npos) << part << " in " << en;
    LanguageManager::ChangeLanguage(LanguageType::Chinese);
}

// The card is the current bracelet's, in its accent; a realm name too long for the card at
// its size is set smaller instead of running off the card.
TEST_F(ShareButtonTest, ShowsTheCurrentBraceletAndFitsALongRealmName) {
    headless->SetPictureRenderer([](const engine::DrawList&, engine::Vec2i, std::string& png) {
        png = "PNG";
        return std::optional<std::string>();
    });
    // The names of bracelets and realms come from this table, and the English half of the test
    // depends on it.
    LanguageManager::InitConfig(engine::Resources::LoadText("TextAsset/Language/ConfigNames"));
    // Level and bracelet are set in the rules while the main panel is already open, so the card
    // has to read them at the moment of sharing.
    PrayerBeadsInterface::GetBeadsData()->Level[2] = 23;
    PrayerBeadsInterface::ChangeBraceletIndex(2);
    // Looks through the latest picture for a text whose first run is exactly the name, and gives
    // null if there is none. It needs at least one share before it, and has to be called again
    // after another.
    auto realm = [&](const std::string& name) -> const engine::DrawCommand* {
        for (const auto& c : headless->Pictures().back().list.commands)
            if (c.kind == engine::DrawCommand::Kind::Text && c.runs[0].text == name) return &c;
        return nullptr;
    };
    Share();
    ASSERT_NE(realm("相濡以沫"), nullptr) << PictureTexts();
    // 96 is the full size of the realm line, and the reference for the long name below.
    EXPECT_EQ(realm("相濡以沫")->fontSize, 96.f) << "a short name keeps its size";
    ASSERT_NE(realm("感情手串"), nullptr) << PictureTexts();
    EXPECT_EQ(realm("感情手串")->runs[0].color, UIGamePanel::AccentColor(2)) << "the bracelet's title in its accent";
    LanguageManager::ChangeLanguage(LanguageType::English);
    Share();
    const engine::DrawCommand* english = realm("Through Thick and Thin");
    ASSERT_NE(english, nullptr) << PictureTexts();
    // A smaller font alone would not prove that the name fits, so the text is also measured at
    // that size and compared with the width of its own box.
    EXPECT_LT(english->fontSize, 96.f);
    EXPECT_LE(engine::UiRuntime::MeasureText(english->font, english->fontSize, "Through Thick and Thin", 0).x,
              english->rect.w);
    LanguageManager::ChangeLanguage(LanguageType::Chinese);
}

TEST_F(ShareButtonTest, AFailureIsToldInTheTipAndNothingClaimsSuccess) {
    pbtest::WriteFile(dir.File("plain"), "x");
    // The folder would lie under a plain file, so it cannot be created. The drawing itself
    // succeeds here, which leaves the folder as the sole cause of the failure.
    setenv("XDG_PICTURES_DIR", dir.File("plain/Pictures").c_str(), 1);
    headless->SetPictureRenderer([](const engine::DrawList&, engine::Vec2i, std::string& png) {
        png = "PNG";
        return std::optional<std::string>();
    });
    Share();
    ASSERT_FALSE(gamescreen::RecordingTips::shown.empty());
    EXPECT_EQ(gamescreen::RecordingTips::shown.back(),
              "分享卡片未能保存到 ~/plain/Pictures\nthe folder cannot be made (Not a directory)");

    // A driver that cannot draw: told too, and no file is left behind.
    const std::string folder = dir.File("Pictures");
    // Now the folder can be created and the drawing fails instead. The panel stays open between
    // the two shares, so the variable must be read anew for each.
    setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
    // Returning a text reports the failure. The tip has to carry it after its own words, and the
    // picture buffer stays unfilled.
    headless->SetPictureRenderer([](const engine::DrawList&, engine::Vec2i, std::string&) {
        return std::optional<std::string>("out of memory");
    });
    Share();
    EXPECT_EQ(gamescreen::RecordingTips::shown.back(),
              "分享卡片未能保存到 ~/Pictures\ncannot draw the card: out of memory");
    EXPECT_FALSE(fs::exists(folder + "/prayer-beads-2026-12-25.png"));
}

}  // namespace
