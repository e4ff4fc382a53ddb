// The rows of one tab's list grid: item number, title and status, read straight from the rows
// the worker built. A new list is one reset; a cell's text is made only when the grid asks for
// it, so showing a list costs the same whatever its length and nothing per row is allocated
// here.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <string>
#include <vector>

#include "api/ApiState.h"

namespace mainform {

enum ListColumn { kNumber, kTitle, kStatus, kColumnCount };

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
    // The language of the status words shown.
    const std::string& Language() const { return language_; }
    // The width a status cell leaves its text in font: a word that does not fit (a status the
    // program has no word for) shows its whole text as the tooltip, in every grid.
    void SetStatusRoom(int pixels, const QFont& font);

private:
    QString Text(int row, int column) const;

    plenko::BrowseType tab_;
    bool hints_;
    std::vector<plenko::TListRow> rows_;
    std::string language_;  // of the status words
    int statusRoom_ = 0;    // 0: not known, no tooltip beyond the hints
    QFont statusFont_;
};

}  // namespace mainform
