/*
 * Turns text values, fetched by key through a lookup function, into checked settings.
 * AdSettings::Read asks for its keys in a fixed order, and a small reader for slots, numbers,
 * integers or booleans checks the text and writes the value only when it is good. Each reader
 * returns an error text, or none on success, so Read can stop at the first failure. Read collects
 * everything in a copy and hands it over at the end.
 */
#include "ads/AdSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ads {

namespace {

std::string Bad(const std::string& key, const std::string& expected, const std::string& got) {
    return key + ": expected " + expected + ", got \"" + got + "\"";
}

// std::to_string prints six decimals, so 0.1 starts as "0.100000" and ends as "0.1". The dot stops
// the zero stripping: 600 becomes "600." and then loses the dot, instead of shrinking to 6.
std::string Range(double min, double max) {
    auto text = [](double v) {
        std::string s = std::to_string(v);
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    return "a number from " + text(min) + " to " + text(max);
}

// Unlike in the readers below, a missing key is an error here.
std::optional<std::string> ReadSlot(const AdSettings::Lookup& lookup, const std::string& key, std::string& value) {
    auto text = lookup(key);
    if (!text) return key + ": missing (a slot id of 9 decimal digits)";
    bool digits = text->size() == 9;
    for (char c : *text) digits = digits && c >= '0' && c <= '9';
    if (!digits) return Bad(key, "a slot id of 9 decimal digits", *text);
    value = *text;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadNumber(const AdSettings::Lookup& lookup, const std::string& key, double min, double max,
                                      double& value) {
    auto text = lookup(key);
    if (!text) return std::nullopt;
    const char* begin = text->c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    // strtod alone is too lenient: it stops at the first character it cannot use, reads an empty
    // text as 0 and accepts "nan", which passes both range comparisons. Hence the tests on end,
    // emptiness and isfinite. errno is cleared beforehand because strtod does not reset it on
    // success.
    if (text->empty() || end != begin + text->size() || errno == ERANGE || !std::isfinite(v) || v < min || v > max)
        return Bad(key, Range(min, max), *text);
    value = v;
    return std::nullopt;
}

std::optional<std::string> ReadInt(const AdSettings::Lookup& lookup, const std::string& key, int min, int max,
                                   int& value) {
    auto text = lookup(key);
    if (!text) return std::nullopt;
    const char* begin = text->c_str();
    char* end = nullptr;
    errno = 0;
    // Parsed wider than int so that 3000000000 reaches the range check intact instead of being
    // narrowed first.
    const long long v = std::strtoll(begin, &end, 10);
    if (text->empty() || end != begin + text->size() || errno == ERANGE || v < min || v > max)
        return Bad(key, "a whole number from " + std::to_string(min) + " to " + std::to_string(max), *text);
    value = static_cast<int>(v);
    return std::nullopt;
}

std::optional<std::string> ReadBool(const AdSettings::Lookup& lookup, const std::string& key, bool& value) {
    auto text = lookup(key);
    if (!text) return std::nullopt;
    if (*text == "true") {
        value = true;
    } else if (*text == "false") {
        value = false;
    } else {
        return Bad(key, "true or false", *text);
    }
    return std::nullopt;
}

std::optional<std::string> AdSettings::Read(const Lookup& lookup, AdSettings& out, const std::string& prefix) {
    // Missing keys keep what the caller's object already held, which need not be the declared
    // defaults.
    AdSettings s = out;
    const auto k = [&prefix](const char* name) { return prefix + name; };
    std::optional<std::string> err;
    if ((err = ReadSlot(lookup, k("rewardedSlot"), s.rewardedSlot))) return err;
    if ((err = ReadSlot(lookup, k("fullScreenSlot"), s.fullScreenSlot))) return err;
    if ((err = ReadSlot(lookup, k("bannerSlot"), s.bannerSlot))) return err;
    if ((err = ReadNumber(lookup, k("fillRate"), 0, 1, s.fillRate))) return err;
    if ((err = ReadNumber(lookup, k("loadLatencySeconds"), 0, 86400, s.loadLatencySeconds))) return err;
    if ((err = ReadInt(lookup, k("loadErrorCode"), -2147483647, 2147483647, s.loadErrorCode))) return err;
    if (auto message = lookup(k("loadErrorMessage"))) s.loadErrorMessage = *message;
    if ((err = ReadBool(lookup, k("startupFails"), s.startupFails))) return err;
    if ((err = ReadBool(lookup, k("verifyRefused"), s.verifyRefused))) return err;
    if ((err = ReadNumber(lookup, k("videoErrorAtSeconds"), -1e9, 600, s.videoErrorAtSeconds))) return err;
    if ((err = ReadBool(lookup, k("noCloseAfterVideoError"), s.noCloseAfterVideoError))) return err;
    if ((err = ReadNumber(lookup, k("videoSeconds"), 0.1, 600, s.videoSeconds))) return err;
    if ((err = ReadNumber(lookup, k("skipAfterSeconds"), 0, 600, s.skipAfterSeconds))) return err;
    if ((err = ReadInt(lookup, k("rewardAmount"), 1, 1000000, s.rewardAmount))) return err;
    if (auto name = lookup(k("rewardName"))) s.rewardName = *name;
    out = std::move(s);
    return std::nullopt;
}

}  // namespace ads
