#include "platform/Clock.h"

#include <chrono>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// Day count of 1970-01-01 in the 1899-12-30 epoch of the date-time values.
constexpr double kUnixEpochDays = 25569.0;

std::mutex clockMutex;
ClockFunction clockForTesting;
ClockFunction monotonicForTesting;

double SystemNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const double fraction = duration<double>(now - system_clock::from_time_t(seconds)).count();
    return LocalDayCount(seconds, fraction);
}

// steady_clock counts from boot on Linux; one day is added so that the value is never 0.
double SystemMonotonicNow() {
    using namespace std::chrono;
    return 1.0 + duration<double>(steady_clock::now().time_since_epoch()).count() / 86400.0;
}

ClockFunction Replacement(const ClockFunction& replacement) {
    std::lock_guard<std::mutex> lock(clockMutex);
    return replacement;
}

}  // namespace

double LocalDayCount(std::time_t seconds, double fraction) {
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return 0.0;
    // Local time is UTC shifted by the zone's offset at that moment (daylight saving included).
    const double localSeconds =
        static_cast<double>(seconds) + static_cast<double>(local.tm_gmtoff) + fraction;
    return kUnixEpochDays + localSeconds / 86400.0;
}

double Now() {
    const ClockFunction clock = Replacement(clockForTesting);
    return clock ? clock() : SystemNow();
}

void SetClockForTesting(ClockFunction clock) {
    std::lock_guard<std::mutex> lock(clockMutex);
    clockForTesting = std::move(clock);
}

double MonotonicNow() {
    const ClockFunction clock = Replacement(monotonicForTesting);
    return clock ? clock() : SystemMonotonicNow();
}

void SetMonotonicClockForTesting(ClockFunction clock) {
    std::lock_guard<std::mutex> lock(clockMutex);
    monotonicForTesting = std::move(clock);
}

}  // namespace platform
