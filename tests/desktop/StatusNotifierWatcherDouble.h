// A StatusNotifierWatcher of our own (org.kde.StatusNotifierWatcher) on the test's private bus,
// as KDE's panel or GNOME's AppIndicator extension runs one: it says that a host shows the
// items, in its introspection as well as in the property, since Qt reads the property through
// the introspected interface, and only once, before the first tray icon is made.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "desktop/BusDouble.h"

namespace desktoptest {

class StatusNotifierWatcherDouble {
public:
    StatusNotifierWatcherDouble();
    ~StatusNotifierWatcherDouble();

    // The bus names of the items registered so far, as they registered.
    QStringList Items() const;

    class Service;

private:
    Service* service_;
    std::unique_ptr<BusDouble> double_;
};

}  // namespace desktoptest
