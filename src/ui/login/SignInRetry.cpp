/*
 * Runs two timers for one pending try: a single-shot one that ends the wait with retryDue, and a
 * one-second one that has the text refreshed through statusChanged. Schedule starts both and
 * begins listening to the application's events. A key or click in the window leads to Stop, after
 * which Schedule refuses further tries for the life of the object.
 */
#include "ui/login/SignInRetry.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "strings/StringsUnit.h"

namespace login {

SignInRetry::SignInRetry(QWidget* window) : QObject(window), window_(window) {
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, [this] {
        countdown_.stop();
        emit retryDue();
    });
    countdown_.setInterval(1000);
    connect(&countdown_, &QTimer::timeout, this, &SignInRetry::statusChanged);
}

SignInRetry::~SignInRetry() {
    if (qApp) qApp->removeEventFilter(this);
}

bool SignInRetry::Schedule(const std::string& failure) {
    // Stored before the check, so StatusText has the newest reason even when no try follows.
    failure_ = failure;
    if (stopped_) return false;
    lastWait_ = backoff_.Next();
    dueAt_ = std::chrono::steady_clock::now() + lastWait_;
    due_.start(lastWait_);
    countdown_.start();
    // Only while a try is pending: the application's events pass here in the meantime.
    qApp->installEventFilter(this);
    emit statusChanged();
    return true;
}

void SignInRetry::Stop() {
    // Read before due_ is stopped, since isActive is false afterwards; a Stop with nothing pending
    // emits no signal.
    const bool wasWaiting = due_.isActive();
    stopped_ = true;
    backoff_.Reset();
    due_.stop();
    countdown_.stop();
    if (qApp) qApp->removeEventFilter(this);
    if (wasWaiting) emit statusChanged();
}

int SignInRetry::SecondsLeft() const {
    const auto left = dueAt_ - std::chrono::steady_clock::now();
    // Rounds up and holds at 1: 4.2 seconds left gives 5, and a wait just run out gives 1, not 0.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
    return seconds < 1 ? 1 : static_cast<int>(seconds);
}

std::string SignInRetry::WaitText() const {
    return StringsUnit::Format(StringsUnit::TextId::rsautologinretry, SecondsLeft());
}

std::string SignInRetry::StatusText() const {
    if (!due_.isActive()) return failure_;
    return WaitText() + "\r\n" + failure_;
}

bool SignInRetry::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool userActs = type == QEvent::KeyPress || type == QEvent::MouseButtonPress ||
                          type == QEvent::MouseButtonDblClick;
    if (userActs && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_) {
        // A key or a click in the window: the user has taken over from the automatic sign-in.
        Stop();
    }
    // The event still goes on to its receiver, so the key or click that ends the waiting does its
    // usual work too.
    return QObject::eventFilter(watched, event);
}

}  // namespace login
