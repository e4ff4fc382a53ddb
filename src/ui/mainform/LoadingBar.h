// The thin bar across the top of the header while a list loads: it grows at the pace of the
// average load time, eases to full width when the load ends, and then updates the average.
// While nobody can see it, it rests (no 40 ms ticks); a load that runs meanwhile still counts
// for the average.
#pragma once

#include <functional>

class NotifyingTimer;
class QLabel;
class QObject;

namespace mainform {

class LoadingBar {
public:
    // loadRunning tells whether a list load is under way.
    LoadingBar(QObject* owner, QLabel* bar, std::function<bool()> loadRunning);

    // TimerLoadingAnimate, whose switch-on, ticks and switch-off the owner hands back below.
    NotifyingTimer* Timer() const { return timer_; }
    double AverageLoadTime() const { return averageLoadTime_; }
    double LoadStartTime() const { return loadStartTime_; }

    // A load starts; visible: the window can be seen, so the bar runs.
    void LoadStarted(bool visible);
    // The load completed, successfully or not.
    void LoadEnded();
    // No worker could be started: the load ended before it began.
    void LoadNotStarted();
    // The load was cut short (sign-out, exit): it says nothing about the server's speed.
    void LoadAborted();

    void SwitchedOn();
    void Tick();
    void SwitchedOff();

    // The window was hidden or minimised, or is back in view.
    void Rest();
    void Resume();

private:
    QLabel* bar_;
    NotifyingTimer* timer_;
    std::function<bool()> loadRunning_;
    double loadStartTime_ = 0;
    double loadEndTime_ = 0;
    double averageLoadTime_;
    int width_ = 0;
    // A load ran while the bar rested: its completion updates the average itself.
    bool loadWithoutBar_ = false;
};

}  // namespace mainform
