#include "MainFormUnit.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>

#include "AccessibleRoles.h"
#include "ClickableLabel.h"
#include "HandlerGuard.h"
#include "HiddenWindowRelease.h"
#include "Look.h"
#include "NotifyingTimer.h"
#include "PopWindowUnit.h"
#include "QtText.h"
#include "Resources.h"
#include "ScreenFit.h"
#include "TabChain.h"
#include "strings/StringsUnit.h"
#include "ui_MainFormUnit.h"

using mainform::TabPage;
using plenko::BrowseType;
using plenko::ui::Guard;

namespace {

constexpr int kHeaderHeight = 40;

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
      loader_({[this] { return !notReady_; },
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
    if (pop) pop->SetMainWindow(this);
}
void TMainForm::SetAboutForm(TAboutForm* about) {
    aboutForm_ = about;
}
void TMainForm::SetCloseConfirmForm(TCloseConfirmForm* closeConfirm) {
    closeConfirmForm_ = closeConfirm;
}

// The average load time starts at 2 seconds with the loading bar.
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
    if (event->spontaneous()) return;
    Guard("FormShow", [this] { FormShow(); });
}

void TMainForm::FormShow() {
    docking_.Forget();
    if (notReady_) {
        notReady_ = false;
        InitTabMenu();
        InitSubMenu();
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
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) SeenByUser();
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
    connect(&announcer_, &mainform::Announcer::OpenRequested, this, &TMainForm::OpenOnTab);
}
