/*
 * Serves calls to org.freedesktop.secrets from one virtual object that covers the whole path tree,
 * so collection, session and prompt need no objects of their own. The constructor opens a
 * connection, registers the object, moves it to a new thread and claims the bus name last. Each
 * call then reaches handleMessage on that thread, which logs it and sends the reply that Answer
 * picks from the path, the interface, the member and the mode. One mutex guards the log and the
 * connection, so a test can read Calls while a client is still calling. The destructor answers an
 * open prompt before it takes the connection down.
 */
#include "keyring/SecretServiceDouble.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <QVariantMap>
#include <mutex>
#include <stdexcept>

namespace keyringtest {
namespace {

const QString kBusName = QStringLiteral("org.freedesktop.secrets");
const QString kRoot = QStringLiteral("/org/freedesktop/secrets");
const QString kCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");
const QString kSession = QStringLiteral("/org/freedesktop/secrets/session/s1");
const QString kPrompt = QStringLiteral("/org/freedesktop/secrets/prompt/p1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");

// The list holds QDBusObjectPath because D-Bus types are strict: a QStringList would go out as an
// array of strings, not of object paths.
QVariant Paths(const QStringList& paths = {}) {
    QList<QDBusObjectPath> list;
    for (const QString& path : paths) list << QDBusObjectPath(path);
    return QVariant::fromValue(list);
}

QVariant Path(const QString& path) {
    return QVariant::fromValue(QDBusObjectPath(path));
}

}  // namespace

const QString SecretServiceDouble::kLockedMessage =
    QStringLiteral("The collection 'login' is locked");
const QString SecretServiceDouble::kRefusedMessage =
    QStringLiteral("The keyring refused access to its secrets");

class SecretServiceDouble::Service : public QDBusVirtualObject {
public:
    Service(Mode mode, QDBusConnection connection) : mode_(mode), bus_(std::move(connection)) {}

    QString introspect(const QString&) const override { return {}; }

    // On the double's thread. Everything runs under the mutex: Qt's hand-over of the call from
    // the thread that made the double is invisible to ThreadSanitizer.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // For example "org.freedesktop.Secret.Service.Unlock". The call is logged before its reply
        // is sent, so a client that has its answer will find the call in Calls().
        const QString call = message.interface() + "." + message.member();
        calls_ << call;
        connection.send(Answer(message, call));
        // True tells Qt that the message is dealt with, so an unknown member gets Answer's error
        // and not one from Qt.
        return true;
    }

    QStringList Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

    // The prompt's answer when it is asked (or, for a silent one, when the double goes): the
    // user closed it without unlocking.
    void DismissPrompt() {
        std::lock_guard<std::mutex> lock(mutex_);
        SendDismissal();
    }

    // Returns a copy of the handle to the same shared connection, which the destructor can go on
    // using without the mutex.
    QDBusConnection Bus() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bus_;
    }

private:
    // The caller must hold mutex_. Answer gets here with it already locked by handleMessage, and
    // std::mutex cannot be locked twice by one thread, so the locking is left to DismissPrompt.
    void SendDismissal() {
        QDBusMessage completed =
            QDBusMessage::createSignal(kPrompt, kPromptInterface, QStringLiteral("Completed"));
        // The arguments of Completed: dismissed is true, and the result is a variant with an empty
        // list of unlocked paths.
        completed << true << QVariant::fromValue(QDBusVariant(Paths()));
        bus_.send(completed);
    }

    // SilentPrompt counts as locked too. Refusing reports an open collection, so a client that
    // checks this goes on to the item calls and meets the refusal there.
    bool Locked() const { return mode_ != Mode::Refusing; }

    // The first match wins, so the order counts: the Refusing check stands before the item calls,
    // which makes CreateItem fail with AccessDenied in that mode and with IsLocked in the other
    // two.
    QDBusMessage Answer(const QDBusMessage& message, const QString& call) {
        const QList<QVariant> in = message.arguments();
        // Any path that is not the root, the session or the prompt counts as the collection, so an
        // alias path gets the same properties as kCollection.
        const bool atCollection =
            message.path() != kRoot && message.path() != kSession && message.path() != kPrompt;
        if (message.interface() == kProperties) {
            const QVariantMap all = atCollection ? CollectionProperties() : ServiceProperties();
            if (message.member() == "GetAll") return message.createReply(all);
            // in[0] is the interface name and is not looked at; in[1] is the property. An unknown
            // property, or a Set, falls through to UnknownMethod at the end.
            if (message.member() == "Get" && in.size() == 2 && all.contains(in[1].toString()))
                return message.createReply(
                    QVariant::fromValue(QDBusVariant(all[in[1].toString()])));
        }
        // A plain session has no key exchange, hence the empty string beside its path.
        // NotSupported lets a client that asked for an encrypted session first try again with
        // "plain".
        if (call == kServiceInterface + ".OpenSession") {
            if (!in.isEmpty() && in[0].toString() == "plain")
                return message.createReply(
                    {QVariant::fromValue(QDBusVariant(QString())), Path(kSession)});
            return message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                QStringLiteral("only plain sessions"));
        }
        if (call == kServiceInterface + ".ReadAlias") return message.createReply(Path(kCollection));
        // No path is unlocked at once; the client must run the returned prompt and wait for its
        // Completed signal. Lock below returns "/" instead, which means that no prompt is needed.
        if (call == kServiceInterface + ".Unlock")
            return message.createReply({Paths(), Path(kPrompt)});
        if (call == kServiceInterface + ".Lock") return message.createReply({Paths(), Path("/")});
        if (call == kPromptInterface + ".Prompt" || call == kPromptInterface + ".Dismiss") {
            // Under SilentPrompt, Prompt gets its empty reply but no Completed, so the client
            // keeps waiting until it calls Dismiss or the double is destroyed.
            if (mode_ == Mode::Locked || call.endsWith(".Dismiss")) SendDismissal();
            return message.createReply();
        }
        if (mode_ == Mode::Refusing &&
            (call.startsWith(kCollectionInterface) || call == kServiceInterface + ".SearchItems" ||
             call == kServiceInterface + ".GetSecrets"))
            return message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), kRefusedMessage);
        if (call == kCollectionInterface + ".CreateItem")
            return message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.IsLocked"),
                                            kLockedMessage);
        // The service's search returns two lists, unlocked and locked items, while the
        // collection's returns one.
        if (call == kServiceInterface + ".SearchItems")
            return message.createReply({Paths(), Paths()});
        if (call == kCollectionInterface + ".SearchItems") return message.createReply(Paths());
        if (call == kServiceInterface + ".GetSecrets")
            return message.createReply(QVariant::fromValue(QVariantMap()));
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                        "no " + call + " here");
    }

    QVariantMap ServiceProperties() const { return {{"Collections", Paths({kCollection})}}; }

    QVariantMap CollectionProperties() const {
        return {{"Items", Paths()},
                {"Label", QStringLiteral("Login")},
                {"Locked", Locked()},
                {"Created", QVariant::fromValue(qulonglong(0))},
                {"Modified", QVariant::fromValue(qulonglong(0))}};
    }

    // Mutable so that the const Calls() can lock it.
    mutable std::mutex mutex_;
    const Mode mode_;
    QDBusConnection bus_;
    QStringList calls_;
};

SecretServiceDouble::SecretServiceDouble(Mode mode) {
    // connectToBus returns the existing connection when a name is already in use, so each double
    // needs a new one: "secret-service-double-1", then "-2".
    static int serial = 0;
    QDBusConnection bus = QDBusConnection::connectToBus(
        QDBusConnection::SessionBus, QStringLiteral("secret-service-double-%1").arg(++serial));
    if (!bus.isConnected())
        throw std::runtime_error("no session bus for the Secret Service double");
    service_ = std::make_unique<Service>(mode, bus);
    if (!bus.registerVirtualObject(kRoot, service_.get(), QDBusConnection::SubPath))
        throw std::runtime_error("cannot serve the Secret Service double");
    // A thread for each double, started after the double is made and joined before it goes,
    // so that ThreadSanitizer sees both hand-overs.
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("secret-service-double"));
    service_->moveToThread(thread_.get());
    thread_->start();
    // Claimed last: a client that sees the name owned finds the object registered and its thread
    // started.
    if (!bus.registerService(kBusName))
        throw std::runtime_error("cannot own " + kBusName.toStdString() + ": " +
                                 bus.lastError().message().toStdString());
}

SecretServiceDouble::~SecretServiceDouble() {
    QDBusConnection bus = service_->Bus();
    // Must come while the connection is still up, or a client waiting on a silent prompt would not
    // get its Completed signal.
    service_->DismissPrompt();
    bus.unregisterService(kBusName);
    bus.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(bus.name());
    thread_->quit();
    thread_->wait();
}

QStringList SecretServiceDouble::Calls() const {
    return service_->Calls();
}

}  // namespace keyringtest
