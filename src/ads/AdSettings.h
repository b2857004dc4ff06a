// AdSettings: what the advertising network emulator is told to be — its slots, how often
// it fills, how slowly and how badly it answers, and how long its videos run.
//
// Read from dotted keys ("ads.fillRate") through a lookup, so the network needs nothing
// but text; every value is checked and a bad one is an error naming the key and what it
// should be. A missing key keeps its default.
//
//   ads.rewardedSlot / fullScreenSlot / bannerSlot   9 decimal digits each (required)
//   ads.fillRate                 0..1, chance that a load is filled (1)
//   ads.loadLatencySeconds       0..86400, time before a load answers (0.8)
//   ads.loadErrorCode            0 (none) or the code every load fails with (0)
//   ads.loadErrorMessage         its message ("")
//   ads.startupFails             the start-up answers failure (false)
//   ads.verifyRefused            reward verifications say false (false)
//   ads.videoErrorAtSeconds      a video fails this far in; negative: never (-1)
//   ads.noCloseAfterVideoError   after a video error no close is reported (false)
//   ads.videoSeconds             0.1..600, length of a video (15)
//   ads.skipAfterSeconds         0..600, when a full-screen video may be skipped (5)
//   ads.rewardAmount             1..1000000, the verified reward's amount (1)
//   ads.rewardName               the reward's name ("unlock")
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ads {

struct AdSettings {
    std::string rewardedSlot;
    std::string fullScreenSlot;
    std::string bannerSlot;
    double fillRate = 1;
    double loadLatencySeconds = 0.8;
    int loadErrorCode = 0;
    std::string loadErrorMessage;
    bool startupFails = false;
    bool verifyRefused = false;
    double videoErrorAtSeconds = -1;
    bool noCloseAfterVideoError = false;
    double videoSeconds = 15;
    double skipAfterSeconds = 5;
    int rewardAmount = 1;
    std::string rewardName = "unlock";

    using Lookup = std::function<std::optional<std::string>(const std::string& key)>;
    // Reads every key under `prefix` ("ads."). On the first bad value returns the error
    // ("ads.fillRate: expected a number from 0 to 1, got \"2\"") and leaves `out` as it was.
    [[nodiscard]] static std::optional<std::string> Read(const Lookup& lookup, AdSettings& out,
                                                         const std::string& prefix = "ads.");
};

// Helpers for values of the same family (the channel's own keys): each parses the text
// of `key`, or returns the error naming it. None when the key is missing: `value` stays.
[[nodiscard]] std::optional<std::string> ReadNumber(const AdSettings::Lookup& lookup, const std::string& key,
                                                    double min, double max, double& value);
[[nodiscard]] std::optional<std::string> ReadInt(const AdSettings::Lookup& lookup, const std::string& key, int min,
                                                 int max, int& value);
[[nodiscard]] std::optional<std::string> ReadBool(const AdSettings::Lookup& lookup, const std::string& key,
                                                  bool& value);

}  // namespace ads
