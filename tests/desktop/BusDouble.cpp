#include "desktop/BusDouble.h"

#include <QDBusMessage>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace desktoptest {
namespace {

QThread& ServiceThread() {
    static QThread* thread = [] {
        auto* t = new QThread;
        t->setObjectName(QStringLiteral("bus-doubles"));
        t->start();
        return t;
    }();
    return *thread;
}

QDBusConnection NewConnection(const QString& prefix) {
    static int serial = 0;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        prefix + QString::number(++serial));
    if (!bus.isConnected()) {
        throw std::runtime_error("no session bus for the test's services: " +
                                 bus.lastError().message().toStdString());
    }
    return bus;
}

// Runs work on the service thread.
QObject& ServiceContext() {
    static QObject* context = [] {
        auto* c = new QObject;
        c->moveToThread(&ServiceThread());
        return c;
    }();
    return *context;
}

// Deletes object on its own thread, where a call may still be in hand, and waits for it. The
// lock is the hand-over ThreadSanitizer can see, both ways: everything done here before happens
// before the delete, and the delete before the return. The queued work carries nothing itself,
// since Qt's queue is a hand-over it cannot see.
struct Deletion {
    std::mutex mutex;
    std::condition_variable done;
    QDBusVirtualObject* pending = nullptr;
};

Deletion& TheDeletion() {
    static Deletion deletion;
    return deletion;
}

void DeleteOnServiceThread(QDBusVirtualObject* object) {
    Deletion& deletion = TheDeletion();
    std::unique_lock<std::mutex> lock(deletion.mutex);
    deletion.pending = object;
    QMetaObject::invokeMethod(
        &ServiceContext(),
        [] {
            Deletion& deletion = TheDeletion();
            std::lock_guard<std::mutex> held(deletion.mutex);
            delete deletion.pending;
            deletion.pending = nullptr;
            deletion.done.notify_one();
        },
        Qt::QueuedConnection);
    deletion.done.wait(lock, [&] { return deletion.pending == nullptr; });
}

}  // namespace

BusDouble::BusDouble(const QString& name, const QString& path,
                     std::unique_ptr<QDBusVirtualObject> object)
    : name_(name),
      path_(path),
      bus_(NewConnection(QStringLiteral("double-"))),
      object_(object.release()) {
    object_->moveToThread(&ServiceThread());
    if (!bus_.registerVirtualObject(path_, object_) || !bus_.registerService(name_)) {
        const std::string reason = bus_.lastError().message().toStdString();
        bus_.unregisterObject(path_);
        QDBusConnection::disconnectFromBus(bus_.name());
        DeleteOnServiceThread(object_);
        throw std::runtime_error("cannot own " + name_.toStdString() + ": " + reason);
    }
}

BusDouble::~BusDouble() {
    bus_.unregisterService(name_);
    bus_.unregisterObject(path_);
    QDBusConnection::disconnectFromBus(bus_.name());
    DeleteOnServiceThread(object_);
}

void BusDouble::EmitSignal(const QString& interface, const QString& member,
                           const QVariantList& args) {
    QDBusMessage message = QDBusMessage::createSignal(path_, interface, member);
    message.setArguments(args);
    bus_.send(message);
}

QDBusConnection StrangerConnection() {
    return NewConnection(QStringLiteral("stranger-"));
}

}  // namespace desktoptest
