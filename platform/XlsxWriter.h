#pragma once
// Writes a table into a new .xlsx workbook (one sheet) with libxlsxwriter.
//
// Every text goes in as a string cell, exactly as given: a text that starts
// with "=" or looks like a number stays a text, so a name or a figure taken
// from the database can never turn into a formula in the user's spreadsheet
// program. Only cells the caller marks as numbers are written as numbers.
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

    Cell() = default;
    Cell(const QString &t) : kind(Kind::Text), text(t) {}     // NOLINT: rows read as tables
    Cell(const char *t) : Cell(QString::fromUtf8(t)) {}       // NOLINT
    Cell(int n) : kind(Kind::Number), number(n) {}            // NOLINT
    Cell(qint64 n) : kind(Kind::Number), number(double(n)) {} // NOLINT
    Cell(double n) : kind(Kind::Number), number(n) {}         // NOLINT
};

using Row = std::vector<Cell>;
using Rows = std::vector<Row>;

// Writes `rows` (row 0 first, cell 0 in column A) into a new workbook at
// `path`, replacing a file already there only once the new one is complete.
// `sheetName` empty: the spreadsheet's default name. False with `error` set
// (a sentence for the user) when the sheet name, a cell or the file fails.
bool write(const QString &path, const QString &sheetName, const Rows &rows, QString *error = nullptr);

// Writes `rows` into a new workbook with a name of its own in the program's
// private folder ("<prefix>-XXXXXX.xlsx"). Its path, or "" with `error` set;
// nothing is left in the folder on failure.
QString writeNew(const QString &prefix, const QString &sheetName, const Rows &rows, QString *error = nullptr);

} // namespace XlsxWriter
