// End to end: how the built binary starts and ends when its inputs or its environment are
// hostile — settings, input scripts, and the termination signals of a desktop.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string Binary() { return pbtest::BinDir() + "/prayer-beads"; }

int RunGame(const std::string& args, const std::string& outFile) {
    const std::string command =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + Binary() + "' " + args + " > '" + outFile + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each is refused before anything is played, with a message naming what was wrong.
TEST(HostileStart, BadKeysScriptsAndFoldersAreRefusedWithAMessage) {
    pbtest::TempDir dir;
    fs::create_directories(dir.File("short-key"));
    pbtest::WriteFile(dir.File("short-key/settings.json"), R"({"save": {"codeKey": "short"}})");
    pbtest::WriteFile(dir.File("late.txt"), "1 key Space\n3.7e7 key Space\n");
    fs::create_directories(dir.File("a-folder"));
    struct Case {
        const char* what;
        std::string args;
        std::string message;
    } cases[] = {
        {"a code key of 5 characters", "--headless --data-dir '" + dir.File("short-key") + "'",
         dir.File("short-key/settings.json") + ": key \"save.codeKey\" must be 16 characters (bytes), it has 5"},
        {"a script time past a week",
         "--headless --data-dir '" + dir.File("data") + "' --input '" + dir.File("late.txt") + "'",
         "late.txt line 2: time '3.7e7' is past the longest script"},
        {"a folder as the script",
         "--headless --data-dir '" + dir.File("data") + "' --input '" + dir.File("a-folder") + "'",
         "cannot read input script " + dir.File("a-folder") + " (it is a folder)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunGame(c.args, dir.File("out.log")), 2);
        const std::string out = pbtest::ReadFile(dir.File("out.log"));
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

// INT, TERM and HUP end a headless run through the quit button's path (they ended it at
// once, exit 143 and 129, losing the session): the game exits 0 after its quit hook.
TEST(HostileStart, TerminationSignalsEndARunThroughTheQuitPath) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        pbtest::TempDir dir;
        const std::string data = dir.File("data");
        fs::create_directories(data);
        std::ostringstream script;
        script << "2.5 press AgreeBtn\n3.2 press Login/LoginBtn\n3.8 press SignInSheet/Name\n4.0 text signalled\n"
                  "4.3 press SignInSheet/SignInBtn\n5.2 press RealNameSheet/AdultBtn\n5.6 press Confirm/ConfirmBtn\n"
                  "6.8 press PlayGameBtn\n";
        for (double t = 8; t < 20; t += 0.5) script << t << " key Space\n";
        script << "100000 key Space\n";  // keeps the run going until the signal
        pbtest::WriteFile(dir.File("run.txt"), script.str());
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            const std::string out = dir.File("run.log");
            (void)!freopen(out.c_str(), "w", stdout);
            (void)!freopen(out.c_str(), "a", stderr);
            const std::string input = dir.File("run.txt");
            execl(Binary().c_str(), "prayer-beads", "--headless", "--data-dir", data.c_str(), "--input", input.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Signalled once the first save (60 s of game time) is there, so the run is well
        // into the game. A guard against a hung child, not a measure.
        bool saved = false;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!saved && std::chrono::steady_clock::now() < giveUp) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                FAIL() << "the game ended early:\n" << pbtest::ReadFile(dir.File("run.log"));
            for (const auto& entry : fs::directory_iterator(data)) {
                const std::string name = entry.path().filename().string();
                saved =
                    saved || (name.size() >= 16 && name.find_first_not_of("0123456789abcdef") == std::string::npos &&
                              entry.is_regular_file());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string log = pbtest::ReadFile(dir.File("run.log"));
        ASSERT_TRUE(saved) << log;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself:\n" << log;
        EXPECT_EQ(WEXITSTATUS(status), 0) << log;
        EXPECT_NE(log.find("quitting as the quit button does"), std::string::npos) << log;
    }
}

}  // namespace
