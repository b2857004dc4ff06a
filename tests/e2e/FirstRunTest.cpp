// End to end: the built prayer-beads binary, headless, over a fresh data folder. The
// first start agrees to the privacy terms, signs up a new store account, plays 100 beads
// with the Space key and quits; the save must hold the experience; a second start signs
// in silently and keeps it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "GameProcess.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "game/config/CfgLevel.h"
#include "game/config/CfgSkin.h"
#include "game/config/ConfigManager.h"
#include "game/data/DataMgr.h"
#include "game/data/JsonSaver.h"
#include "game/rules/Common.h"
#include "game/rules/DataResets.h"
#include "game/rules/SaveRecords.h"
#include "game/rules/SkinInterface.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

constexpr uint32_t kSeed = 20261223;
constexpr int kBeads = 100;

// What `kBeads` counted beads of the starting Merit skin give with the game seeded by
// `kSeed`, computed here from the rules and the shipped tables, independently of the
// screens: the bead's experience, its skin's stars, the bonus chance, the proficiency
// that raises the stars; then the level table turns the total into (level, experience).
std::pair<int, int> ExpectedMerit(const std::string& folder) {
    engine::LogCapture quiet;
    engine::Resources::SetRoot(pbtest::AssetsDir());
    game::RunResets({game::DataResets()});
    game::RegisterSaveRecords();
    game::JsonSaver::SetFolder(folder);
    game::Common::Seed(kSeed);
    // A first login with no save and no archive: the store is reset and the starting
    // beads are made, which draws their uids from the same generator as the game.
    game::DataMgr::SetArchiveRequester(
        [](const std::string&, game::DataMgr::ArchiveAnswer answer) { answer(std::nullopt); });
    game::DataMgr::OnGameStartup("simulated");
    const int skin = 201;
    auto row = game::ConfigManager::GetCfg<game::CfgSkin>(skin);
    if (!row) return {-1, -1};
    int total = 0;
    for (int i = 0; i < kBeads; ++i) {
        int gain = row->exp + row->gain * game::SkinInterface::GetProficiencyStar(skin);
        if (game::Common::RandomInt(0, 99) <= row->savvy[0]) gain += row->savvy[1];
        total += gain;
        game::SkinInterface::ChangeProficiencyExp(skin);
        if (game::SkinInterface::GetProficiency(skin) >= row->proficiency)
            game::SkinInterface::UpGradeProficiency(skin);
    }
    int level = 1;
    for (auto need = game::ConfigManager::GetCfg<game::CfgLevel>(level); need && total >= need->value1 && level < 30;
         need = game::ConfigManager::GetCfg<game::CfgLevel>(level)) {
        total -= need->value1;
        ++level;
    }
    game::RunResets({game::DataResets()});
    return {level, total};
}

TEST(FirstRun, SignUpPlayAHundredBeadsQuitThenSignInSilently) {
    pbtest::TempDir dir;
    const std::string data = dir.File("data");
    fs::create_directories(data);

    std::ostringstream script;
    script << "2.5 press AgreeBtn\n"
              "3.2 press Login/LoginBtn\n"
              "3.8 press SignInSheet/Name\n"
              "4.0 text e2eplayer\n"
              "4.3 press SignInSheet/SignInBtn\n"
              "5.2 press RealNameSheet/AdultBtn\n"
              "5.6 press Confirm/ConfirmBtn\n"
              "6.5 press UIGuidePanel/CloseBtn\n"
              "6.8 press PlayGameBtn\n";
    double t = 8.0;
    for (int i = 0; i < kBeads; ++i, t += 0.12) script << t << " key Space\n";
    script << t + 0.5 << " quit\n";
    pbtest::WriteFile(dir.File("first.txt"), script.str());

    RunResult first = RunBinary("--headless --seed " + std::to_string(kSeed) + " --data-dir '" + data + "' --input '" +
                                    dir.File("first.txt") + "'",
                                dir.File("first.log"));
    ASSERT_EQ(first.code, 0) << first.output;
    EXPECT_NE(first.output.find("当前未登录"), std::string::npos);
    const std::string save = SaveFileIn(data);
    ASSERT_FALSE(save.empty()) << "no save file written at quit";
    const Progress played = DecodeMerit(save, dir.File("decode1.json"));
    // The Merit bracelet holds exactly what the counted beads gave; the others were never turned.
    const auto [level, exp] = ExpectedMerit(dir.File("simulated"));
    EXPECT_EQ(played.level, level);
    EXPECT_EQ(played.exp, exp);
    EXPECT_EQ(played.others, nlohmann::json({0, 0, 0}));

    // Second start: silent login with the remembered account, the same progress.
    pbtest::WriteFile(dir.File("second.txt"), "3.5 quit\n");
    RunResult second = RunBinary("--headless --data-dir '" + data + "' --input '" + dir.File("second.txt") + "'",
                                 dir.File("second.log"));
    ASSERT_EQ(second.code, 0) << second.output;
    EXPECT_NE(second.output.find("已登录"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("当前未登录"), std::string::npos);
    const Progress again = DecodeMerit(save, dir.File("decode2.json"));
    EXPECT_EQ(again.exp, played.exp);
    EXPECT_EQ(again.level, played.level);
}

}  // namespace
