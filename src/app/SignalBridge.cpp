/*
 * Carries a signal from its handler to the event loop through a non-blocking pipe, whose ends are
 * file-level variables because a handler is passed no object. The constructor readies pipe and
 * notifier before installing handlers; the destructor undoes this in reverse.
 */
#include "app/SignalBridge.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <iterator>

namespace {

// -1 while no bridge exists; the constructor also tests it to refuse a second one.
std::atomic<int> writeEnd{-1};
int readEnd = -1;

extern "C" void WriteSignalToPipe(int signalNumber) {
    const int saved = errno;  // the interrupted code may be about to read errno
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // Non-blocking: a full pipe already holds a request to exit.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

SignalBridge::SignalBridge(QObject* parent) : QObject(parent) {
    int fds[2];
    if (writeEnd.load() >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd = fds[0];
    // Stored before any handler is installed, so the first signal already finds the pipe.
    writeEnd.store(fds[1]);
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalBridge::ReadPipe);

    struct sigaction action = {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current = {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
        if (kSignals[i] != SIGTERM && current.sa_handler == SIG_IGN) continue;
        // Remembered per signal, so the destructor restores only what was replaced here.
        replaced_[i] = ::sigaction(kSignals[i], &action, &previous_[i]) == 0;
    }
}

SignalBridge::~SignalBridge() {
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (replaced_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    if (!notifier_) return;
    // Deleted while the descriptor it watches is still open.
    delete notifier_;
    const int fd = writeEnd.exchange(-1);
    ::close(fd);
    ::close(readEnd);
    readEnd = -1;
}

void SignalBridge::ReadPipe() {
    unsigned char bytes[16];
    // Takes up to 16 waiting signals at once, one byte each.
    const ssize_t count = ::read(readEnd, bytes, sizeof bytes);
    // Several signals at once mean one exit; the first names it.
    if (count > 0) emit received(bytes[0]);
}
