// Reading and picking rows of a list grid whose first column holds the item number.
#pragma once

#include <optional>
#include <string>

class QPoint;
class QTableWidget;

namespace gridrows {

// The first cell of the bottom row of the selection (of the current row when nothing is
// selected); nothing when the grid has no rows or that row has no first cell.
std::optional<std::string> FirstCellOfSelection(const QTableWidget* grid);

// Makes the cell under pos (in viewport coordinates) current, a point beyond the last row or
// column counting as the nearest cell; returns its row, or -1 on a grid without rows.
int SelectCellAt(QTableWidget* grid, const QPoint& pos);

// The text of the first cell of row, or "" when it has none.
std::string FirstCell(const QTableWidget* grid, int row);

}  // namespace gridrows
