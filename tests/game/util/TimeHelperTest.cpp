/*
 * Checks TimeHelper's clock readings, date parsing and duration texts against a frozen clock and a
 * fixed zone eight hours ahead of UTC. The fixture installs both before each test, so now is 12:00
 * UTC and 20:00 local, and results that depend on the current time can be written as constants.
 * Epoch values stay in UTC seconds while DateTime values carry a kind that decides whether the
 * zone is applied, and the first test moves between the two.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "game/util/TimeHelper.h"

using game::DateTime;
using game::DateTimeKind;
using game::TimeHelper;

namespace {
// 2024-03-15 12:00:00 UTC.
constexpr int64_t kNow = 1710504000;
constexpr int64_t kBeijing = 8 * 3600;

// The clock is static and outlives a test, so TearDown resets it and later tests don't see the
// frozen time.
class TimeHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        TimeHelper::SetClock([] { return kNow; });
        // The offset ignores the moment it is asked for, so no daylight saving change can move a
        // result.
        TimeHelper::SetLocalOffset([](int64_t) { return kBeijing; });
    }
    void TearDown() override { TimeHelper::ResetClock(); }
};
}  // namespace

TEST_F(TimeHelperTest, ClockReadingsAndEpochConversions) {
    EXPECT_EQ(TimeHelper::UtcNow(), kNow);  // true UTC, not shifted by the zone
    EXPECT_EQ(TimeHelper::Now(), kNow);
    EXPECT_EQ(TimeHelper::CurrentTimestamp(), kNow);
    // The epoch is midnight UTC, which the zone turns into 8 o'clock local time.
    EXPECT_EQ(TimeHelper::START_TIME().Hour(), 8);
    EXPECT_EQ(TimeHelper::LocalNow().Hour(), 20);

    const DateTime local = TimeHelper::ToDateTime(kNow);
    EXPECT_EQ(local.kind, DateTimeKind::Local);
    EXPECT_EQ(TimeHelper::ToLong(local), kNow);
    EXPECT_EQ(TimeHelper::ToUnixTimestamp(local), kNow);
    // Noon marked as UTC is taken as it stands, whereas the local value above has its eight hours
    // taken off; both give kNow.
    EXPECT_EQ(TimeHelper::ToUnixTimestamp(DateTime::FromCivil(2024, 3, 15, 12, 0, 0, DateTimeKind::Utc)), kNow);
    // A date before the epoch gives 0, not a negative timestamp.
    EXPECT_EQ(TimeHelper::ToUnixTimestamp(DateTime::FromCivil(1969, 12, 31)), 0);
    // The two overloads are given times on opposite sides of now and both results are positive, so
    // the sign alone doesn't tell future from past.
    EXPECT_EQ(TimeHelper::DisNow(kNow + 30), 30);
    EXPECT_EQ(TimeHelper::DisNow(TimeHelper::ToDateTime(kNow - 45)), 45);
}

TEST_F(TimeHelperTest, DateTextsParseOrFailLoudly) {
    struct Case {
        const char* text;
        bool ok;
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    };
    // Rows that must fail need no parts, since those default to 0. Single digits, either separator
    // and a T or space before the time are accepted. Mixed separators, hour 24, a trailing space
    // and a leap day in 2023 are refused.
    const Case cases[] = {
        {"1970-1-1", true, 1970, 1, 1, 0, 0, 0},
        {"2024/03/15 20:05", true, 2024, 3, 15, 20, 5, 0},
        {"2024-2-29T23:59:58", true, 2024, 2, 29, 23, 59, 58},
        {"2023-2-29", false},
        {"2024-13-1", false},
        {"2024-1-1 24:00", false},
        {"2024-1/1", false},
        {"yesterday", false},
        {"", false},
        {"2024-1-1 ", false},
    };
    engine::LogCapture log;
    for (const auto& c : cases) {
        const auto t = TimeHelper::ToDateTime(std::string(c.text));
        ASSERT_EQ(t.has_value(), c.ok) << c.text;
        if (!t) continue;
        EXPECT_EQ(t->kind, DateTimeKind::Unspecified);
        EXPECT_EQ((std::vector<int>{t->Year(), t->Month(), t->Day(), t->Hour(), t->Minute(), t->Second()}),
                  (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s}))
            << c.text;
    }
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, "TimeHelper: not a date: \"yesterday\""), 1);

    EXPECT_EQ(TimeHelper::Time2String2("2024-3-5 7:30"), "3月5日7点");
    // From noon on the 1st to midnight on the 15th is 13.5 days, and only whole days count. The
    // next check swaps the order and still gets a positive number.
    EXPECT_EQ(TimeHelper::DaysBetweenDates("2024-3-15", "2024-3-1 12:00"), 13);
    EXPECT_EQ(TimeHelper::DaysBetweenDates("2024-3-1", "2024-3-15"), 14);
    EXPECT_TRUE(TimeHelper::IsMiddleByCurrTime("2024-3-15 19:00", "2024-3-15 21:00"));
    EXPECT_FALSE(
        TimeHelper::IsMiddleByCurrTime("2024-3-15 20:00", "2024-3-15 21:00"));  // start is now: not strictly before
    // Cleared so that the final count covers just the three bad calls: one error each, with an
    // empty text, 0 or false as the result.
    log.Clear();
    EXPECT_EQ(TimeHelper::Time2String2("bad"), "");
    EXPECT_EQ(TimeHelper::DaysBetweenDates("bad", "2024-3-1"), 0);
    EXPECT_FALSE(TimeHelper::IsMiddleByCurrTime("2024-3-1", "bad"));
    EXPECT_EQ(log.Entries().size(), 3u);
}

TEST_F(TimeHelperTest, DurationTexts) {
    struct Case {
        const char* what;
        std::string got;
        const char* expected;
    };
    // 3725 s is 1 h, 2 min, 5 s, and 90061 s is one of each unit from day to second.
    // FormatDayTime2 keeps only the largest unit, so 90000 s loses its extra hour. FormatTime3
    // shows hours when forced or when there are some, and doesn't wrap them at 24. SecondFill puts
    // the whole fill text in front until the length is reached, so it can overshoot; an empty fill
    // would never get there and leaves the text alone.
    const Case cases[] = {
        {"FormatTime", TimeHelper::FormatTime(3725), "1:2:5"},
        {"FormatTime2", TimeHelper::FormatTime2(3725), "1时:2分:5秒"},
        {"FormatTwoTime", TimeHelper::FormatTwoTime(125), "2:5"},
        {"FormatDayTime", TimeHelper::FormatDayTime(90061), "1:1:1:1"},
        {"FormatDayTime2 days", TimeHelper::FormatDayTime2(90000), "1天"},
        {"FormatDayTime2 hours", TimeHelper::FormatDayTime2(7200), "2时"},
        {"FormatDayTime2 minutes", TimeHelper::FormatDayTime2(61), "1分钟"},
        {"FormatDayTime2 seconds", TimeHelper::FormatDayTime2(59), "59秒"},
        {"FormatDayTime2 zero", TimeHelper::FormatDayTime2(0), ""},
        {"FormatDayTime2 negative", TimeHelper::FormatDayTime2(-5), ""},
        {"FormatDayTime3 under an hour", TimeHelper::FormatDayTime3(1800), "1小时"},
        {"FormatDayTime3 hours", TimeHelper::FormatDayTime3(10800), "3小时"},
        {"FormatDayTime3 a day", TimeHelper::FormatDayTime3(86400), "1天"},
        {"FormatTime3 hour shown by value", TimeHelper::FormatTime3(3725, false, true), "01:02:05"},
        {"FormatTime3 minutes", TimeHelper::FormatTime3(125, false, true), "02:05"},
        {"FormatTime3 hour forced, no secs", TimeHelper::FormatTime3(125, true, false), "00:02"},
        {"FormatTime3 negative", TimeHelper::FormatTime3(-9, false, true), "00:00"},
        {"FormatTime3 hundred hours", TimeHelper::FormatTime3(360000, false, false), "100:00"},
        {"Format4", TimeHelper::Format4(kNow + 7200), "2时"},
        {"Format4 int", TimeHelper::Format4(static_cast<int>(kNow + 59)), "59秒"},
        {"Format2", TimeHelper::Format2(kNow + 3725), "1时:2分:5秒"},
        {"SecondFill", TimeHelper::SecondFill("7", 3, "0"), "007"},
        {"SecondFill overshoots", TimeHelper::SecondFill("7", 2, "ab"), "ab7"},
        {"SecondFill long enough", TimeHelper::SecondFill(123, 2, "0"), "123"},
        {"SecondFill empty fill", TimeHelper::SecondFill("7", 3, ""), "7"},
        {"SecondFill counts characters", TimeHelper::SecondFill("中", 2, "0"), "0中"},
    };
    // The texts were all made while the table was built, so the label is what identifies a failing
    // row.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}
