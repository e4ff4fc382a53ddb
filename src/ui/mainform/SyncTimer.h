// TimerAutoSync: the sync check runs on a 2-second grid that starts when the timer is enabled,
// but the timer wakes only at the grid's ticks where a tab can have become due (at most 120 s
// ahead), not on every tick. The waits and ages are monotonic: a change of the wall clock
// neither stretches nor shortens one.
#pragma once

#include <QElapsedTimer>
#include <cstdint>

class QObject;
class QTimer;

namespace mainform {

class SyncTimer {
public:
    static constexpr int64_t kTickMs = 2000;
    static constexpr int64_t kLongestWaitMs = 120 * 1000;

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

private:
    QTimer* timer_;
    QElapsedTimer grid_;  // since the grid began: its ticks are the multiples of kTickMs
};

}  // namespace mainform
