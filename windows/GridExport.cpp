/*
 * Builds a spreadsheet from a grid model and hands it to the desktop to open. gridColumns picks
 * the exported model columns, and sheetRows and hasRows both use it, so the emptiness check looks
 * at exactly the cells that would be written. ExportGridToExcel checks for content, writes through
 * XlsxWriter::writeNew, then opens the file, showing a message on each failure.
 */
#include "GridExport.h"

#include "General.h"
#include "MsgKinds.h"
#include "Opener.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <vector>

namespace {

// Mode 1: the sheet's headings and the search grid's columns under them
// (the dialled name, the icons and the hidden columns stay out).
struct SearchColumn
{
    const char *heading;
    int column;
};
// The order here is the sheet's column order; model columns 0, 8 and 11 have no entry and are not
// exported.
const SearchColumn SearchColumns[] = {
    {"تاریخ", 1},     {"ساعت", 2},      {"کد داخلی", 3},   {"نام داخلی", 4}, {"پورت شهری", 5},
    {"شماره خط", 6}, {"شماره تلفن", 7}, {"مدت مکالمه", 9}, {"نوع", 10},       {"هزینه", 12},
};

std::vector<int> gridColumns(const QAbstractItemModel &grid, int mode)
{
    std::vector<int> columns;
    if (mode == GridExport::SearchGrid) {
        for (const SearchColumn &c : SearchColumns)
            columns.push_back(c.column);
    } else {
        // Column 0 is left to sheetRows' own row number; the headings in these modes take every
        // header from column 0 on, so a heading row and a data row have the same number of cells.
        for (int c = 1; c < grid.columnCount(); ++c)
            columns.push_back(c);
    }
    return columns;
}

QString cellText(const QAbstractItemModel &grid, int row, int column)
{
    return grid.data(grid.index(row, column), Qt::DisplayRole).toString();
}

} // namespace

namespace GridExport {

XlsxWriter::Rows sheetRows(const QAbstractItemModel &grid, int mode)
{
    XlsxWriter::Rows rows;
    XlsxWriter::Row headings;
    if (mode == SearchGrid) {
        // An extra first heading sits over the row-number cell, giving eleven headings for the ten
        // mapped columns.
        headings.emplace_back(QStringLiteral("ردیف"));
        for (const SearchColumn &c : SearchColumns)
            headings.emplace_back(QString::fromUtf8(c.heading));
    } else {
        for (int c = 0; c < grid.columnCount(); ++c)
            headings.emplace_back(grid.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    rows.push_back(std::move(headings));

    const std::vector<int> columns = gridColumns(grid, mode);
    // One more than the data rows for the heading row already pushed.
    rows.reserve(size_t(grid.rowCount()) + 1);
    for (int r = 0; r < grid.rowCount(); ++r) {
        XlsxWriter::Row row;
        row.reserve(columns.size() + 1);
        // The row number goes in as an int, every other cell as a QString.
        row.emplace_back(r + 1);
        for (int c : columns)
            row.emplace_back(cellText(grid, r, c));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool hasRows(const QAbstractItemModel &grid, int mode)
{
    const std::vector<int> columns = gridColumns(grid, mode);
    // The row number is not looked at, so a grid holding only a blank row counts as empty.
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c : columns)
            if (!cellText(grid, r, c).isEmpty())
                return true;
    return false;
}

} // namespace GridExport

bool ExportGridToExcel(const QAbstractItemModel *grid, int mode)
{
    if (!grid || !GridExport::hasRows(*grid, mode)) {
        ShowMsg(QStringLiteral("اطلاعاتی جهت تهیه فایل اکسل وجود ندارد."), MsgOkOnly, IconStop);
        return false;
    }
    // Each return after this point calls NormalCursor first.
    BusyCursor();
    QString error;
    const QString path = XlsxWriter::writeNew(QStringLiteral("export"), {}, GridExport::sheetRows(*grid, mode), &error);
    if (path.isEmpty()) {
        NormalCursor();
        ShowMsg(error, MsgOkOnly, IconError);
        return false;
    }
    // The cursor is reset after the open attempt on both outcomes.
    const bool opened = Opener::open(QUrl::fromLocalFile(path));
    NormalCursor();
    if (!opened) {
        // The workbook is complete; the user can still open it by hand.
        ShowMsg(QStringLiteral("برنامه صفحه گسترده باز نشد. فایل اکسل در این مسیر ذخیره شد:\n%1")
                    .arg(QDir::toNativeSeparators(path)),
                MsgOkOnly, IconError);
        return false;
    }
    return true;
}
