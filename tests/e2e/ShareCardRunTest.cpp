// End to end with the built binary: the main menu's share button writes the share card
// into the pictures folder as a 1080 x 1350 PNG and the tip names the file, in the
// headless driver and in the offscreen SDL one alike; a folder that cannot be made, or
// one the player may not write in, is told in the tip and nothing is written.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSignUpAndShare =
    "2.5 press AgreeBtn\n"
    "3.2 press Login/LoginBtn\n"
    "3.8 press SignInSheet/Name\n"
    "4.0 text sharer\n"
    "4.3 press SignInSheet/SignInBtn\n"
    "5.2 press RealNameSheet/AdultBtn\n"
    "5.6 press Confirm/ConfirmBtn\n"
    "6.5 press UIGuidePanel/CloseBtn\n"
    "7.0 press ShareBtn\n";

uint32_t BigEndian(const std::string& bytes, size_t at) {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

std::vector<std::string> Cards(const std::string& folder) {
    std::vector<std::string> out;
    if (!fs::is_directory(folder)) return out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

void ExpectCard(const std::string& file) {
    const std::string png = pbtest::ReadFile(file);
    ASSERT_GT(png.size(), 1000u) << file;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << file;
    EXPECT_EQ(png.substr(12, 4), "IHDR") << file;
    EXPECT_EQ(BigEndian(png, 16), 1080u) << file;
    EXPECT_EQ(BigEndian(png, 20), 1350u) << file;
}

TEST(ShareCardRun, TheShareButtonWritesA1080By1350PngAndTheTipNamesIt) {
    pbtest::TempDir dir;
    const std::string data = dir.File("data");
    const std::string pictures = dir.File("home/Pictures");  // made by the game
    fs::create_directories(data);
    const std::string home = "HOME='" + dir.File("home") + "' XDG_CONFIG_HOME= XDG_PICTURES_DIR=";

    // The headless driver (no screenshot asked): pictures still have pixels.
    pbtest::WriteFile(dir.File("share.txt"), std::string(kSignUpAndShare) + "8.0 quit\n");
    e2e::RunResult run = e2e::RunBinary(
        "--headless --lang zh --seed 3 --data-dir '" + data + "' --input '" + dir.File("share.txt") + "'",
        dir.File("1.log"), home);
    ASSERT_EQ(run.code, 0) << run.output;
    std::vector<std::string> cards = Cards(pictures);
    ASSERT_EQ(cards.size(), 1u) << run.output;
    ExpectCard(cards[0]);
    const std::string name = fs::path(cards[0]).filename().string();
    EXPECT_NE(run.output.find("tip: 分享卡片已保存在 ~/Pictures\n" + name), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("分享"), std::string::npos);
    const std::string firstPath = cards[0];
    const std::string first = pbtest::ReadFile(firstPath);

    // The offscreen SDL driver (a screenshot in the script), in English: a second card.
    pbtest::WriteFile(dir.File("share2.txt"),
                      "3.0 press ShareBtn\n3.5 screenshot " + dir.File("menu.png") + "\n4.0 quit\n");
    run = e2e::RunBinary(
        "--headless --lang en --seed 3 --data-dir '" + data + "' --input '" + dir.File("share2.txt") + "'",
        dir.File("2.log"), home + "'" + pictures + "'");
    ASSERT_EQ(run.code, 0) << run.output;
    cards = Cards(pictures);
    ASSERT_EQ(cards.size(), 2u) << run.output;
    EXPECT_EQ(pbtest::ReadFile(firstPath), first) << "the first card is never written over";
    const std::string second = cards[0] == firstPath ? cards[1] : cards[0];
    ExpectCard(second);
    EXPECT_NE(run.output.find("tip: Share card saved in ~/Pictures\n" + fs::path(second).filename().string()),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::is_regular_file(dir.File("menu.png"))) << "the offscreen driver ran";

    // A pictures folder that cannot be made: told, nothing written, the game goes on.
    pbtest::WriteFile(dir.File("home/plain"), "x");
    run = e2e::RunBinary(
        "--headless --lang zh --seed 3 --data-dir '" + data + "' --input '" + dir.File("share2.txt") + "'",
        dir.File("3.log"), home + "'" + dir.File("home/plain/Pictures") + "'");
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("tip: 分享卡片未能保存到 ~/plain/Pictures\nthe folder cannot be made (Not a directory)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("分享卡片已保存"), std::string::npos) << run.output;
}

TEST(ShareCardRun, APicturesFolderThePlayerMayNotWriteInIsToldInTheTip) {
    if (auto why = e2e::CannotRunAsNobody()) GTEST_SKIP() << *why;
    const passwd* nobody = getpwnam("nobody");
    pbtest::TempDir dir;
    const std::string data = dir.File("data");
    const std::string locked = dir.File("locked");  // root's, 0755: nobody may look, not write
    fs::create_directories(data);
    fs::create_directories(locked);
    ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
    ASSERT_EQ(chown(dir.Path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chown(data.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    pbtest::WriteFile(dir.File("share.txt"), std::string(kSignUpAndShare) + "8.0 quit\n");
    ASSERT_EQ(chown(dir.File("share.txt").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string asNobody =
        "HOME='" + dir.Path() + "' XDG_PICTURES_DIR='" + locked + "' " + e2e::AsNobody(*nobody);
    e2e::RunResult run = e2e::RunBinary(
        "--headless --lang zh --seed 3 --data-dir '" + data + "' --input '" + dir.File("share.txt") + "'",
        dir.File("run.log"), asNobody);
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("tip: 分享卡片未能保存到 ~/locked\nno file can be made there (Permission denied)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("分享卡片已保存"), std::string::npos) << run.output;
    EXPECT_TRUE(Cards(locked).empty());
}

}  // namespace
