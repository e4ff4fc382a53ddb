/*
 * Puts the form's actions into three menus, sets up the tray icon, and keeps paired checkable
 * items in step. The constructor builds everything once; after that the window only shows,
 * retitles or adds to it. Menus, tray icon and added items are children of the window, which
 * therefore frees them. A setting added to both menus has no state of its own here: its items are
 * redrawn from a callback after a click and whenever either menu opens.
 */
#include "ui/mainform/TrayMenus.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "i18n/PlainToolTip.h"
#include "strings/StringsUnit.h"
#include "ui/look/Look.h"
#include "ui/look/Pictures.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/LanguageItems.h"
#include "ui/widgets/QtText.h"
#include "ui_MainFormUnit.h"

namespace mainform {

namespace {

// Empty means the system is asked; true or false is a fixed answer in its place. The static lives
// in a function so that it is made on first use.
std::optional<bool>& TrayOverride() {
    static std::optional<bool> available;
    return available;
}

QIcon MenuIcon(const char* name) {
    return PictureIcon(QString::fromLatin1(name));
}

QMenu* NewMenu(QWidget* window, const char* objectName) {
    auto* menu = new QMenu(window);
    menu->setObjectName(objectName);
    return menu;
}

}  // namespace

// BuildTray comes after BuildTrayMenu because it hands trayMenu_ to the icon, which would
// otherwise get a null menu. The form is kept by reference and must outlive this object.
TrayMenus::TrayMenus(QWidget* window, const Ui::TMainForm& ui) : window_(window), ui_(ui) {
    BuildGridMenu();
    BuildTrayMenu();
    BuildNavigationMenu();
    BuildTray();
}

void TrayMenus::SetSystemTrayAvailableForTesting(std::optional<bool> available) {
    TrayOverride() = available;
}

bool TrayMenus::SystemTrayAvailable() {
    // The condition asks whether an answer is set, not what it is: an override of false returns
    // false here and does not fall through to the system.
    if (TrayOverride()) return *TrayOverride();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayMenus::BuildGridMenu() {
    ui_.MenuItemViewObject->setIcon(MenuIcon("website"));
    ui_.MenuItemReloadTab->setIcon(MenuIcon("sync"));
    gridMenu_ = NewMenu(window_, "PopupMenuStringGrid");
    gridMenu_->addAction(ui_.MenuItemViewObject);
    gridMenu_->addSeparator();
    gridMenu_->addAction(ui_.MenuItemReloadTab);
    // The shortcuts work while the window has the focus, not only inside the open menu.
    for (QAction* action : {ui_.MenuItemViewObject, ui_.MenuItemReloadTab}) {
        window_->addAction(action);
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

void TrayMenus::BuildTrayMenu() {
    trayMenu_ = NewMenu(window_, "PopupMenuMain");
    trayMenu_->addAction(ui_.MenuItemOpen);
    trayMenu_->addAction(ui_.MenuItemSyncAll);
    trayMenu_->addAction(ui_.MenuItemOpenWebsite);
    trayMenu_->addSeparator()->setObjectName("MenuItem2");
    trayMenu_->addAction(ui_.MenuItemLogout);
    trayMenu_->addAction(ui_.MenuItemExit);
    trayMenu_->setDefaultAction(ui_.MenuItemOpen);
    // font() returns a copy, so the bold font has to be set back on the action.
    QFont bold = ui_.MenuItemOpen->font();
    bold.setBold(true);
    ui_.MenuItemOpen->setFont(bold);
}

// Icons as in the window's icon list: 0 sync, 1 sign-out, 2 exit, 3 language, 4 browser.
void TrayMenus::BuildNavigationMenu() {
    ui_.MenuItemSyncAll1->setIcon(MenuIcon("sync"));
    ui_.MenuItemOpenWebsite1->setIcon(MenuIcon("website"));
    ui_.MenuItemLogout1->setIcon(MenuIcon("logout"));
    ui_.MenuItemExit1->setIcon(MenuIcon("exit"));
    navigationMenu_ = NewMenu(window_, "PopupMenuNav");
    navigationMenu_->addAction(ui_.MenuItemSyncAll1);
    navigationMenu_->addAction(ui_.MenuItemOpenWebsite1);
    navigationMenu_->addSeparator()->setObjectName("MenuItem3");
    QMenu* language = navigationMenu_->addMenu(MenuIcon("language"), "Language");
    language->setObjectName("MenuItem4Menu");
    // The parent menu shows a submenu through its menuAction(), so that action bears the item's
    // name and the menu itself one ending in "Menu".
    language->menuAction()->setObjectName("MenuItem4");
    languageitems::Group(language, {ui_.MenuItem5, ui_.MenuItem6, ui_.MenuItem7});
    language->addActions({ui_.MenuItem5, ui_.MenuItem6, ui_.MenuItem7});
    navigationMenu_->addAction(ui_.MenuItemAbout);
    navigationMenu_->addSeparator()->setObjectName("MenuItem1");
    navigationMenu_->addAction(ui_.MenuItemLogout1);
    navigationMenu_->addAction(ui_.MenuItemExit1);
}

void TrayMenus::BuildTray() {
    tray_ = new QSystemTrayIcon(window_);
    tray_->setObjectName("TrayIconMain");
    const QIcon icon = PictureIcon(QStringLiteral("app"));
    tray_->setIcon(icon);
    window_->setWindowIcon(icon);
    // This hint stands until RetitleTray replaces it with the text of the current language.
    SetTrayHint(QString::fromUtf8("Plenko桌面提醒"));
    tray_->setContextMenu(trayMenu_);
}

QMenu* TrayMenus::MenuOf(Menu menu) const {
    return menu == Menu::Tray ? trayMenu_ : navigationMenu_;
}

QAction* TrayMenus::AddCheckableItem(Menu menu, const char* objectName, const QString& caption,
                                     QAction* before) {
    auto* item = new QAction(caption, window_);
    item->setObjectName(objectName);
    item->setCheckable(true);
    // insertAction appends when before is null, so the default argument needs no case of its own.
    MenuOf(menu)->insertAction(before, item);
    return item;
}

std::array<QAction*, 2> TrayMenus::AddSetting(const Setting& setting, QAction* trayBefore,
                                              QAction* navigationBefore, QObject* receiver) {
    // An objectName of "Item" gives "Item1" in the navigation menu. The string is a local so that
    // c_str() stays valid through the call below.
    const std::string second = std::string(setting.objectName) + "1";
    const std::array<QAction*, 2> items = {
        AddCheckableItem(Menu::Tray, setting.objectName, setting.caption, trayBefore),
        AddCheckableItem(Menu::Navigation, second.c_str(), setting.caption, navigationBefore)};
    // Captures copies of the items and of current, because the caller's Setting may be gone by the
    // time a menu opens.
    const auto show = [items, current = setting.current] {
        const bool on = current();
        for (QAction* item : items) item->setChecked(on);
    };
    for (QAction* item : items) {
        // triggered comes from the user's click and not from setChecked, so show() can update both
        // items without calling choose again.
        QObject::connect(item, &QAction::triggered, receiver,
                         [show, choose = setting.choose](bool on) {
                             // The click has already toggled the clicked item. Reading current()
                             // after choose brings the other item along, and turns the clicked one
                             // back if choose did not take the change.
                             choose(on);
                             show();
                         });
    }
    // The setting may change by other ways than these items, so it is read again just before
    // either menu appears.
    for (QMenu* menu : {trayMenu_, navigationMenu_}) {
        QObject::connect(menu, &QMenu::aboutToShow, receiver, show);
    }
    // Gives the items their first state without waiting for a menu to open.
    show();
    return items;
}

void TrayMenus::ShowTray() {
    tray_->show();
}

void TrayMenus::HideTray() {
    tray_->hide();
}

void TrayMenus::RetitleTray() {
    SetTrayHint(plenko::ui::ToQ(StringsUnit::Text(StringsUnit::TextId::rsappname)));
}

// The "hint" property keeps the text as it is, for whoever adds to it (as a catalogue's hint
// does); the tool tip shows it as plain text.
void TrayMenus::SetTrayHint(const QString& text) {
    tray_->setProperty("hint", text);
    tray_->setToolTip(plenko::ui::PlainToolTip(text));
}

void TrayMenus::CheckLanguage(const std::string& code) {
    languageitems::Check({ui_.MenuItem5, ui_.MenuItem6, ui_.MenuItem7}, code);
}

void TrayMenus::PopUpNavigation(const QPoint& globalPos) {
    // popup() returns at once; the user's choice arrives later through the action's signal.
    navigationMenu_->popup(globalPos);
}

void TrayMenus::PopUpGridMenu(const QPoint& globalPos) {
    gridMenu_->popup(globalPos);
}

// The icon is a label with three bars on it, so all four are recoloured together to keep the bars
// in contrast with the background.
void TrayMenus::ShowMenuIconHovered(bool hovered) {
    look::SetBackground(ui_.LabelMenuIcon, hovered ? look::kHoverBlue : look::kHeaderBlue);
    for (QFrame* bar : {ui_.ShapeMenuIcon1, ui_.ShapeMenuIcon2, ui_.ShapeMenuIcon3}) {
        look::SetBackground(bar, hovered ? QColor(Qt::white) : look::kMenuBars);
    }
}

}  // namespace mainform
