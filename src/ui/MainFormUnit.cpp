#include "ui/MainFormUnit.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>

#include "api/PlenkoAPIUnit.h"
#include "api/WebAddresses.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Trace.h"
#include "strings/StringsUnit.h"
#include "ui/AboutUnit.h"
#include "ui/CloseConfirmFormUnit.h"
#include "ui/PopWindowUnit.h"
#include "ui/look/Look.h"
#include "ui/look/Resources.h"
#include "ui/widgets/AccessibleRoles.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/GridRows.h"
#include "ui/widgets/HandlerGuard.h"
#include "ui/widgets/HiddenWindowRelease.h"
#include "ui/widgets/LanguageItems.h"
#include "ui/widgets/ModalHook.h"
#include "ui/widgets/NotifyingTimer.h"
#include "ui/widgets/QtText.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/TabChain.h"
#include "ui/widgets/X11WindowState.h"
#include "ui_MainFormUnit.h"

using mainform::TabPage;
using plenko::BrowseType;
using plenko::ui::Guard;
using plenko::ui::ToQ;
using plenko::ui::ToStd;
using StringsUnit::TextId;

namespace {

constexpr int kHeaderHeight = 40;
// A tab brought into view loads again when its list is older than this.
constexpr int64_t kTabChangeAgeMs = 540 * 1000;

Ui::TMainForm* SetUpForm(QWidget* window) {
    InitTrayResources();
    auto* form = new Ui::TMainForm;
    form->setupUi(window);
    look::ApplyPixelSizes(window);
    return form;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent),
      i18n::TLocalizedForm(this, "TMainForm"),
      ui(SetUpForm(this)),
      pages_(*ui),
      message_(ui->PanelMessage, ui->MemoMessager),
      menus_(this, *ui),
      docking_(this),
      loader_({&TMainForm::LoadingTabData, [this] { return !notReady_; },
               [this](const auto& result, BrowseType tab, const std::string& failure) {
                   FinishLoad(result, tab, failure);
               },
               [this](const std::string& reason) {
                   bar_.LoadNotStarted();
                   widgets::SetAccessibleBusy(this, false);
                   DisplayMessage(reason, "danger");
                   ArmSyncTimer();
               }}),
      bar_(this, ui->LabelLoadingProgressbar, [this] { return loader_.Busy(); }),
      announcer_(
          menus_, [this](BrowseType tab) { return pages_[tab].Label()->text(); },
          [this](const std::string& failure) { DisplayMessage(failure, "danger"); }),
      autostart_(menus_, [this](const std::string& failure) { DisplayMessage(failure, "danger"); }),
      sync_(this) {
    SetUpLook();
    ConnectHandlers();
    SetUpKeyboard();
    widgets::ReleaseBackingStoreWhileHidden(this);
    widgets::KeepInsideScreen(this);
    FormCreate();
    // TimerAutoSync is armed from the first show after a sign-in: until then every load it
    // asked for would be refused.
}

TMainForm::~TMainForm() {
    // A load still running would complete into a destroyed window.
    StopLoads();
}

void TMainForm::SetLoginWindow(QWidget* login) {
    loginWindow_ = login;
}
void TMainForm::SetPopWindow(TPopWindow* pop) {
    popWindow_ = pop;
    announcer_.SetPopUp(nullptr);
    if (!pop) return;
    announcer_.SetPopUp([pop](plenko::TDataResult* result) { pop->Announce(result); });
    pop->SetMainWindow({[this] { return !notReady_; }, [this] { MenuItemOpenClick(); }});
}
void TMainForm::SetAboutForm(TAboutForm* about) {
    aboutForm_ = about;
}
void TMainForm::SetCloseConfirmForm(TCloseConfirmForm* closeConfirm) {
    closeConfirmForm_ = closeConfirm;
}

// Not ready until the first show; the loading bar keeps the average load time (from 2 s).
void TMainForm::FormCreate() {
    notReady_ = true;
    RebuildTitle();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (TabPage& page : pages_) page.FitHeight(height() - kHeaderHeight);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window system's own show events (after mapping, on un-minimise) are not our show.
    docking_.Watch(
        [this] { Guard("FormWindowStateChange", [this] { FormWindowStateChange(true); }); });
    if (event->spontaneous()) return;
    Guard("FormShow", [this] { FormShow(); });
}

void TMainForm::FormShow() {
    docking_.Forget();
    if (notReady_) {
        notReady_ = false;
        InitTabMenu();
        InitSubMenu();
        // A sign-in by hand: nothing is known of the new session (nor, maybe, its server).
        loader_.NewSession();
        health_.Reset();
        ShowHealth();
        LoadAllTabsData();
        sync_.Enable();
    }
    menus_.ShowTray();
    bar_.Resume();
    SeenByUser();
}

void TMainForm::SeenByUser() {
    announcer_.ClearCounts();
    if (popWindow_) popWindow_->DropWaiting();
}

void TMainForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The 40 ms bar costs wake-ups nobody sees while the window is hidden.
    bar_.Rest();
}

void TMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The user has the window before them: nothing is new to them any more.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (docking_.Activated()) bar_.Resume();
        SeenByUser();
    }
    if (event->type() != QEvent::WindowStateChange) return;
    Guard("FormWindowStateChange", [this] { FormWindowStateChange(); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Qt closes every window when the application quits: a hidden main window (signed out,
    // in the tray) simply goes along; only a close of the visible window asks.
    if (exiting_ || !isVisible()) {
        event->accept();
        return;
    }
    event->ignore();
    Guard("FormClose", [this] { FormClose(); });
}

// The fixed look is the form's; here is what it cannot say and the looks that change with
// state, in their resting form.
void TMainForm::SetUpLook() {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    for (TabPage& page : pages_) {
        look::ConfigureGrid(page.Grid(), {50, 240, 60}, 38, 13);
        page.FitColumns(plenko::User.Lang);
        page.Grid()->viewport()->installEventFilter(this);
        page.ShowSelected(page.Tab() == currentTab_);
        page.Panel()->setVisible(page.Tab() == currentTab_);
        for (ClickableLabel* link : page.Pager().Links()) {
            mainform::PagerBar::ShowHovered(link, false);
        }
    }
    // The menu icon's bars take no mouse input, so a click anywhere on the icon reaches it.
    for (QFrame* bar : {ui->ShapeMenuIcon1, ui->ShapeMenuIcon2, ui->ShapeMenuIcon3}) {
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    menus_.ShowMenuIconHovered(false);
    look::SetTextColour(ui->LabelMenuIcon, Qt::white);  // the colour of its focus mark
    ui->LabelLoadingProgressbar->raise();
    message_.Hide();
    message_.KeepOnTop();
    LayOutFilterBars();
    InitSubMenu();
}

void TMainForm::ConnectHandlers() {
    ConnectTabs();
    ConnectMenus();
    connect(ui->LabelMenuIcon, &ClickableLabel::clicked, this, &TMainForm::LabelMenuIconClick);
    connect(ui->LabelMenuIcon, &ClickableLabel::mouseEntered, this,
            &TMainForm::LabelMenuIconMouseEnter);
    connect(ui->LabelMenuIcon, &ClickableLabel::mouseLeft, this,
            &TMainForm::LabelMenuIconMouseLeave);
    connect(ui->LabelMessageClose, &ClickableLabel::clicked, this,
            &TMainForm::LabelMessageCloseClick);
    connect(ui->LabelMenu18, &ClickableLabel::clicked, this, &TMainForm::LabelMenu18Click);
    connect(ui->LabelMenu19, &ClickableLabel::clicked, this, &TMainForm::LabelMenu19Click);

    connect(sync_.Timer(), &QTimer::timeout, this, &TMainForm::TimerAutoSyncTimer);
    NotifyingTimer* animate = bar_.Timer();
    connect(animate, &NotifyingTimer::switchedOn, this, &TMainForm::TimerLoadingAnimateStartTimer);
    connect(animate, &QTimer::timeout, this, &TMainForm::TimerLoadingAnimateTimer);
    connect(animate, &NotifyingTimer::switchedOff, this, &TMainForm::TimerLoadingAnimateStopTimer);
}

// Every tab label, filter link, pager link and grid shares one handler per event, which finds
// the tab from the sender's tag.
void TMainForm::ConnectTabs() {
    const auto hover = [this](ClickableLabel* label, void (TMainForm::*enter)(ClickableLabel*),
                              void (TMainForm::*leave)(ClickableLabel*)) {
        connect(label, &ClickableLabel::mouseEntered, this, [=, this] { (this->*enter)(label); });
        connect(label, &ClickableLabel::mouseLeft, this, [=, this] { (this->*leave)(label); });
    };
    for (TabPage& page : pages_) {
        ClickableLabel* label = page.Label();
        connect(label, &ClickableLabel::clicked, this, [this, label] { LabelTabClick(label); });
        hover(label, &TMainForm::LabelTabMouseEnter, &TMainForm::LabelTabMouseLeave);
        for (ClickableLabel* link : page.FilterLinks()) {
            connect(link, &ClickableLabel::clicked, this, [this, link] { LabelMenuClick(link); });
            hover(link, &TMainForm::LabelMenuMouseEnter, &TMainForm::LabelMenuMouseLeave);
        }
        for (ClickableLabel* link : page.Pager().Links()) {
            connect(link, &ClickableLabel::clicked, this,
                    [this, link] { LabelPagerBtnClick(link); });
            hover(link, &TMainForm::LabelPagerPrevMouseEnter, &TMainForm::LabelPagerPrevMouseLeave);
        }
        QTableView* grid = page.Grid();
        connect(grid, &QTableView::doubleClicked, this, [this, grid] { StringGridDblClick(grid); });
    }
}

// Tab goes in reading order through the tab row, the message panel while it shows, the
// current tab's filter bar, grid and pager, and the menu icon. The hidden tabs' parts and a
// hidden panel are skipped by themselves.
void TMainForm::SetUpKeyboard() {
    using Kind = ClickableLabel::Kind;
    QList<QWidget*> order;
    for (TabPage& page : pages_) {
        page.Label()->SetKind(Kind::Tab);
        order.append(page.Label());
    }
    ui->LabelMessageClose->SetKind(Kind::Button);
    ui->LabelMenu18->SetKind(Kind::Link);
    ui->LabelMenu19->SetKind(Kind::Link);
    order.append({ui->LabelMessageClose, ui->LabelMenu18, ui->LabelMenu19});
    for (TabPage& page : pages_) {
        for (ClickableLabel* link : page.FilterLinks()) {
            link->SetKind(Kind::Choice);
            order.append(link);
        }
        page.Grid()->installEventFilter(this);
        order.append(page.Grid());
        for (ClickableLabel* link : page.Pager().Links()) {
            link->SetKind(Kind::Link);
            order.append(link);
        }
    }
    ui->LabelMenuIcon->SetKind(Kind::MenuButton);
    order.append(ui->LabelMenuIcon);
    widgets::SetTabChain(order);
    // The chosen tab and filters are the Tab stops of their groups.
    for (TabPage& page : pages_) {
        page.ShowSelected(page.Tab() == currentTab_);
        page.ResetFilter();
    }

    const auto key = [this](QKeySequence sequence, auto handler) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    for (const QKeySequence& next :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}) {
        key(next, [this] { SwitchTab(1); });
    }
    // Shift+Tab arrives as Backtab, with or without Shift among the modifiers.
    for (const QKeySequence& previous : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                         QKeySequence(Qt::CTRL | Qt::Key_Backtab),
                                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                         QKeySequence(Qt::CTRL | Qt::Key_PageUp)}) {
        key(previous, [this] { SwitchTab(-1); });
    }
    key(QKeySequence(Qt::ALT | Qt::Key_F), [this] { LabelMenuIconClick(); });
    key(QKeySequence(Qt::Key_Escape), [this] {
        if (ui->PanelMessage->isVisible()) LabelMessageCloseClick();
    });

    // The window reads as busy while a list loads.
    widgets::SetAccessibleRole(this, QAccessible::Window);
    widgets::SetAccessibleRole(ui->PanelMenu, QAccessible::PageTabList);
    for (TabPage& page : pages_)
        widgets::SetAccessibleRole(page.FilterBar(), QAccessible::Grouping);
    NameControls();
}

void TMainForm::NameControls() {
    using StringsUnit::Text;
    using StringsUnit::TextId;
    ui->PanelMenu->setAccessibleName(plenko::ui::ToQ(Text(TextId::rstabs)));
    for (TabPage& page : pages_) {
        page.FilterBar()->setAccessibleName(plenko::ui::ToQ(Text(TextId::rsfilters)));
        page.Grid()->setAccessibleName(page.Label()->text());
    }
    ui->LabelMenuIcon->setAccessibleName(plenko::ui::ToQ(Text(TextId::rsmenu)));
    ui->MemoMessager->setAccessibleName(plenko::ui::ToQ(Text(TextId::rsmessage)));
}

void TMainForm::SwitchTab(int step) {
    const int count = plenko::kBrowseTypeCount;
    const int next = (static_cast<int>(currentTab_) + step % count + count) % count;
    TabPage& from = pages_[currentTab_];
    TabPage& to = pages_[mainform::TabOfOrdinal(next)];
    QWidget* focus = focusWidget();
    const bool inRow =
        qobject_cast<ClickableLabel*>(focus) &&
        static_cast<ClickableLabel*>(focus)->LabelKind() == ClickableLabel::Kind::Tab;
    const bool inPanel = focus && from.Panel()->isAncestorOf(focus);
    LabelTabClick(to.Label());
    // The focus stays where it was: on the tab row, or in the panel now in view.
    if (inRow) to.Label()->setFocus(Qt::TabFocusReason);
    if (inPanel) to.Grid()->setFocus(Qt::TabFocusReason);
}

// Both menus carry the same actions; each menu item's signal goes to its handler.
void TMainForm::ConnectMenus() {
    const auto on = [this](std::initializer_list<QAction*> items, void (TMainForm::*handler)()) {
        for (QAction* item : items) connect(item, &QAction::triggered, this, handler);
    };
    on({ui->MenuItemViewObject}, &TMainForm::MenuItemViewObjectClick);
    on({ui->MenuItemReloadTab}, &TMainForm::MenuItemReloadTabClick);
    on({ui->MenuItemOpen}, &TMainForm::MenuItemOpenClick);
    on({ui->MenuItemSyncAll, ui->MenuItemSyncAll1}, &TMainForm::LabelPopupMenuBtnSyncClick);
    on({ui->MenuItemOpenWebsite, ui->MenuItemOpenWebsite1},
       &TMainForm::LabelPopupMenuBtnOpenWebsiteClick);
    on({ui->MenuItemLogout, ui->MenuItemLogout1}, &TMainForm::LabelPopupMenuBtnLogoutClick);
    on({ui->MenuItemExit, ui->MenuItemExit1}, &TMainForm::OnExit);
    on({ui->MenuItemAbout}, &TMainForm::OnShowAbout);
    for (QAction* item : {ui->MenuItem5, ui->MenuItem6, ui->MenuItem7}) {
        connect(item, &QAction::triggered, this, [this, item] { MenuItemLangClick(item); });
    }
    // A StatusNotifierItem tray (KDE, GNOME's AppIndicator) reports a click as one activation
    // (Trigger) and never a double click. Both bring the window into view, never toggle: an
    // XEmbed tray sends a Trigger on each press of a double click.
    connect(menus_.Tray(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    TrayIconMainDblClick();
            });
    // "开机启动" then "桌面通知": after "访问网站" in the tray menu, after the languages in the
    // menu icon's.
    autostart_.AddMenuItems(findChild<QAction*>("MenuItem2"), ui->MenuItemAbout);
    announcer_.AddMenuItems(findChild<QAction*>("MenuItem2"), ui->MenuItemAbout);
    connect(&announcer_, &mainform::Announcer::openRequested, this, &TMainForm::OpenOnTab);
}

// Lists: tabs, filters, grids and pagers, list loads and their results, synchronisation and
// new items, the loading bar's timer and the message panel.

void TMainForm::InitTabMenu() {
    syncOrder_ = {plenko::btTodo, plenko::btTask, plenko::btBug, plenko::btStory};
    for (TabPage& page : pages_) page.KnownIds().Clear();
}

void TMainForm::InitSubMenu() {
    for (TabPage& page : pages_) page.ResetFilter();
}

void TMainForm::LayOutFilterBars() {
    for (TabPage& page : pages_) page.LayOutFilterLinks();
}

void TMainForm::LabelTabClick(ClickableLabel* label) {
    Guard("LabelTabClick", [&] {
        const BrowseType tab = mainform::TabOfTag(label);
        health_.UserAsked(tab);
        if (tab == currentTab_) {
            LoadTabData(tab, "", false);
        } else {
            ChangeTab(tab, label);
            TryLoadTabData(tab);
        }
    });
}

void TMainForm::ChangeTab(BrowseType tab, ClickableLabel* label) {
    for (TabPage& page : pages_) page.ShowSelected(false);
    if (label) pages_.Of(label).ShowSelected(true);
    currentTab_ = tab;
    for (TabPage& page : pages_) page.PutOutOfView();
    pages_[tab].BringIntoView(kHeaderHeight);
    message_.KeepOnTop();
}

void TMainForm::LabelTabMouseEnter(ClickableLabel* label) {
    if (mainform::TabOfTag(label) != currentTab_) pages_.Of(label).ShowHovered(true);
}

void TMainForm::LabelTabMouseLeave(ClickableLabel* label) {
    if (mainform::TabOfTag(label) != currentTab_) pages_.Of(label).ShowHovered(false);
}

void TMainForm::LabelMenuClick(ClickableLabel* link) {
    Guard("LabelMenuClick", [&] {
        if (!link) return;
        TabPage& page = pages_.Of(link->parentWidget());
        page.SelectFilter(link);
        LoadTabData(page.Tab(), "", false);
    });
}

void TMainForm::LabelMenuMouseEnter(ClickableLabel* link) {
    if (link) pages_.Of(link->parentWidget()).ShowFilterHovered(link, true);
}

void TMainForm::LabelMenuMouseLeave(ClickableLabel* link) {
    if (link) pages_.Of(link->parentWidget()).ShowFilterHovered(link, false);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ContextMenu) {
        for (const TabPage& page : pages_) {
            if (watched == page.Grid() && GridKey(page.Grid(), event)) return true;
        }
    }
    if (event->type() != QEvent::MouseButtonPress) return QWidget::eventFilter(watched, event);
    for (const TabPage& page : pages_) {
        if (watched != page.Grid()->viewport()) continue;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            StringGridMouseDown(page.Grid(), mouse->button(), mouse->position().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Return opens the current row's item as a double click does; the Menu key and Shift+F10 open
// its context menu, as does a context menu request from the keyboard (which the window system
// may make of the Menu key as well: the menu that is open already just stays).
bool TMainForm::GridKey(QTableView* grid, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        if (menu->reason() != QContextMenuEvent::Keyboard) return false;
        StringGridMenuKey(grid);
        return true;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier) {
        StringGridDblClick(grid);
        return true;
    }
    if ((key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
        (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        StringGridMenuKey(grid);
        return true;
    }
    return false;
}

void TMainForm::StringGridDblClick(QTableView* grid) {
    Guard("StringGridDblClick", [&] {
        if (!grid) return;
        if (const auto id = gridrows::FirstCellOfSelection(grid)) {
            plenko::ViewObject(mainform::TabOfTag(grid), *id);
        }
    });
}

void TMainForm::StringGridMouseDown(QTableView* grid, Qt::MouseButton button, const QPoint& pos) {
    Guard("StringGridMouseDown", [&] {
        if (!grid || button != Qt::RightButton) return;
        // The row under the mouse becomes the current row, which the menu acts on.
        const int row = gridrows::SelectCellAt(grid, pos);
        if (row < 0) return;
        menus_.PopUpGridMenu(grid->viewport()->mapToGlobal(pos));
    });
}

// The Menu key and Shift+F10 open the menu at the current row, which they act on.
void TMainForm::StringGridMenuKey(QTableView* grid) {
    Guard("StringGridMenuKey", [&] {
        const int row = grid->currentIndex().row();
        if (row < 0) return;
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        menus_.PopUpGridMenu(grid->viewport()->mapToGlobal(cell.center()));
    });
}

std::string TMainForm::SelectedObjectId() const {
    const QTableView* grid = pages_[currentTab_].Grid();
    const int row = grid->currentIndex().row();
    return row < 0 ? std::string() : gridrows::FirstCell(grid, row);
}

// On the current row of the current tab: the row a right click, a click or the arrow keys made
// current, never one chosen earlier in another way.
void TMainForm::MenuItemViewObjectClick() {
    Guard("MenuItemViewObjectClick", [this] {
        const std::string id = SelectedObjectId();
        if (!id.empty()) plenko::ViewObject(currentTab_, id);
    });
}

void TMainForm::MenuItemReloadTabClick() {
    Guard("MenuItemReloadTabClick", [this] {
        health_.UserAsked(currentTab_);
        LoadTabData(currentTab_, "", false);
    });
}

void TMainForm::LoadTabData(BrowseType tab, const std::string& page, bool quiet) {
    HideMessage();
    if (notReady_) {
        if (!quiet) DisplayMessage(StringsUnit::Text(TextId::rsnotreadymessage), "danger");
        return;
    }
    if (loader_.Busy()) {
        if (!quiet) DisplayMessage(StringsUnit::Text(TextId::rsisbusy), "warning");
        return;
    }
    bar_.LoadStarted(BarMayAnimate());
    loader_.Start({tab, pages_[tab].Filter(), page});
    widgets::SetAccessibleBusy(this, loader_.Busy());
}

void TMainForm::TryLoadTabData(BrowseType tab) {
    if (mainform::SyncTimer::OlderThan(pages_[tab].LastLoadTime(), kTabChangeAgeMs)) {
        LoadTabData(tab, "", false);
    }
}

// Every list load runs this on the worker thread: the request and the reading of its reply.
void TMainForm::LoadingTabData(std::any& argument, worker::TRunWorkerCompletedEventArgs& record) {
    mainform::ListLoader::Work(argument, record);
}

void TMainForm::LoadTabDataCompleted(const worker::TRunWorkerCompletedEventArgs& record) {
    loader_.Completed(record);
}

// Without a result the work handler failed before it had one: its message (if any) is shown
// and nothing else changes.
void TMainForm::FinishLoad(const std::shared_ptr<plenko::TDataResult>& result, BrowseType tab,
                           const std::string& failure) {
    bar_.LoadEnded();
    widgets::SetAccessibleBusy(this, false);
    NoteOutcome(result.get(), tab);
    if (!result) {
        if (!failure.empty()) DisplayMessage(failure, "danger");
    } else {
        // The result goes when this returns: its rows move into the grid.
        ShowResult(result.get(), tab, true);
    }
    ArmSyncTimer();
}

void TMainForm::NoteOutcome(const plenko::TDataResult* result, BrowseType tab) {
    using Outcome = mainform::SyncHealth::Outcome;
    if (result && result->Success) {
        health_.Succeeded(tab);
    } else {
        health_.Failed(
            tab, result && result->CannotConnect ? Outcome::CannotConnect : Outcome::DataFailure);
        if (loader_.QuietSignInRefused()) health_.SessionLost();
    }
    ShowHealth();
}

void TMainForm::ShowHealth() {
    announcer_.ShowHealth(health_.Failing(), health_.StateLines([this](BrowseType tab) {
        return pages_[tab].Label()->text();
    }));
}

void TMainForm::ShowTabData(plenko::TDataResult* result, BrowseType tab) {
    ShowResult(result, tab, false);
}

// The grid takes its rows last, once the popup and the desktop notice have read what they need
// of the result; nothing looks at the grid in between.
void TMainForm::ShowResult(plenko::TDataResult* result, BrowseType tab, bool takeRows) {
    if (!result) return;
    if (!result->Success) {
        DisplayMessage(result->Message, "danger");
        return;
    }
    // A reply without the list changes nothing, as a failed one would.
    if (!result->Data || !result->Data->HasList) return;
    TabPage& page = pages_[tab];
    std::vector<plenko::TListRow>& rows = result->Data->Rows;
    const bool somethingNew = page.CheckNewItems(rows, result->IsFirstPage);
    ShowPager(result->Pager, tab, static_cast<int>(rows.size()));
    if (somethingNew && OutOfView()) announcer_.AnnounceNewItems(tab, *result);
    if (takeRows) {
        page.ShowRows(std::move(rows));
    } else {
        page.ShowRows(rows);
    }
    page.SetLastLoadTime(platform::MonotonicNow());
}

void TMainForm::ShowPager(const plenko::PageRecord& record, BrowseType tab, int rowsShown) {
    pages_[tab].Pager().Show(record, rowsShown);
}

void TMainForm::LabelPagerBtnClick(ClickableLabel* link) {
    Guard("LabelPagerBtnClick", [&] {
        if (!link || !link->isEnabled()) return;
        LoadTabData(mainform::TabOfTag(link->parentWidget()),
                    ToStd(link->property("hint").toString()), false);
    });
}

void TMainForm::LabelPagerPrevMouseEnter(ClickableLabel* link) {
    mainform::PagerBar::ShowHovered(link, true);
}

void TMainForm::LabelPagerPrevMouseLeave(ClickableLabel* link) {
    mainform::PagerBar::ShowHovered(link, false);
}

void TMainForm::LoadAllTabsData() {
    for (TabPage& page : pages_) page.SetLastLoadTime(0);
    health_.UserAskedAll();
    LoadTabData(currentTab_, "", true);
}

void TMainForm::TimerAutoSyncTimer() {
    Guard("TimerAutoSyncTimer", [this] {
        // A tab that waits after a failure lets the due tabs after it load.
        for (BrowseType tab : syncOrder_) {
            if (SyncDue(tab)) {
                LoadTabData(tab, "", true);
                break;
            }
        }
        ArmSyncTimer();
    });
}

bool TMainForm::SyncDue(BrowseType tab) const {
    return mainform::SyncTimer::OlderThan(pages_[tab].LastLoadTime(),
                                          mainform::SyncTimer::kSyncAgeMs) &&
           !health_.Waiting(tab);
}

void TMainForm::ArmSyncTimer() {
    std::array<double, plenko::kBrowseTypeCount> lastLoads{};
    std::array<int64_t, plenko::kBrowseTypeCount> waitsLeft{};
    for (const TabPage& page : pages_) {
        lastLoads[page.Tab()] = page.LastLoadTime();
        waitsLeft[page.Tab()] = health_.WaitLeftMs(page.Tab());
    }
    sync_.ArmForLists(loader_.Busy(), lastLoads, waitsLeft);
}

bool TMainForm::BarMayAnimate() const {
    return isVisible() && !IsMinimisedState();
}

// Under Wayland a window is never told that it is minimised: one that is not the active window
// counts as out of view there too.
bool TMainForm::OutOfView() const {
    if (IsMinimisedState()) return true;
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland")) &&
           !isActiveWindow();
}

void TMainForm::TimerLoadingAnimateStartTimer() {
    bar_.SwitchedOn();
}

void TMainForm::TimerLoadingAnimateTimer() {
    Guard("TimerLoadingAnimateTimer", [this] { bar_.Tick(); });
}

void TMainForm::TimerLoadingAnimateStopTimer() {
    bar_.SwitchedOff();
}

void TMainForm::DisplayMessage(const std::string& text, const std::string& kind) {
    message_.Display(text, kind);
}

void TMainForm::HideMessage() {
    message_.Hide();
}

void TMainForm::LabelMessageCloseClick() {
    HideMessage();
}

void TMainForm::LabelMenu18Click() {
    Guard("LabelMenu18Click", [] { platform::OpenUrl(web::HelpPermissionsPage()); });
}

void TMainForm::LabelMenu19Click() {
    Guard("LabelMenu19Click", [] { platform::OpenUrl(web::HelpApiPage()); });
}

// The session: back from the tray and into it, the menus' actions, the language switch,
// sign-out, closing the window and ending the program.

void TMainForm::TrayIconMainDblClick() {
    MenuItemOpenClick();
}

void TMainForm::MenuItemOpenClick() {
    Guard("MenuItemOpenClick", [this] { docking_.Restore(); });
}

void TMainForm::OpenOnTab(plenko::BrowseType tab, const QString& activationToken) {
    Guard("OpenOnTab", [this, tab, activationToken] {
        docking_.Restore(activationToken);
        if (notReady_) return;
        ChangeTab(tab, pages_[tab].Label());
        TryLoadTabData(tab);
    });
}

void TMainForm::ShowInFront(const QString& activationToken) {
    Guard("ShowInFront", [this, activationToken] { docking_.Restore(activationToken); });
}

void TMainForm::ShowInTray() {
    Guard("ShowInTray", [this] {
        if (!SystemTrayAvailable()) {
            showMinimized();
            return;
        }
        // What a show does, without the window.
        FormShow();
        docking_.StayInTray();
    });
}

void TMainForm::FormWindowStateChange(bool minimised) {
    switch (docking_.StateChanged(minimised)) {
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
    ShowHealth();  // the state in the new language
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
        const std::string request = plenko::LogoutRequest();
        plenko::ForgetUnrememberedDigest();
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
        // The request goes on a worker, so that the login window answers while a hung server
        // takes its second; nothing waits for its outcome.
        new worker::TBackgroundWorker(
            [request](std::any&, worker::TRunWorkerCompletedEventArgs&) {
                plenko::SendLogout(request);
            },
            [](const worker::TRunWorkerCompletedEventArgs&) {}, false);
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
        // Off the screen before the sign-out's request, which a hung server may hold for its
        // second.
        if (popWindow_) popWindow_->hide();
        hide();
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
