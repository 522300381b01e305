#pragma once
// What the group windows' grids share: column 0 is the fixed, empty column;
// the database columns are copied into the cells from column 1 on; one empty
// row stands in for an empty list; key columns are hidden. Check boxes are
// drawn by GridTools' CenteredCheckDelegate.

#include <QStringList>

#include <functional>
#include <initializer_list>

class QTableWidget;
class QTableWidgetItem;
class StoredProc;

namespace GroupGrid {

constexpr int FixedCol = 0;

// Whole-row grids with a narrow fixed column and the given columns hidden.
void prepare(QTableWidget *grid, std::initializer_list<int> hiddenColumns);

// A click on a column header sorts the rows by it, a second click the other
// way round. A reload shows the server's order again.
void makeSortable(QTableWidget *grid);

// One grid row per list row, cell i + 1 from the list's column columns[i];
// with no rows, one empty row. `decorate` may turn a cell into a check box.
// The list is read to its end.
using Decorate = std::function<void(QTableWidgetItem *item, int column, const StoredProc &row)>;
void fill(QTableWidget *grid, StoredProc &list, const QStringList &columns, const Decorate &decorate = {});

// Empties every cell of the row (check boxes go too).
void emptyRow(QTableWidget *grid, int row);
QString text(const QTableWidget *grid, int row, int column);
// True when the grid holds only the empty row of an empty list (or nothing).
bool isEmpty(const QTableWidget *grid);

// A cell that holds a check box; `checked` ticks it. A box the user may not
// change is shown greyed.
void makeCheckBox(QTableWidgetItem *item, bool checked, bool userCheckable);
bool hasCheckBox(const QTableWidgetItem *item);

} // namespace GroupGrid
