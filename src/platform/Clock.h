// The program's clocks. The wall clock is local date-time as days since 30 December 1899, the
// fraction being the time of day: for what is shown or saved. The monotonic clock counts days
// from an arbitrary moment and never moves with the wall clock (set by hand, by time sync or at
// the change of summer time): for every age and wait. Tests replace either to step through
// timed rules without sleeping.
#pragma once

#include <ctime>
#include <functional>

namespace platform {

using ClockFunction = std::function<double()>;

double Now();
// An empty function restores the system clock.
void SetClockForTesting(ClockFunction clock);

// Always above 0, so that 0 can stand for "never".
double MonotonicNow();
// An empty function restores the system's monotonic clock.
void SetMonotonicClockForTesting(ClockFunction clock);

// The wall clock's day count of a moment, in the time zone in effect (summer time included).
double LocalDayCount(std::time_t seconds, double fraction);

constexpr double kSecond = 1.0 / 86400.0;

}  // namespace platform
