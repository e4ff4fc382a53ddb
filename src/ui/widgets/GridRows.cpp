/*
 * Turns a selection or a point of a table view into a row number and the text of its first cell,
 * treating a view without a model as having no rows.
 */
#include "ui/widgets/GridRows.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

#include "ui/widgets/QtText.h"

namespace gridrows {

namespace {

int RowCount(const QTableView* grid) {
    return grid->model() ? grid->model()->rowCount() : 0;
}

}  // namespace

std::optional<std::string> FirstCellOfSelection(const QTableView* grid) {
    if (RowCount(grid) == 0) return std::nullopt;
    int row = -1;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows()) {
        // The selected rows come in no promised order: 2, 5 and 3 give 5.
        row = std::max(row, index.row());
    }
    if (row < 0) row = grid->currentIndex().row();
    if (row < 0) return std::nullopt;
    return FirstCell(grid, row);
}

int SelectCellAt(QTableView* grid, const QPoint& pos) {
    const int rows = RowCount(grid);
    int row = grid->rowAt(pos.y());
    // With ten rows, a point below them takes row 9 and one above takes row 0. Without rows it
    // stays -1 and no cell is made current.
    if (row < 0 && rows > 0) row = pos.y() < 0 ? 0 : rows - 1;
    int column = grid->columnAt(pos.x());
    if (column < 0) column = pos.x() < 0 ? 0 : grid->model()->columnCount() - 1;
    if (row >= 0) grid->setCurrentIndex(grid->model()->index(row, column));
    return row;
}

std::string FirstCell(const QTableView* grid, int row) {
    const QModelIndex cell = grid->model() ? grid->model()->index(row, 0) : QModelIndex();
    return cell.isValid() ? plenko::ui::ToStd(cell.data().toString()) : std::string();
}

}  // namespace gridrows
