// A notification service of our own (org.freedesktop.Notifications) on the test's private bus:
// it records every Notify and CloseNotification, answers as a desktop's service does, and lets
// a test play the user's part by invoking a notice's action or dismissing it.
#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include "desktop/BusDouble.h"

namespace desktoptest {

struct ReceivedNotice {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QStringList hintNames;
    QString desktopEntry;  // the "desktop-entry" hint
    QSize imageSize;       // of the "image-data" hint; empty without one
    int expireTimeout = 0;
    uint id = 0;  // the number the service answered with
};

class NotificationServiceDouble {
public:
    // capabilities: what GetCapabilities answers.
    explicit NotificationServiceDouble(const QStringList& capabilities = {QStringLiteral("actions"),
                                                                          QStringLiteral("body")});
    ~NotificationServiceDouble();

    QList<ReceivedNotice> Notices() const;
    QList<uint> CloseCalls() const;
    // The user chose the notice's action (ActionInvoked); most services close it then. A service
    // of version 1.2 sends an activation token for the notice first (ActivationToken): given
    // unless activationToken is null.
    void InvokeAction(uint id, const QString& key = QStringLiteral("default"),
                      const QString& activationToken = QString());
    // The user dismissed the notice (reason 2).
    void Dismiss(uint id);

    class Service;

private:
    Service* service_;
    std::unique_ptr<BusDouble> double_;
};

}  // namespace desktoptest
