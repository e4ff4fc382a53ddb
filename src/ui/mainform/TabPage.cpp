#include "mainform/TabPage.h"

#include <QTableWidget>

#include "ClickableLabel.h"
#include "Look.h"
#include "QtText.h"
#include "api/PlenkoAPIUnit.h"

using plenko::BrowseType;
using plenko::ui::ToQ;

namespace mainform {

namespace {

constexpr int kWidth = 350;
constexpr int kFilterBarHeight = 39;
constexpr int kLinkHeight = 19;
constexpr int kPagerHeight = 30;

int TagOf(const QObject* object) {
    return object ? object->property("tag").toInt() : 0;
}

plenko::BrowseSubType FirstFilter(BrowseType tab) {
    return tab == plenko::btTodo ? plenko::today : plenko::assignedTo;
}

QTableWidgetItem* Cell(const std::string& text, const QColor& colour, Qt::Alignment align,
                       bool withHint) {
    auto* item = new QTableWidgetItem(ToQ(text));
    item->setForeground(colour);
    item->setTextAlignment(align | Qt::AlignVCenter);
    if (withHint) item->setToolTip(item->text());
    return item;
}

}  // namespace

BrowseType TabOfOrdinal(int ordinal) {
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

TabPage::TabPage(BrowseType tab, const TabWidgets& widgets)
    : tab_(tab), widgets_(widgets), filter_(FirstFilter(tab)) {}

QList<ClickableLabel*> TabPage::FilterLinks() const {
    return widgets_.filterBar->findChildren<ClickableLabel*>(Qt::FindDirectChildrenOnly);
}

void TabPage::ShowSelected(bool selected) {
    look::SetBackground(Label(), selected ? look::kPaleBlue : look::kHeaderBlue);
    look::SetTextColour(Label(), selected ? look::kHeaderBlue : QColor(Qt::white));
}

void TabPage::ShowHovered(bool hovered) {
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
    filter_ = FirstFilter(tab_);
    for (ClickableLabel* link : FilterLinks()) {
        look::SetTextColour(link, IsCurrentFilter(link) ? look::kHeaderBlue : look::kLinkGrey);
    }
}

bool TabPage::SelectFilter(ClickableLabel* link) {
    const plenko::BrowseSubType filter = FilterOfTag(link);
    if (filter == filter_) return false;
    filter_ = filter;
    for (ClickableLabel* other : FilterLinks()) look::SetTextColour(other, look::kLinkGrey);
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
    int y = (kFilterBarHeight - kLinkHeight) / 2;
    for (ClickableLabel* link : FilterLinks()) {
        if (inLine == 5) {
            inLine = 0;
            x = 10;
            y += kLinkHeight + 2;
        }
        link->adjustSize();
        link->setGeometry(x, y, link->width(), kLinkHeight);
        x += link->width() + 12;
        ++inLine;
    }
}

void TabPage::FitHeight(int height) {
    Panel()->resize(kWidth, height);
    const int gridHeight = height - (kFilterBarHeight + 1) - kPagerHeight;
    Grid()->setGeometry(0, kFilterBarHeight + 1, kWidth, gridHeight > 0 ? gridHeight : 0);
    QWidget* pager = Pager().Panel();
    pager->move(pager->x(), height - kPagerHeight);
}

bool TabPage::ShowRows(std::vector<plenko::TListRow>& rows, bool firstPage) {
    if (firstPage) knownIds_.BeginFirstPage();
    QTableWidget* grid = Grid();
    const bool withHint = tab_ != plenko::btTodo;
    grid->setUpdatesEnabled(false);
    grid->clearContents();
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(rows.size()));
    bool somethingNew = false;
    int row = 0;
    for (plenko::TListRow& item : rows) {
        const std::string status = plenko::GetStatusName(tab_, item.Status);
        grid->setItem(row, 0, Cell("#" + item.Id, look::kCellGrey, Qt::AlignHCenter, withHint));
        grid->setItem(row, 1, Cell(item.Title, Qt::black, Qt::AlignLeft, withHint));
        grid->setItem(row, 2, Cell(status, look::kCellGrey, Qt::AlignLeft, withHint));
        ++row;
        if (firstPage && knownIds_.Check(item.Id) && item.IsObject) {
            item.New = true;
            somethingNew = true;
        }
    }
    grid->setUpdatesEnabled(true);
    return somethingNew;
}

}  // namespace mainform
