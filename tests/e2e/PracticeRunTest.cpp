// End to end with the built binary, headless: rounds and counts reach the save; a save
// made unreadable by its permissions is kept aside, never written over; a SIGKILL loses
// at most the last minute of beads.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pwd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "GameProcess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSignUp =
    "2.5 press AgreeBtn\n"
    "3.2 press Login/LoginBtn\n"
    "3.8 press SignInSheet/Name\n"
    "4.0 text practiser\n"
    "4.3 press SignInSheet/SignInBtn\n"
    "5.2 press RealNameSheet/AdultBtn\n"
    "5.6 press Confirm/ConfirmBtn\n"
    "6.5 press UIGuidePanel/CloseBtn\n"
    "6.8 press PlayGameBtn\n";

std::string Binary() { return pbtest::BinDir() + "/prayer-beads"; }

int RunGame(const std::string& args, const std::string& outFile, const std::string& prefix = "") {
    return e2e::RunBinary(args, outFile, prefix).code;
}

using e2e::SaveFileIn;

// The practice record of a save file, through `prayer-beads save decode`.
nlohmann::json Practice(const std::string& save, const std::string& outFile) {
    EXPECT_EQ(RunGame("save decode '" + save + "'", outFile), 0) << pbtest::ReadFile(outFile);
    auto doc = nlohmann::json::parse(pbtest::ReadFile(outFile), nullptr, false);
    if (!doc.is_array()) return {};
    for (const auto& type : doc)
        if (type.value("TypeName", "") == "Server.Practice")
            for (const auto& element : type.value("Elements", nlohmann::json::array()))
                if (element["value"].is_string()) return nlohmann::json::parse(element["value"].get<std::string>());
    return {};
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::string Beads(double from, int n, double every) {
    std::ostringstream script;
    double t = from;
    for (int i = 0; i < n; ++i, t += every) script << t << " key Space\n";
    return script.str();
}

TEST(PracticeRun, TwoHundredSixteenSpacePressesCloseTwoRoundsAndTheCountsAreSaved) {
    pbtest::TempDir dir;
    const std::string data = dir.File("data");
    fs::create_directories(data);
    pbtest::WriteFile(dir.File("run.txt"), std::string(kSignUp) + Beads(8.0, 216, 0.12) + "35 quit\n");
    ASSERT_EQ(RunGame("--headless --seed 7 --data-dir '" + data + "' --input '" + dir.File("run.txt") + "'",
                      dir.File("run.log")),
              0)
        << pbtest::ReadFile(dir.File("run.log"));
    const std::string log = pbtest::ReadFile(dir.File("run.log"));
    EXPECT_EQ(Count(log, "closed: the round chime"), 2) << log;
    const std::string save = SaveFileIn(data);
    ASSERT_FALSE(save.empty());
    const nlohmann::json practice = Practice(save, dir.File("decode.json"));
    ASSERT_TRUE(practice.is_object()) << pbtest::ReadFile(dir.File("decode.json"));
    EXPECT_EQ(practice["Lifetime"], nlohmann::json({216, 0, 0, 0}));
    EXPECT_EQ(practice["Today"], nlohmann::json({216, 0, 0, 0}));
    EXPECT_EQ(practice["Rounds"], nlohmann::json({2, 0, 0, 0}));
    EXPECT_EQ(practice["RoundBeads"], nlohmann::json({0, 0, 0, 0}));
    ASSERT_EQ(practice["Days"].size(), 1u);
    EXPECT_EQ(practice["Days"][0]["Rounds"], 2);

    // save check prints the counts.
    ASSERT_EQ(RunGame("save check '" + save + "'", dir.File("check.txt")), 0)
        << pbtest::ReadFile(dir.File("check.txt"));
    const std::string check = pbtest::ReadFile(dir.File("check.txt"));
    EXPECT_NE(check.find("practice: lifetime 216 beads"), std::string::npos) << check;
    EXPECT_NE(check.find("bracelet Merit: lifetime 216, on day 216, rounds 2 of 108"), std::string::npos) << check;
}

TEST(PracticeRun, AKillLosesAtMostTheLastMinuteOfBeads) {
    pbtest::TempDir dir;
    const std::string data = dir.File("data");
    fs::create_directories(data);
    // 200 beads up to t ≈ 108 s; a marker at t = 125 s (after the save at 120 s) says the
    // game got that far; a last action far later keeps it running until it is killed.
    const std::string marker = dir.File("marker.png");
    pbtest::WriteFile(dir.File("run.txt"), std::string(kSignUp) + Beads(8.0, 200, 0.5) + "125 screenshot " + marker +
                                               "\n100000 key Space\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::string out = dir.File("run.log");
        freopen(out.c_str(), "w", stdout);
        freopen(out.c_str(), "a", stderr);
        const std::string input = dir.File("run.txt");
        execl(Binary().c_str(), "prayer-beads", "--headless", "--size", "108x192", "--data-dir", data.c_str(),
              "--input", input.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // A guard against a hung child, not a measure: the game reaches 125 s of game time in
    // well under this on any machine.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < giveUp) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            FAIL() << "the game ended early:\n" << pbtest::ReadFile(dir.File("run.log"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(fs::exists(marker)) << pbtest::ReadFile(dir.File("run.log"));
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string save = SaveFileIn(data);
    ASSERT_FALSE(save.empty()) << "nothing was saved before the kill";
    // Every bead was counted more than a minute before the kill: all of them are in the save.
    const nlohmann::json practice = Practice(save, dir.File("decode.json"));
    ASSERT_TRUE(practice.is_object());
    EXPECT_EQ(practice["Lifetime"][0], 200);
}

TEST(PracticeRun, ASaveThatCannotBeReadIsKeptAsideAndNeverWrittenOver) {
    if (auto why = e2e::CannotRunAsNobody()) GTEST_SKIP() << *why;
    const passwd* nobody = getpwnam("nobody");
    pbtest::TempDir dir;
    const std::string data = dir.File("data");
    fs::create_directories(data);
    // The temporary folder and everything in it belong to nobody, who plays.
    ASSERT_EQ(chown(dir.Path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chown(data.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string asNobody = e2e::AsNobody(*nobody);
    pbtest::WriteFile(dir.File("first.txt"), std::string(kSignUp) + Beads(8.0, 30, 0.12) + "13 quit\n");
    ASSERT_EQ(chown(dir.File("first.txt").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(RunGame("--headless --data-dir '" + data + "' --input '" + dir.File("first.txt") + "'",
                      dir.File("first.log"), asNobody),
              0)
        << pbtest::ReadFile(dir.File("first.log"));
    const std::string save = SaveFileIn(data);
    ASSERT_FALSE(save.empty());
    const std::string played = pbtest::ReadFile(save);
    ASSERT_EQ(chmod(save.c_str(), 0), 0);  // the player's own save, unreadable to the player

    pbtest::WriteFile(dir.File("second.txt"), "7 press PlayGameBtn\n8 key Space\n9 quit\n");
    ASSERT_EQ(RunGame("--headless --data-dir '" + data + "' --input '" + dir.File("second.txt") + "'",
                      dir.File("second.log"), asNobody),
              0)
        << pbtest::ReadFile(dir.File("second.log"));
    const std::string log = pbtest::ReadFile(dir.File("second.log"));
    EXPECT_NE(log.find("could not be read in full; kept as"), std::string::npos) << log;
    // The unreadable file is kept byte for byte beside the new save.
    std::string kept;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().find(".unreadable-") != std::string::npos) kept = entry.path().string();
    ASSERT_FALSE(kept.empty()) << log;
    EXPECT_EQ(pbtest::ReadFile(kept), played);
}

}  // namespace
