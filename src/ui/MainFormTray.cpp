// Tray icon and menus, minimise and restore, the language switch, sign-out, close and exit.
#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "AboutUnit.h"
#include "ClickableLabel.h"
#include "CloseConfirmFormUnit.h"
#include "Look.h"
#include "MainFormUnit.h"
#include "ModalHook.h"
#include "NotifyingTimer.h"
#include "PopWindowUnit.h"
#include "X11WindowState.h"
#include "api/PlenkoAPIUnit.h"
#include "strings/StringsUnit.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "ui_MainFormUnit.h"

using StringsUnit::TextId;

namespace {

// Builds the tray icon and the menus and carries out their actions, from restoring the window to
// signing out and ending the program. SetUpTray attaches the menu that SetUpMenus creates, so the
// menus must come first. minimisedToTray_ marks a window hidden in the tray, or about to be, and
// trayHidePending_ marks a hide that is queued but not yet done; RestoreFromTray clears both. The
// loading bar rests while the window is out of sight. Sign-out and exit both stop running loads
// before they call Logout.
std::optional<bool>& TrayOverride() {
    static std::optional<bool> available;
    return available;
}

QIcon MenuIcon(const char* name) {
    return QIcon(QString(":/icons/%1.svg").arg(name));
}

}  // namespace

void TMainForm::SetSystemTrayAvailableForTesting(std::optional<bool> available) {
    TrayOverride() = available;
}

bool TMainForm::SystemTrayAvailable() {
    // This tests whether an override is present, not its value, so an override of false does
    // count. Setting std::nullopt brings back the real query.
    if (TrayOverride()) return *TrayOverride();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TMainForm::IsMinimisedState() const {
    // Both tests are needed: MinimiseToTray hides the window without minimising it, while without
    // a tray only Qt's own minimised state is set.
    return minimisedToTray_ || isMinimized();
}

// The tray menu and the navigation menu have separate actions for sync, website, sign-out and
// exit, and both actions of a pair are connected to the same slot. A change to one of these
// commands therefore belongs in the slot, not in one menu.
void TMainForm::SetUpMenus() {
    // The icon list of the original: 0 sync, 1 sign-out, 2 exit, 3 language, 4 browser.
    ui->MenuItemViewObject->setIcon(MenuIcon("website"));
    ui->MenuItemReloadTab->setIcon(MenuIcon("sync"));
    ui->MenuItemSyncAll1->setIcon(MenuIcon("sync"));
    ui->MenuItemOpenWebsite1->setIcon(MenuIcon("website"));
    ui->MenuItemLogout1->setIcon(MenuIcon("logout"));
    ui->MenuItemExit1->setIcon(MenuIcon("exit"));

    popupMenuStringGrid_ = new QMenu(this);
    popupMenuStringGrid_->setObjectName("PopupMenuStringGrid");
    popupMenuStringGrid_->addAction(ui->MenuItemViewObject);
    popupMenuStringGrid_->addSeparator();
    popupMenuStringGrid_->addAction(ui->MenuItemReloadTab);
    // The shortcuts work while the window has the focus, not only inside the open menu.
    addAction(ui->MenuItemViewObject);
    addAction(ui->MenuItemReloadTab);
    for (QAction* action : {ui->MenuItemViewObject, ui->MenuItemReloadTab}) {
        action->setShortcutContext(Qt::WindowShortcut);
    }

    popupMenuMain_ = new QMenu(this);
    popupMenuMain_->setObjectName("PopupMenuMain");
    popupMenuMain_->addAction(ui->MenuItemOpen);
    popupMenuMain_->addAction(ui->MenuItemSyncAll);
    popupMenuMain_->addAction(ui->MenuItemOpenWebsite);
    popupMenuMain_->addSeparator()->setObjectName("MenuItem2");
    popupMenuMain_->addAction(ui->MenuItemLogout);
    popupMenuMain_->addAction(ui->MenuItemExit);
    // The default entry does the same as a double click on the tray icon: both end in
    // MenuItemOpenClick.
    popupMenuMain_->setDefaultAction(ui->MenuItemOpen);
    QFont bold = ui->MenuItemOpen->font();
    bold.setBold(true);
    ui->MenuItemOpen->setFont(bold);

    popupMenuNav_ = new QMenu(this);
    popupMenuNav_->setObjectName("PopupMenuNav");
    popupMenuNav_->addAction(ui->MenuItemSyncAll1);
    popupMenuNav_->addAction(ui->MenuItemOpenWebsite1);
    popupMenuNav_->addSeparator()->setObjectName("MenuItem3");
    QMenu* language = popupMenuNav_->addMenu(MenuIcon("language"), "Language");
    language->setObjectName("MenuItem4Menu");
    language->menuAction()->setObjectName("MenuItem4");
    auto* group = new QActionGroup(language);
    // Checking one checkable item of an exclusive group unchecks the others, so LanguageChanged
    // only has to check the new language.
    group->setExclusive(true);
    for (QAction* item : {ui->MenuItem5, ui->MenuItem6, ui->MenuItem7}) {
        group->addAction(item);
        language->addAction(item);
    }
    popupMenuNav_->addAction(ui->MenuItemAbout);
    popupMenuNav_->addSeparator()->setObjectName("MenuItem1");
    popupMenuNav_->addAction(ui->MenuItemLogout1);
    popupMenuNav_->addAction(ui->MenuItemExit1);

    connect(ui->MenuItemViewObject, &QAction::triggered, this, &TMainForm::MenuItemViewObjectClick);
    connect(ui->MenuItemReloadTab, &QAction::triggered, this, &TMainForm::MenuItemReloadTabClick);
    connect(ui->MenuItemOpen, &QAction::triggered, this, &TMainForm::MenuItemOpenClick);
    for (QAction* item : {ui->MenuItemSyncAll, ui->MenuItemSyncAll1}) {
        connect(item, &QAction::triggered, this, &TMainForm::LabelPopupMenuBtnSyncClick);
    }
    for (QAction* item : {ui->MenuItemOpenWebsite, ui->MenuItemOpenWebsite1}) {
        connect(item, &QAction::triggered, this, &TMainForm::LabelPopupMenuBtnOpenWebsiteClick);
    }
    for (QAction* item : {ui->MenuItemLogout, ui->MenuItemLogout1}) {
        connect(item, &QAction::triggered, this, &TMainForm::LabelPopupMenuBtnLogoutClick);
    }
    for (QAction* item : {ui->MenuItemExit, ui->MenuItemExit1}) {
        connect(item, &QAction::triggered, this, &TMainForm::OnExit);
    }
    for (QAction* item : {ui->MenuItem5, ui->MenuItem6, ui->MenuItem7}) {
        // The triggered signal does not say which action sent it, so the lambda carries the item.
        // It is captured by value because the loop variable is gone when the signal arrives.
        connect(item, &QAction::triggered, this, [this, item] { MenuItemLangClick(item); });
    }
    connect(ui->MenuItemAbout, &QAction::triggered, this, &TMainForm::OnShowAbout);
}

void TMainForm::SetUpTray() {
    trayIconMain_ = new QSystemTrayIcon(this);
    trayIconMain_->setObjectName("TrayIconMain");
    const QString app(":/icons/app.svg");
    // The tray image stands in when the application icon is not among the resources. QFile::exists
    // understands ":/" paths.
    const QIcon icon(QFile::exists(app) ? app : QString(":/icons/tray.svg"));
    trayIconMain_->setIcon(icon);
    setWindowIcon(icon);
    trayIconMain_->setToolTip(QString::fromUtf8("Plenko桌面提醒"));
    // The icon does not take ownership of the menu; the menu belongs to the window, its parent.
    trayIconMain_->setContextMenu(popupMenuMain_);
    connect(trayIconMain_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) TrayIconMainDblClick();
            });
}

void TMainForm::TrayIconMainDblClick() {
    MenuItemOpenClick();
}

void TMainForm::MenuItemOpenClick() {
    try {
        RestoreFromTray();
    } catch (const std::exception& error) {
        plenko::Trace("MenuItemOpenClick", error.what());
    }
}

void TMainForm::RestoreFromTray() {
    // The flags are cleared before the window is touched. A hide still waiting in the event queue
    // then finds trayHidePending_ false and does nothing, so it cannot hide the window just
    // restored.
    minimisedToTray_ = false;
    trayHidePending_ = false;
    // Only the minimised bit is removed: a window that was maximised and then minimised comes back
    // maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// Qt cannot keep a visible window out of the task bar on X11 or Wayland, so "minimised to the
// tray" is the window hidden. Without a tray a hidden window would be lost: minimise normally.
void TMainForm::MinimiseToTray() {
    if (SystemTrayAvailable()) {
        minimisedToTray_ = true;
        hide();
    } else {
        showMinimized();
    }
}

void TMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Other change events, such as a new font or style, go to the base class only.
    if (event->type() != QEvent::WindowStateChange) return;
    try {
        FormWindowStateChange();
    } catch (const std::exception& error) {
        plenko::Trace("FormWindowStateChange", error.what());
    }
}

// With a tray, minimising runs in two steps: both flags are set now, and the window is hidden on a
// later pass of the event loop. In between, a state change that reports the window as normal again
// is ignored, because the pending flag blocks the second branch. Once no hide is pending, a
// visible window that is not minimised counts as back in view.
void TMainForm::FormWindowStateChange() {
    if (isMinimized()) {
        RestBar();
        // A repeated minimised event finds minimisedToTray_ set and queues no second hide.
        if (SystemTrayAvailable() && !minimisedToTray_) {
            minimisedToTray_ = true;
            trayHidePending_ = true;
            // Not inside the state change itself: window systems answer it with state changes
            // of their own (some refuse the minimised state), which must not undo the hide.
            QTimer::singleShot(0, this, [this] {
                // RestoreFromTray may have run since the timer was started; the window then stays
                // visible.
                if (!trayHidePending_) return;
                trayHidePending_ = false;
                hide();
            });
        }
    } else if (isVisible() && !trayHidePending_) {
        minimisedToTray_ = false;
        ResumeBar();
    }
}

void TMainForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Covers hides that come without a change of window state, such as MinimiseToTray or the
    // sign-out.
    RestBar();
}

// The 40 ms bar costs wake-ups nobody sees while the window is hidden or minimised. A running
// load keeps its start time, so that its completion still updates the average.
void TMainForm::RestBar() {
    if (!timerLoadingAnimate_ || !timerLoadingAnimate_->Enabled()) return;
    // A running load gets a plain stop(), and loadWithoutBar_ records that its bar is owed.
    // Without a load the timer is switched off through SetEnabled, and ResumeBar has nothing to
    // bring back.
    if (isLoading_) {
        timerLoadingAnimate_->stop();
        loadWithoutBar_ = true;
        ui->LabelLoadingProgressbar->hide();
    } else {
        timerLoadingAnimate_->SetEnabled(false);
    }
}

void TMainForm::ResumeBar() {
    // Only a load that is still running and lost its bar in RestBar gets it back. If the load
    // ended in the meantime, the timer stays off.
    if (!isLoading_ || !loadWithoutBar_ || timerLoadingAnimate_->Enabled()) return;
    loadWithoutBar_ = false;
    timerLoadingAnimate_->start();  // not SetEnabled: the load's start time stays
    ui->LabelLoadingProgressbar->show();
}

void TMainForm::LabelMenuIconMouseEnter() {
    look::SetBackground(ui->LabelMenuIcon, look::kHoverBlue);
    for (QFrame* bar : {ui->ShapeMenuIcon1, ui->ShapeMenuIcon2, ui->ShapeMenuIcon3}) {
        look::SetBackground(bar, Qt::white);
    }
}

void TMainForm::LabelMenuIconMouseLeave() {
    look::SetBackground(ui->LabelMenuIcon, look::kHeaderBlue);
    for (QFrame* bar : {ui->ShapeMenuIcon1, ui->ShapeMenuIcon2, ui->ShapeMenuIcon3}) {
        look::SetBackground(bar, look::kMenuBars);
    }
}

void TMainForm::LabelMenuIconClick() {
    HideMessage();
    // popup() returns at once and the choice arrives later through the actions' signals, unlike
    // exec(), which would wait here.
    popupMenuNav_->popup(QCursor::pos());
}

void TMainForm::LabelPopupMenuBtnSyncClick() {
    try {
        LoadAllTabsData();
    } catch (const std::exception& error) {
        plenko::Trace("LabelPopupMenuBtnSyncClick", error.what());
    }
}

void TMainForm::LabelPopupMenuBtnOpenWebsiteClick() {
    try {
        platform::OpenUrl(plenko::User.Url);
    } catch (const std::exception& error) {
        plenko::Trace("LabelPopupMenuBtnOpenWebsiteClick", error.what());
    }
}

void TMainForm::OnShowAbout() {
    try {
        if (!aboutForm_) return;
        x11state::TieToOpener(aboutForm_, this);
        ShowModal(aboutForm_);
    } catch (const std::exception& error) {
        plenko::Trace("OnShowAbout", error.what());
    }
}

void TMainForm::MenuItemLangClick(QAction* item) {
    try {
        // The language code travels in the item's "hint" property, so the three language items
        // share this handler.
        if (item) ApplyLanguage(item->property("hint").toString().toStdString());
    } catch (const std::exception& error) {
        plenko::Trace("MenuItemLangClick", error.what());
    }
}

void TMainForm::LanguageChanged(const std::string& code) {
    i18n::TLocalizedForm::LanguageChanged(code);
    // Replaces the fixed text from SetUpTray with the program name in the new language.
    trayIconMain_->setToolTip(QString::fromStdString(StringsUnit::Text(TextId::rsappname)));
    // A code other than these three leaves the check marks as they were.
    if (code == "zh_tw") {
        ui->MenuItem6->setChecked(true);
    } else if (code == "zh_cn") {
        ui->MenuItem5->setChecked(true);
    } else if (code == "en") {
        ui->MenuItem7->setChecked(true);
    }
    RebuildTitle();
    // Stored before the reload at the end, so that whatever reads User.Lang during the reload
    // finds the new code.
    plenko::User.Lang = code;
    LayOutFilterBars();
    LoadAllTabsData();
}

// Ends a running list load at once: no stale list reaches the grids afterwards, and no old
// load races a new sign-in over the client's state.
void TMainForm::StopLoads() {
    // Workers can still be alive when isLoading_ is already false, so both are checked.
    if (isLoading_ || worker::TBackgroundWorker::LiveWorkers() > 0) {
        // Declared before the join and destroyed at the end of the block, so it spans the whole
        // wait for the workers.
        plenko::TransferAbortScope abort;
        worker::TBackgroundWorker::JoinAllAndDropCompletions();
    }
    // The completions were dropped, so the loading state has to be reset here.
    if (isLoading_) {
        isLoading_ = false;
        loadEndTime_ = platform::Now();
        // An aborted load says nothing about the server's speed.
        const double average = averageLoadTime_;
        if (timerLoadingAnimate_) timerLoadingAnimate_->SetEnabled(false);
        // Puts back the value saved before the timer was switched off. An average of 800 is still
        // 800 afterwards, however long the aborted load had run.
        averageLoadTime_ = average;
        loadWithoutBar_ = false;
    }
}

void TMainForm::LabelPopupMenuBtnLogoutClick() {
    try {
        StopLoads();
        plenko::HandleResult result;
        plenko::Logout(result);
        // On failure the window, the tray icon and notReady_ stay as they are, so the user can try
        // again; the loads stopped above are not restarted here.
        if (!result.Success) {
            DisplayMessage(result.Message, "danger");
            return;
        }
        // Also tells ExitApp that there is no session left to sign out.
        notReady_ = true;
        trayIconMain_->hide();
        if (popWindow_) popWindow_->Dismiss();
        // The window is about to be hidden because of the sign-out, so it must not count as
        // minimised to the tray.
        minimisedToTray_ = false;
        hide();
        if (loginWindow_) {
            loginWindow_->show();
            // Clears the minimised bit alone, so a login window that had been minimised comes up
            // in view.
            loginWindow_->setWindowState(loginWindow_->windowState() & ~Qt::WindowMinimized);
        }
    } catch (const std::exception& error) {
        plenko::Trace("LabelPopupMenuBtnLogoutClick", error.what());
    }
}

void TMainForm::OnExit() {
    ExitApp();
}

void TMainForm::ExitApp() {
    // Asked twice (a signal while the close confirmation is open): the first one did it all.
    if (exiting_) return;
    try {
        // Set before the other steps and never reset here, even if one of them throws. From then
        // on closeEvent accepts a close without asking.
        exiting_ = true;
        trayIconMain_->hide();
        StopLoads();
        // A signal may end the program before a sign-in or after a sign-out: nobody to sign out.
        if (!notReady_) {
            plenko::HandleResult ignored;
            // The result is not looked at: a failed sign-out must not keep the program from
            // ending, unlike in the menu's sign-out, which stops and shows the message.
            plenko::Logout(ignored);
        }
        plenko::Trace("ExitApp", "关闭登录窗口");
        if (loginWindow_) loginWindow_->close();
        plenko::Trace("ExitApp", "关闭弹出窗口");
        if (popWindow_) popWindow_->close();
    } catch (const std::exception& error) {
        plenko::Trace("ExitApp", error.what());
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Qt closes every window when the application quits: a hidden main window (signed out,
    // in the tray) simply goes along; only a close of the visible window asks.
    if (exiting_ || !isVisible()) {
        event->accept();
        return;
    }
    // The close is refused before anything else, so the window survives a choice to minimise or an
    // exception in FormClose.
    event->ignore();
    try {
        FormClose();
    } catch (const std::exception& error) {
        plenko::Trace("FormClose", error.what());
    }
}

void TMainForm::FormClose() {
    plenko::Trace("FormClose", "关闭窗口");
    int option = plenko::User.CloseOption;
    // A positive CloseOption is used without asking; zero or less opens the confirmation. If there
    // is no such form, the window is minimised.
    if (option <= 0) {
        option = TCloseConfirmForm::kMinimise;
        if (closeConfirmForm_) {
            // Centred across the window and level with its top: a window at x 100 and 900 wide
            // puts a form 300 wide at 100 + 600 / 2 = 400.
            closeConfirmForm_->move(x() + (width() - closeConfirmForm_->width()) / 2, y());
            x11state::TieToOpener(closeConfirmForm_, this);
            option = ShowModal(closeConfirmForm_);
        }
    }
    plenko::Trace("FormClose", "CloseOption=" + std::to_string(option));
    // Only kMinimise keeps the program running; another value, stored or from the form, leads to
    // ExitApp.
    if (option == TCloseConfirmForm::kMinimise) {
        MinimiseToTray();
        plenko::Trace("FormClose", "最小化");
    } else {
        plenko::Trace("FormClose", "准备直接退出");
        ExitApp();
    }
}
