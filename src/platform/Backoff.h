// The growing wait before a failed request is tried again: 2 s, doubling each time, at most
// 2 minutes, each wait times a random factor between 1.0 and 1.2 so that many copies that lost
// the server together do not come back in step.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

class Backoff {
public:
    static constexpr std::chrono::milliseconds kFirst{2000};
    static constexpr std::chrono::milliseconds kLongest{120000};

    // The wait before the next try; each call counts one more failure.
    std::chrono::milliseconds Next();
    // After a success or the user's own retry: the next wait is the first again.
    void Reset() { failures_ = 0; }
    int Failures() const { return failures_; }

private:
    int failures_ = 0;
};

// The spread factor, in [1.0, 1.2], drawn from one generator that every Backoff shares.
double BackoffSpread();
// Tests make the spread repeatable by seeding that generator.
void SeedBackoffSpreadForTesting(uint64_t seed);

}  // namespace platform
