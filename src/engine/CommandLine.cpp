/*
 * Turns program arguments into a CommandLine, or into one error sentence for the user. Parse goes
 * through the arguments from left to right, splits off an inline value and matches the name
 * against a chain of options; a branch that needs a value fetches and checks it before storing it.
 * The first problem ends the parse. A leading "save" bypasses all this and keeps the remaining
 * arguments as they are.
 */
#include "engine/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace engine {
namespace {

std::string Bad(const std::string& option, const std::string& value, const std::string& expected) {
    return "prayer-beads: invalid value '" + value + "' for " + option + " (expected " + expected + ")";
}

// Accepts digits only, so signs, spaces and an empty text are refused before strtol sees them. The
// length cap counts leading zeros too: thirteen zeros are refused although their value is 0.
std::optional<long> ParseWhole(const std::string& text, long min, long max) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < min || v > max) return std::nullopt;
    return v;
}

}  // namespace

// Written by hand, not derived from Parse: an option or limit changed there has to be changed here
// as well.
std::string CommandLine::Usage() {
    return "usage: prayer-beads [options]\n"
           "       prayer-beads save ARGS...\n"
           "options:\n"
           "  --headless            run without a window\n"
           "  --frames N            frames to run headless (default 60; with --input: until its quit)\n"
           "  --dt SECONDS          seconds per headless frame (default 1/60)\n"
           "  --data-dir DIR        folder of saves and preferences\n"
           "  --assets DIR          folder of the game's assets\n"
           "  --size WxH            window or screenshot size in pixels (default 540x960)\n"
           "  --screenshot FILE.png write the last frame as PNG (with --headless)\n"
           "  --input FILE          play an input script\n"
           "  --lang zh|en          language\n"
           "  --gallery             show the UI gallery\n"
           "  --seed N              seed of the game's randomness (repeatable runs)\n"
           "  --help                show this help\n"
           "  --version             show the version\n";
}

std::optional<std::string> CommandLine::Parse(int argc, char** argv, CommandLine& out) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Parse(args, out);
}

std::optional<std::string> CommandLine::Parse(const std::vector<std::string>& args, CommandLine& out) {
    // Starts from the defaults, so nothing from an earlier parse remains. After an error, out
    // still holds the options read before it.
    out = CommandLine{};
    size_t i = 0;
    // Recognised only in first place: "--headless save" ends in the unexpected argument error
    // below.
    if (!args.empty() && args[0] == "save") {
        out.subcommand = args[0];
        out.subcommandArgs.assign(args.begin() + 1, args.end());
        return std::nullopt;
    }
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        bool hasInlineValue = false;
        std::string name = arg;
        // Splits at the first '=', so "--data-dir=a=b" yields the value "a=b". Short options are
        // not split: "-h=1" stays whole and is unknown.
        if (arg.rfind("--", 0) == 0) {
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                hasInlineValue = true;
            }
        }
        // Takes the next argument whatever it looks like: "--data-dir --headless" makes
        // "--headless" the folder. Advancing i here keeps the loop from reading the value again as
        // an option.
        auto takeValue = [&]() -> std::optional<std::string> {
            if (hasInlineValue) return std::nullopt;
            if (i + 1 >= args.size()) return "prayer-beads: " + name + " needs a value";
            value = args[++i];
            return std::nullopt;
        };
        auto noValue = [&]() -> std::optional<std::string> {
            if (hasInlineValue) return "prayer-beads: " + name + " takes no value (got '" + value + "')";
            return std::nullopt;
        };
        std::optional<std::string> err;
        if (name == "--headless") {
            if ((err = noValue())) return err;
            out.headless = true;
        } else if (name == "--gallery") {
            if ((err = noValue())) return err;
            out.gallery = true;
        } else if (name == "--help" || name == "-h") {
            if ((err = noValue())) return err;
            out.help = true;
        } else if (name == "--version") {
            if ((err = noValue())) return err;
            out.version = true;
        } else if (name == "--frames") {
            if ((err = takeValue())) return err;
            auto v = ParseWhole(value, 0, 100000000);
            if (!v) return Bad(name, value, "a whole number from 0 to 100000000");
            out.frames = static_cast<int>(*v);
        } else if (name == "--dt") {
            if ((err = takeValue())) return err;
            char* end = nullptr;
            errno = 0;
            double v = value.empty() ? 0 : std::strtod(value.c_str(), &end);
            // The empty test must come before *end, because strtod was not called then and end is
            // still null. Leftover characters fail, so "1/60" is refused; isfinite catches nan,
            // which passes both comparisons.
            if (value.empty() || errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 1) {
                return Bad(name, value, "seconds greater than 0 and at most 1");
            }
            out.dt = v;
        } else if (name == "--data-dir" || name == "--assets" || name == "--screenshot" || name == "--input") {
            if ((err = takeValue())) return err;
            if (value.empty()) return Bad(name, value, "a path");
            if (name == "--data-dir") out.dataDir = value;
            if (name == "--assets") out.assetsDir = value;
            if (name == "--input") out.inputFile = value;
            if (name == "--screenshot") {
                // The length test keeps size() - 4 from wrapping around and refuses a bare ".png".
                // The comparison is case-sensitive, so "a.PNG" fails.
                if (value.size() < 5 || value.compare(value.size() - 4, 4, ".png") != 0) {
                    return Bad(name, value, "a file name ending in .png");
                }
                out.screenshot = value;
            }
        } else if (name == "--size") {
            if ((err = takeValue())) return err;
            size_t x = value.find('x');
            std::optional<long> w, h;
            // Without an 'x' both numbers stay empty and the check below fails. "540x960x2" splits
            // into "540" and "960x2", and the second is not all digits.
            if (x != std::string::npos) {
                w = ParseWhole(value.substr(0, x), 1, 16384);
                h = ParseWhole(value.substr(x + 1), 1, 16384);
            }
            if (!w || !h) return Bad(name, value, "WIDTHxHEIGHT in pixels, each 1 to 16384, e.g. 540x960");
            out.size = Vec2i{static_cast<int>(*w), static_cast<int>(*h)};
        } else if (name == "--seed") {
            if ((err = takeValue())) return err;
            auto v = ParseWhole(value, 0, 4294967295L);
            if (!v) return Bad(name, value, "a whole number from 0 to 4294967295");
            // The upper bound above is the largest uint32_t, so the cast loses nothing.
            out.seed = static_cast<uint32_t>(*v);
        } else if (name == "--lang") {
            if ((err = takeValue())) return err;
            if (value != "zh" && value != "en") return Bad(name, value, "zh or en");
            out.lang = value;
        } else if (name.rfind("-", 0) == 0) {
            return "prayer-beads: unknown option '" + arg + "' (see --help)";
        } else {
            return "prayer-beads: unexpected argument '" + arg + "' (see --help)";
        }
    }
    // The help and version options only set flags, so a bad option next to them is still an error.
    return std::nullopt;
}

}  // namespace engine
