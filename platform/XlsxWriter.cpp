#include "XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Fills the sheet; false with the error text when a cell is refused.
bool fill(lxw_workbook *book, lxw_worksheet *sheet, const XlsxWriter::Rows &rows, QString *error)
{
    QHash<QString, lxw_format *> formats; // one per number format, owned by the workbook
    const auto formatOf = [&](const QString &numberFormat) -> lxw_format * {
        if (numberFormat.isEmpty())
            return nullptr;
        lxw_format *&f = formats[numberFormat];
        if (!f) {
            f = workbook_add_format(book);
            format_set_num_format(f, numberFormat.toUtf8().constData());
        }
        return f;
    };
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
                err = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), cell.number, formatOf(cell.format));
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

// Why a workbook could not be written out, for the user: the library's own
// texts ("Zip generic error ZIP_ERRNO") say nothing to a user of a full disk.
QString unwrittenText(int savedErrno, const QString &target)
{
    const QString path = QDir::toNativeSeparators(target);
    if (savedErrno == ENOSPC || savedErrno == EDQUOT || savedErrno == EFBIG)
        return QStringLiteral("فایل اکسل نوشته نشد: دیسک پر است.\n%1").arg(path);
    return QStringLiteral("فایل اکسل نوشته نشد: دیسک پر است یا در این پوشه نمی‌توان نوشت.\n%1").arg(path);
}

// Writes the workbook to `file`, which exists and may be overwritten;
// messages name `target`, the file the user asked for.
bool writeWorkbook(const QString &file, const QString &target, const QString &sheetName,
                   const XlsxWriter::Rows &rows, XlsxWriter::Direction direction, QString *error)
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
    if (sheet && direction == XlsxWriter::Direction::RightToLeft)
        worksheet_right_to_left(sheet);
    bool ok = sheet && fill(book, sheet, rows, error);
    if (!sheet)
        setError(error, QStringLiteral("برگه اکسل ساخته نشد."));
    errno = 0;
    const lxw_error closed = workbook_close(book); // frees the workbook on every path
    const int savedErrno = errno;
    if (ok && closed != LXW_NO_ERROR) {
        setError(error, unwrittenText(savedErrno, target));
        ok = false;
    }
    return ok;
}

} // namespace

namespace XlsxWriter {

bool write(const QString &path, const QString &sheetName, const Rows &rows, QString *error, Direction direction)
{
    const QFileInfo target(path);
    const QString dir = target.absolutePath();
    // A name of its own beside the target, so that the move into place is one rename.
    QTemporaryFile partial(dir + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    partial.setAutoRemove(true);
    if (!partial.open()) {
        setError(error, QStringLiteral("فایل اکسل در این پوشه نوشته نشد (%2):\n%1")
                            .arg(QDir::toNativeSeparators(dir), partial.errorString()));
        return false;
    }
    partial.close();
    if (!writeWorkbook(partial.fileName(), target.absoluteFilePath(), sheetName, rows, direction, error))
        return false;
    if (std::rename(QFile::encodeName(partial.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        setError(error, QStringLiteral("این فایل اکسل نوشته نشد:\n%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    partial.setAutoRemove(false); // it is the workbook now
    return true;
}

QString writeNew(const QString &folder, const QString &baseName, const QString &sheetName, const Rows &rows,
                 QString *error, Direction direction)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        setError(error, folder.isEmpty() ? QStringLiteral("پوشه‌ای برای فایل اکسل نیست.")
                                         : QStringLiteral("این پوشه ساخته نشد:\n%1").arg(QDir::toNativeSeparators(folder)));
        return {};
    }
    const QDir dir(folder);
    // Reserve a free name (created exclusively, so that an export that runs
    // at the same moment cannot take it too), then write over the reservation.
    QString path;
    for (int n = 1; n <= 999 && path.isEmpty(); ++n) {
        const QString name = n == 1 ? baseName + QStringLiteral(".xlsx")
                                    : QStringLiteral("%1 (%2).xlsx").arg(baseName).arg(n);
        QFile reserved(dir.absoluteFilePath(name));
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            path = reserved.fileName();
        else if (!reserved.exists())
            break; // not a taken name: the folder refuses files
    }
    if (path.isEmpty()) {
        setError(error, QStringLiteral("فایل اکسل در این پوشه نوشته نشد:\n%1").arg(QDir::toNativeSeparators(folder)));
        return {};
    }
    if (!write(path, sheetName, rows, error, direction)) {
        QFile::remove(path); // only the empty reservation of this call
        return {};
    }
    return path;
}

} // namespace XlsxWriter
