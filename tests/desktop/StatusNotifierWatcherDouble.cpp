/*
 * Plays the StatusNotifierWatcher on D-Bus, so that a program finds a tray host and registers its
 * icon there. Service::handleMessage answers introspection, property reads and registrations; a
 * registration adds a name to items_, which both the property replies and the tests' Items() then
 * show. Bus calls and Items() share that list under one lock. The introspection text and the map
 * built by Properties() describe the same three properties and have to change together.
 */
#include "desktop/StatusNotifierWatcherDouble.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>
#include <mutex>

namespace desktoptest {
namespace {

const QString kName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");

// The property types here must match the values that Properties() returns: a string list for "as",
// a bool for "b" and an int for "i". A client that goes by this text would otherwise expect
// another type than it receives.
const char kIntrospection[] =
    R"(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
)";

// One lock for every instance, and constant-initialised: Qt hands each object to its thread
// through its own queues, which ThreadSanitizer does not see, so a lock inside the object would
// itself be unpublished. Taken by the constructor and by every call, it publishes the members.
std::mutex& ServiceMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

class StatusNotifierWatcherDouble::Service : public QDBusVirtualObject {
public:
    Service() { std::lock_guard<std::mutex> lock(ServiceMutex()); }

    // Introspect calls are answered in handleMessage with kIntrospection; this override exists
    // because the base class declares it pure virtual.
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard<std::mutex> lock(ServiceMutex());
        // The interface is compared only for the standard Introspectable and Properties calls; the
        // watcher's own two methods are matched by member name alone.
        const QString interface = message.interface();
        const QString member = message.member();
        const QList<QVariant> in = message.arguments();
        if (interface == kIntrospectable && member == QStringLiteral("Introspect")) {
            connection.send(message.createReply(QString::fromUtf8(kIntrospection)));
        } else if (interface == kProperties && member == QStringLiteral("Get") && in.size() == 2) {
            const QVariantMap all = Properties();
            const QString name = in[1].toString();
            // Checked first because value() on a missing key would give an invalid QVariant, which
            // cannot be sent as a property value.
            if (!all.contains(name)) {
                connection.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name));
            } else {
                // Get returns type "v", so the value is wrapped in a QDBusVariant; a bare QVariant
                // would go out as its content, such as "b" for the host flag.
                connection.send(
                    message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
            }
        } else if (interface == kProperties && member == QStringLiteral("GetAll")) {
            // The map is a single argument of type a{sv}, with its values as variants, so no
            // QDBusVariant is needed here.
            connection.send(message.createReply(QVariant(Properties())));
        } else if (member == QStringLiteral("RegisterStatusNotifierItem") && in.size() == 1) {
            // An item may name its bus name or only its path; the sender is the bus name then.
            QString item = in[0].toString();
            // An argument of "/StatusNotifierItem" sent from connection ":1.7" is recorded as
            // ":1.7", while a bus name is kept as given. Either way the entry can be used as the
            // destination of a later call.
            if (item.startsWith('/')) item = message.service();
            // Names are appended without a check for repeats and are not taken out again, so the
            // last entry is the newest registration, which is the one to use when several icons
            // have come and gone.
            items_ << item;
            connection.send(message.createReply());
            // Announced after the method reply and with the resolved name, so listeners see the
            // same string that the property lists.
            QDBusMessage registered = QDBusMessage::createSignal(
                kPath, kInterface, QStringLiteral("StatusNotifierItemRegistered"));
            registered << item;
            connection.send(registered);
        } else if (member == QStringLiteral("RegisterStatusNotifierHost")) {
            // Acknowledged without being recorded, since IsStatusNotifierHostRegistered is true
            // from the start, with or without this call.
            connection.send(message.createReply());
        } else {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
        }
        return true;
    }

    QStringList Items() const {
        std::lock_guard<std::mutex> lock(ServiceMutex());
        return items_;
    }

private:
    // Called with the lock held.
    QVariantMap Properties() const {
        return {{QStringLiteral("RegisteredStatusNotifierItems"), items_},
                {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                {QStringLiteral("ProtocolVersion"), 0}};
    }

    QStringList items_;
};

StatusNotifierWatcherDouble::StatusNotifierWatcherDouble() {
    auto service = std::make_unique<Service>();
    // Kept as a plain pointer for Items(), and taken before the move leaves the unique_ptr null.
    service_ = service.get();
    double_ = std::make_unique<BusDouble>(kName, kPath, std::move(service));
}

StatusNotifierWatcherDouble::~StatusNotifierWatcherDouble() = default;

QStringList StatusNotifierWatcherDouble::Items() const {
    return service_->Items();
}

}  // namespace desktoptest
