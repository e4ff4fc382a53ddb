// Reading and picking rows of a list grid whose first column holds the item number.
#pragma once

#include <optional>
#include <string>

class QPoint;
class QTableView;

namespace gridrows {

// The first cell of the bottom row of the selection (of the current row when nothing is
// selected); nothing when the grid has no rows or no row is current.
std::optional<std::string> FirstCellOfSelection(const QTableView* grid);

// Makes the cell under pos (in viewport coordinates) current, a point beyond the last row or
// column counting as the nearest cell; returns its row, or -1 on a grid without rows.
int SelectCellAt(QTableView* grid, const QPoint& pos);

// The text of the first cell of row, or "" when it has none.
std::string FirstCell(const QTableView* grid, int row);

}  // namespace gridrows
