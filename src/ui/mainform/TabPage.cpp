/*
 * Runs one tab's widgets and the state behind them. Widget tags are turned into tabs and filters,
 * and filter_ decides which filter link is highlighted. For a loaded list, CheckNewItems marks the
 * rows first and ShowRows then hands them to the model, since the marks travel inside the rows.
 * ShowRows also refits the columns, whose status width depends on the language and the grid's
 * font.
 */
#include "ui/mainform/TabPage.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <cmath>

#include "api/StatusNames.h"
#include "ui/look/Look.h"
#include "ui/mainform/ListRowsModel.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/QtText.h"

using plenko::BrowseType;

namespace mainform {

namespace {

constexpr int kWidth = 350;
constexpr int kFilterBarHeight = 39;
constexpr int kLinkHeight = 19;
constexpr int kPagerHeight = 30;
constexpr int kStatusWidth = 60;

// What an item view's cell keeps from its text on both sides.
int CellTextMargins(const QTableView* grid) {
    // Qt insets a cell's text by the focus frame margin plus one pixel on each side: a margin of 2
    // makes 6 in all.
    return 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
}

int TagOf(const QObject* object) {
    // A missing "tag" property converts to 0, so an untagged widget counts as the first ordinal,
    // just as a null object does.
    return object ? object->property("tag").toInt() : 0;
}

plenko::BrowseSubType FirstFilter(BrowseType tab) {
    return tab == plenko::btTodo ? plenko::today : plenko::assignedTo;
}

}  // namespace

BrowseType TabOfOrdinal(int ordinal) {
    // Checked while still signed: a negative ordinal cast to size_t would become a huge index.
    const bool known = ordinal >= 0 && ordinal < plenko::kBrowseTypeCount;
    return plenko::BrowseTypes[static_cast<size_t>(known ? ordinal : 0)];
}

BrowseType TabOfTag(const QObject* object) {
    return TabOfOrdinal(TagOf(object));
}

plenko::BrowseSubType FilterOfTag(const QObject* object) {
    const int tag = TagOf(object);
    const bool known = tag >= 0 && tag < plenko::kBrowseSubTypeCount;
    return plenko::BrowseSubTypes[static_cast<size_t>(known ? tag : 0)];
}

// The todo grid shows no hints.
TabPage::TabPage(BrowseType tab, const TabWidgets& widgets)
    : tab_(tab),
      widgets_(widgets),
      rows_(new ListRowsModel(tab, tab != plenko::btTodo, widgets.grid)),
      filter_(FirstFilter(tab)) {
    // The header has no sections until the model is set, and FitColumns addresses them by number.
    widgets_.grid->setModel(rows_);
}

QList<ClickableLabel*> TabPage::FilterLinks() const {
    // The links come in the order in which the bar holds its children, and LayOutFilterLinks
    // places them in that order.
    return widgets_.filterBar->findChildren<ClickableLabel*>(Qt::FindDirectChildrenOnly);
}

void TabPage::ShowSelected(bool selected) {
    Label()->SetChosen(selected);
    look::SetBackground(Label(), selected ? look::kPaleBlue : look::kHeaderBlue);
    look::SetTextColour(Label(), selected ? look::kHeaderBlue : QColor(Qt::white));
}

void TabPage::ShowHovered(bool hovered) {
    // For tabs other than the current one: the selection is not checked here, and leaving the
    // label would replace the current tab's pale blue with header blue.
    look::SetBackground(Label(), hovered ? look::kHoverBlue : look::kHeaderBlue);
}

void TabPage::BringIntoView(int top) {
    Panel()->move(0, top);
    Panel()->show();
}

void TabPage::PutOutOfView() {
    Panel()->hide();
}

void TabPage::ResetFilter() {
    // Set before the loop, because IsCurrentFilter compares each link with filter_.
    filter_ = FirstFilter(tab_);
    for (ClickableLabel* link : FilterLinks()) {
        link->SetChosen(IsCurrentFilter(link));
        look::SetTextColour(link, IsCurrentFilter(link) ? look::kHeaderBlue : look::kLinkGrey);
    }
}

bool TabPage::SelectFilter(ClickableLabel* link) {
    const plenko::BrowseSubType filter = FilterOfTag(link);
    // A click on the current filter changes nothing, and the false result tells the caller so.
    if (filter == filter_) return false;
    filter_ = filter;
    for (ClickableLabel* other : FilterLinks()) {
        other->SetChosen(other == link);
        look::SetTextColour(other, look::kLinkGrey);
    }
    look::SetTextColour(link, look::kHeaderBlue);
    return true;
}

bool TabPage::IsCurrentFilter(const ClickableLabel* link) const {
    return FilterOfTag(link) == filter_;
}

void TabPage::ShowFilterHovered(ClickableLabel* link, bool hovered) {
    if (IsCurrentFilter(link)) return;
    look::SetTextColour(link, hovered ? look::kLinkHover : look::kLinkGrey);
}

// From the left, 10 from the edge and 12 apart, at most five per line.
void TabPage::LayOutFilterLinks() {
    int x = 10;
    int inLine = 0;
    // Centres the first line in the bar: (39 - 19) / 2 = 10. A sixth link starts the second line
    // at 10 + 19 + 2 = 31.
    int y = (kFilterBarHeight - kLinkHeight) / 2;
    for (ClickableLabel* link : FilterLinks()) {
        if (inLine == 5) {
            inLine = 0;
            x = 10;
            y += kLinkHeight + 2;
        }
        // Sizes the link to its text first, as the width read below sets both its own box and the
        // next link's x.
        link->adjustSize();
        link->setGeometry(x, y, link->width(), kLinkHeight);
        x += link->width() + 12;
        ++inLine;
    }
}

void TabPage::FitHeight(int height) {
    Panel()->resize(kWidth, height);
    // A height of 600 leaves 600 - 40 - 30 = 530 for the grid; below 70 the result is negative and
    // the grid gets height 0.
    const int gridHeight = height - (kFilterBarHeight + 1) - kPagerHeight;
    Grid()->setGeometry(0, kFilterBarHeight + 1, kWidth, gridHeight > 0 ? gridHeight : 0);
    QWidget* pager = Pager().Panel();
    // Only the vertical place changes, as PagerBar::Place may have moved the left edge to fit a
    // long text.
    pager->move(pager->x(), height - kPagerHeight);
}

bool TabPage::CheckNewItems(std::vector<plenko::TListRow>& rows, bool firstPage) {
    // Later pages leave the known ids untouched and mark nothing.
    if (!firstPage) return false;
    knownIds_.BeginFirstPage();
    bool somethingNew = false;
    for (plenko::TListRow& item : rows) {
        // A malformed id holds only its shown form: never remembered, never announced.
        if (!plenko::IsWellFormedItemId(item.Id)) continue;
        // Check comes first so that every well-formed id goes through it; with the operands
        // swapped, rows without IsObject would be skipped.
        if (knownIds_.Check(item.Id) && item.IsObject) {
            item.New = true;
            somethingNew = true;
        }
    }
    return somethingNew;
}

void TabPage::ShowRows(std::vector<plenko::TListRow> rows) {
    rows_->SetRows(std::move(rows));
    FitColumns(rows_->Language());
}

void TabPage::FitColumns(const std::string& lang) {
    QTableView* grid = Grid();
    const QFontMetricsF metrics(grid->font());
    qreal widest = 0;
    for (const std::string& word : plenko::StatusNamesOf(tab_, lang))
        widest = std::max(widest, metrics.horizontalAdvance(plenko::ui::ToQ(word)));
    const int margins = CellTextMargins(grid);
    // Rounded up so that a fraction of a pixel cannot cut the longest word: 57.3 wide with margins
    // of 6 gives 58 + 6 + 1 = 65, above the minimum of 60.
    const int status = std::max(kStatusWidth, static_cast<int>(std::ceil(widest)) + margins + 1);
    // The title takes what the number and the status leave, beside the scroll bar when it
    // shows, so that the status is never under it.
    grid->horizontalHeader()->setSectionResizeMode(kTitle, QHeaderView::Stretch);
    grid->setColumnWidth(kStatus, status);
    // The model gets the room for the text alone, without the cell's margins: 65 - 6 = 59 in that
    // example.
    rows_->SetStatusRoom(status - margins, grid->font());
}

}  // namespace mainform
