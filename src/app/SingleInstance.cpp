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
#include "ui/widgets/BringBack.h"

namespace {

// A request is the line "raise", then, when the desktop handed the second start an activation
// token, the line "token <token>"; the asking side then ends its writing. A copy of an earlier
// version reads only the first line, and still comes forward.
const QByteArray kRaise = "raise\n";
const QByteArray kToken = "token ";
const QByteArray kDone = "ok\n";
// More than any request we know; a peer that sends more is dropped.
constexpr qsizetype kMaxRequestBytes = 512;
// A peer that sent "raise" but neither a token nor the end of its request (an earlier version,
// which waits for the answer) is answered after this.
constexpr int kTokenWaitMs = 200;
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

// One connection to the running copy: reads a request, answers it and closes.
class Peer : public QObject {
public:
    Peer(int fd, SingleInstance* instance, std::function<void(const QString&)> raise)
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
        if (got < 0) return Close();
        const bool ended = got == 0;
        request_.append(chunk, got);
        if (request_.size() > kMaxRequestBytes) return Close();
        const qsizetype first = request_.indexOf('\n');
        if (first < 0) {
            if (ended) Close();
            return;
        }
        if (request_.left(first + 1) != kRaise) return Close();
        const qsizetype second = request_.indexOf('\n', first + 1);
        if (second < 0 && !ended) {
            if (!waiting_) {
                waiting_ = true;
                QTimer::singleShot(kTokenWaitMs, this, [this] { Answer({}); });
            }
            return;
        }
        QByteArray token;
        const QByteArray line = request_.mid(first + 1, second < 0 ? -1 : second - first - 1);
        if (line.startsWith(kToken)) token = line.mid(kToken.size());
        if (!token.isEmpty() && !widgets::ValidActivationToken(token)) {
            Trace("SingleInstance", QStringLiteral("dropped an activation token that is not one"));
            token.clear();
        }
        Answer(QString::fromLatin1(token));
    }

    void Answer(const QString& token) {
        if (answered_) return;
        answered_ = true;
        Trace("SingleInstance", token.isEmpty()
                                    ? QStringLiteral("another start asks for the window")
                                    : QStringLiteral("another start asks for the window, with "
                                                     "an activation token"));
        raise_(token);
        // Three bytes into an empty socket buffer: they go at once or not at all.
        (void)::send(fd_, kDone.constData(), static_cast<size_t>(kDone.size()),
                     MSG_DONTWAIT | MSG_NOSIGNAL);
        Close();
    }

    void Close() {
        notifier_->setEnabled(false);
        deleteLater();
    }

    int fd_;
    std::function<void(const QString&)> raise_;
    QSocketNotifier* notifier_;
    QByteArray request_;
    bool waiting_ = false;
    bool answered_ = false;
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

SingleInstance::Outcome SingleInstance::Claim(const QByteArray& activationToken) {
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
    const Outcome asked = AskRunningCopy(activationToken);
    if (asked != Outcome::First) return asked;
    Listen();
    return listening_ >= 0 ? Outcome::First : Outcome::Unavailable;
}

SingleInstance::Outcome SingleInstance::AskRunningCopy(const QByteArray& activationToken) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Outcome::First;
    const sockaddr_un address = AddressOf(socketPath_);
    // A socket file that nobody listens on (left by a crash) refuses at once.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return Outcome::First;
    }
    QByteArray request = kRaise;
    if (widgets::ValidActivationToken(activationToken)) request += kToken + activationToken + '\n';
    QByteArray answer;
    const QDeadlineTimer deadline(kAnswerWaitMs);
    if (::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) ==
        request.size()) {
        ::shutdown(fd, SHUT_WR);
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
        new Peer(peer, this, [this](const QString& token) { emit raiseRequested(token); });
    }
}
