#pragma once
// Excel export of a result grid: the search result (mode 1: eleven fixed
// columns), the statistics table (mode 2) or the survey table (mode 3: every
// column). The sheet is written as a new workbook in the program's private
// folder and opened with the desktop's spreadsheet program; texts go in as
// strings, only the row numbers as numbers.

#include "XlsxWriter.h"

class QAbstractItemModel;

namespace GridExport {

enum Mode { SearchGrid = 1, StatsGrid = 2, SurveyGrid = 3 };

// The sheet of a grid: the heading row, then one row per data row with its
// number (from 1) in the first column.
XlsxWriter::Rows sheetRows(const QAbstractItemModel &grid, int mode);
// Whether the grid holds a row worth exporting: a data row with some text
// besides its row number (an empty result leaves one blank row).
bool hasRows(const QAbstractItemModel &grid, int mode);

} // namespace GridExport

// Writes the grid into a new workbook and opens it. Says so and writes
// nothing when there is nothing to export; a write or open failure is
// reported. The cursor is normal again on every path. True when opened.
bool ExportGridToExcel(const QAbstractItemModel *grid, int mode);
