#include "ui/mainform/SyncTimer.h"

#include <QTimer>
#include <algorithm>

#include "platform/Clock.h"
#include "ui/look/Timing.h"

namespace mainform {

bool SyncTimer::OlderThan(double lastLoad, int64_t ms) {
    return lastLoad == 0 || timing::ElapsedMs(lastLoad, platform::MonotonicNow()) > ms;
}

SyncTimer::SyncTimer(QObject* owner) : timer_(new QTimer(owner)) {
    timer_->setObjectName("TimerAutoSync");
    // A coarse timer may fire 5 % off its interval, which would move the wake off the grid.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(static_cast<int>(kTickMs));
}

bool SyncTimer::Enabled() const {
    return timer_->isActive();
}

void SyncTimer::Enable() {
    grid_.start();
    timer_->start(static_cast<int>(kTickMs));
}

void SyncTimer::Disable() {
    timer_->stop();
}

void SyncTimer::ArmFor(int64_t dueInMs) {
    if (!Enabled()) return;
    const int64_t now = grid_.elapsed();
    const int64_t due = now + std::max<int64_t>(dueInMs, 0);
    // The first tick strictly after now that is not before due ...
    int64_t tick = std::max(now / kTickMs + 1, (due + kTickMs - 1) / kTickMs) * kTickMs;
    // ... unless the longest wait ends first: then the last tick within it.
    const int64_t latest = (now + kLongestWaitMs) / kTickMs * kTickMs;
    tick = std::min(tick, latest);
    // Repeating, so that the timer stays enabled (active) between wakes; every wake arms anew.
    timer_->start(static_cast<int>(tick - now));
}

// A list is due once it is more than kSyncAgeMs old and its wait is over; the first whole
// millisecond past both is when the check would find it so.
void SyncTimer::ArmForLists(bool loading, std::span<const double> lastLoads,
                            std::span<const int64_t> waitsLeftMs) {
    if (loading) {
        ArmFor(kLongestWaitMs);
        return;
    }
    const double now = platform::MonotonicNow();
    int64_t soonest = kLongestWaitMs;
    for (size_t i = 0; i < lastLoads.size(); ++i) {
        const double last = lastLoads[i];
        const int64_t dueIn = last == 0 ? 0 : kSyncAgeMs + 1 - timing::ElapsedMs(last, now);
        const int64_t waitLeft = i < waitsLeftMs.size() ? waitsLeftMs[i] : 0;
        soonest = std::min(soonest, std::max(dueIn, waitLeft));
    }
    ArmFor(soonest);
}

}  // namespace mainform
