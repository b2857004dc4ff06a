/*
 * Converts between calendar dates, local wall-clock seconds and Unix timestamps, and formats
 * durations given in seconds. The current time and the zone offset come from two replaceable
 * functions held in one shared ClockState, which the current-time and zone conversions read. A
 * DateTime is a count of seconds on the clock of its kind, so local values already include the
 * offset and must go through LocalToUtc to become real instants. Date strings are parsed into that
 * form before they are compared or subtracted.
 */
#include "game/util/TimeHelper.h"

#include <chrono>
#include <ctime>

#include "engine/Log.h"

namespace game {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Subtracting 399 turns truncating division into flooring, so yoe stays within 0..399 for
    // negative years too.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int64_t year;
    unsigned month, day;
};

Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters on the final day of an
    // era: 146096 gives 145999 / 365 = 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March, so 10 and 11 are January and February, which belong to the next
    // calendar year; the return line adds that year.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// Rounds towards minus infinity, which the date parts need before 1970: second -1 is day -1, hour
// -1 + 24 = 23, not day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t SystemUtcNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Seconds east of UTC in the system's zone at that instant, daylight saving included. A failed
// conversion counts as UTC.
int64_t SystemOffsetAt(int64_t utc) {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

struct ClockState {
    std::function<int64_t()> utcNow = SystemUtcNow;
    std::function<int64_t(int64_t)> offsetAt = SystemOffsetAt;
};

// Built on first use, so it is ready even for calls made during static initialisation. Access
// takes no lock: swap the sources only while no other thread reads the time.
ClockState& Clock() {
    static ClockState state;
    return state;
}

// Reads at most maxDigits digits and leaves i behind them; false when there is none. A longer run
// stops early, and the caller then fails on the separator it expects.
bool ReadNumber(const std::string& s, std::size_t& i, int maxDigits, int& out) {
    const std::size_t start = i;
    out = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && static_cast<int>(i - start) < maxDigits)
        out = out * 10 + (s[i++] - '0');
    return i > start;
}

// The parameters turn every argument into long long, so formats may use only %lld. Arguments the
// format does not name are ignored.
std::string Fill(const char* format, long long a, long long b = 0, long long c = 0, long long d = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, a, b, c, d);
    return buf;
}

}  // namespace

// [SECTION] DateTime

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind) {
    // Performs no range check, so the string parser validates first. Time parts simply add up:
    // hour 24 is midnight of the next day.
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return DateTime{days * 86400 + hour * 3600 + minute * 60 + second, kind};
}

int DateTime::Year() const { return static_cast<int>(CivilFromDays(FloorDiv(seconds, 86400)).year); }
int DateTime::Month() const { return static_cast<int>(CivilFromDays(FloorDiv(seconds, 86400)).month); }
int DateTime::Day() const { return static_cast<int>(CivilFromDays(FloorDiv(seconds, 86400)).day); }
int DateTime::Hour() const { return static_cast<int>(FloorDiv(seconds, 3600) - FloorDiv(seconds, 86400) * 24); }
int DateTime::Minute() const { return static_cast<int>(FloorDiv(seconds, 60) - FloorDiv(seconds, 3600) * 60); }
int DateTime::Second() const { return static_cast<int>(seconds - FloorDiv(seconds, 60) * 60); }

// [SECTION] Clock

void TimeHelper::SetClock(std::function<int64_t()> utcNow) {
    // An empty function brings back the system clock, so the stored one can always be called.
    Clock().utcNow = utcNow ? std::move(utcNow) : SystemUtcNow;
}
void TimeHelper::SetLocalOffset(std::function<int64_t(int64_t)> offsetAt) {
    Clock().offsetAt = offsetAt ? std::move(offsetAt) : SystemOffsetAt;
}
void TimeHelper::ResetClock() { Clock() = ClockState{}; }

int64_t TimeHelper::OffsetAt(int64_t utc) { return Clock().offsetAt(utc); }

// Say the offset goes from -18000 to -14400 at instant T. Wall time T - 12600 first finds -18000
// and guesses T + 5400; the offset there is -14400, which gives the right T + 1800.
int64_t TimeHelper::LocalToUtc(int64_t localSeconds) {
    // The offset at the guessed instant settles it except inside a zone change.
    const int64_t guess = localSeconds - OffsetAt(localSeconds);
    return localSeconds - OffsetAt(guess);
}

// The epoch as a local clock showed it, using the offset of 1970 and not today's.
DateTime TimeHelper::START_TIME() { return DateTime{OffsetAt(0), DateTimeKind::Local}; }

DateTime TimeHelper::LocalNow() {
    const int64_t utc = Clock().utcNow();
    return DateTime{utc + OffsetAt(utc), DateTimeKind::Local};
}

// Wall-clock seconds since START_TIME, which differ from UtcNow by any change of the offset since
// 1970. Compare them with ToLong values, and Unix timestamps with CurrentTimestamp.
int64_t TimeHelper::Now() { return ToLong(LocalNow()); }
int64_t TimeHelper::UtcNow() { return Clock().utcNow(); }
int64_t TimeHelper::CurrentTimestamp() { return ToUnixTimestamp(LocalNow()); }
int64_t TimeHelper::ToLong(const DateTime& time) { return time.seconds - START_TIME().seconds; }

int64_t TimeHelper::ToUnixTimestamp(const DateTime& date) {
    // Any kind other than Utc is read as local wall time.
    const int64_t utc = date.kind == DateTimeKind::Utc ? date.seconds : LocalToUtc(date.seconds);
    const int64_t seconds = utc - TimestampZero().seconds;
    // Dates before the zero point give 0, not a negative timestamp.
    return seconds < 0 ? 0 : seconds;
}

// The inverse of ToLong: it adds back the same START_TIME and applies no offset for the date
// itself.
DateTime TimeHelper::ToDateTime(int64_t timeStamp) {
    return DateTime{START_TIME().seconds + timeStamp, DateTimeKind::Local};
}

// Accepts year, month and day with '-' or '/', then optionally hour and minute, then optionally
// seconds; padding is not needed, as in "2024/1/5 8:30". The chained && both guards the indexing
// and moves i, so the order of the tests matters.
std::optional<DateTime> TimeHelper::ToDateTime(const std::string& date) {
    std::size_t i = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool ok = ReadNumber(date, i, 4, year) && i < date.size() && (date[i] == '-' || date[i] == '/');
    const char separator = ok ? date[i++] : 0;
    // The second separator must equal the first, so "2024-1/5" fails.
    ok =
        ok && ReadNumber(date, i, 2, month) && i < date.size() && date[i++] == separator && ReadNumber(date, i, 2, day);
    if (ok && i < date.size()) {
        ok = (date[i] == ' ' || date[i] == 'T') && ReadNumber(date, ++i, 2, hour) && i < date.size() &&
             date[i++] == ':' && ReadNumber(date, i, 2, minute);
        if (ok && i < date.size()) ok = date[i++] == ':' && ReadNumber(date, i, 2, second);
        // Anything left after the time makes the text invalid.
        ok = ok && i == date.size();
    }
    if (ok) {
        static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // The month is checked before it indexes kDays. February has 29 there, and the leap test
        // removes that day in common years: 1900-02-29 fails, 2000-02-29 passes.
        ok = year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1] &&
             !(month == 2 && day == 29 && !leap) && hour < 24 && minute < 60 && second < 60;
    }
    if (!ok) {
        engine::Log::Error("TimeHelper: not a date: \"" + date + "\"");
        return std::nullopt;
    }
    return DateTime::FromCivil(year, month, day, hour, minute, second);
}

int64_t TimeHelper::DisNow(int64_t time) {
    // The argument must be on the scale of Now, that is, a ToLong value.
    const int64_t d = Now() - time;
    return d < 0 ? -d : d;
}

int TimeHelper::DaysBetweenDates(const std::string& date1, const std::string& date2) {
    const auto a = ToDateTime(date1);
    const auto b = ToDateTime(date2);
    if (!a || !b) return 0;
    // Counts full 86400-second spans, not changes of date: 23:00 to 01:00 the next day gives 0. An
    // unreadable date also gives 0.
    const int64_t days = (b->seconds - a->seconds) / 86400;
    return static_cast<int>(days < 0 ? -days : days);
}

bool TimeHelper::IsMiddleByCurrTime(const std::string& startTime, const std::string& endTime) {
    const auto start = ToDateTime(startTime);
    const auto end = ToDateTime(endTime);
    if (!start || !end) return false;
    const int64_t now = Now();
    // Both ends are exclusive. The two sides are wall-clock seconds from the same START_TIME, so
    // the strings are read as local time.
    return ToLong(*start) < now && now < ToLong(*end);
}

// Puts whole copies of fillStr in front until the length is reached, so it can overshoot: "5" to
// length 4 with "ab" gives "abab5". Longer text is not cut.
std::string TimeHelper::SecondFill(const std::string& orgStr, int len, const std::string& fillStr) {
    if (fillStr.empty()) return orgStr;  // would never reach the length
    auto units = [](const std::string& s) {
        int n = 0;
        for (unsigned char c : s) {
            if ((c & 0xC0) != 0x80) ++n;  // a lead or ASCII byte starts a character
            if ((c & 0xF8) == 0xF0) ++n;  // four-byte characters are two UTF-16 units
        }
        return n;
    };
    std::string out = orgStr;
    while (units(out) < len) out = fillStr + out;
    return out;
}

std::string TimeHelper::SecondFill(int64_t orgStr, int len, const std::string& fillStr) {
    return SecondFill(std::to_string(orgStr), len, fillStr);
}

// [SECTION] Durations

std::string TimeHelper::Time2String2(const std::string& timeStr) {
    const auto t = ToDateTime(timeStr);
    if (!t) return {};
    return Fill("%lld月%lld日%lld点", t->Month(), t->Day(), t->Hour());
}

std::string TimeHelper::FormatTime(int64_t n) { return Fill("%lld:%lld:%lld", n / 3600, n % 3600 / 60, n % 3600 % 60); }

std::string TimeHelper::FormatTime2(int64_t n) {
    return Fill("%lld时:%lld分:%lld秒", n / 3600, n % 3600 / 60, n % 3600 % 60);
}

// Minutes do not wrap into hours: 3700 gives "61:40".
std::string TimeHelper::FormatTwoTime(int64_t n) { return Fill("%lld:%lld", n / 60, n % 60); }

std::string TimeHelper::FormatDayTime(int64_t n) {
    // The hours of full days are taken off the hour field: 90061 gives "1:1:1:1".
    return Fill("%lld:%lld:%lld:%lld", n / 86400, n / 3600 - (n / 86400) * 24, n % 3600 / 60, n % 3600 % 60);
}

// Shows only the largest unit that fits, rounded down: 86399 gives "23时" and 90 gives "1分钟". Zero
// and negative input give the empty text.
std::string TimeHelper::FormatDayTime2(int64_t n) {
    if (n >= 86400) return Fill("%lld天", n / 86400);
    if (n / 3600 >= 1) return Fill("%lld时", n / 3600);
    const int64_t r = n % 3600;
    if (r > 59) return Fill("%lld分钟", r / 60);
    if (r % 60 >= 1) return Fill("%lld秒", r % 60);
    return {};
}

std::string TimeHelper::FormatDayTime3(int64_t n) {
    if (n > 86399) return Fill("%lld天", n / 86400);
    // Anything under an hour, zero and negatives included, shows as one hour.
    if (n / 3600 <= 0) return "1小时";
    return Fill("%lld小时", n / 3600);
}

// Negative input counts as 0. Hours appear when there are some, even without showHour, and do not
// wrap at 24: 65 gives "01:05" and 90000 gives "25:00:00" with seconds shown.
std::string TimeHelper::FormatTime3(int64_t sec, bool showHour, bool showSecs) {
    const int64_t s = sec < 0 ? 0 : sec;
    const int64_t hours = s / 3600, minutes = s / 60 % 60, seconds = s % 60;
    std::string out;
    if (hours > 0 || showHour) out = SecondFill(hours, 2, "0") + ":";
    out += SecondFill(minutes, 2, "0");
    if (showSecs) out += ":" + SecondFill(seconds, 2, "0");
    return out;
}

// Time left until a Unix timestamp; once it is reached the text is empty.
std::string TimeHelper::Format4(int64_t timestamp) { return FormatDayTime2(timestamp - CurrentTimestamp()); }
std::string TimeHelper::Format2(int64_t timestamp) { return FormatTime2(timestamp - CurrentTimestamp()); }

}  // namespace game
