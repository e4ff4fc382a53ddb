// The tray icon and the main window's menus: the tray menu, the menu of the header's menu icon
// (with its language submenu) and the grids' context menu. The window connects the items to
// its handlers; this part builds them, shows them and keeps their checks.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QObject;
class QPoint;
class QSystemTrayIcon;
class QWidget;

namespace Ui {
class TMainForm;
}

namespace mainform {

class TrayMenus {
public:
    TrayMenus(QWidget* window, const Ui::TMainForm& ui);

    enum class Menu { Tray, Navigation };
    // A checkable item named objectName (the catalogues' key) in menu, before `before` or at
    // the end; it belongs to the window, so the language switch reaches its caption.
    QAction* AddCheckableItem(Menu menu, const char* objectName, const QString& caption,
                              QAction* before = nullptr);

    // A setting the user switches from either menu: the item objectName in the tray menu and
    // objectName + "1" in the menu icon's, before trayBefore and navigationBefore (null: at the
    // end). A click on either goes to choose; after it, and whenever a menu opens, both items
    // show current(). The connections end with receiver.
    struct Setting {
        const char* objectName;
        QString caption;
        std::function<bool()> current;
        std::function<void(bool on)> choose;
    };
    std::array<QAction*, 2> AddSetting(const Setting& setting, QAction* trayBefore,
                                       QAction* navigationBefore, QObject* receiver);

    QSystemTrayIcon* Tray() const { return tray_; }
    void ShowTray();
    void HideTray();
    // The tray's hint in the current language.
    void RetitleTray();
    // The tray's tool tip, as text (never read as markup).
    void SetTrayHint(const QString& text);
    // Checks the language item of code; another code checks nothing.
    void CheckLanguage(const std::string& code);

    void PopUpNavigation(const QPoint& globalPos);
    void PopUpGridMenu(const QPoint& globalPos);
    // The menu icon's look under the mouse, or back to normal.
    void ShowMenuIconHovered(bool hovered);

    // Without a tray the program must stay reachable; tests pretend either way.
    static void SetSystemTrayAvailableForTesting(std::optional<bool> available);
    static bool SystemTrayAvailable();

private:
    void BuildGridMenu();
    void BuildTrayMenu();
    void BuildNavigationMenu();
    void BuildTray();
    QMenu* MenuOf(Menu menu) const;

    QWidget* window_;
    const Ui::TMainForm& ui_;
    QMenu* gridMenu_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QMenu* navigationMenu_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace mainform
