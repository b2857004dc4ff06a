// CommandLine: the options of the prayer-beads binary.
//
//   prayer-beads [--headless] [--frames N] [--dt SECONDS] [--data-dir DIR] [--assets DIR]
//                [--size WxH] [--screenshot FILE.png] [--input FILE] [--lang zh|en]
//                [--gallery] [--seed N] [--help] [--version]
//   prayer-beads save ARGS...     (a subcommand: ARGS are passed on untouched)
//
// Parse never exits and never prints: it returns the message for a bad argument (naming
// the option and the value); the caller prints it and exits with code 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct CommandLine {
    static constexpr const char* kVersion = "prayer-beads 0.1.0";

    bool headless = false;
    std::optional<int> frames;  // headless frames to run; none: the default of the caller
    double dt = 1.0 / 60;       // seconds per headless frame
    std::string dataDir;        // empty: the platform default
    std::string assetsDir;      // empty: beside the binary
    std::optional<Vec2i> size;  // window or offscreen size in pixels
    std::string screenshot;     // PNG written after the last frame
    std::string inputFile;      // input script
    std::string lang;           // "", "zh" or "en"
    bool gallery = false;
    std::optional<uint32_t> seed;  // the game's random seed; none: a fresh one per run
    bool help = false;
    bool version = false;

    std::string subcommand;                   // "save" or empty
    std::vector<std::string> subcommandArgs;  // everything after the subcommand

    // `args` excludes the program name. On failure `out` is left in an unspecified state.
    [[nodiscard]] static std::optional<std::string> Parse(const std::vector<std::string>& args, CommandLine& out);
    [[nodiscard]] static std::optional<std::string> Parse(int argc, char** argv, CommandLine& out);
    [[nodiscard]] static std::string Usage();
};

}  // namespace engine
