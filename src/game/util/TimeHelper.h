// TimeHelper: clock readings, epoch conversions, date parsing and duration texts.
//
// These are formatting utilities, not game time: they read the wall clock through an
// injectable clock (SetClock / SetLocalOffset; tests inject both). Seconds are whole
// seconds. A DateTime is a wall-clock reading with a kind (local, UTC or unspecified).
//
// Date texts are read as "yyyy-M-d" or "yyyy/M/d", optionally followed by " H:m" or
// " H:m:s" (or "T" instead of the space). A text that is not such a date logs an error
// naming it; the functions that take date texts then give their neutral result (an
// empty text, 0 days, false), as their comments say.
// Duration texts use truncating division; negative inputs give negative fields.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace game {

enum class DateTimeKind { Unspecified, Utc, Local };

struct DateTime {
    int64_t seconds = 0;  // wall-clock seconds since 1970-01-01 00:00 of the clock it reads
    DateTimeKind kind = DateTimeKind::Unspecified;

    [[nodiscard]] static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                            DateTimeKind kind = DateTimeKind::Unspecified);
    [[nodiscard]] int Year() const;
    [[nodiscard]] int Month() const;
    [[nodiscard]] int Day() const;
    [[nodiscard]] int Hour() const;
    [[nodiscard]] int Minute() const;
    [[nodiscard]] int Second() const;
};

class TimeHelper {
public:
    // Clock injection. `utcNow` gives Unix seconds; `offsetAt(utc)` the local zone's
    // offset from UTC in seconds at that instant. ResetClock returns to the system's.
    static void SetClock(std::function<int64_t()> utcNow);
    static void SetLocalOffset(std::function<int64_t(int64_t utc)> offsetAt);
    static void ResetClock();

    // The Unix epoch as a local reading, and the unspecified reading "1970-1-1".
    [[nodiscard]] static DateTime START_TIME();
    [[nodiscard]] static DateTime TimestampZero() { return DateTime{0, DateTimeKind::Unspecified}; }
    [[nodiscard]] static DateTime LocalNow();

    // ToLong(current local time).
    [[nodiscard]] static int64_t Now();
    // Unix seconds (true UTC, whatever the local zone).
    [[nodiscard]] static int64_t UtcNow();
    // ToUnixTimestamp(current local time).
    [[nodiscard]] static int64_t CurrentTimestamp();
    // Seconds from START_TIME to `time`, ignoring the kind of `time`.
    [[nodiscard]] static int64_t ToLong(const DateTime& time);
    // `date` converted to UTC unless it is UTC (unspecified counts as local), as Unix
    // seconds; 0 for a date before 1970.
    [[nodiscard]] static int64_t ToUnixTimestamp(const DateTime& date);
    // START_TIME plus `timeStamp` seconds (a local reading).
    [[nodiscard]] static DateTime ToDateTime(int64_t timeStamp);
    // The parsed text (unspecified kind); nothing, with an error logged, when it is no date.
    [[nodiscard]] static std::optional<DateTime> ToDateTime(const std::string& date);
    [[nodiscard]] static int64_t DisNow(int64_t time);
    [[nodiscard]] static int64_t DisNow(const DateTime& dt) { return DisNow(ToLong(dt)); }
    // Whole days between the dates, never negative; 0 when either is no date.
    [[nodiscard]] static int DaysBetweenDates(const std::string& date1, const std::string& date2);
    // start < now < end, as ToLong readings; false when either is no date.
    [[nodiscard]] static bool IsMiddleByCurrTime(const std::string& startTime, const std::string& endTime);
    // `fillStr` put in front until the text has at least `len` UTF-16 units; an empty
    // fill leaves the text as it is.
    [[nodiscard]] static std::string SecondFill(const std::string& orgStr, int len, const std::string& fillStr);
    [[nodiscard]] static std::string SecondFill(int64_t orgStr, int len, const std::string& fillStr);

    // "{month}月{day}日{hour}点"; empty when the text is no date.
    [[nodiscard]] static std::string Time2String2(const std::string& timeStr);
    [[nodiscard]] static std::string FormatTime(int64_t totalSeconds);     // "1:2:5"
    [[nodiscard]] static std::string FormatTime2(int64_t totalSeconds);    // "1时:2分:5秒"
    [[nodiscard]] static std::string FormatTwoTime(int64_t totalSeconds);  // "2:5"
    [[nodiscard]] static std::string FormatDayTime(int64_t totalSeconds);  // "d:h:m:s"
    [[nodiscard]] static std::string FormatDayTime2(
        int64_t totalSeconds);  // largest unit: "1天", "2时", "1分钟", "59秒", ""
    [[nodiscard]] static std::string FormatDayTime3(int64_t totalSeconds);  // "1天", "3小时", at least "1小时"
    // Two-digit clock text: "01:02:05", "02:05"; negative counts as 0.
    [[nodiscard]] static std::string FormatTime3(int64_t sec, bool showHour, bool showSecs);
    // Time left until a Unix timestamp, as FormatDayTime2 / FormatTime2.
    [[nodiscard]] static std::string Format4(int64_t timestamp);
    [[nodiscard]] static std::string Format4(int timestamp) { return Format4(static_cast<int64_t>(timestamp)); }
    [[nodiscard]] static std::string Format2(int64_t timestamp);

private:
    static int64_t OffsetAt(int64_t utc);
    static int64_t LocalToUtc(int64_t localSeconds);
};

}  // namespace game
