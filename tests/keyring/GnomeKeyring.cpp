/*
 * Runs gnome-keyring-daemon as a child process and works its secret service over the session bus.
 * The constructor gives the daemon folders in a temporary home, may feed it a password through a
 * pipe, and returns once the service name has an owner. Locking, unlocking and counting are then
 * blocking bus calls that throw std::runtime_error on an error reply. pid_ holds the child while
 * it still has to be reaped and -1 otherwise, so Stop can serve both a failed start and the
 * destructor.
 */
#include "keyring/GnomeKeyring.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/Spawn.h"

namespace keyringtest {
namespace {

// An array, not a pointer, so that sizeof gives its length: 21 with the closing NUL, hence 20
// bytes written to the pipe. Unlock must send these same bytes.
const char kPassword[] = "plenko-test-password";
const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");

// The arguments travel as QDBusArguments: Qt's bus thread releases a message's values, and the
// release of a Qt container made here would run inlined code of ours on that thread, a handover
// ThreadSanitizer cannot see inside the uninstrumented Qt.
QVariant Paths(const QList<QString>& paths) {
    // The element type is named up front, so even an empty list goes out as an array of object
    // paths.
    QDBusArgument argument;
    argument.beginArray(QMetaType::fromType<QDBusObjectPath>());
    for (const QString& path : paths) argument << QDBusObjectPath(path);
    argument.endArray();
    return QVariant::fromValue(argument);
}

// Wraps one object path; a bare QString would travel as a D-Bus string, which is a different type.
QVariant Path(const QString& path) {
    QDBusArgument argument;
    argument << QDBusObjectPath(path);
    return QVariant::fromValue(argument);
}

// Blocks until the reply arrives. Errors, including a timeout, come back as another message type
// and are thrown with the method's name, as in "Lock failed: ...".
QDBusMessage Call(const QString& path, const QString& interface, const QString& member,
                  const QVariantList& args) {
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, path, interface, member);
    ask.setArguments(args);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error(member.toStdString() +
                                 " failed: " + reply.errorMessage().toStdString());
    return reply;
}

bool SecretServiceOwned() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.secrets"));
}

}  // namespace

// A constructor that throws gets no destructor call, so the failure path below has to stop the
// daemon itself; home_ is already built and is still cleaned up.
GnomeKeyring::GnomeKeyring(Login login) {
    namespace fs = std::filesystem;
    const fs::path home = home_.Path();
    std::vector<std::string> folders = {"HOME=" + home.string()};
    // Makes each folder and its variable together: with a home of /tmp/x, the first pair gives
    // XDG_DATA_HOME=/tmp/x/data. This keeps the daemon away from the keyrings of whoever runs the
    // tests.
    for (const auto& [name, folder] : {std::pair{"XDG_DATA_HOME", "data"},
                                       {"XDG_CONFIG_HOME", "config"},
                                       {"XDG_CACHE_HOME", "cache"},
                                       {"XDG_RUNTIME_DIR", "runtime"}}) {
        fs::create_directory(home / folder);
        folders.push_back(std::string(name) + "=" + (home / folder).string());
    }
    // A runtime folder must be open to its owner alone; replacing the mode turns a usual 0755 into
    // 0700.
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    int input[2];
    // Close-on-exec keeps the write end out of the daemon. If it inherited a copy, its own input
    // would never reach the end.
    if (pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string log = home_.File("daemon.log");
    // posix_spawn runs no code of ours in the child: safe beside threads and ThreadSanitizer.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added, so stdout is already the log when stderr is made a copy
    // of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> args = {"gnome-keyring-daemon", "--foreground",
                                     "--components=secrets"};
    // Goes in after --foreground, before the argument pointers are gathered.
    if (login == Login::Unlocked) args.insert(args.begin() + 2, "--unlock");
    std::vector<std::string> environment = testsupport::ChangedEnvironment(folders);
    const std::vector<char*> argv = testsupport::PointersTo(args);
    const std::vector<char*> envp = testsupport::PointersTo(environment);
    // Returns the error number instead of setting errno, which is why strerror is given this
    // value.
    const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    if (error != 0) {
        close(input[1]);
        throw std::runtime_error(std::string("cannot start gnome-keyring-daemon: ") +
                                 std::strerror(error));
    }
    // The password of the login keyring it creates; it reads up to the end of its input.
    const bool written = login == Login::None || write(input[1], kPassword, sizeof kPassword - 1) ==
                                                     static_cast<ssize_t>(sizeof kPassword - 1);
    // Ends the daemon's input; with Login::None it ends without a single byte.
    close(input[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A failed write enters the loop even if the name is already owned, and throws on the first
    // pass.
    while (!written || !SecretServiceOwned()) {
        const bool exited = waitpid(pid_, nullptr, WNOHANG) == pid_;
        // The child has been reaped and its number may be reused, so Stop must not signal it.
        if (exited) pid_ = -1;
        if (!written || exited || std::chrono::steady_clock::now() > deadline) {
            // Stopping first lets the log hold whatever the daemon printed up to its end.
            Stop();
            throw std::runtime_error("gnome-keyring-daemon did not come up: " +
                                     testsupport::ReadFile(log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

GnomeKeyring::~GnomeKeyring() {
    Stop();
}

// Asks with SIGTERM, polls for 5 s, then kills. The guard matters beyond saving work: kill with -1
// would signal every process the user may reach.
void GnomeKeyring::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            // A signal can interrupt the blocking wait, so it is repeated until the child is
            // reaped.
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

void GnomeKeyring::Lock() const {
    Call(QStringLiteral("/org/freedesktop/secrets"),
         QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
         {Paths({kLogin})});
}

// gnome-keyring's own interface for unlocking with the password, without a prompt; the
// password travels in a plain session.
void GnomeKeyring::Unlock() const {
    const QDBusMessage session =
        Call(QStringLiteral("/org/freedesktop/secrets"),
             QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    // The reply carries the algorithm's output first and the session's path second.
    const QDBusObjectPath sessionPath = session.arguments().at(1).value<QDBusObjectPath>();
    QDBusArgument secret;
    // The field order is fixed by the Secret Service's secret structure: session, parameters,
    // value, content type. A plain session has no parameters, hence the empty array.
    secret.beginStructure();
    secret << sessionPath << QByteArray() << QByteArray(kPassword) << QStringLiteral("text/plain");
    secret.endStructure();
    Call(QStringLiteral("/org/freedesktop/secrets"),
         QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
         QStringLiteral("UnlockWithMasterPassword"), {Path(kLogin), QVariant::fromValue(secret)});
}

// A failed query throws, so 0 means an empty keyring and not an unreachable one.
int GnomeKeyring::LoginItemCount() const {
    QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.secrets",
                                                      "/org/freedesktop/secrets/collection/login",
                                                      "org.freedesktop.DBus.Properties", "Get");
    ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Items");
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(ask);
    if (!reply.isValid())
        throw std::runtime_error("cannot list the login keyring: " +
                                 reply.error().message().toStdString());
    // The property's variant holds the array still in marshalled form; it has to be read out into
    // a list before it can be counted.
    const QDBusArgument items = reply.value().variant().value<QDBusArgument>();
    QList<QDBusObjectPath> paths;
    items >> paths;
    return static_cast<int>(paths.size());
}

}  // namespace keyringtest
