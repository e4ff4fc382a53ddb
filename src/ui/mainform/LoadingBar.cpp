/*
 * Times list loads and draws their progress, driven by one timer. Through the owner, SetEnabled
 * leads to SwitchedOn, which takes the start time, and SwitchedOff, which folds the load into the
 * average; plain start and stop skip both. In between, Tick asks loadRunning_ whether to grow or
 * ease the bar. A load without a bar is flagged in loadWithoutBar_, so that LoadEnded updates the
 * average itself.
 */
#include "ui/mainform/LoadingBar.h"

#include <QLabel>

#include "platform/Clock.h"
#include "ui/look/Timing.h"
#include "ui/widgets/NotifyingTimer.h"

namespace mainform {

namespace {
constexpr int kFullWidth = 350;
// Counted from the load's end: with 40 ms ticks at 440, 480 and 520 ms, the first two draw the
// full bar and the third switches the timer off.
constexpr int64_t kFullAfterMs = 420;
constexpr int64_t kStopAfterMs = 500;
}  // namespace

LoadingBar::LoadingBar(QObject* owner, QLabel* bar, std::function<bool()> loadRunning)
    : bar_(bar),
      timer_(new NotifyingTimer(owner)),
      loadRunning_(std::move(loadRunning)),
      averageLoadTime_(2 * platform::kSecond) {
    timer_->setObjectName("TimerLoadingAnimate");
    timer_->setInterval(40);
}

void LoadingBar::LoadStarted(bool visible) {
    if (visible) {
        timer_->SetEnabled(true);
    } else if (!timer_->Enabled()) {
        loadStartTime_ = platform::MonotonicNow();
        loadWithoutBar_ = true;
    }
}

void LoadingBar::LoadEnded() {
    loadEndTime_ = platform::MonotonicNow();
    // With the timer enabled the average is left to SwitchedOff, so that no load counts twice.
    if (loadWithoutBar_ && !timer_->Enabled()) {
        averageLoadTime_ = timing::NextAverage(loadEndTime_ - loadStartTime_, averageLoadTime_);
        loadWithoutBar_ = false;
    }
}

void LoadingBar::LoadNotStarted() {
    loadEndTime_ = platform::MonotonicNow();
}

void LoadingBar::LoadAborted() {
    loadEndTime_ = platform::MonotonicNow();
    loadWithoutBar_ = false;
    // Stopped without the switch-off, which would count the load.
    if (timer_->Enabled()) {
        timer_->stop();
        bar_->hide();
    }
}

void LoadingBar::SwitchedOn() {
    loadStartTime_ = platform::MonotonicNow();
    loadWithoutBar_ = false;
    width_ = 0;
    bar_->resize(0, bar_->height());
    bar_->show();
}

void LoadingBar::Tick() {
    const double now = platform::MonotonicNow();
    if (loadRunning_()) {
        width_ = timing::GrowingBarWidth(now - loadStartTime_, averageLoadTime_, kFullWidth);
    } else {
        width_ = timing::EasingBarWidth(width_, kFullWidth);
        const int64_t since = timing::ElapsedMs(loadEndTime_, now);
        if (since > kFullAfterMs) width_ = kFullWidth;
        if (since > kStopAfterMs) timer_->SetEnabled(false);
    }
    bar_->resize(width_, bar_->height());
}

void LoadingBar::SwitchedOff() {
    // Measured up to loadEndTime_, not to now, so that the half second of easing does not lengthen
    // the average.
    averageLoadTime_ = timing::NextAverage(loadEndTime_ - loadStartTime_, averageLoadTime_);
    bar_->hide();
}

// A running load keeps its start time, so that its completion still updates the average.
void LoadingBar::Rest() {
    if (!timer_->Enabled()) return;
    if (loadRunning_()) {
        timer_->stop();
        loadWithoutBar_ = true;
        bar_->hide();
    } else {
        // Only the easing was left: the switch-off comes early and still counts the finished load.
        timer_->SetEnabled(false);
    }
}

void LoadingBar::Resume() {
    if (!loadRunning_() || !loadWithoutBar_ || timer_->Enabled()) return;
    loadWithoutBar_ = false;
    timer_->start();  // not SetEnabled: the load's start time stays
    bar_->show();
}

}  // namespace mainform
