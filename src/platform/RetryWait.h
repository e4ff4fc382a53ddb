// When something that failed may be tried again: the growing wait of Backoff (2 s, doubling to
// 2 minutes, times a random factor from 1.0 to 1.2), counted from the failure. Times are
// monotonic day counts (platform::MonotonicNow).
#pragma once

#include <cstdint>

#include "platform/Backoff.h"

namespace platform {

class RetryWait {
public:
    static constexpr int64_t kFirstWaitMs = Backoff::kFirst.count();
    static constexpr int64_t kLongestWaitMs = Backoff::kLongest.count();

    // A failure at now: the next attempt waits.
    void Failed(double now);
    // Success, or the user asked: no wait, and the next failure starts from 2 s again.
    void Reset();

    bool Waiting(double now) const { return WaitLeftMs(now) > 0; }
    // What is left of the wait at now; 0 when there is none.
    int64_t WaitLeftMs(double now) const;
    int Failures() const { return backoff_.Failures(); }
    // The wait the last failure set, in ms; 0 when there is none.
    int64_t LastWaitMs() const { return lastWaitMs_; }

private:
    Backoff backoff_;
    double failedAt_ = 0;
    int64_t lastWaitMs_ = 0;
};

}  // namespace platform
