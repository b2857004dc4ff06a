// End to end: the built prayer-beads binary, headless, over a fresh data folder. The
// first start agrees to the privacy terms, signs up a new store account, plays 100 beads
// with the Space key and quits; the save must hold the experience; a second start signs
// in silently and keeps it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int code = -1;
    std::string output;
};

// Runs the binary with `args` (no shell metacharacters in them), output captured.
RunResult RunBinary(const std::string& args, const std::string& outFile) {
    // Leak detection stays on: a clean exit of the whole game is part of what is checked.
    const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                                pbtest::BinDir() + "/prayer-beads' " + args + " > '" + outFile + "' 2>&1";
    RunResult run;
    const int status = std::system(command.c_str());
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = pbtest::ReadFile(outFile);
    return run;
}

std::string SaveFileIn(const std::string& folder) {
    static const std::regex hex("^[0-9a-f]+$");
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && std::regex_match(name, hex)) return entry.path().string();
    }
    return "";
}

struct Progress {
    int exp = -1;
    int level = -1;
    nlohmann::json others;
};

Progress DecodeMerit(const std::string& saveFile, const std::string& outFile) {
    RunResult decoded = RunBinary("save decode '" + saveFile + "'", outFile);
    EXPECT_EQ(decoded.code, 0) << decoded.output;
    Progress p;
    auto doc = nlohmann::json::parse(decoded.output, nullptr, false);
    if (!doc.is_array()) return p;
    for (const auto& type : doc) {
        for (const auto& element : type.value("Elements", nlohmann::json::array())) {
            if (element.value("id", 0) != 9999 || !element["value"].is_string()) continue;
            auto beads = nlohmann::json::parse(element["value"].get<std::string>(), nullptr, false);
            if (!beads.is_object()) continue;
            p.exp = beads["Exp"][0].get<int>();
            p.level = beads["Level"][0].get<int>();
            p.others = {beads["Exp"][1], beads["Exp"][2], beads["Exp"][3]};
        }
    }
    return p;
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
              "6.5 press PlayGameBtn\n";
    double t = 8.0;
    for (int i = 0; i < 100; ++i, t += 0.12) script << t << " key Space\n";
    script << t + 0.5 << " quit\n";
    pbtest::WriteFile(dir.File("first.txt"), script.str());

    RunResult first = RunBinary("--headless --data-dir '" + data + "' --input '" + dir.File("first.txt") + "'",
                          dir.File("first.log"));
    ASSERT_EQ(first.code, 0) << first.output;
    EXPECT_NE(first.output.find("当前未登录"), std::string::npos);
    const std::string save = SaveFileIn(data);
    ASSERT_FALSE(save.empty()) << "no save file written at quit";
    const Progress played = DecodeMerit(save, dir.File("decode1.json"));
    // 100 counted beads gave the Merit bracelet experience (some of it may have gone into
    // a level); the other bracelets were never turned.
    EXPECT_TRUE(played.level > 1 || played.exp > 0) << "exp " << played.exp << " level " << played.level;
    EXPECT_GE(played.level, 1);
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
