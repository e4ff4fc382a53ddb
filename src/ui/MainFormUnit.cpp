#include "MainFormUnit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>

#include "ClickableLabel.h"
#include "Look.h"
#include "NotifyingTimer.h"
#include "PopWindowUnit.h"
#include "Resources.h"
#include "api/PlenkoAPIUnit.h"
#include "strings/StringsUnit.h"
#include "platform/Clock.h"
#include "ui_MainFormUnit.h"

using plenko::BrowseType;
using StringsUnit::TextId;

namespace {

constexpr int kWindowWidth = 350;
constexpr int kHeaderHeight = 40;
constexpr int kFilterBarHeight = 39;
constexpr int kPagerHeight = 30;

BrowseType TabOfTag(const QObject* object) {
    const int tag = object ? object->property("tag").toInt() : 0;
    return plenko::BrowseTypes[static_cast<size_t>(tag < 0 || tag > 3 ? 0 : tag)];
}

plenko::BrowseSubType FilterOfTag(const QObject* object) {
    const int tag = object ? object->property("tag").toInt() : 0;
    return plenko::BrowseSubTypes[static_cast<size_t>(tag < 0 || tag > 9 ? 0 : tag)];
}

void LookOfTab(ClickableLabel* label, bool selected) {
    look::SetBackground(label, selected ? look::kPaleBlue : look::kHeaderBlue);
    look::SetTextColour(label, selected ? look::kHeaderBlue : QColor(Qt::white));
}

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent), i18n::TLocalizedForm(this, "TMainForm"), ui(new Ui::TMainForm) {
    InitMainResources();
    ui->setupUi(this);
    tabGrids_ = {ui->StringGridTodo, ui->StringGridTask, ui->StringGridBug, ui->StringGridStory};
    SetUpLook();
    SetUpMenus();
    SetUpTray();

    timerAutoSync_ = new QTimer(this);
    timerAutoSync_->setObjectName("TimerAutoSync");
    timerAutoSync_->setInterval(2000);
    timerLoadingAnimate_ = new NotifyingTimer(this);
    timerLoadingAnimate_->setObjectName("TimerLoadingAnimate");
    timerLoadingAnimate_->setInterval(40);
    ConnectHandlers();
    FormCreate();
    timerAutoSync_->start();
}

TMainForm::~TMainForm() {
    // A load still running would complete into a destroyed window.
    StopLoads();
    delete ui;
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

void TMainForm::FormCreate() {
    notReady_ = true;
    averageLoadTime_ = 2 * platform::kSecond;
    RebuildTitle();
}

void TMainForm::RebuildTitle() {
    setWindowTitle(QString::fromStdString(StringsUnit::Text(TextId::rsappname) + " " +
                                          plenko::FormatVersion("%d.%d")));
}

void TMainForm::SetUpLook() {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedWidth(kWindowWidth);
    setMinimumHeight(168);
    setMaximumHeight(870);
    resize(kWindowWidth, 680);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    look::SetBackground(ui->PanelMenu, look::kHeaderBlue);
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        const auto tab = static_cast<BrowseType>(t);
        ClickableLabel* label = TabLabel(tab);
        label->setAlignment(Qt::AlignCenter);
        label->setCursor(Qt::PointingHandCursor);
        look::SetPixelFont(label, 17);
        LookOfTab(label, tab == currentTab_);

        QWidget* panel = TabPanel(tab);
        look::SetBackground(panel, look::kPaleBlue);
        panel->setVisible(tab == currentTab_);

        for (auto* link : FilterBar(tab)->findChildren<ClickableLabel*>()) {
            look::SetPixelFont(link, 13);
            link->setCursor(Qt::PointingHandCursor);
        }
        static const char* const kinds[] = {"Todo", "Task", "Bug", "Story"};
        auto* separator = panel->findChild<QFrame*>(QString("ShapeSeparator") + kinds[t]);
        if (separator) look::SetBackground(separator, QColor(0xC0, 0xC0, 0xC0));

        QTableWidget* grid = tabGrids_[t];
        look::ConfigureGrid(grid, {50, 240, 60}, 38, 13);
        grid->setMouseTracking(tab != plenko::btTodo);
        grid->viewport()->installEventFilter(this);
        connect(grid, &QTableWidget::doubleClicked, this,
                [this, grid] { StringGridDblClick(grid); });
        if (tab == plenko::btTodo) {
            // The todo grid does not highlight its selected row.
            QPalette palette = grid->palette();
            palette.setColor(QPalette::Highlight, Qt::white);
            palette.setColor(QPalette::HighlightedText, Qt::black);
            grid->setPalette(palette);
        }

        const PagerLabels pager = Pager(tab);
        QWidget* pagerPanel = pager.info->parentWidget();
        look::SetPixelFont(pagerPanel, 13);
        for (QLabel* label : {pager.info, static_cast<QLabel*>(pager.prev),
                              static_cast<QLabel*>(pager.next), static_cast<QLabel*>(pager.last)}) {
            look::SetPixelFont(label, 13);
            label->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
        }
        look::SetTextColour(pager.info, look::kPagerGrey);
        for (ClickableLabel* link : {pager.prev, pager.next, pager.last}) {
            look::SetTextColour(link, look::kHoverBlue);
            link->setCursor(Qt::PointingHandCursor);
        }
    }

    ui->LabelMenuIcon->setCursor(Qt::PointingHandCursor);
    look::SetBackground(ui->LabelMenuIcon, look::kHeaderBlue);
    for (QFrame* bar : {ui->ShapeMenuIcon1, ui->ShapeMenuIcon2, ui->ShapeMenuIcon3}) {
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->setFrameShape(QFrame::NoFrame);
        look::SetBackground(bar, look::kMenuBars);
    }
    look::SetBackground(ui->LabelLoadingProgressbar, look::kHoverBlue);
    ui->LabelLoadingProgressbar->raise();

    // Message panel
    ui->PanelMessage->hide();
    ui->PanelMessage->raise();
    ui->MemoMessager->setFrameShape(QFrame::NoFrame);
    ui->MemoMessager->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui->MemoMessager->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    look::SetPixelFont(ui->MemoMessager, 13);
    for (ClickableLabel* link : {ui->LabelMessageClose, ui->LabelMenu18, ui->LabelMenu19}) {
        link->setCursor(Qt::PointingHandCursor);
        look::SetPixelFont(link, 13);
    }
    look::SetPixelFont(ui->LabelMenu17, 13);
    look::SetTextColour(ui->LabelMessageClose, look::kCellGrey);
    look::SetTextColour(ui->LabelMenu17, look::kCellGrey);
    look::SetTextColour(ui->LabelMenu18, look::kHeaderBlue);
    look::SetTextColour(ui->LabelMenu19, look::kHeaderBlue);

    LayOutFilterBars();
    InitSubMenu();
}

// Links laid out from the left, 10 from the edge and 12 apart, at most five per line.
void TMainForm::LayOutFilterBars() {
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        QWidget* bar = FilterBar(static_cast<BrowseType>(t));
        int x = 10;
        int inLine = 0;
        int y = (kFilterBarHeight - 19) / 2;
        for (auto* link : bar->findChildren<ClickableLabel*>(Qt::FindDirectChildrenOnly)) {
            if (inLine == 5) {
                inLine = 0;
                x = 10;
                y += 19 + 2;
            }
            link->adjustSize();
            link->setGeometry(x, y, link->width(), 19);
            x += link->width() + 12;
            ++inLine;
        }
    }
}

// Tab panels keep their left, top and bottom; grids stretch; pagers stay at the bottom.
void TMainForm::ApplyAnchors() {
    const int panelHeight = height() - kHeaderHeight;
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        QWidget* panel = TabPanel(static_cast<BrowseType>(t));
        panel->resize(kWindowWidth, panelHeight);
        const int gridHeight = panelHeight - (kFilterBarHeight + 1) - kPagerHeight;
        tabGrids_[t]->setGeometry(0, kFilterBarHeight + 1, kWindowWidth,
                                  gridHeight > 0 ? gridHeight : 0);
        QWidget* pager = Pager(static_cast<BrowseType>(t)).info->parentWidget();
        pager->move(pager->x(), panelHeight - kPagerHeight);
    }
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplyAnchors();
}

ClickableLabel* TMainForm::TabLabel(BrowseType tab) const {
    switch (tab) {
        case plenko::btTask:
            return ui->LabelTab2;
        case plenko::btBug:
            return ui->LabelTab3;
        case plenko::btStory:
            return ui->LabelTab4;
        default:
            return ui->LabelTab1;
    }
}

QWidget* TMainForm::TabPanel(BrowseType tab) const {
    switch (tab) {
        case plenko::btTask:
            return ui->PanelNavTask;
        case plenko::btBug:
            return ui->PanelNavBug;
        case plenko::btStory:
            return ui->PanelNavStory;
        default:
            return ui->PanelNavTodo;
    }
}

QWidget* TMainForm::FilterBar(BrowseType tab) const {
    switch (tab) {
        case plenko::btTask:
            return ui->PanelMenuTask;
        case plenko::btBug:
            return ui->PanelMenuBug;
        case plenko::btStory:
            return ui->PanelMenuStory;
        default:
            return ui->PanelMenuTodo;
    }
}

TMainForm::PagerLabels TMainForm::Pager(BrowseType tab) const {
    switch (tab) {
        case plenko::btTask:
            return {ui->LabelPagerTaskInfo, ui->LabelPagerTaskPrev, ui->LabelPagerTaskNext,
                    ui->LabelPagerTaskLast};
        case plenko::btBug:
            return {ui->LabelPagerBugInfo, ui->LabelPagerBugPrev, ui->LabelPagerBugNext,
                    ui->LabelPagerBugLast};
        case plenko::btStory:
            return {ui->LabelPagerStoryInfo, ui->LabelPagerStoryPrev, ui->LabelPagerStoryNext,
                    ui->LabelPagerStoryLast};
        default:
            return {ui->LabelPagerTodoInfo, ui->LabelPagerTodoPrev, ui->LabelPagerTodoNext,
                    ui->LabelPagerTodoLast};
    }
}

void TMainForm::ConnectHandlers() {
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        const auto tab = static_cast<BrowseType>(t);
        ClickableLabel* label = TabLabel(tab);
        connect(label, &ClickableLabel::clicked, this, [this, label] { LabelTabClick(label); });
        connect(label, &ClickableLabel::mouseEntered, this,
                [this, label] { LabelTabMouseEnter(label); });
        connect(label, &ClickableLabel::mouseLeft, this,
                [this, label] { LabelTabMouseLeave(label); });
        for (auto* link : FilterBar(tab)->findChildren<ClickableLabel*>()) {
            connect(link, &ClickableLabel::clicked, this, [this, link] { LabelMenuClick(link); });
            connect(link, &ClickableLabel::mouseEntered, this,
                    [this, link] { LabelMenuMouseEnter(link); });
            connect(link, &ClickableLabel::mouseLeft, this,
                    [this, link] { LabelMenuMouseLeave(link); });
        }
        const PagerLabels pager = Pager(tab);
        for (ClickableLabel* link : {pager.prev, pager.next, pager.last}) {
            connect(link, &ClickableLabel::clicked, this,
                    [this, link] { LabelPagerBtnClick(link); });
            connect(link, &ClickableLabel::mouseEntered, this,
                    [this, link] { LabelPagerPrevMouseEnter(link); });
            connect(link, &ClickableLabel::mouseLeft, this,
                    [this, link] { LabelPagerPrevMouseLeave(link); });
        }
    }
    connect(ui->LabelMenuIcon, &ClickableLabel::clicked, this, &TMainForm::LabelMenuIconClick);
    connect(ui->LabelMenuIcon, &ClickableLabel::mouseEntered, this,
            &TMainForm::LabelMenuIconMouseEnter);
    connect(ui->LabelMenuIcon, &ClickableLabel::mouseLeft, this,
            &TMainForm::LabelMenuIconMouseLeave);
    connect(ui->LabelMessageClose, &ClickableLabel::clicked, this,
            &TMainForm::LabelMessageCloseClick);
    connect(ui->LabelMenu18, &ClickableLabel::clicked, this, &TMainForm::LabelMenu18Click);
    connect(ui->LabelMenu19, &ClickableLabel::clicked, this, &TMainForm::LabelMenu19Click);

    connect(timerAutoSync_, &QTimer::timeout, this, &TMainForm::TimerAutoSyncTimer);
    connect(timerLoadingAnimate_, &NotifyingTimer::switchedOn, this,
            &TMainForm::TimerLoadingAnimateStartTimer);
    connect(timerLoadingAnimate_, &QTimer::timeout, this, &TMainForm::TimerLoadingAnimateTimer);
    connect(timerLoadingAnimate_, &NotifyingTimer::switchedOff, this,
            &TMainForm::TimerLoadingAnimateStopTimer);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window system's own show events (after mapping, on un-minimise) are not our show.
    if (event->spontaneous()) return;
    try {
        FormShow();
    } catch (const std::exception& error) {
        plenko::Trace("FormShow", error.what());
    }
}

void TMainForm::FormShow() {
    minimisedToTray_ = false;
    if (notReady_) {
        notReady_ = false;
        InitTabMenu();
        InitSubMenu();
        LoadAllTabsData();
        timerAutoSync_->start();
    }
    if (trayIconMain_) trayIconMain_->show();
    ResumeBar();
}

void TMainForm::InitTabMenu() {
    syncOrder_ = {plenko::btTodo, plenko::btTask, plenko::btBug, plenko::btStory};
    for (auto& known : knownIds_) known.Clear();
    tabGrids_ = {ui->StringGridTodo, ui->StringGridTask, ui->StringGridBug, ui->StringGridStory};
}

void TMainForm::InitSubMenu() {
    tabSubTypes_ = {plenko::today, plenko::assignedTo, plenko::assignedTo, plenko::assignedTo};
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        for (auto* link : FilterBar(static_cast<BrowseType>(t))->findChildren<ClickableLabel*>()) {
            const bool current = FilterOfTag(link) == tabSubTypes_[t];
            look::SetTextColour(link, current ? look::kHeaderBlue : look::kLinkGrey);
        }
    }
}

void TMainForm::LabelTabClick(ClickableLabel* label) {
    try {
        const BrowseType tab = TabOfTag(label);
        if (tab == currentTab_) {
            LoadTabData(tab, "", false);
        } else {
            ChangeTab(tab, label);
            TryLoadTabData(tab);
        }
    } catch (const std::exception& error) {
        plenko::Trace("LabelTabClick", error.what());
    }
}

void TMainForm::ChangeTab(BrowseType tab, ClickableLabel* label) {
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        LookOfTab(TabLabel(static_cast<BrowseType>(t)), false);
    }
    if (label) LookOfTab(label, true);
    currentTab_ = tab;
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) TabPanel(static_cast<BrowseType>(t))->hide();
    QWidget* panel = TabPanel(tab);
    panel->move(0, kHeaderHeight);
    panel->show();
    ui->PanelMessage->raise();
}

void TMainForm::LabelTabMouseEnter(ClickableLabel* label) {
    if (TabOfTag(label) != currentTab_) look::SetBackground(label, look::kHoverBlue);
}

void TMainForm::LabelTabMouseLeave(ClickableLabel* label) {
    if (TabOfTag(label) != currentTab_) look::SetBackground(label, look::kHeaderBlue);
}

void TMainForm::LabelMenuClick(ClickableLabel* link) {
    try {
        if (!link) return;
        QWidget* bar = link->parentWidget();
        const BrowseType tab = TabOfTag(bar);
        const plenko::BrowseSubType filter = FilterOfTag(link);
        if (filter != tabSubTypes_[tab]) {
            tabSubTypes_[tab] = filter;
            for (auto* other : bar->findChildren<ClickableLabel*>()) {
                look::SetTextColour(other, look::kLinkGrey);
            }
            look::SetTextColour(link, look::kHeaderBlue);
        }
        LoadTabData(tab, "", false);
    } catch (const std::exception& error) {
        plenko::Trace("LabelMenuClick", error.what());
    }
}

void TMainForm::LabelMenuMouseEnter(ClickableLabel* link) {
    if (link && FilterOfTag(link) != tabSubTypes_[TabOfTag(link->parentWidget())]) {
        look::SetTextColour(link, look::kLinkHover);
    }
}

void TMainForm::LabelMenuMouseLeave(ClickableLabel* link) {
    if (link && FilterOfTag(link) != tabSubTypes_[TabOfTag(link->parentWidget())]) {
        look::SetTextColour(link, look::kLinkGrey);
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress) {
        return QWidget::eventFilter(watched, event);
    }
    for (QTableWidget* grid : tabGrids_) {
        if (!grid || watched != grid->viewport()) continue;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            StringGridMouseDown(grid, mouse->button(), mouse->position().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::StringGridDblClick(QTableWidget* grid) {
    try {
        if (!grid || grid->rowCount() == 0) return;
        int row = -1;
        for (const QModelIndex& index : grid->selectionModel()->selectedRows()) {
            row = std::max(row, index.row());
        }
        if (row < 0) row = grid->currentRow();
        const QTableWidgetItem* cell = row >= 0 ? grid->item(row, 0) : nullptr;
        if (!cell) return;
        plenko::ViewObject(TabOfTag(grid), cell->text().toStdString());
    } catch (const std::exception& error) {
        plenko::Trace("StringGridDblClick", error.what());
    }
}

void TMainForm::StringGridMouseDown(QTableWidget* grid, Qt::MouseButton button, const QPoint& pos) {
    try {
        if (!grid || button != Qt::RightButton) return;
        int row = grid->rowAt(pos.y());
        if (row < 0 && grid->rowCount() > 0) row = pos.y() < 0 ? 0 : grid->rowCount() - 1;
        int column = grid->columnAt(pos.x());
        if (column < 0) column = pos.x() < 0 ? 0 : grid->columnCount() - 1;
        if (row < 0) return;
        grid->setCurrentCell(row, column);
        const QTableWidgetItem* cell = grid->item(row, 0);
        selectedObjectId_ = cell ? cell->text().toStdString() : std::string();
        popupMenuStringGrid_->popup(grid->viewport()->mapToGlobal(pos));
    } catch (const std::exception& error) {
        plenko::Trace("StringGridMouseDown", error.what());
    }
}

void TMainForm::MenuItemViewObjectClick() {
    try {
        plenko::ViewObject(currentTab_, selectedObjectId_);
    } catch (const std::exception& error) {
        plenko::Trace("MenuItemViewObjectClick", error.what());
    }
}

void TMainForm::MenuItemReloadTabClick() {
    try {
        LoadTabData(currentTab_, "", false);
    } catch (const std::exception& error) {
        plenko::Trace("MenuItemReloadTabClick", error.what());
    }
}
