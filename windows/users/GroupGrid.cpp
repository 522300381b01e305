/*
 * Helpers for the group windows' QTableWidget grids. prepare hides the row header, fixes column 0
 * at 12 pixels and hides the key columns. fill rebuilds the rows from a StoredProc with read-only
 * cells, and leaves one blank row when the list has none. isEmpty recognises that blank row, so
 * header sorting skips it. A check box is a cell with a check state and no text.
 */
#include "GroupGrid.h"

#include "StoredProc.h"

#include <QHeaderView>
#include <QTableWidget>

namespace GroupGrid {

namespace {
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}
} // namespace

void prepare(QTableWidget *grid, std::initializer_list<int> hiddenColumns)
{
    grid->verticalHeader()->hide();
    QHeaderView *header = grid->horizontalHeader();
    header->setMinimumSectionSize(12);
    header->setSectionResizeMode(FixedCol, QHeaderView::Fixed);
    header->resizeSection(FixedCol, 12);
    for (int column : hiddenColumns)
        grid->setColumnHidden(column, true);
}

void makeSortable(QTableWidget *grid)
{
    QHeaderView *header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sectionClicked, grid, [grid, header](int column) {
        if (column == FixedCol || isEmpty(grid))
            return;
        // Example: a first click on column 2 sorts ascending, a second descending, a third
        // ascending again. A click on another column always starts ascending.
        const bool again = header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
        const Qt::SortOrder order = again && header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                                : Qt::AscendingOrder;
        grid->sortItems(column, order);
        header->setSortIndicator(column, order);
        header->setSortIndicatorShown(true);
    });
}

void fill(QTableWidget *grid, StoredProc &list, const QStringList &columns, const Decorate &decorate)
{
    // The indicator is hidden because the new rows follow the list's own order, not a sort.
    grid->horizontalHeader()->setSortIndicatorShown(false);
    grid->clearContents();
    grid->setRowCount(0);
    // Field indexes are looked up once. A name the list lacks gives a negative index and an empty
    // cell in every row.
    QList<int> indexes;
    for (const QString &c : columns)
        indexes << list.fieldIndex(c);
    for (; !list.eof(); list.next()) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        grid->setItem(row, FixedCol, cell(QString()));
        for (int c = 0; c < columns.size(); ++c) {
            QTableWidgetItem *item = cell(indexes.at(c) < 0 ? QString() : list.text(list.recNo(), indexes.at(c)));
            // decorate receives the grid column (c + 1) and the list still positioned on this row,
            // so it can read other fields of the same record.
            if (decorate)
                decorate(item, c + 1, list);
            grid->setItem(row, c + 1, item);
        }
    }
    // The blank row keeps a row in the grid; isEmpty treats it as no data.
    if (grid->rowCount() == 0) {
        grid->setRowCount(1);
        emptyRow(grid, 0);
    }
}

void emptyRow(QTableWidget *grid, int row)
{
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setItem(row, c, cell(QString()));
}

QString text(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

bool isEmpty(const QTableWidget *grid)
{
    // A single row with an empty column 1 still counts as data when column 2 holds a check box.
    return grid->rowCount() == 0
        || (grid->rowCount() == 1 && text(grid, 0, 1).isEmpty() && !hasCheckBox(grid->item(0, 2)));
}

void makeCheckBox(QTableWidgetItem *item, bool checked, bool userCheckable)
{
    // The text is cleared so only the box shows. Without ItemIsEnabled the box is drawn greyed and
    // cannot be clicked.
    item->setText(QString());
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | (userCheckable ? Qt::ItemIsEnabled : Qt::NoItemFlags));
}

bool hasCheckBox(const QTableWidgetItem *item)
{
    // Any value in CheckStateRole counts, whether the box is ticked or not.
    return item && item->data(Qt::CheckStateRole).isValid();
}

} // namespace GroupGrid
