#include "BusDouble.h"

#include <QDBusMessage>
#include <QThread>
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
        object_->deleteLater();
        throw std::runtime_error("cannot own " + name_.toStdString() + ": " + reason);
    }
}

BusDouble::~BusDouble() {
    bus_.unregisterService(name_);
    bus_.unregisterObject(path_);
    QDBusConnection::disconnectFromBus(bus_.name());
    // Deleted on its own thread, where a call may still be in hand.
    object_->deleteLater();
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
