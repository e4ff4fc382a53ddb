// Turns SIGTERM, SIGINT and SIGHUP (a shutdown, a kill, a closed terminal) into a Qt signal on
// the thread that made the bridge, so that they end the program by its own exit path instead of
// killing it mid-way. The handler only writes the signal's number to a pipe; a socket notifier
// reads it from the event loop.
#pragma once

#include <signal.h>

#include <QObject>

class QSocketNotifier;

class SignalBridge : public QObject {
    Q_OBJECT
public:
    // One bridge at a time. A SIGINT or SIGHUP that was ignored when the program started (nohup,
    // a background job) stays ignored.
    explicit SignalBridge(QObject* parent = nullptr);
    // Puts the earlier handlers back.
    ~SignalBridge() override;
    SignalBridge(const SignalBridge&) = delete;
    SignalBridge& operator=(const SignalBridge&) = delete;

    // False when the pipe could not be made: the signals keep their usual effect.
    bool Installed() const { return notifier_ != nullptr; }

signals:
    void received(int signalNumber);

private:
    void ReadPipe();

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction previous_[3] = {};
    bool replaced_[3] = {};
    QSocketNotifier* notifier_ = nullptr;
};
