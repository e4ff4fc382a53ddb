// The program's clock: local date-time as days since 30 December 1899, the fraction being the
// time of day. Tests replace it to step through timed rules without sleeping.
#pragma once

#include <functional>

namespace platform {

using ClockFunction = std::function<double()>;

double Now();
// An empty function restores the system clock.
void SetClockForTesting(ClockFunction clock);

constexpr double kSecond = 1.0 / 86400.0;

}  // namespace platform
