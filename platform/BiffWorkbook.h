#pragma once
// The cells of the active worksheet of an .xls workbook in the BIFF8 format
// (the one written since Excel 97, and by LibreOffice): the compound file is
// opened, its "Workbook" stream walked record by record. A formula cell gives
// the result the file stores for it. Texts are cut to `maxChars` as they are
// read.
//
// Only what the spreadsheet reader needs: values, their number formats, the
// active sheet and the date system. The file comes from outside: every
// offset and count is checked, and a damaged file gives an error.

#include "ReadBudget.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace BiffWorkbook {

struct Cell
{
    enum Kind { Text, Number, Boolean, Error, Unreadable } kind = Text;
    int row = 0; // 0-based
    int col = 0;
    QString text;       // Text; Error: its code ("#N/A")
    double number = 0;  // Number; Boolean: 0 or 1
    int format = 0;     // Number: the built-in number format id, or -1 for `formatCode`
    QString formatCode; // Number: a custom number format
};

struct Sheet
{
    bool from1904 = false;
    QVector<Cell> cells;
};

enum class Outcome {
    Read,
    NotBiff8, // a compound file, but an older workbook format (or none)
    Damaged,
    TooLarge,
};

// `file`: the whole file. At most `maxCells` cells are kept. What the read
// holds is charged to `budget`, which throws ReadBudget::Exceeded when it is
// spent. NotBiff8 only once the compound file and the older stream's records
// have been checked: the older-format library trusts them.
Outcome read(const QByteArray &file, int maxChars, qint64 maxCells, Sheet &sheet, ReadBudget &budget);

} // namespace BiffWorkbook
