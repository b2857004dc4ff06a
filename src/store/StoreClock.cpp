/*
 * Reads the wall clock for the local date, weekday and minute of the day, and a steady clock for
 * elapsed play seconds.
 */
#include "store/StoreClock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace store {
namespace {

class SystemStoreClock final : public IStoreClock {
public:
    LocalTime Now() const override {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char date[48];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        // Weekdays start at 0 for Sunday; 21:30 gives minute 21 * 60 + 30 = 1290.
        return {date, local.tm_wday, local.tm_hour * 60 + local.tm_min};
    }
    double PlaySeconds() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    }

private:
    // Play seconds count from construction, unaffected by wall clock changes.
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
};

}  // namespace

std::unique_ptr<IStoreClock> MakeSystemStoreClock() { return std::make_unique<SystemStoreClock>(); }

}  // namespace store
