// The rows of one tab's list grid: item number, title and status, read straight from the rows
// the worker built. A new list is one reset; a cell's text is made only when the grid asks for
// it, so showing a list costs the same whatever its length and nothing per row is allocated
// here.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "api/ApiState.h"

namespace mainform {

class ListRowsModel : public QAbstractTableModel {
public:
    // hints: a cell's text is also its tooltip.
    ListRowsModel(plenko::BrowseType tab, bool hints, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The grid shows rows from now on. Status words are those of the language in use now, as
    // if they had been written into the cells.
    void SetRows(std::vector<plenko::TListRow> rows);
    // The first cell's text of row: "#" and the item number; "" for a row out of range.
    std::string ItemNumber(int row) const;

private:
    QString Text(int row, int column) const;

    plenko::BrowseType tab_;
    bool hints_;
    std::vector<plenko::TListRow> rows_;
    std::string language_;  // of the status words
};

}  // namespace mainform
