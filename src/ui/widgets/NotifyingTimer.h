// A timer that reports being switched on and off, like the timers the windows' handlers expect:
// SetEnabled(true) on a stopped timer emits switchedOn before it starts; SetEnabled(false) on a
// running one emits switchedOff after it stops. Enabling a running timer changes nothing.
#pragma once

#include <QTimer>

class NotifyingTimer : public QTimer {
    Q_OBJECT
public:
    explicit NotifyingTimer(QObject* parent = nullptr);

    void SetEnabled(bool enabled);
    bool Enabled() const { return isActive(); }

signals:
    void switchedOn();
    void switchedOff();
};
