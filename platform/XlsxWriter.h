#pragma once
// Writes a table into a new .xlsx workbook (one sheet) with libxlsxwriter.
//
// Every text goes in as a string cell, exactly as given: a text that starts
// with "=" or looks like a number stays a text, so a name or a figure taken
// from the database can never turn into a formula in the user's spreadsheet
// program. Only cells the caller marks as numbers are written as numbers,
// each with the number format the caller gives (none: the sheet's general one).
//
// A workbook is written beside its final name and moved into place when it is
// complete, so a failed write never leaves a half-written file behind.

#include <QString>
#include <QVariant>

#include <vector>

namespace XlsxWriter {

struct Cell {
    enum class Kind { Empty, Text, Number };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;
    QString format; // of a number, e.g. "#,##0"; empty: general

    Cell() = default;
    Cell(const QString &t) : kind(Kind::Text), text(t) {}     // NOLINT: rows read as tables
    Cell(const char *t) : Cell(QString::fromUtf8(t)) {}       // NOLINT
    Cell(int n) : kind(Kind::Number), number(n) {}            // NOLINT
    Cell(qint64 n) : kind(Kind::Number), number(double(n)) {} // NOLINT
    Cell(double n) : kind(Kind::Number), number(n) {}         // NOLINT
};

using Row = std::vector<Cell>;
using Rows = std::vector<Row>;

// A number cell shown with `format`.
inline Cell number(double value, const QString &format)
{
    Cell c(value);
    c.format = format;
    return c;
}

// The sheet's direction: column A at the left edge, or at the right edge.
enum class Direction { LeftToRight, RightToLeft };

// Writes `rows` (row 0 first, cell 0 in column A) into a new workbook at
// `path`, replacing a file already there only once the new one is complete.
// `sheetName` empty: the spreadsheet's default name. False with `error` set
// (a sentence for the user; a path in it stands on a line of its own) when
// the sheet name, a cell or the file fails.
bool write(const QString &path, const QString &sheetName, const Rows &rows, QString *error = nullptr,
           Direction direction = Direction::LeftToRight);

// Writes `rows` into a new workbook "<baseName>.xlsx" in `folder` (made when
// missing), or "<baseName> (2).xlsx", "(3)", ... when that name is taken: an
// existing file is never written over. Its path, or "" with `error` set;
// nothing is left in the folder on failure.
QString writeNew(const QString &folder, const QString &baseName, const QString &sheetName, const Rows &rows,
                 QString *error = nullptr, Direction direction = Direction::LeftToRight);

} // namespace XlsxWriter
