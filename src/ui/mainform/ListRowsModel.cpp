/*
 * Serves a tab's list to the grid as a flat, read-only table whose cell texts are built on demand.
 * SetRows replaces rows and status language together, and data() answers each role from them, with
 * Text as the common source for display, tooltip and screen reader.
 */
#include "ui/mainform/ListRowsModel.h"

#include <QBrush>
#include <QFontMetricsF>

#include "api/PlenkoAPIUnit.h"
#include "i18n/PlainToolTip.h"
#include "ui/look/Look.h"
#include "ui/widgets/QtText.h"

namespace mainform {

ListRowsModel::ListRowsModel(plenko::BrowseType tab, bool hints, QObject* parent)
    : QAbstractTableModel(parent), tab_(tab), hints_(hints) {}

int ListRowsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a table, so the count there must be
    // 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
    // Text indexes rows_ without a check of its own, so stale or foreign indexes have to be
    // stopped here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return Text(index.row(), index.column());
        case Qt::AccessibleTextRole:
            // Screen readers read a row as a whole, whichever cell has the focus.
            return Text(index.row(), kNumber) + QStringLiteral(", ") + Text(index.row(), kTitle) +
                   QStringLiteral(", ") + Text(index.row(), kStatus);
        case Qt::ToolTipRole: {
            const QString text = Text(index.row(), index.column());
            if (hints_) return plenko::ui::PlainToolTip(text);
            // Only a status wider than its room counts as cut: with 80 pixels of room, a text of
            // 90 gets a tooltip and one of 80 does not.
            const bool cut = index.column() == kStatus && statusRoom_ > 0 &&
                             QFontMetricsF(statusFont_).horizontalAdvance(text) > statusRoom_;
            return cut ? QVariant(plenko::ui::PlainToolTip(text)) : QVariant();
        }
        case Qt::ForegroundRole:
            return QBrush(index.column() == kTitle ? QColor(Qt::black) : look::kCellGrey);
        case Qt::TextAlignmentRole:
            return static_cast<int>((index.column() == kNumber ? Qt::AlignHCenter : Qt::AlignLeft) |
                                    Qt::AlignVCenter);
        default:
            return {};
    }
}

QString ListRowsModel::Text(int row, int column) const {
    const plenko::TListRow& item = rows_[static_cast<size_t>(row)];
    switch (column) {
        case kNumber:
            return QLatin1Char('#') + plenko::ui::ToQ(item.Id);
        case kTitle:
            return plenko::ui::ToQ(item.Title);
        default:
            // Uses the language stored by SetRows, so a language switch shows in the status words
            // only after the next SetRows.
            return plenko::ui::ToQ(plenko::GetStatusName(tab_, item.Status, language_));
    }
}

void ListRowsModel::SetRows(std::vector<plenko::TListRow> rows) {
    beginResetModel();
    // The exchange must stay between the begin and end calls, which tell attached views to drop
    // their old indexes before they read the new rows.
    rows_.swap(rows);
    language_ = plenko::User.Lang;
    endResetModel();
    // rows, now the old list, is freed here, after the grid has let go of it.
}

void ListRowsModel::SetStatusRoom(int pixels, const QFont& font) {
    statusRoom_ = pixels;
    statusFont_ = font;
}

std::string ListRowsModel::ItemNumber(int row) const {
    // A row of -1, Qt's usual value for no current row, ends here with an empty string.
    if (row < 0 || row >= rowCount()) return std::string();
    return "#" + rows_[static_cast<size_t>(row)].Id;
}

}  // namespace mainform
