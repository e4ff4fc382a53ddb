// The automatic sign-in's second chance: when the server could not be reached at start (the
// desktop came up before the network), it is tried again by itself after a growing wait, until
// the user types or clicks in the login window or signs in by hand. What the server answered
// (a refused password, a broken reply) is never tried again.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <string>

#include "platform/Backoff.h"

class QWidget;

namespace login {

class SignInRetry : public QObject {
    Q_OBJECT
public:
    // Watches window and its children for the user's keys and clicks.
    explicit SignInRetry(QWidget* window);
    ~SignInRetry() override;

    // After an automatic sign-in that could not reach the server: arms the next try and returns
    // true, or false once the user has taken over.
    bool Schedule(const std::string& failure);
    // The user acts, or a sign-in succeeded: no more tries, and the next start of the series
    // waits the shortest time again.
    void Stop();
    bool Waiting() const { return due_.isActive(); }
    bool Stopped() const { return stopped_; }
    // The wait and the reason, as the login window shows them; the reason alone once stopped.
    std::string StatusText() const;
    // The wait alone, for the tray's tool tip.
    std::string WaitText() const;
    const std::string& Failure() const { return failure_; }
    std::chrono::milliseconds LastWait() const { return lastWait_; }

signals:
    // Time for the next try.
    void retryDue();
    // The status text changed: a second less to wait, or the user took over.
    void statusChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int SecondsLeft() const;

    QWidget* window_;
    platform::Backoff backoff_;
    QTimer due_;
    QTimer countdown_;
    std::chrono::steady_clock::time_point dueAt_;
    std::chrono::milliseconds lastWait_{0};
    std::string failure_;
    bool stopped_ = false;
};

}  // namespace login
