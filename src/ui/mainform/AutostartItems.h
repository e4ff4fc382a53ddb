// The self-checking item "开机启动" in both menus: it writes or removes the autostart entry
// that starts this program, with the settings folder in use, when the user logs in. Its check
// shows whether that folder's entry exists and its program is there, looked at again whenever
// a menu opens (the user may have removed it in the desktop's settings meanwhile).
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QAction;

namespace mainform {

class TrayMenus;

class AutostartItems : public QObject {
    Q_OBJECT
public:
    // report shows a failure to the user, in the current language.
    AutostartItems(TrayMenus& menus, std::function<void(const std::string&)> report);

    // Adds the item to the tray menu before trayBefore and to the menu icon's menu before
    // navigationBefore (either null: at the end).
    void AddMenuItems(QAction* trayBefore, QAction* navigationBefore);

    // Writes or removes the entry; the items then show what is on disk.
    void Choose(bool on);

private:
    TrayMenus& menus_;
    std::function<void(const std::string&)> report_;
};

}  // namespace mainform
