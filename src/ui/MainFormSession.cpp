// The main window's session: back from the tray and into it, the menus' actions, the language
// switch, sign-out, closing the window and ending the program.
#include <QAction>

#include "AboutUnit.h"
#include "AccessibleRoles.h"
#include "ClickableLabel.h"
#include "CloseConfirmFormUnit.h"
#include "HandlerGuard.h"
#include "LanguageItems.h"
#include "MainFormUnit.h"
#include "ModalHook.h"
#include "PopWindowUnit.h"
#include "QtText.h"
#include "X11WindowState.h"
#include "api/PlenkoAPIUnit.h"
#include "platform/Browser.h"
#include "strings/StringsUnit.h"
#include "ui_MainFormUnit.h"

using plenko::ui::Guard;
using plenko::ui::ToQ;
using StringsUnit::TextId;

void TMainForm::TrayIconMainDblClick() {
    MenuItemOpenClick();
}

void TMainForm::MenuItemOpenClick() {
    Guard("MenuItemOpenClick", [this] { docking_.Restore(); });
}

void TMainForm::OpenOnTab(plenko::BrowseType tab) {
    Guard("OpenOnTab", [this, tab] {
        docking_.Restore();
        if (notReady_) return;
        ChangeTab(tab, pages_[tab].Label());
        TryLoadTabData(tab);
    });
}

void TMainForm::FormWindowStateChange() {
    switch (docking_.StateChanged()) {
        case mainform::TrayDocking::Change::Minimised:
            bar_.Rest();
            break;
        case mainform::TrayDocking::Change::BackInView:
            bar_.Resume();
            SeenByUser();
            break;
        case mainform::TrayDocking::Change::Other:
            break;
    }
}

void TMainForm::LabelMenuIconMouseEnter() {
    menus_.ShowMenuIconHovered(true);
}

void TMainForm::LabelMenuIconMouseLeave() {
    menus_.ShowMenuIconHovered(false);
}

void TMainForm::LabelMenuIconClick() {
    HideMessage();
    menus_.PopUpNavigation(ui->LabelMenuIcon->MenuPosition());
}

void TMainForm::LabelPopupMenuBtnSyncClick() {
    Guard("LabelPopupMenuBtnSyncClick", [this] { LoadAllTabsData(); });
}

void TMainForm::LabelPopupMenuBtnOpenWebsiteClick() {
    Guard("LabelPopupMenuBtnOpenWebsiteClick", [] { platform::OpenUrl(plenko::User.Url); });
}

void TMainForm::OnShowAbout() {
    Guard("OnShowAbout", [this] {
        if (!aboutForm_) return;
        x11state::TieToOpener(aboutForm_, this);
        ShowModal(aboutForm_);
    });
}

void TMainForm::MenuItemLangClick(QAction* item) {
    Guard("MenuItemLangClick", [&] {
        if (item) ApplyLanguage(languageitems::CodeOf(item));
    });
}

// The title names the program and its version in the current language.
void TMainForm::RebuildTitle() {
    setWindowTitle(
        ToQ(StringsUnit::Text(TextId::rsappname) + " " + plenko::FormatVersion("%d.%d")));
}

void TMainForm::LanguageChanged(const std::string& code) {
    i18n::TLocalizedForm::LanguageChanged(code);
    menus_.RetitleTray();
    announcer_.Retitle();
    menus_.CheckLanguage(code);
    RebuildTitle();
    plenko::User.Lang = code;
    LayOutFilterBars();
    NameControls();
    LoadAllTabsData();
}

// Ends a running list load at once: no stale list reaches the grids afterwards, and no old
// load races a new sign-in over the client's state.
void TMainForm::StopLoads() {
    if (loader_.Stop()) bar_.LoadAborted();
    widgets::SetAccessibleBusy(this, false);
}

void TMainForm::LabelPopupMenuBtnLogoutClick() {
    Guard("LabelPopupMenuBtnLogoutClick", [this] {
        StopLoads();
        plenko::HandleResult result;
        plenko::Logout(result);
        if (!result.Success) {
            DisplayMessage(result.Message, "danger");
            return;
        }
        notReady_ = true;
        // Nothing can load until the next sign-in, which arms the timer again.
        sync_.Disable();
        menus_.HideTray();
        if (popWindow_) popWindow_->Dismiss();
        announcer_.Dismiss();
        docking_.Forget();
        hide();
        if (loginWindow_) {
            loginWindow_->show();
            loginWindow_->setWindowState(loginWindow_->windowState() & ~Qt::WindowMinimized);
        }
    });
}

void TMainForm::OnExit() {
    ExitApp();
}

void TMainForm::ExitApp() {
    // Asked twice (a signal while the close confirmation is open): the first one did it all.
    if (exiting_) return;
    Guard("ExitApp", [this] {
        exiting_ = true;
        menus_.HideTray();
        announcer_.Dismiss();
        StopLoads();
        // A signal may end the program before a sign-in or after a sign-out: nobody to sign out.
        if (!notReady_) {
            plenko::HandleResult ignored;
            plenko::Logout(ignored);
        }
        plenko::Trace("ExitApp", "关闭登录窗口");
        if (loginWindow_) loginWindow_->close();
        plenko::Trace("ExitApp", "关闭弹出窗口");
        if (popWindow_) popWindow_->close();
    });
}

void TMainForm::FormClose() {
    plenko::Trace("FormClose", "关闭窗口");
    int option = plenko::User.CloseOption;
    if (option <= 0) {
        option = TCloseConfirmForm::kMinimise;
        if (closeConfirmForm_) {
            closeConfirmForm_->move(x() + (width() - closeConfirmForm_->width()) / 2, y());
            x11state::TieToOpener(closeConfirmForm_, this);
            option = ShowModal(closeConfirmForm_);
        }
    }
    plenko::Trace("FormClose", "CloseOption=" + std::to_string(option));
    if (option == TCloseConfirmForm::kMinimise) {
        docking_.MinimiseToTray();
        plenko::Trace("FormClose", "最小化");
    } else {
        plenko::Trace("FormClose", "准备直接退出");
        ExitApp();
    }
}
