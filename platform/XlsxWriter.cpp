#include "XlsxWriter.h"

#include "PrivateDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Fills the sheet; false with the error text when a cell is refused.
bool fill(lxw_worksheet *sheet, const XlsxWriter::Rows &rows, QString *error)
{
    if (rows.size() > LXW_ROW_MAX) {
        setError(error, QStringLiteral("جدول بزرگتر از ظرفیت یک برگه اکسل است."));
        return false;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        const XlsxWriter::Row &row = rows[r];
        if (row.size() > LXW_COL_MAX) {
            setError(error, QStringLiteral("جدول بزرگتر از ظرفیت یک برگه اکسل است."));
            return false;
        }
        for (size_t c = 0; c < row.size(); ++c) {
            const XlsxWriter::Cell &cell = row[c];
            lxw_error err = LXW_NO_ERROR;
            switch (cell.kind) {
            case XlsxWriter::Cell::Kind::Empty:
                break;
            case XlsxWriter::Cell::Kind::Text:
                if (!cell.text.isEmpty())
                    err = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                                 cell.text.toUtf8().constData(), nullptr);
                break;
            case XlsxWriter::Cell::Kind::Number:
                err = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), cell.number, nullptr);
                break;
            }
            if (err != LXW_NO_ERROR) {
                setError(error, QStringLiteral("خانه ستون %1 سطر %2 نوشته نشد: %3")
                                    .arg(c + 1).arg(r + 1).arg(QString::fromUtf8(lxw_strerror(err))));
                return false;
            }
        }
    }
    return true;
}

// Writes the workbook to `file`, which exists and may be overwritten.
bool writeWorkbook(const QString &file, const QString &sheetName, const XlsxWriter::Rows &rows,
                   QString *error)
{
    const QByteArray name = QFile::encodeName(file);
    // libxlsxwriter's scratch files go beside the workbook, not into a shared folder.
    QByteArray scratch = QFile::encodeName(QFileInfo(file).absolutePath());
    lxw_workbook_options options {};
    options.tmpdir = scratch.data();
    lxw_workbook *book = workbook_new_opt(name.constData(), &options);
    if (!book) {
        setError(error, QStringLiteral("فایل اکسل ساخته نشد."));
        return false;
    }
    const QByteArray sheetUtf8 = sheetName.toUtf8();
    if (!sheetName.isEmpty() && workbook_validate_sheet_name(book, sheetUtf8.constData()) != LXW_NO_ERROR) {
        setError(error, QStringLiteral("«%1» نام مجاز برگه اکسل نیست.").arg(sheetName));
        workbook_close(book);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.isEmpty() ? nullptr : sheetUtf8.constData());
    bool ok = sheet && fill(sheet, rows, error);
    if (!sheet)
        setError(error, QStringLiteral("برگه اکسل ساخته نشد."));
    const lxw_error closed = workbook_close(book); // frees the workbook on every path
    if (ok && closed != LXW_NO_ERROR) {
        setError(error, QStringLiteral("فایل اکسل نوشته نشد: %1").arg(QString::fromUtf8(lxw_strerror(closed))));
        ok = false;
    }
    return ok;
}

} // namespace

namespace XlsxWriter {

bool write(const QString &path, const QString &sheetName, const Rows &rows, QString *error)
{
    const QFileInfo target(path);
    const QString dir = target.absolutePath();
    // A name of its own beside the target, so that the move into place is one rename.
    QTemporaryFile partial(dir + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    partial.setAutoRemove(true);
    if (!partial.open()) {
        setError(error, QStringLiteral("فایل اکسل در پوشه %1 نوشته نشد: %2").arg(QDir::toNativeSeparators(dir),
                                                                     partial.errorString()));
        return false;
    }
    partial.close();
    if (!writeWorkbook(partial.fileName(), sheetName, rows, error))
        return false;
    if (std::rename(QFile::encodeName(partial.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        setError(error, QStringLiteral("فایل اکسل %1 نوشته نشد.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    partial.setAutoRemove(false); // it is the workbook now
    return true;
}

QString writeNew(const QString &prefix, const QString &sheetName, const Rows &rows, QString *error)
{
    const QString dir = PrivateDir::path();
    if (dir.isEmpty()) {
        setError(error, QStringLiteral("پوشه خصوصی برنامه در دسترس نیست."));
        return {};
    }
    // Reserve the name (created exclusively), then write over it.
    QTemporaryFile reserved(dir + prefix + QStringLiteral("-XXXXXX.xlsx"));
    reserved.setAutoRemove(true);
    if (!reserved.open()) {
        setError(error, QStringLiteral("فایل اکسل در پوشه %1 نوشته نشد: %2").arg(QDir::toNativeSeparators(dir),
                                                                     reserved.errorString()));
        return {};
    }
    reserved.close();
    const QString path = reserved.fileName();
    if (!write(path, sheetName, rows, error))
        return {}; // the reserved name goes with `reserved`
    reserved.setAutoRemove(false);
    return path;
}

} // namespace XlsxWriter
