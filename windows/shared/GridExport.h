#pragma once
// Excel export of a result grid: the search result (mode 1: eleven fixed
// columns), the statistics table (mode 2) or the survey table (mode 3: every
// column). The sheet is written, right to left, as a new workbook where the
// user keeps files (the documents folder, sub-folder "VelmoraTirvanta"),
// named for the page and the Persian date and time, and opened with the
// desktop's spreadsheet program. Cells go in as a spreadsheet takes typed
// text (cellOf); a text never becomes a formula.

#include "XlsxWriter.h"

class QAbstractItemModel;
class QDateTime;

namespace GridExport {

enum Mode { SearchGrid = 1, StatsGrid = 2, SurveyGrid = 3 };

// The sheet of a grid: the heading row, then one row per data row with its
// number (from 1) in the first column.
XlsxWriter::Rows sheetRows(const QAbstractItemModel &grid, int mode);
// A grid text as a cell: a plain whole number (optional minus, digits with
// or without grouping commas, no leading zero, at most 15 digits) becomes a
// number, shown "#,##0" when the grid groups its digits; anything else
// ("0912...", "1:02:05", "12.5", "=1+1") stays the same text.
XlsxWriter::Cell cellOf(const QString &text);
// The workbook's name without ".xlsx": the page and the Persian date and
// time of `moment`, e.g. "گزارشات آماری 1403-02-25 10-20-30".
QString fileBaseName(int mode, const QDateTime &moment);
// The moment's Persian date as a file name carries it ("1403-02-25": no "/").
QString fileDate(const QDateTime &moment);
// The folder exports go to.
QString folder();
// Whether the grid holds a row worth exporting: a data row with some text
// besides its row number (an empty result leaves one blank row).
bool hasRows(const QAbstractItemModel &grid, int mode);

} // namespace GridExport

// Writes the grid into a new workbook and opens it. Says so and writes
// nothing when there is nothing to export; a write failure is reported, and
// so is a workbook that no program opens, with the full path of the saved
// file. The cursor is normal again on every path. True when opened.
bool ExportGridToExcel(const QAbstractItemModel *grid, int mode);
