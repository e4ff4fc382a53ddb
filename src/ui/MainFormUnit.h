// The main window: four tabs of lists with filters and pagers, the loading bar, background
// synchronisation with new-item detection, the tray icon and its menus, the message panel.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "mainform/KnownIds.h"
#include "api/ApiState.h"
#include "i18n/LocalizedForms.h"
#include "worker/TBackgroundWorker.h"

class ClickableLabel;
class NotifyingTimer;
class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTableWidget;
class QTimer;
class TAboutForm;
class TCloseConfirmForm;
class TPopWindow;

namespace Ui {
class TMainForm;
}

// The argument of one list load, carried to the worker thread.
struct TLoadDataListArgs {
    plenko::BrowseType ListType = plenko::btTodo;
    plenko::BrowseSubType SubType = plenko::today;
    std::string Page;  // "" for the first page, else first/prev/next/last
};

class TMainForm : public QWidget, public i18n::TLocalizedForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void SetLoginWindow(QWidget* login);
    void SetPopWindow(TPopWindow* pop);
    void SetAboutForm(TAboutForm* about);
    void SetCloseConfirmForm(TCloseConfirmForm* closeConfirm);

    // Lists
    void LoadTabData(plenko::BrowseType tab, const std::string& page, bool quiet);
    void TryLoadTabData(plenko::BrowseType tab);
    static void LoadingTabData(std::any& argument, worker::TRunWorkerCompletedEventArgs& record);
    void LoadTabDataCompleted(const worker::TRunWorkerCompletedEventArgs& record);
    // result may be null (nothing changes); it is not kept.
    void ShowTabData(plenko::TDataResult* result, plenko::BrowseType tab);
    void ChangeTab(plenko::BrowseType tab, ClickableLabel* label);
    void InitTabMenu();
    void InitSubMenu();
    void ShowPager(const plenko::PageRecord& record, plenko::BrowseType tab);
    void LoadAllTabsData();

    // Message panel
    void DisplayMessage(const std::string& text, const std::string& kind);
    void HideMessage();

    void ExitApp();
    void LanguageChanged(const std::string& code) override;

    // Minimised in the user's sense: hidden to the tray or minimised in the task bar.
    bool IsMinimisedState() const;
    bool MinimisedToTray() const { return minimisedToTray_; }

    // Read-outs for tests and benchmarks.
    bool IsLoading() const { return isLoading_; }
    bool NotReady() const { return notReady_; }
    plenko::BrowseType CurrentTab() const { return currentTab_; }
    plenko::BrowseSubType TabSubType(plenko::BrowseType tab) const { return tabSubTypes_[tab]; }
    double LastLoadTime(plenko::BrowseType tab) const { return lastLoadTime_[tab]; }
    const TKnownIds& KnownIds(plenko::BrowseType tab) const { return knownIds_[tab]; }
    double AverageLoadTime() const { return averageLoadTime_; }
    double LoadStartTime() const { return loadStartTime_; }
    const std::string& SelectedObjectId() const { return selectedObjectId_; }
    QTableWidget* Grid(plenko::BrowseType tab) const { return tabGrids_[tab]; }

    // Without a tray the program must stay reachable; tests pretend either way.
    static void SetSystemTrayAvailableForTesting(std::optional<bool> available);
    static bool SystemTrayAvailable();

public slots:
    void LabelTabClick(ClickableLabel* label);
    void LabelTabMouseEnter(ClickableLabel* label);
    void LabelTabMouseLeave(ClickableLabel* label);
    void LabelMenuClick(ClickableLabel* link);
    void LabelMenuMouseEnter(ClickableLabel* link);
    void LabelMenuMouseLeave(ClickableLabel* link);
    void StringGridDblClick(QTableWidget* grid);
    void StringGridMouseDown(QTableWidget* grid, Qt::MouseButton button, const QPoint& pos);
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
    void LabelMenu18Click();
    void LabelMenu19Click();
    void TrayIconMainDblClick();
    void MenuItemOpenClick();
    void LabelPopupMenuBtnSyncClick();
    void LabelPopupMenuBtnOpenWebsiteClick();
    void LabelPopupMenuBtnLogoutClick();
    void OnExit();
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
    void FormWindowStateChange();
    void FormClose();
    void SetUpLook();
    void SetUpMenus();
    void SetUpTray();
    void ConnectHandlers();
    void LayOutFilterBars();
    void PlacePager(plenko::BrowseType tab);
    void ApplyAnchors();
    void MinimiseToTray();
    void RestoreFromTray();
    void StopLoads();
    void StartLoadWorker();
    void FinishLoad(const std::shared_ptr<plenko::TDataResult>& result, plenko::BrowseType tab,
                    const std::string& failure);
    bool StartQuietSignIn(const std::shared_ptr<plenko::TDataResult>& failed);
    void QuietSignInCompleted(const worker::TRunWorkerCompletedEventArgs& record,
                              const std::shared_ptr<plenko::TDataResult>& failed);
    void RestBar();
    void ResumeBar();
    void RebuildTitle();
    bool BarMayAnimate() const;

    ClickableLabel* TabLabel(plenko::BrowseType tab) const;
    QWidget* TabPanel(plenko::BrowseType tab) const;
    QWidget* FilterBar(plenko::BrowseType tab) const;
    struct PagerLabels {
        QLabel* info;
        ClickableLabel* prev;
        ClickableLabel* next;
        ClickableLabel* last;
    };
    PagerLabels Pager(plenko::BrowseType tab) const;

    Ui::TMainForm* ui;
    QWidget* loginWindow_ = nullptr;
    TPopWindow* popWindow_ = nullptr;
    TAboutForm* aboutForm_ = nullptr;
    TCloseConfirmForm* closeConfirmForm_ = nullptr;

    QMenu* popupMenuStringGrid_ = nullptr;
    QMenu* popupMenuMain_ = nullptr;
    QMenu* popupMenuNav_ = nullptr;
    QSystemTrayIcon* trayIconMain_ = nullptr;
    QTimer* timerAutoSync_ = nullptr;
    NotifyingTimer* timerLoadingAnimate_ = nullptr;

    plenko::BrowseType currentTab_ = plenko::btTodo;
    std::array<plenko::BrowseSubType, plenko::kBrowseTypeCount> tabSubTypes_{
        plenko::today, plenko::assignedTo, plenko::assignedTo, plenko::assignedTo};
    std::array<QTableWidget*, plenko::kBrowseTypeCount> tabGrids_{};
    std::array<plenko::BrowseType, plenko::kBrowseTypeCount> syncOrder_{
        plenko::btTodo, plenko::btTask, plenko::btBug, plenko::btStory};
    std::array<double, plenko::kBrowseTypeCount> lastLoadTime_{};
    std::array<TKnownIds, plenko::kBrowseTypeCount> knownIds_;
    bool isLoading_ = false;
    // The load under way, kept so that it can be asked again after a quiet sign-in.
    TLoadDataListArgs runningLoad_;
    bool loadIsRetry_ = false;
    // When the last quiet sign-in for a session the server dropped began; 0 for never.
    double lastQuietSignIn_ = 0;
    bool notReady_ = true;
    std::string selectedObjectId_;
    bool minimisedToTray_ = false;
    bool exiting_ = false;
    bool trayHidePending_ = false;

    double loadStartTime_ = 0;
    double loadEndTime_ = 0;
    double averageLoadTime_ = 0;
    int barWidth_ = 0;
    // Set when a load ran while the bar rested (window hidden): its completion keeps the average.
    bool loadWithoutBar_ = false;
};
