#include "GridRows.h"

#include <QTableWidget>
#include <algorithm>

#include "QtText.h"

namespace gridrows {

std::optional<std::string> FirstCellOfSelection(const QTableWidget* grid) {
    if (grid->rowCount() == 0) return std::nullopt;
    int row = -1;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows()) {
        row = std::max(row, index.row());
    }
    if (row < 0) row = grid->currentRow();
    const QTableWidgetItem* cell = row >= 0 ? grid->item(row, 0) : nullptr;
    if (!cell) return std::nullopt;
    return plenko::ui::ToStd(cell->text());
}

int SelectCellAt(QTableWidget* grid, const QPoint& pos) {
    int row = grid->rowAt(pos.y());
    if (row < 0 && grid->rowCount() > 0) row = pos.y() < 0 ? 0 : grid->rowCount() - 1;
    int column = grid->columnAt(pos.x());
    if (column < 0) column = pos.x() < 0 ? 0 : grid->columnCount() - 1;
    if (row >= 0) grid->setCurrentCell(row, column);
    return row;
}

std::string FirstCell(const QTableWidget* grid, int row) {
    const QTableWidgetItem* cell = grid->item(row, 0);
    return cell ? plenko::ui::ToStd(cell->text()) : std::string();
}

}  // namespace gridrows
