/*
 * Checks how ad settings are read from string keys, with an in-memory map standing in for the real
 * source. Each test builds a map, wraps it as a lookup function and passes it to Read with a
 * settings object to fill. Read answers nullopt on success and otherwise an error text. The tests
 * cover defaults, a full set of keys, a table of bad values and an absent slot.
 */
#include "ads/AdSettings.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Values = std::map<std::string, std::string>;

// The lambda holds its own copy of the map, so it stays valid after a temporary such as Slots() is
// gone. An absent key gives nullopt, while a key holding an empty string counts as present.
ads::AdSettings::Lookup From(const Values& values) {
    return [values](const std::string& key) -> std::optional<std::string> {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

Values Slots() {
    return {{"ads.rewardedSlot", "102345671"}, {"ads.fullScreenSlot", "102345672"}, {"ads.bannerSlot", "102345673"}};
}

TEST(AdSettings, SlotsAloneGiveTheDefaults) {
    ads::AdSettings s;
    ASSERT_EQ(ads::AdSettings::Read(From(Slots()), s), std::nullopt);
    EXPECT_EQ(s.rewardedSlot, "102345671");
    EXPECT_EQ(s.bannerSlot, "102345673");
    EXPECT_EQ(s.fillRate, 1);
    EXPECT_EQ(s.videoSeconds, 15);
    EXPECT_EQ(s.skipAfterSeconds, 5);
    // Only the sign is checked, so any negative default passes.
    EXPECT_LT(s.videoErrorAtSeconds, 0);
    EXPECT_FALSE(s.startupFails);
    EXPECT_FALSE(s.verifyRefused);
    EXPECT_FALSE(s.noCloseAfterVideoError);
}

TEST(AdSettings, EveryKeyIsRead) {
    Values v = Slots();
    // insert never replaces an existing key, so the three slots keep their values.
    v.insert({{"ads.fillRate", "0.25"},
              {"ads.loadLatencySeconds", "2"},
              {"ads.loadErrorCode", "-3"},
              {"ads.loadErrorMessage", "down"},
              {"ads.startupFails", "true"},
              {"ads.verifyRefused", "true"},
              {"ads.videoErrorAtSeconds", "4.5"},
              {"ads.noCloseAfterVideoError", "true"},
              {"ads.videoSeconds", "30"},
              {"ads.skipAfterSeconds", "0"},
              {"ads.rewardAmount", "3"},
              {"ads.rewardName", "gem"}});
    ads::AdSettings s;
    ASSERT_EQ(ads::AdSettings::Read(From(v), s), std::nullopt);
    // 0.25 and 4.5 are exact in binary, so comparing with == is sound here.
    EXPECT_EQ(s.fillRate, 0.25);
    EXPECT_EQ(s.loadLatencySeconds, 2);
    EXPECT_EQ(s.loadErrorCode, -3);
    EXPECT_EQ(s.loadErrorMessage, "down");
    EXPECT_TRUE(s.startupFails);
    EXPECT_TRUE(s.verifyRefused);
    EXPECT_EQ(s.videoErrorAtSeconds, 4.5);
    EXPECT_TRUE(s.noCloseAfterVideoError);
    EXPECT_EQ(s.videoSeconds, 30);
    EXPECT_EQ(s.skipAfterSeconds, 0);
    EXPECT_EQ(s.rewardAmount, 3);
    EXPECT_EQ(s.rewardName, "gem");
}

struct BadCase {
    std::string key, value, expected;
};

class AdSettingsBad : public ::testing::TestWithParam<BadCase> {};

// A bad value is an error naming the key and quoting the value; nothing is taken.
TEST_P(AdSettingsBad, NamesTheKey) {
    const BadCase& c = GetParam();
    Values v = Slots();
    // Replaces the good value when the key is a slot, and adds the key otherwise.
    v[c.key] = c.value;
    ads::AdSettings s;
    // Differs from the default of 1, so both a partial read and a reset to defaults would show.
    s.fillRate = 0.5;
    auto err = ads::AdSettings::Read(From(v), s);
    ASSERT_TRUE(err.has_value());
    // rfind from position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(err->rfind(c.key + ": ", 0), 0u) << *err;
    EXPECT_NE(err->find(c.expected), std::string::npos) << *err;
    EXPECT_NE(err->find("\"" + c.value + "\""), std::string::npos) << *err;
    EXPECT_EQ(s.fillRate, 0.5);
    // Most rows supply a valid rewarded slot, yet it must stay unset when another key fails.
    EXPECT_TRUE(s.rewardedSlot.empty());
}

// Rows sit just outside the limits: 8 and 10 digits around the required 9, 601 against 600. "nan"
// needs its own row because it compares false with both bounds, and 99999999999 does not fit a
// 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Table, AdSettingsBad,
    ::testing::Values(
        BadCase{"ads.rewardedSlot", "12345678", "9 decimal digits"},
        BadCase{"ads.fullScreenSlot", "1234567890", "9 decimal digits"},
        BadCase{"ads.bannerSlot", "10234567x", "9 decimal digits"}, BadCase{"ads.fillRate", "1.5", "from 0 to 1"},
        BadCase{"ads.fillRate", "-0.1", "from 0 to 1"}, BadCase{"ads.fillRate", "half", "from 0 to 1"},
        BadCase{"ads.fillRate", "nan", "from 0 to 1"}, BadCase{"ads.loadLatencySeconds", "-1", "from 0 to 86400"},
        BadCase{"ads.loadErrorCode", "99999999999", "whole number"},
        BadCase{"ads.loadErrorCode", "1.5", "whole number"}, BadCase{"ads.startupFails", "yes", "true or false"},
        BadCase{"ads.verifyRefused", "1", "true or false"}, BadCase{"ads.noCloseAfterVideoError", "", "true or false"},
        BadCase{"ads.videoSeconds", "0", "from 0.1 to 600"}, BadCase{"ads.skipAfterSeconds", "601", "from 0 to 600"},
        BadCase{"ads.rewardAmount", "0", "whole number from 1"}));

// The other two slots stay valid, so the error can only concern the erased one.
TEST(AdSettings, AMissingSlotIsNamed) {
    Values v = Slots();
    v.erase("ads.bannerSlot");
    ads::AdSettings s;
    auto err = ads::AdSettings::Read(From(v), s);
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->rfind("ads.bannerSlot: missing", 0), 0u) << *err;
}

}  // namespace
