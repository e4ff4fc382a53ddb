// One running copy per settings file. The first copy listens on a local socket named after the
// file; a later start with the same file asks it to come forward instead of starting again.
// Plain POSIX sockets watched by the event loop: Qt Network's local sockets would keep about a
// megabyte of that library resident for one line each way.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,        // this copy runs and listens
        OtherRaised,  // a running copy was asked to come forward: end with status 0
        OtherSilent,  // a running copy took the request but never answered
        Unavailable,  // no socket could be had: run without the guard
    };

    explicit SingleInstance(const QString& settingsFile, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // activationToken: the one the desktop handed this start (XDG_ACTIVATION_TOKEN), passed on
    // to a running copy so that its window may take the focus; dropped unless it is valid.
    Outcome Claim(const QByteArray& activationToken = {});
    // <runtime folder>/plenko-notifier-<hash of the settings file's path>; empty when the
    // runtime folder is unknown or the path would not fit a socket address.
    const QString& SocketPath() const { return socketPath_; }

signals:
    // Another start with the same settings file asked for this copy's window; activationToken
    // is the one it passed on (valid), or empty.
    void raiseRequested(const QString& activationToken);

private:
    Outcome AskRunningCopy(const QByteArray& activationToken);
    void Listen();
    void Accept();

    QString socketPath_;
    int listening_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
