// One tab of the main window: its label in the header, its panel (filter bar, list grid,
// pager) and what the window knows of its list (the current filter, when it last loaded, the
// item numbers it has shown).
#pragma once

#include <QList>
#include <string>

#include "api/ApiState.h"
#include "ui/mainform/KnownIds.h"
#include "ui/mainform/PagerBar.h"

class ClickableLabel;
class QObject;
class QTableView;
class QWidget;

namespace mainform {

class ListRowsModel;

// Tabs and filters are found from a widget's "tag" property, the ordinal of its enumeration;
// an ordinal out of range stands for the first.
plenko::BrowseType TabOfOrdinal(int ordinal);
plenko::BrowseType TabOfTag(const QObject* object);
plenko::BrowseSubType FilterOfTag(const QObject* object);

struct TabWidgets {
    ClickableLabel* label;
    QWidget* panel;
    QWidget* filterBar;
    QTableView* grid;
    PagerBar pager;
};

class TabPage {
public:
    TabPage(plenko::BrowseType tab, const TabWidgets& widgets);

    plenko::BrowseType Tab() const { return tab_; }
    ClickableLabel* Label() const { return widgets_.label; }
    QWidget* Panel() const { return widgets_.panel; }
    QWidget* FilterBar() const { return widgets_.filterBar; }
    QTableView* Grid() const { return widgets_.grid; }
    ListRowsModel* Rows() const { return rows_; }
    PagerBar& Pager() { return widgets_.pager; }
    QList<ClickableLabel*> FilterLinks() const;

    // The tab label's look as the current tab, or as another one (hovered or not).
    void ShowSelected(bool selected);
    void ShowHovered(bool hovered);
    // The panel in view at the top left below the header, or out of view.
    void BringIntoView(int top);
    void PutOutOfView();

    plenko::BrowseSubType Filter() const { return filter_; }
    // Back to the tab's first filter, highlighted.
    void ResetFilter();
    // Makes link's filter the tab's, highlighted alone; false when it already was.
    bool SelectFilter(ClickableLabel* link);
    bool IsCurrentFilter(const ClickableLabel* link) const;
    // A filter link other than the current one darkens under the mouse.
    void ShowFilterHovered(ClickableLabel* link, bool hovered);
    void LayOutFilterLinks();

    // The panel keeps its top and fills height; the grid stretches, the pager stays at the
    // bottom.
    void FitHeight(int height);

    // On a first page the item numbers go through the known ones, and every new one is marked
    // "new" in its row. True when one was.
    bool CheckNewItems(std::vector<plenko::TListRow>& rows, bool firstPage);
    // The grid shows rows, in order, in place of what it showed.
    void ShowRows(std::vector<plenko::TListRow> rows);
    // The status column as wide as the tab's status words in lang need (at least the drawn
    // 60), the title column what is left.
    void FitColumns(const std::string& lang);

    double LastLoadTime() const { return lastLoadTime_; }
    void SetLastLoadTime(double time) { lastLoadTime_ = time; }
    TKnownIds& KnownIds() { return knownIds_; }
    const TKnownIds& KnownIds() const { return knownIds_; }

private:
    plenko::BrowseType tab_;
    TabWidgets widgets_;
    ListRowsModel* rows_;  // owned by the grid
    plenko::BrowseSubType filter_;
    double lastLoadTime_ = 0;  // 0: never loaded
    TKnownIds knownIds_;
};

}  // namespace mainform
