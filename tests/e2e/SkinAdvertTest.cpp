// End to end: the built prayer-beads binary, headless, over a fresh data folder. The
// player signs in, opens the skins from the game panel, watches rewarded adverts through
// the network's overlay until the Merit bracelet's skin 214 (three adverts) unlocks,
// drags it onto bead 7, closes the skins, counts beads and quits. The save, decoded with
// `prayer-beads save decode`, holds bead 7 of Merit wearing 214 and 214's advert count 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "GameProcess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunBinary;
using e2e::RunResult;
using e2e::SaveFileIn;

// Window pixels (top left origin) of the 1080 × 1920 skin screen: the fifth skin of the
// left grid (two columns from the top) and bead 7 of the right grid (three columns).
constexpr const char* kSkin214 = "193 880";
constexpr const char* kBead7 = "782 728";

TEST(SkinAdvert, WatchAdvertsUnlockASkinDragItOntoBead7AndKeepItInTheSave) {
    pbtest::TempDir dir;
    const std::string data = dir.File("data");
    fs::create_directories(data);
    // The user's settings shorten the network's videos and answers; nothing else changes.
    pbtest::WriteFile(data + "/settings.json", R"({"ads": {"videoSeconds": 3, "loadLatencySeconds": 0.5}})");

    std::ostringstream script;
    script << "2.5 press AgreeBtn\n"
              "3.2 press Login/LoginBtn\n"
              "3.8 press SignInSheet/Name\n"
              "4.0 text adwatcher\n"
              "4.3 press SignInSheet/SignInBtn\n"
              "5.2 press RealNameSheet/AdultBtn\n"
              "5.6 press Confirm/ConfirmBtn\n"
              "6.5 press UIGuidePanel/CloseBtn\n"
              "6.8 press PlayGameBtn\n"
              "7.8 press Button/SkinBtn\n";
    double t = 8.8;
    for (int advert = 0; advert < 3; ++advert) {
        script << t << " tap " << kSkin214 << "\n";
        // A tap on the game below while the advert plays reaches nothing.
        script << t + 2.0 << " tap " << kBead7 << "\n";
        script << t + 2.2 << " key Space\n";
        script << t + 4.5 << " press AdVideoOverlay/CloseBtn\n";
        t += 5.5;
    }
    script << t << " drag " << kSkin214 << " " << kBead7 << " 0.6\n";
    script << t + 1.5 << " press UISkinPanel/CloseBtn\n";
    t += 2.5;
    for (int i = 0; i < 5; ++i, t += 0.3) script << t << " key Space\n";
    script << t + 0.5 << " quit\n";
    pbtest::WriteFile(dir.File("play.txt"), script.str());

    RunResult run = RunBinary(
        "--headless --size 1080x1920 --seed 7 --data-dir '" + data + "' --input '" + dir.File("play.txt") + "'",
        dir.File("play.log"));
    ASSERT_EQ(run.code, 0) << run.output;
    // Three adverts shown and verified, none refused, one unlock's worth of rewards.
    size_t shown = 0;
    for (size_t at = run.output.find("OnAdShow"); at != std::string::npos; at = run.output.find("OnAdShow", at + 1))
        ++shown;
    EXPECT_EQ(shown, 3u) << run.output;
    EXPECT_NE(run.output.find("rewardVideoAd verify:True amount:1"), std::string::npos);

    const std::string save = SaveFileIn(data);
    ASSERT_FALSE(save.empty()) << "no save file written at quit";
    RunResult decoded = RunBinary("save decode '" + save + "'", dir.File("decode.json"));
    ASSERT_EQ(decoded.code, 0) << decoded.output;
    auto doc = nlohmann::json::parse(decoded.output, nullptr, false);
    ASSERT_TRUE(doc.is_array()) << decoded.output;
    int bead7 = -1;
    int merit = -1;
    int adsLeft = -1;
    for (const auto& type : doc) {
        for (const auto& element : type.value("Elements", nlohmann::json::array())) {
            if (!element["value"].is_string()) continue;
            auto value = nlohmann::json::parse(element["value"].get<std::string>(), nullptr, false);
            if (element.value("id", 0) == 9999 && value.is_object()) {
                merit = value["Exp"][0].get<int>();
                for (const auto& bead : value["BeasMerit"])
                    if (bead.value("Index", -1) == 7) bead7 = bead.value("SkinId", -1);
            }
            if (value.is_object() && value.value("Id", 0) == 214 && value.contains("UnlockAd"))
                adsLeft = value["UnlockAd"].get<int>();
        }
    }
    EXPECT_EQ(bead7, 214);
    EXPECT_EQ(adsLeft, 0);
    EXPECT_GT(merit, 0) << "the beads counted after the skins closed";
}

}  // namespace
