// New items announced through the desktop's own notifications (org.freedesktop.Notifications
// on the session bus): where the popup cannot place itself (Wayland) or no tray holds the
// program, the desktop shows them in its own style. Notices go on channels (one per list): each
// announcement replaces only the earlier notice of its own channel.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>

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

    // Shows summary with the first six rows, one a line, in place of the channel's notice shown
    // before. Returns at once; the service answers later.
    void Show(int channel, const QString& summary, const QStringList& rows);
    // Takes every channel's notice off the screen.
    void Close();

    // The service's number for the channel's notice now shown; 0 when there is none.
    uint CurrentId(int channel) const;
    // True while a notice is on its way and the service has not answered yet.
    bool Sending() const;

signals:
    // The user chose the action of the channel's notice (on most desktops: clicked it), with the
    // activation token the service sent with it (valid), or empty.
    void actionInvoked(int channel, const QString& activationToken);

private slots:
    void OnActivationToken(uint id, const QString& token);
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

private:
    struct Notice {
        QString summary;
        QStringList rows;
    };
    // One channel's notice. One request at a time, so that each one knows the number of the
    // notice it replaces; the newest one asked for meanwhile waits, older ones are dropped.
    struct Channel {
        uint currentId = 0;
        bool sending = false;
        bool hasWaiting = false;
        Notice waiting;
        // A close asked for while a notice was on its way: carried out when its number is known.
        bool closeWhenSent = false;
    };
    bool Connect();
    void Close(int channel);
    void Send(int channel, const Notice& notice);
    void SendWithCapabilities(int channel, const Notice& notice, const QStringList& capabilities);
    void Sent(int channel, QDBusPendingCallWatcher* call);
    void ServiceGone();

    QString appName_;
    QString iconName_;
    QImage icon_;
    QString actionLabel_;
    bool connected_ = false;
    // A service of version 1.2 sends the token for a notice just before its action.
    uint tokenFor_ = 0;
    QString token_;
    std::map<int, Channel> channels_;
};
