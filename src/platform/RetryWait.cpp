/*
 * Counts down the wait set by the latest failure, from times the caller passes in.
 */
#include "platform/RetryWait.h"

#include <algorithm>
#include <cmath>

namespace platform {

void RetryWait::Failed(double now) {
    lastWaitMs_ = backoff_.Next().count();
    failedAt_ = now;
}

void RetryWait::Reset() {
    backoff_.Reset();
    failedAt_ = 0;
    lastWaitMs_ = 0;
}

int64_t RetryWait::WaitLeftMs(double now) const {
    if (lastWaitMs_ == 0) return 0;
    // 86400000 ms make a day: 1500 ms into a 2000 ms wait, 500 are left.
    const int64_t elapsed = std::llround((now - failedAt_) * 86400000.0);
    return std::max<int64_t>(lastWaitMs_ - elapsed, 0);
}

}  // namespace platform
