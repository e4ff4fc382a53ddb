// TimerAutoSync: the sync check runs on a 2-second grid that starts when the timer is enabled,
// but the timer wakes only at the grid's ticks where a tab can have become due (at most 120 s
// ahead), not on every tick. The waits and ages are monotonic: a change of the wall clock
// neither stretches nor shortens one.
#pragma once

#include <QElapsedTimer>
#include <cstdint>
#include <span>

class QObject;
class QTimer;

namespace mainform {

class SyncTimer {
public:
    static constexpr int64_t kTickMs = 2000;
    static constexpr int64_t kLongestWaitMs = 120 * 1000;
    // A list this old by the monotonic clock is due for a sync.
    static constexpr int64_t kSyncAgeMs = 120 * 1000;

    // lastLoad is a monotonic time; never-loaded lists (time 0) count as old.
    static bool OlderThan(double lastLoad, int64_t ms);

    // Disabled until Enable. Each wake (the timer's timeout) checks what is due and arms again.
    explicit SyncTimer(QObject* owner);

    QTimer* Timer() const { return timer_; }
    // Stopping the QTimer disables it as well: it is then armed again only by Enable.
    bool Enabled() const;

    // Starts the grid now and arms for its next tick.
    void Enable();
    void Disable();
    // Arms for the first tick of the grid at least dueInMs from now (0 or less: the next tick),
    // or the last tick within the longest wait when that comes first. Nothing while disabled.
    void ArmFor(int64_t dueInMs);
    // Arms for the tick at which the first of the lists loaded at lastLoads becomes due, each
    // not before the wait after its failure (waitsLeftMs, by list) is over. A running load arms
    // the timer again when it ends, so meanwhile the longest wait will do.
    void ArmForLists(bool loading, std::span<const double> lastLoads,
                     std::span<const int64_t> waitsLeftMs);

private:
    QTimer* timer_;
    QElapsedTimer grid_;  // since the grid began: its ticks are the multiples of kTickMs
};

}  // namespace mainform
