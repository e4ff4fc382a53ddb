// The main window: four tabs of lists with filters and pagers, the loading bar, background
// synchronisation with new-item detection, the tray icon and its menus, the message panel.
// The window wires its parts (ui/mainform/) together; its handlers hand on to them.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "api/ApiState.h"
#include "i18n/LocalizedForms.h"
#include "ui/mainform/Announcer.h"
#include "ui/mainform/AutostartItems.h"
#include "ui/mainform/KnownIds.h"
#include "ui/mainform/ListLoader.h"
#include "ui/mainform/LoadingBar.h"
#include "ui/mainform/MessagePanel.h"
#include "ui/mainform/SyncHealth.h"
#include "ui/mainform/SyncTimer.h"
#include "ui/mainform/TabPages.h"
#include "ui/mainform/TrayDocking.h"
#include "ui/mainform/TrayMenus.h"
#include "worker/TBackgroundWorker.h"

class ClickableLabel;
class QAction;
class QTableView;
class QTimer;
class TAboutForm;
class TCloseConfirmForm;
class TPopWindow;

namespace Ui {
class TMainForm;
}

class TMainForm : public QWidget, public i18n::TLocalizedForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void SetLoginWindow(QWidget* login);
    // Also gives the popup its hooks into this window: it does not include this header.
    void SetPopWindow(TPopWindow* pop);
    void SetAboutForm(TAboutForm* about);
    void SetCloseConfirmForm(TCloseConfirmForm* closeConfirm);

    // Lists
    void LoadTabData(plenko::BrowseType tab, const std::string& page, bool quiet);
    void TryLoadTabData(plenko::BrowseType tab);
    // The work handler of every list load, run on the worker thread.
    static void LoadingTabData(std::any& argument, worker::TRunWorkerCompletedEventArgs& record);
    void LoadTabDataCompleted(const worker::TRunWorkerCompletedEventArgs& record);
    // result may be null (nothing changes); it is not kept.
    void ShowTabData(plenko::TDataResult* result, plenko::BrowseType tab);
    void ChangeTab(plenko::BrowseType tab, ClickableLabel* label);
    void InitTabMenu();
    void InitSubMenu();
    // rowsShown: the rows of the page the grid shows (PagerBar::Show).
    void ShowPager(const plenko::PageRecord& record, plenko::BrowseType tab, int rowsShown = 0);
    void LoadAllTabsData();

    // Message panel
    void DisplayMessage(const std::string& text, const std::string& kind);
    void HideMessage();

    // After a sign-in: normal and in front, whatever state the window was left in; or, for a
    // start in the tray, loading in the background with only the tray icon (without a tray,
    // minimised in the task bar). A second start comes here too, with the desktop's activation
    // token when it handed one over.
    void ShowInFront(const QString& activationToken = {});
    void ShowInTray();

    void ExitApp();
    void LanguageChanged(const std::string& code) override;

    // Minimised in the user's sense: hidden to the tray or minimised in the task bar.
    bool IsMinimisedState() const { return docking_.IsMinimised(); }
    bool MinimisedToTray() const { return docking_.MinimisedToTray(); }

    // Read-outs for tests and benchmarks.
    bool IsLoading() const { return loader_.Busy(); }
    bool NotReady() const { return notReady_; }
    plenko::BrowseType CurrentTab() const { return currentTab_; }
    plenko::BrowseSubType TabSubType(plenko::BrowseType tab) const { return pages_[tab].Filter(); }
    double LastLoadTime(plenko::BrowseType tab) const { return pages_[tab].LastLoadTime(); }
    const mainform::TKnownIds& KnownIds(plenko::BrowseType tab) const {
        return pages_[tab].KnownIds();
    }
    double AverageLoadTime() const { return bar_.AverageLoadTime(); }
    double LoadStartTime() const { return bar_.LoadStartTime(); }
    // The first cell of the current tab's current row: what the grid menu and Ctrl+O act on.
    std::string SelectedObjectId() const;
    QTableView* Grid(plenko::BrowseType tab) const { return pages_[tab].Grid(); }
    mainform::Announcer& Announcements() { return announcer_; }
    const mainform::SyncHealth& Health() const { return health_; }

    // Without a tray the program must stay reachable; tests pretend either way.
    static void SetSystemTrayAvailableForTesting(std::optional<bool> available) {
        mainform::TrayMenus::SetSystemTrayAvailableForTesting(available);
    }
    static bool SystemTrayAvailable() { return mainform::TrayMenus::SystemTrayAvailable(); }

public slots:
    void LabelTabClick(ClickableLabel* label);
    void LabelTabMouseEnter(ClickableLabel* label);
    void LabelTabMouseLeave(ClickableLabel* label);
    void LabelMenuClick(ClickableLabel* link);
    void LabelMenuMouseEnter(ClickableLabel* link);
    void LabelMenuMouseLeave(ClickableLabel* link);
    void StringGridDblClick(QTableView* grid);
    void StringGridMouseDown(QTableView* grid, Qt::MouseButton button, const QPoint& pos);
    void StringGridMenuKey(QTableView* grid);
    void MenuItemViewObjectClick();
    void MenuItemReloadTabClick();
    void LabelPagerBtnClick(ClickableLabel* link);
    void LabelPagerPrevMouseEnter(ClickableLabel* link);
    void LabelPagerPrevMouseLeave(ClickableLabel* link);
    void TimerAutoSyncTimer();
    void TimerLoadingAnimateStartTimer();
    void TimerLoadingAnimateTimer();
    void TimerLoadingAnimateStopTimer();
    void LabelMessageCloseClick();
    // The help row's links: LabelMenu18 opens the page on permission assignment, LabelMenu19
    // the page on the API mechanism.
    void LabelMenu18Click();
    void LabelMenu19Click();
    void TrayIconMainDblClick();
    void MenuItemOpenClick();
    // A desktop notice's action: the main window in view, on the tab the notice announced.
    void OpenOnTab(plenko::BrowseType tab, const QString& activationToken = {});
    void LabelPopupMenuBtnSyncClick();
    void LabelPopupMenuBtnOpenWebsiteClick();
    void LabelPopupMenuBtnLogoutClick();
    void OnExit();
    // A language item of the menu icon's submenu (MenuItem5 to MenuItem7).
    void MenuItemLangClick(QAction* item);
    void OnShowAbout();
    void LabelMenuIconClick();
    void LabelMenuIconMouseEnter();
    void LabelMenuIconMouseLeave();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    // minimised: a minimise the widget's state does not show (on Wayland).
    void FormWindowStateChange(bool minimised = false);
    void FormClose();
    void SetUpLook();
    void ConnectHandlers();
    void ConnectTabs();
    void ConnectMenus();
    void SetUpKeyboard();
    // Names for screen readers in the language in use, where a caption does not give them.
    void NameControls();
    // The next (step 1) or previous (-1) tab, as a click on its label would choose it.
    void SwitchTab(int step);
    bool GridKey(QTableView* grid, QEvent* event);
    void LayOutFilterBars();
    void StopLoads();
    void FinishLoad(const std::shared_ptr<plenko::TDataResult>& result, plenko::BrowseType tab,
                    const std::string& failure);
    // ShowTabData; takeRows: the caller lets go of result right after, so its rows move into
    // the grid instead of being copied.
    void ShowResult(plenko::TDataResult* result, plenko::BrowseType tab, bool takeRows);
    // Arms TimerAutoSync for the tick at which the first tab's list becomes due.
    void ArmSyncTimer();
    // Due: older than the sync age, and not waiting after a failure.
    bool SyncDue(plenko::BrowseType tab) const;
    // The load's outcome goes to the tab's wait and to the tray.
    void NoteOutcome(const plenko::TDataResult* result, plenko::BrowseType tab);
    void ShowHealth();
    void RebuildTitle();
    bool BarMayAnimate() const;
    // Where new items are announced and counted on the tray rather than seen in the lists.
    bool OutOfView() const;
    // The window is in view: the tray's counts and the announcements still waiting go.
    void SeenByUser();

    // Declared first: the parts below hold its widgets.
    std::unique_ptr<Ui::TMainForm> ui;
    mainform::TabPages pages_;
    mainform::MessagePanel message_;
    mainform::TrayMenus menus_;
    mainform::TrayDocking docking_;
    mainform::ListLoader loader_;
    mainform::LoadingBar bar_;
    mainform::Announcer announcer_;
    mainform::AutostartItems autostart_;

    QWidget* loginWindow_ = nullptr;
    TPopWindow* popWindow_ = nullptr;
    TAboutForm* aboutForm_ = nullptr;
    TCloseConfirmForm* closeConfirmForm_ = nullptr;
    mainform::SyncTimer sync_;
    mainform::SyncHealth health_;

    plenko::BrowseType currentTab_ = plenko::btTodo;
    std::array<plenko::BrowseType, plenko::kBrowseTypeCount> syncOrder_{
        plenko::btTodo, plenko::btTask, plenko::btBug, plenko::btStory};
    bool notReady_ = true;
    bool exiting_ = false;
};
