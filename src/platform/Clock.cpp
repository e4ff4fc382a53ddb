#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// Day count of 1970-01-01 in the 1899-12-30 epoch of the date-time values.
constexpr double kUnixEpochDays = 25569.0;

std::mutex clockMutex;
ClockFunction clockForTesting;

double SystemNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return 0.0;
    // Local time is UTC shifted by the zone's offset at that moment (daylight saving included).
    const double fraction = duration<double>(now - system_clock::from_time_t(seconds)).count();
    const double localSeconds =
        static_cast<double>(seconds) + static_cast<double>(local.tm_gmtoff) + fraction;
    return kUnixEpochDays + localSeconds / 86400.0;
}

}  // namespace

double Now() {
    ClockFunction clock;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        clock = clockForTesting;
    }
    return clock ? clock() : SystemNow();
}

void SetClockForTesting(ClockFunction clock) {
    std::lock_guard<std::mutex> lock(clockMutex);
    clockForTesting = std::move(clock);
}

}  // namespace platform
