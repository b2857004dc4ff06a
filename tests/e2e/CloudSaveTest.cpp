// End to end against the store emulator: the built game and emulator binaries. A new
// account plays and presses the cloud-save button; with the local save and its backup
// deleted, the next start loads the cloud copy; with the emulator stopped, the start after
// that plays on with what the device has, says the cloud is unreachable and destroys
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "GameProcess.h"
#include "support/EmulatorProcess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

TEST(CloudSave, TheCloudCopyComesBackAndAStoppedServiceDestroysNothing) {
    pbtest::TempDir dir;
    const std::string data = dir.File("data");
    fs::create_directories(data);
    auto emulator = std::make_unique<pbtest::EmulatorProcess>(dir.File("server.db"), std::vector<std::string>{}, false);
    ASSERT_TRUE(emulator->Started());
    const std::string url = emulator->Url();
    pbtest::WriteFile(data + "/settings.json",
                      R"({"store": {"backend": "http", "serverUrl": ")" + url + R"(", "timeoutMs": 3000}})");

    // Every store call goes over the network: the whole run follows the wall clock, with
    // a second or more after each call before the step that needs its answer.
    std::ostringstream script;
    script << "0 realtime 60\n"
              "2.5 press AgreeBtn\n"
              "3.2 press Login/LoginBtn\n"
              "3.8 press SignInSheet/Name\n"
              "4.0 text cloudplayer\n"
              "4.3 press SignInSheet/SignInBtn\n"
              "6.0 press RealNameSheet/AdultBtn\n"
              "6.5 press Confirm/ConfirmBtn\n"
              "8.0 press UIGuidePanel/CloseBtn\n"
              "8.4 press PlayGameBtn\n";
    double t = 9.5;
    for (int i = 0; i < 30; ++i, t += 0.1) script << t << " key Space\n";
    script << t + 0.5 << " press Button/SaveBtn\n" << t + 3 << " quit\n";
    pbtest::WriteFile(dir.File("first.txt"), script.str());
    RunResult first = RunBinary("--headless --seed 7 --data-dir '" + data + "' --input '" + dir.File("first.txt") + "'",
                                dir.File("first.log"));
    ASSERT_EQ(first.code, 0) << first.output;
    EXPECT_NE(first.output.find("CreateArchive"), std::string::npos) << first.output;
    const std::string save = SaveFileIn(data);
    ASSERT_FALSE(save.empty());
    const Progress played = DecodeMerit(save, dir.File("decode1.json"));
    ASSERT_GT(played.exp + played.level, 1) << "the beads counted";

    // The device loses its save and the backup; the next start finds the cloud copy.
    fs::remove(save);
    fs::remove(save + ".bak");
    pbtest::WriteFile(dir.File("second.txt"), "0 realtime 60\n6.0 quit\n");
    RunResult second = RunBinary("--headless --data-dir '" + data + "' --input '" + dir.File("second.txt") + "'",
                                 dir.File("second.log"));
    ASSERT_EQ(second.code, 0) << second.output;
    EXPECT_NE(second.output.find("已登录"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("cloud archive read"), std::string::npos) << second.output;
    ASSERT_TRUE(fs::exists(save)) << second.output;
    const Progress restored = DecodeMerit(save, dir.File("decode2.json"));
    EXPECT_EQ(restored.level, played.level);
    EXPECT_EQ(restored.exp, played.exp);

    // The service goes away: the game starts with what it has and says so.
    emulator->Stop();
    pbtest::WriteFile(dir.File("third.txt"),
                      "0 realtime 60\n4.0 screenshot " + dir.File("offline.png") + "\n5.0 quit\n");
    RunResult third = RunBinary("--headless --data-dir '" + data + "' --input '" + dir.File("third.txt") + "'",
                                dir.File("third.log"));
    ASSERT_EQ(third.code, 0) << third.output;
    EXPECT_NE(third.output.find("云服务暂时无法连接"), std::string::npos) << third.output;
    EXPECT_NE(third.output.find("save file read"), std::string::npos) << third.output;
    EXPECT_TRUE(fs::exists(data + "/store-session.json")) << "the remembered account is kept";
    const Progress kept = DecodeMerit(save, dir.File("decode3.json"));
    EXPECT_EQ(kept.level, played.level);
    EXPECT_EQ(kept.exp, played.exp);
}

}  // namespace
