// New items announced through the desktop's own notifications (org.freedesktop.Notifications
// on the session bus): where the popup cannot place itself (Wayland) or no tray holds the
// program, the desktop shows them in its own style. One notice at a time: each announcement
// replaces the one before.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

class QDBusPendingCallWatcher;

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 6;

    explicit DesktopNotifications(QObject* parent = nullptr);
    ~DesktopNotifications() override;

    // True when the notification service's name has an owner on the session bus, or the bus
    // can start it. Asks the bus each time, with a short time limit.
    static bool ServiceOffered();

    // What every notice carries: the program's name as the desktop lists it, its icon by name
    // (found when the program is installed) and as a picture (shown when it is not), and the
    // label of the action that opens the main window.
    void SetApplication(const QString& name, const QString& iconName, const QImage& icon);
    void SetActionLabel(const QString& label);

    // Shows summary with the first six rows, one a line, in place of the notice shown before.
    // Returns at once; the service answers later.
    void Show(const QString& summary, const QStringList& rows);
    // Takes the notice off the screen, if one is there.
    void Close();

    // The service's number for the notice now shown; 0 when there is none.
    uint CurrentId() const { return currentId_; }
    // True while a notice is on its way and the service has not answered yet.
    bool Sending() const { return sending_; }

signals:
    // The user chose the notice's action (on most desktops: clicked the notice).
    void ActionInvoked();

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

private:
    struct Notice {
        QString summary;
        QStringList rows;
    };
    bool Connect();
    void Send(const Notice& notice);
    void SendWithCapabilities(const Notice& notice, const QStringList& capabilities);
    void Sent(QDBusPendingCallWatcher* call);
    void ServiceGone();

    QString appName_;
    QString iconName_;
    QImage icon_;
    QString actionLabel_;
    bool connected_ = false;
    uint currentId_ = 0;
    // One request at a time, so that each one knows the number of the notice it replaces; the
    // newest one asked for meanwhile waits here, older ones are dropped.
    bool sending_ = false;
    bool hasWaiting_ = false;
    Notice waiting_;
    // A close asked for while a notice was on its way: carried out when its number is known.
    bool closeWhenSent_ = false;
};
