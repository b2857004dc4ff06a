// Helpers of the end-to-end tests: running the built game binary and reading its save.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>

#include "support/TestSupport.h"

namespace e2e {

// The command prefix that runs what follows as `nobody`.
inline std::string AsNobody(const passwd& nobody) {
    return "setpriv --reuid=" + std::to_string(nobody.pw_uid) + " --regid=" + std::to_string(nobody.pw_gid) +
           " --clear-groups";
}

// Playing as `nobody` shows what a player without rights sees; it needs root, that user,
// setpriv, and a checkout that user may enter (a clone inside a private folder, such as
// one made by mktemp -d, hides the game and its assets from it). The reason it cannot be
// done here, or nothing.
inline std::optional<std::string> CannotRunAsNobody() {
    if (geteuid() != 0) return "needs root to run the game as another user (nobody)";
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return "no user 'nobody' to run the game as";
    if (std::system("command -v setpriv > /dev/null") != 0) return "setpriv (util-linux) is missing";
    // The game's assets: beside the binary, else in the working folder (as the game looks).
    const std::string bin = pbtest::BinDir();
    const std::string reach = AsNobody(*nobody) + " sh -c \"test -x '" + bin + "/prayer-beads' && { test -d '" + bin +
                              "/assets' || test -d assets; }\"";
    if (std::system(reach.c_str()) != 0)
        return "the user 'nobody' cannot reach the game or its assets under " + bin + " (a folder above is private)";
    return std::nullopt;
}

struct RunResult {
    int code = -1;
    std::string output;
};

// Runs the binary with `args` (no shell metacharacters in them), output captured;
// `prefix` is a command that runs it (as another user, say), or empty.
inline RunResult RunBinary(const std::string& args, const std::string& outFile, const std::string& prefix = "") {
    // Leak detection stays on: a clean exit of the whole game is part of what is checked.
    const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + prefix + " '" + pbtest::BinDir() +
                                "/prayer-beads' " + args + " > '" + outFile + "' 2>&1";
    RunResult run;
    const int status = std::system(command.c_str());
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = pbtest::ReadFile(outFile);
    return run;
}

inline std::string SaveFileIn(const std::string& folder) {
    static const std::regex hex("^[0-9a-f]+$");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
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

inline Progress DecodeMerit(const std::string& saveFile, const std::string& outFile) {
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

}  // namespace e2e
