// Time arithmetic of the windows (loading bar, popup). Times are day counts; rules are compared in
// whole milliseconds so that "more than 6 seconds" does not depend on floating-point rounding.
#pragma once

#include <cmath>
#include <cstdint>

namespace timing {

inline int64_t ElapsedMs(double from, double to) {
    return std::llround((to - from) * 86400000.0);
}

inline int64_t SecondsMs(double seconds) {
    return std::llround(seconds * 1000.0);
}

// Width of the loading bar while a load runs: proportional to the expected duration, held at
// barWidth - 100 until the load ends.
inline int GrowingBarWidth(double elapsedDays, double averageDays, int windowWidth) {
    const int cap = windowWidth - 100;
    if (!(averageDays > 0.0)) return cap;
    const double share = elapsedDays / averageDays * windowWidth;
    if (!(share < cap)) return cap;
    return share < 0 ? 0 : static_cast<int>(share);
}

// After the load: each tick covers a ninth of what is left.
inline int EasingBarWidth(int width, int windowWidth) {
    const int next = width + (windowWidth - width) / 9;
    return next < windowWidth ? next : windowWidth;
}

inline double NextAverage(double loadDays, double averageDays) {
    return 0.2 * loadDays + 0.8 * averageDays;
}

}  // namespace timing
