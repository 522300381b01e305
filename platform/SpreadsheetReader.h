#pragma once
// Reads one sheet of a spreadsheet file into a table of texts, the way the
// import windows take a sheet: the used range (from its first filled row and
// column to its last), every cell as the text it shows.
//
//   .xlsx  the workbook's active sheet (unpacked with minizip, read with
//          QXmlStreamReader)
//   .xls   the active sheet (BIFF8, read by BiffWorkbook); workbooks of
//          the formats before it, their first sheet (libfreexl)
//
// An OpenDocument spreadsheet is refused with a message that names the kinds
// that are read. A formula cell gives the result the file stores for it; an
// .xls formula without one refuses the file, naming its cells.
//
// Cells arrive as text: shared, inline and formula strings as they are;
// numbers in plain decimal notation, never with an exponent ("9121234567",
// "0.5"); date cells as "yyyy/MM/dd" (with " HH:mm:ss" when they carry a time
// of day, "HH:mm:ss" for a time alone); Booleans "TRUE" / "FALSE"; errors as
// their code ("#N/A").
//
// The file comes from outside: a damaged, truncated or hostile file gives an
// error, never a crash or a runaway. Only a regular file is opened (a named
// pipe or a device would never end). Reading stays within a ReadBudget
// (memory, processor time, the user's cancel) or is refused saying which. Each part of a workbook is unpacked to at
// most MaxPartBytes, the used range holds at most MaxCells cells, a document
// type declaration (and with it any entity) is refused. A cell's text is cut
// to MaxCellChars as it is read, and a longer text is never held whole: no
// field holds that many characters, so a cut cell can never be stored as if
// it were whole.

#include "ReadBudget.h"

#include <QString>
#include <QStringList>
#include <QVector>

class SpreadsheetReader
{
public:
    static constexpr qint64 MaxFileBytes = 64LL * 1024 * 1024;
    static constexpr qint64 MaxPartBytes = 128LL * 1024 * 1024;
    static constexpr qint64 MaxCells = 2'000'000;
    static constexpr int MaxCellChars = 1024;

    // True when read; `rows` then holds the used range, every row as wide as
    // the range. False with a message for the user in `error`.
    static bool read(const QString &path, QVector<QStringList> &rows, QString &error);
    // The same within `budget` (its cancel included). Safe on any thread.
    static bool read(const QString &path, QVector<QStringList> &rows, QString &error, ReadBudget &budget);

    // A number's text (as a workbook stores it, or a double's shortest form)
    // in plain decimal notation: "1.5E+3" -> "1500", "1E-3" -> "0.001".
    static QString plainNumber(const QString &number);
    // A spreadsheet day number (days since 1899/12/30, or since 1904/01/01
    // when `from1904`) as text, as described above.
    static QString serialDate(double serial, bool from1904, bool hasDate, bool hasTime);
};
