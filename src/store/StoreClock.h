// IStoreClock: the time the anti-addiction rules read.
//
// The minors' play window is a rule of local wall-clock time, so the real clock reads
// the local wall clock; play time is measured by a monotonic counter so that a changed
// system clock neither adds nor removes play time. Tests inject their own clock.
#pragma once

#include <memory>
#include <string>

namespace store {

struct LocalTime {
    std::string date;     // "YYYY-MM-DD", local
    int weekday = 0;      // 0 Sunday … 6 Saturday
    int minuteOfDay = 0;  // 0 … 1439
};

class IStoreClock {
public:
    virtual ~IStoreClock() = default;
    [[nodiscard]] virtual LocalTime Now() const = 0;
    // Seconds since an arbitrary start; never goes backwards.
    [[nodiscard]] virtual double PlaySeconds() const = 0;
};

// Local wall clock and std::chrono::steady_clock.
[[nodiscard]] std::unique_ptr<IStoreClock> MakeSystemStoreClock();

}  // namespace store
