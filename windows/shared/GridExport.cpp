/*
 * Turns a grid model into the rows of a right-to-left workbook and hands the saved file to the
 * desktop to open. ExportGridToExcel first asks hasRows whether any exported cell holds text.
 * sheetRows then builds a heading row and one numbered row per grid row, passing each cell through
 * cellOf so that plain whole numbers become numeric cells. The file is named by fileBaseName and
 * placed in folder(). Mode 1 takes the fixed SearchColumns list; other modes take every column
 * after column 0, whose place the row number takes.
 */
#include "GridExport.h"

#include "Clock.h"
#include "General.h"
#include "MsgKinds.h"
#include "Opener.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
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
// Each entry pairs a sheet heading with the grid column under it, and this order is the sheet's
// column order after the row number; grid columns 0, 8 and 11 are not exported.
const SearchColumn SearchColumns[] = {
    {"تاریخ", 1},     {"ساعت", 2},      {"کد داخلی", 3},   {"نام داخلی", 4}, {"پورت شهری", 5},
    {"شماره خط", 6}, {"شماره تلفن", 7}, {"مدت مکالمه", 9}, {"نوع", 10},       {"هزینه", 12},
};

// sheetRows and hasRows both use this list, so the emptiness check looks at exactly the cells that
// would be written.
std::vector<int> gridColumns(const QAbstractItemModel &grid, int mode)
{
    std::vector<int> columns;
    if (mode == GridExport::SearchGrid) {
        for (const SearchColumn &c : SearchColumns)
            columns.push_back(c.column);
    } else {
        // Column 0 is left out because sheetRows writes the row number in its place, while the
        // heading row still takes column 0's caption.
        for (int c = 1; c < grid.columnCount(); ++c)
            columns.push_back(c);
    }
    return columns;
}

// The page names that head the workbooks' names, by mode.
const char *const PageNames[] = {"گزارشات", "گزارشات آماری", "گزارش نظرسنجی"};

// Beyond 15 digits a spreadsheet rounds the number: such a text stays a text.
constexpr int MaxNumberDigits = 15;

QString cellText(const QAbstractItemModel &grid, int row, int column)
{
    return grid.data(grid.index(row, column), Qt::DisplayRole).toString();
}

} // namespace

namespace GridExport {

XlsxWriter::Cell cellOf(const QString &text)
{
    // Matches a whole number with an optional minus, no leading zero, and either no commas or a
    // comma before every three digits: "1,234" and "-12" match, while "0912", "12.5" and "1,23" do
    // not and stay texts.
    static const QRegularExpression plain(QStringLiteral("^-?(?:0|[1-9][0-9]*|[1-9][0-9]{0,2}(?:,[0-9]{3})+)$"));
    if (!plain.match(text).hasMatch())
        return text;
    QString digits = text;
    const bool grouped = digits.contains(QLatin1Char(','));
    digits.remove(QLatin1Char(','));
    // The minus is not counted, so "-123456789012345" (15 digits) becomes a number, while any
    // 16-digit text stays a text.
    if (digits.size() - (digits.startsWith(QLatin1Char('-')) ? 1 : 0) > MaxNumberDigits)
        return text;
    // The commas are already removed, so "1,234" reads as 1234 and gets the "#,##0" format to show
    // its grouping again.
    const double value = double(digits.toLongLong());
    return XlsxWriter::number(value, grouped ? QStringLiteral("#,##0") : QString());
}

QString fileDate(const QDateTime &moment)
{
    QString date = GregorianToPersian(moment);
    // A slash cannot stand in a file name, so the date's separators become dashes.
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    return date;
}

QString fileBaseName(int mode, const QDateTime &moment)
{
    // Modes 1 to 3 index PageNames from 0, so mode 2 takes the second name; any other mode gives
    // an empty page, and the name then opens with a space.
    const QString page = mode >= SearchGrid && mode <= SurveyGrid ? QString::fromUtf8(PageNames[mode - 1]) : QString();
    return QStringLiteral("%1 %2 %3").arg(page, fileDate(moment), moment.toString(QStringLiteral("HH-mm-ss")));
}

QString folder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When there is no writable documents location, this returns an empty string, which is passed
    // on to the writer unchanged.
    return documents.isEmpty() ? QString() : documents + QStringLiteral("/VelmoraTirvanta");
}

XlsxWriter::Rows sheetRows(const QAbstractItemModel &grid, int mode)
{
    XlsxWriter::Rows rows;
    XlsxWriter::Row headings;
    if (mode == SearchGrid) {
        headings.emplace_back(QStringLiteral("ردیف"));
        for (const SearchColumn &c : SearchColumns)
            headings.emplace_back(QString::fromUtf8(c.heading));
    } else {
        for (int c = 0; c < grid.columnCount(); ++c)
            headings.emplace_back(grid.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    rows.push_back(std::move(headings));

    const std::vector<int> columns = gridColumns(grid, mode);
    // One more than the grid's rows, for the heading row already pushed.
    rows.reserve(size_t(grid.rowCount()) + 1);
    for (int r = 0; r < grid.rowCount(); ++r) {
        XlsxWriter::Row row;
        row.reserve(columns.size() + 1);
        // The row number counts from 1 and comes before the exported columns, under the extra
        // heading in mode 1 and under column 0's heading otherwise.
        row.emplace_back(r + 1);
        for (int c : columns)
            row.push_back(cellOf(cellText(grid, r, c)));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool hasRows(const QAbstractItemModel &grid, int mode)
{
    const std::vector<int> columns = gridColumns(grid, mode);
    // The row number is not checked, so a grid whose only row is blank counts as empty.
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c : columns)
            if (!cellText(grid, r, c).isEmpty())
                return true;
    return false;
}

} // namespace GridExport

bool ExportGridToExcel(const QAbstractItemModel *grid, int mode)
{
    // A null model, or one with no text in its exported cells, writes no file.
    if (!grid || !GridExport::hasRows(*grid, mode)) {
        ShowMsg(QStringLiteral("اطلاعاتی جهت تهیه فایل اکسل وجود ندارد."), MsgOkOnly, IconStop);
        return false;
    }
    // The busy cursor stays up through writing and opening, and every later return first restores
    // the normal cursor.
    BusyCursor();
    QString error;
    const QString path = XlsxWriter::writeNew(GridExport::folder(), GridExport::fileBaseName(mode, Clock::now()), {},
                                              GridExport::sheetRows(*grid, mode), &error,
                                              XlsxWriter::Direction::RightToLeft);
    // An empty path means the write failed, and error then holds the text shown.
    if (path.isEmpty()) {
        NormalCursor();
        ShowMsg(error, MsgOkOnly, IconError);
        return false;
    }
    // The workbook is complete; where no program opens it, the user can still
    // open it by hand, from the path on the message's last line.
    const auto refused = [path] {
        ShowMsg(QStringLiteral("برنامه صفحه گسترده باز نشد. فایل اکسل در این مسیر ذخیره شد:\n%1")
                    .arg(QDir::toNativeSeparators(path)),
                MsgOkOnly, IconError);
    };
    const bool opened = Opener::open(QUrl::fromLocalFile(path), refused);
    NormalCursor();
    if (!opened) {
        refused();
        return false;
    }
    return true;
}
