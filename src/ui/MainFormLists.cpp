// The main window's lists: tabs, filters, grids and pagers, list loads and their results,
// synchronisation and new items, the loading bar's timer and the message panel.
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <algorithm>

#include "AccessibleRoles.h"
#include "ClickableLabel.h"
#include "GridRows.h"
#include "HandlerGuard.h"
#include "MainFormUnit.h"
#include "PopWindowUnit.h"
#include "QtText.h"
#include "Timing.h"
#include "api/PlenkoAPIUnit.h"
#include "api/WebAddresses.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "strings/StringsUnit.h"

using mainform::TabPage;
using plenko::BrowseType;
using plenko::ui::Guard;
using plenko::ui::ToStd;
using StringsUnit::TextId;

namespace {

constexpr int kHeaderHeight = 40;
constexpr int64_t kSyncAgeMs = 120 * 1000;
constexpr int64_t kTabChangeAgeMs = 540 * 1000;

// Never-loaded tabs (time 0) count as old.
bool OlderThan(double lastLoad, int64_t ms) {
    return lastLoad == 0 || timing::ElapsedMs(lastLoad, platform::MonotonicNow()) > ms;
}

}  // namespace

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
    Guard("MenuItemReloadTabClick", [this] { LoadTabData(currentTab_, "", false); });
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
    if (OlderThan(pages_[tab].LastLoadTime(), kTabChangeAgeMs)) LoadTabData(tab, "", false);
}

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
    if (!result) {
        if (!failure.empty()) DisplayMessage(failure, "danger");
    } else {
        // The result goes when this returns: its rows move into the grid.
        ShowResult(result.get(), tab, true);
    }
    ArmSyncTimer();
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
    if (somethingNew && OutOfView()) {
        announcer_.Count(tab,
                         static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                                        [](const auto& row) { return row.New; })));
        if (!announcer_.AnnounceOnDesktop(*result) && popWindow_) popWindow_->Announce(result);
    }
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
    LoadTabData(currentTab_, "", true);
}

void TMainForm::TimerAutoSyncTimer() {
    Guard("TimerAutoSyncTimer", [this] {
        for (BrowseType tab : syncOrder_) {
            if (OlderThan(pages_[tab].LastLoadTime(), kSyncAgeMs)) {
                LoadTabData(tab, "", true);
                break;
            }
        }
        ArmSyncTimer();
    });
}

// A tab is due once its list is more than kSyncAgeMs old by the monotonic clock; the first
// whole millisecond past that is when the check would find it so. A running load arms the
// timer again when it ends, so meanwhile the longest wait will do.
void TMainForm::ArmSyncTimer() {
    if (loader_.Busy()) {
        sync_.ArmFor(mainform::SyncTimer::kLongestWaitMs);
        return;
    }
    const double now = platform::MonotonicNow();
    int64_t soonest = mainform::SyncTimer::kLongestWaitMs;
    for (const TabPage& page : pages_) {
        const double last = page.LastLoadTime();
        const int64_t dueIn = last == 0 ? 0 : kSyncAgeMs + 1 - timing::ElapsedMs(last, now);
        soonest = std::min(soonest, dueIn);
    }
    sync_.ArmFor(soonest);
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
