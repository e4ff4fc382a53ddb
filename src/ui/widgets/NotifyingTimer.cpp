/*
 * Wraps a timer's start and stop in signals, sent only when SetEnabled changes whether it is
 * running.
 */
#include "ui/widgets/NotifyingTimer.h"

NotifyingTimer::NotifyingTimer(QObject* parent) : QTimer(parent) {}

void NotifyingTimer::SetEnabled(bool enabled) {
    if (enabled == isActive()) return;
    if (enabled) {
        emit switchedOn();
        start();
    } else {
        stop();
        emit switchedOff();
    }
}
