#include "app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/Trace.h"

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kDone = "ok\n";
// More than any request we know; a peer that sends more without a line end is dropped.
constexpr qsizetype kMaxRequestBytes = 64;
// How long a second start waits for the running copy to answer. Its window thread may be busy
// for a few seconds (a sign-out waits up to 5 s for the server).
constexpr int kAnswerWaitMs = 10000;
// How long the running copy keeps a connection that says nothing.
constexpr int kIdleConnectionMs = 5000;
// The lock guards only the check and the listen, which take milliseconds; a start that has to
// wait this long for it is looking at a copy that hangs.
constexpr int kLockWaitMs = 10000;

// The same file reached by another spelling (a relative --settings-dir, a symbolic link in the
// path) is the same file.
QString CanonicalSettingsPath(const QString& settingsFile) {
    const QFileInfo file(settingsFile);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + '/' + file.fileName();
}

QString MakeSocketPath(const QString& settingsFile) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return QString();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(CanonicalSettingsPath(settingsFile)),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString path = runtime + QStringLiteral("/plenko-notifier-") + QString::fromLatin1(hash);
    // A socket address holds 108 bytes with the terminating zero.
    if (QFile::encodeName(path).size() >= static_cast<qsizetype>(sizeof(sockaddr_un{}.sun_path)))
        return QString();
    return path;
}

sockaddr_un AddressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);  // fits: MakeSocketPath checked it
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return address;
}

void Trace(const char* message, const QString& detail) {
    plenko::Trace(message, detail.toStdString());
}

QString Reason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// One connection to the running copy: reads a request line, answers it and closes.
class Peer : public QObject {
public:
    Peer(int fd, SingleInstance* instance, std::function<void()> raise)
        : QObject(instance),
          fd_(fd),
          raise_(std::move(raise)),
          notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
        connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        QTimer::singleShot(kIdleConnectionMs, this, [this] { Close(); });
    }
    ~Peer() override {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    void Read() {
        char chunk[kMaxRequestBytes + 1];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (got <= 0) return Close();
        request_.append(chunk, got);
        const qsizetype end = request_.indexOf('\n');
        if (end < 0) {
            if (request_.size() > kMaxRequestBytes) Close();
            return;
        }
        if (request_.left(end + 1) == kRaise) {
            Trace("SingleInstance", QStringLiteral("another start asks for the window"));
            raise_();
            // Three bytes into an empty socket buffer: they go at once or not at all.
            (void)::send(fd_, kDone.constData(), static_cast<size_t>(kDone.size()),
                         MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        Close();
    }

    void Close() {
        notifier_->setEnabled(false);
        deleteLater();
    }

    int fd_;
    std::function<void()> raise_;
    QSocketNotifier* notifier_;
    QByteArray request_;
};

}  // namespace

SingleInstance::SingleInstance(const QString& settingsFile, QObject* parent)
    : QObject(parent), socketPath_(MakeSocketPath(settingsFile)) {}

SingleInstance::~SingleInstance() {
    if (listening_ >= 0) {
        ::close(listening_);
        ::unlink(QFile::encodeName(socketPath_).constData());
    }
}

SingleInstance::Outcome SingleInstance::Claim() {
    if (socketPath_.isEmpty()) {
        Trace("SingleInstance", QStringLiteral("no runtime folder or its path is too long"));
        return Outcome::Unavailable;
    }
    // Two starts at once: the lock lets one of them look and listen before the other looks.
    // A lock left by a copy that died is stale and taken over.
    QLockFile lock(socketPath_ + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        Trace("SingleInstance", QStringLiteral("cannot lock ") + lock.fileName());
        return Outcome::Unavailable;
    }
    const Outcome asked = AskRunningCopy();
    if (asked != Outcome::First) return asked;
    Listen();
    return listening_ >= 0 ? Outcome::First : Outcome::Unavailable;
}

SingleInstance::Outcome SingleInstance::AskRunningCopy() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Outcome::First;
    const sockaddr_un address = AddressOf(socketPath_);
    // A socket file that nobody listens on (left by a crash) refuses at once.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return Outcome::First;
    }
    QByteArray answer;
    const QDeadlineTimer deadline(kAnswerWaitMs);
    if (::send(fd, kRaise.constData(), static_cast<size_t>(kRaise.size()), MSG_NOSIGNAL) ==
        kRaise.size()) {
        while (!answer.contains('\n') && answer.size() <= kMaxRequestBytes) {
            pollfd wait{fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, static_cast<int>(deadline.remainingTime()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char chunk[kMaxRequestBytes + 1];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            answer.append(chunk, got);
        }
    }
    ::close(fd);
    if (answer.startsWith(kDone)) {
        Trace("SingleInstance", QStringLiteral("the running copy came forward"));
        return Outcome::OtherRaised;
    }
    Trace("SingleInstance", QStringLiteral("the running copy did not answer"));
    return Outcome::OtherSilent;
}

void SingleInstance::Listen() {
    const QByteArray path = QFile::encodeName(socketPath_);
    // Only this copy holds the lock, so a socket file still there is a dead copy's.
    ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        Trace("SingleInstance", QStringLiteral("cannot listen: ") + Reason());
        return;
    }
    const sockaddr_un address = AddressOf(socketPath_);
    // Only the user may connect, even where the runtime folder is shared.
    const mode_t before = ::umask(0177);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(before);
    if (!bound || ::listen(fd, 8) != 0) {
        Trace("SingleInstance", QStringLiteral("cannot listen: ") + Reason());
        ::close(fd);
        if (bound) ::unlink(path.constData());
        return;
    }
    listening_ = fd;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::Accept);
    Trace("SingleInstance", QStringLiteral("listening on ") + socketPath_);
}

void SingleInstance::Accept() {
    while (true) {
        const int peer = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) return;  // EAGAIN: all taken; anything else: the next one may do
        new Peer(peer, this, [this] { emit raiseRequested(); });
    }
}
