#include "SingleInstance.h"

#include <sys/un.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include "api/Http.h"

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kDone = "ok\n";
// More than any request we know; a peer that sends more without a line end is dropped.
constexpr qint64 kMaxRequestBytes = 64;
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

void Trace(const char* message, const QString& detail) {
    plenko::Trace(message, detail.toStdString());
}

}  // namespace

SingleInstance::SingleInstance(const QString& settingsFile, QObject* parent)
    : QObject(parent), socketPath_(MakeSocketPath(settingsFile)) {}

SingleInstance::~SingleInstance() = default;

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
    return server_ != nullptr ? Outcome::First : Outcome::Unavailable;
}

SingleInstance::Outcome SingleInstance::AskRunningCopy() {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    // A socket file that nobody listens on (left by a crash) refuses at once.
    if (!socket.waitForConnected(1000)) return Outcome::First;
    socket.write(kRaise);
    const QDeadlineTimer deadline(kAnswerWaitMs);
    socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= kMaxRequestBytes &&
           socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        answer += socket.readAll();
    }
    if (answer.startsWith(kDone)) {
        Trace("SingleInstance", QStringLiteral("the running copy came forward"));
        return Outcome::OtherRaised;
    }
    Trace("SingleInstance", QStringLiteral("the running copy did not answer"));
    return Outcome::OtherSilent;
}

void SingleInstance::Listen() {
    // Only this copy holds the lock, so a socket file still there is a dead copy's.
    QLocalServer::removeServer(socketPath_);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        Trace("SingleInstance", QStringLiteral("cannot listen: ") + server->errorString());
        delete server;
        return;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Answer(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(kIdleConnectionMs, socket, [socket] { socket->abort(); });
            if (socket->bytesAvailable() > 0) Answer(socket);
        }
    });
    Trace("SingleInstance", QStringLiteral("listening on ") + socketPath_);
}

void SingleInstance::Answer(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes) socket->abort();
        return;
    }
    const QByteArray request = socket->readLine(kMaxRequestBytes);
    if (request == kRaise) {
        Trace("SingleInstance", QStringLiteral("another start asks for the window"));
        emit RaiseRequested();
        socket->write(kDone);
    }
    socket->disconnectFromServer();
}
