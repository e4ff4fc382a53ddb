// What the services of our own on the test's private session bus share: each one answers from a
// connection of its own, served on a thread of its own, so that it answers while the program
// under test waits for it on the window thread (Qt asks the tray's watcher synchronously).
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <memory>

namespace desktoptest {

class BusDouble {
public:
    // Serves object at path on a new connection and owns name with it; throws
    // std::runtime_error when the bus refuses either.
    BusDouble(const QString& name, const QString& path, std::unique_ptr<QDBusVirtualObject> object);
    // Releases the name and stops serving.
    ~BusDouble();
    BusDouble(const BusDouble&) = delete;
    BusDouble& operator=(const BusDouble&) = delete;

    QDBusConnection& Bus() { return bus_; }
    // Sends a signal from the owner of the name.
    void EmitSignal(const QString& interface, const QString& member, const QVariantList& args);

private:
    QString name_;
    QString path_;
    QDBusConnection bus_;
    QDBusVirtualObject* object_;
};

// A connection of its own that owns no name, for messages a stranger on the bus could send.
QDBusConnection StrangerConnection();

}  // namespace desktoptest
