// Reading a sheet of a spreadsheet file: the same contacts from an .xls and
// an .xlsx give the same table; cell kinds as texts; damaged, truncated and
// hostile files give a message and no table.
#include "TestMain.h"
#include "SpreadsheetReader.h"

#include "XlsxFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <sys/stat.h>

using namespace XlsxFixture;

namespace {

const QString Data = dataDir();
const QString FuzzData = dataDir() + QStringLiteral("../fuzz/");

// A one-sheet workbook in the test's folder.
QString xlsx(const QTemporaryDir &dir, const QByteArray &sheetXml, qint64 repeatSheet = 1)
{
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("t%1.xlsx").arg(++n));
    if (!writeXlsx(path, sheetXml, repeatSheet))
        qFatal("fixture: zip");
    return path;
}

// The process's peak resident memory in kB, from the last reset on.
qint64 peakKb(bool reset = false)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A copy of an .xls whose formula at (row, col) loses the record that holds
// its text result (its type becomes one that no reader knows).
bool dropFormulaText(const QString &from, const QString &to, int row, int col)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray d = in.readAll();
    auto u16 = [&](qsizetype at) { return int(uchar(d[at])) | int(uchar(d[at + 1])) << 8; };
    for (qsizetype at = 0; at + 24 < d.size(); ++at) {
        if (u16(at) != 0x0006 || u16(at + 4) != row || u16(at + 6) != col || u16(at + 16) != 0xFFFF)
            continue;
        const qsizetype next = at + 4 + u16(at + 2);
        if (next + 2 > d.size() || u16(next) != 0x0207)
            continue;
        d[next] = 0;
        d[next + 1] = 0;
        QFile out(to);
        return out.open(QIODevice::WriteOnly) && out.write(d) == d.size();
    }
    return false;
}

QString show(const QVector<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &r : rows)
        lines << r.join(u'|');
    return lines.join(u'\n');
}

} // namespace

class TstSpreadsheet : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:

    // The used range of the active (.xlsx) or first (.xls) sheet: 21 columns,
    // the sheet's first row, rows as they stand (the empty one included).
    void sameContactsFromBothFormats()
    {
        QVector<QStringList> fromXls, fromXlsx;
        QString error;
        QVERIFY2(SpreadsheetReader::read(Data + QStringLiteral("contacts.xls"), fromXls, error), qPrintable(error));
        QVERIFY2(SpreadsheetReader::read(Data + QStringLiteral("contacts.xlsx"), fromXlsx, error), qPrintable(error));
        QCOMPARE(show(fromXlsx), show(fromXls));

        QCOMPARE(fromXls.size(), 7);
        for (const QStringList &row : fromXls)
            QCOMPARE(row.size(), 21);
        QCOMPARE(fromXls[0][0], QStringLiteral("col01"));
        QCOMPARE(fromXls[0][20], QStringLiteral("col21"));
        const QStringList &full = fromXls[1];
        QCOMPARE(full.mid(0, 11), (QStringList{QStringLiteral("مریم"), QStringLiteral("احمدی"),
                                               QStringLiteral("9121234567"), QStringLiteral("maryam@example.com"),
                                               QStringLiteral("22001100"), QStringLiteral("تهران، ونک"),
                                               QStringLiteral("شرکت آلفا"), QStringLiteral("982188541201"),
                                               QStringLiteral("021-88541202"), QStringLiteral("تهران، میرداماد"),
                                               QStringLiteral("2024/05/01")}));
        QCOMPARE(full[19], QStringLiteral("x20"));
        QCOMPARE(fromXls[3], QStringList(21, QString())); // the wholly empty row is still there
        QCOMPARE(fromXls[6][10], QStringLiteral("12.5"));
        QCOMPARE(fromXls[6][11], QStringLiteral("98912123456789"));
    }

    void numbersWithoutExponent_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("integer") << "9121234567" << "9121234567";
        QTest::newRow("exponent") << "9.8912123456789E+13" << "98912123456789";
        QTest::newRow("small exponent") << "1.5E-3" << "0.0015";
        QTest::newRow("trailing zeros") << "12.50" << "12.5";
        QTest::newRow("negative") << "-2.5e2" << "-250";
        QTest::newRow("zero") << "0.000" << "0";
        QTest::newRow("not a number") << "abc" << "abc";
    }
    void numbersWithoutExponent()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(SpreadsheetReader::plainNumber(stored), shown);
    }

    void serialDates_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("from1904");
        QTest::addColumn<bool>("hasDate");
        QTest::addColumn<bool>("hasTime");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date") << 45413.0 << false << true << false << "2024/05/01";
        QTest::newRow("date and time") << 45413.75 << false << true << true << "2024/05/01 18:00:00";
        QTest::newRow("midnight of a date-time") << 45413.0 << false << true << true << "2024/05/01";
        QTest::newRow("time") << 0.5 << false << false << true << "12:00:00";
        QTest::newRow("early 1900") << 1.0 << false << true << false << "1900/01/01";
        QTest::newRow("1904 system") << 0.0 << true << true << false << "1904/01/01";
    }
    void serialDates()
    {
        QFETCH(double, serial);
        QFETCH(bool, from1904);
        QFETCH(bool, hasDate);
        QFETCH(bool, hasTime);
        QFETCH(QString, shown);
        QCOMPARE(SpreadsheetReader::serialDate(serial, from1904, hasDate, hasTime), shown);
    }

    // Cells without references follow each other; Booleans, errors and
    // formula strings show as text; the range starts at its first cell.
    void cellKinds()
    {
        const QString path = xlsx(dir, sheet(R"(<row r="2"><c r="C2" t="b"><v>1</v></c><c t="e"><v>#N/A</v></c></row>)"
                                             R"(<row><c r="D3" t="str"><f>A1</f><v>نتیجه</v></c></row>)"));
        QVector<QStringList> rows;
        QString error;
        QVERIFY2(SpreadsheetReader::read(path, rows, error), qPrintable(error));
        QCOMPARE(show(rows), QStringLiteral("TRUE|#N/A\n|نتیجه"));
    }

    // A 50-million-character shared string used by 2,000 cells, in a file of
    // some tens of kilobytes: every cell reads cut to the cap, and the text
    // is never held whole.
    void hugeSharedStringIsCut()
    {
        const QByteArray chunk = QStringLiteral("ن123456789").toUtf8(); // a two-byte letter: cuts fall on letters
        const qint64 times = 5'000'000;
        QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Firstname</t></is></c></row>";
        for (int r = 2; r <= 2001; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\" t=\"s\"><v>1</v></c>"
                    "<c r=\"B" + QByteArray::number(r) + "\" t=\"s\"><v>0</v></c></row>";
        const QString path = dir.filePath(QStringLiteral("huge.xlsx"));
        QVERIFY(writeXlsxShared(path, sheet(rows), {QStringLiteral("کوتاه")}, chunk, times));
        QVERIFY(QFileInfo(path).size() < 200 * 1024);

        const QString cut = QString::fromUtf8(chunk.repeated(200)).left(1024);
        const qint64 before = peakKb(true);
        QVector<QStringList> table;
        QString error;
        QVERIFY2(SpreadsheetReader::read(path, table, error), qPrintable(error));
        const qint64 grown = peakKb() - before;
        QCOMPARE(table.size(), 2001);
        for (int r = 1; r <= 2000; r += 1999) {
            QCOMPARE(table[r][0], cut);
            QCOMPARE(table[r][1], QStringLiteral("کوتاه"));
        }
        // Held whole once, the text alone would take 100 MB as UTF-16, besides its 55 MB in the
        // unpacked part; a sanitizer's quarantine adds some tens of MB to a sound read.
        QVERIFY2(before < 0 || grown < 100 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grown)));
    }

    // Cutting keeps the XML whole: entities, CDATA and comments around the cap.
    void cutTextsStayWellFormed_data()
    {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QString>("text");
        const QByteArray a1023(1023, 'a');
        const QString s1023(1023, u'a');
        QTest::newRow("entity across the cap") << "<is><t>" + a1023 + "&amp;&amp;tail</t></is>" << s1023 + u'&';
        QTest::newRow("letter across the cap") << "<is><t>" + a1023 + "ننن</t></is>" << s1023 + u'ن';
        QTest::newRow("cdata") << "<is><t><![CDATA[" + a1023 + "]]]]]></t></is>" << s1023 + u']';
        QTest::newRow("comments part the text")
            << "<is><t>" + a1023 + "<!-- " + QByteArray(5000, '-').replace("--", "- ") + " -->bb</t></is>" << s1023 + u'b';
    }
    void cutTextsStayWellFormed()
    {
        QFETCH(QByteArray, cell);
        QFETCH(QString, text);
        const QString path = xlsx(dir, sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\">" + cell + "</c></row>"));
        QVector<QStringList> rows;
        QString error;
        QVERIFY2(SpreadsheetReader::read(path, rows, error), qPrintable(error));
        QCOMPARE(rows.value(0).value(0), text);
    }

    // Workbooks that LibreOffice wrote: the active sheet (the second), the
    // stored results of formula cells, and empty text cells read as empty.
    void libreOfficeWorkbooks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shown");
        QTest::newRow("active sheet and formulas")
            << "lo-active-formulas.xls"
            << "Firstname|Lastname|MobilePhone|Email|HomeTel\n"
               "مریم|احمدی|09121234567||3300\n"
               "علی|رضایی|9121112233|TRUE|";
        QTest::newRow("empty text cells") << "lo-empty-text.xls"
                                          << "Firstname|Lastname|MobilePhone\nسارا||09125556677\n|نیکو|";
        // A formula's stored result may be an empty text, which the record
        // holds itself (no text record follows): an empty cell, not a
        // formula without its result.
        QTest::newRow("formula with an empty text") << "../fuzz/xls/formula-empty-text.xls"
                                                    << "Firstname|Lastname|MobilePhone\nSara||0912";
    }
    void libreOfficeWorkbooks()
    {
        QFETCH(QString, file);
        QFETCH(QString, shown);
        QVector<QStringList> rows;
        QString error;
        QVERIFY2(SpreadsheetReader::read(Data + file, rows, error), qPrintable(error));
        QCOMPARE(show(rows), shown);
    }

    // Files that are not refused as damaged: they say why.
    void refusedWithReason_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("OpenDocument") << "ods"
                                      << "این نوع فایل خوانده نمی‌شود؛ تنها فایل‌های Excel با پسوند xls یا xlsx خوانده می‌شوند.";
        QTest::newRow("formula without its result") << "noResult"
                                                    << "نتیجهٔ فرمول این خانه‌ها در فایل نیست و خوانده نشد: C2";
    }
    void refusedWithReason()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QString path = Data + QStringLiteral("lo-contacts.ods");
        if (kind == u"noResult") {
            // The text result of C2's formula lives in the record after it; without that record
            // the formula has no result in the file.
            path = dir.filePath(QStringLiteral("noresult.xls"));
            QVERIFY(dropFormulaText(Data + QStringLiteral("lo-active-formulas.xls"), path, 1, 2));
        }
        QVector<QStringList> rows{QStringList{QStringLiteral("old")}};
        QString error;
        QVERIFY(!SpreadsheetReader::read(path, rows, error));
        QVERIFY(rows.isEmpty());
        QCOMPARE(error, message);
    }

    // The reproducers of crafted workbooks (tests/data/fuzz, where
    // make_reproducers.py says what each holds): each is refused for what it
    // is, or read, within the reader's budget; none takes the process past
    // the budget's memory.
    void craftedWorkbooks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("outcome"); // the message, or the rows read
        const QString damaged = QStringLiteral("فایل خراب است یا قالب آن شناخته نشد.");
        const QString tooLarge = QStringLiteral("فایل بزرگتر از حد مجاز است.");
        QTest::newRow("DIFAT that names itself") << "xls/difat-loop.xls" << damaged;
        QTest::newRow("200,000 empty CONTINUE records") << "xls/empty-continues.xls" << "Firstname\nSara\nNikoo";
        QTest::newRow("two streams on the same sectors") << "xls/shared-chain.xls" << damaged;
        QTest::newRow("older format: a name of 0xFFFF bytes") << "xls/old-name-ffff.xls" << damaged;
        QTest::newRow("older format: an overlong record") << "xls/old-long-record.xls" << damaged;
        QTest::newRow("older format: sound") << "xls/old-sound.xls" << "Firstname\nSara";
        QTest::newRow("2.1 million shared strings") << "xlsx/strings-2m.xlsx" << tooLarge;
        QTest::newRow("100,000 nested elements") << "xlsx/deep.xlsx" << damaged;
        QTest::newRow("20,000 attributes to an element") << "xlsx/attributes.xlsx" << damaged;
        QTest::newRow("2.1 million empty cells") << "xlsx/empty-cells.xlsx" << tooLarge;
    }
    void craftedWorkbooks()
    {
        QFETCH(QString, file);
        QFETCH(QString, outcome);
        const qint64 before = peakKb(true);
        QVector<QStringList> rows;
        QString error;
        // The file decides, not the machine's speed: a slow build (the
        // sanitizers) would spend the processor budget first.
        ReadBudget budget(nullptr, ReadBudget::MaxBytes, 600'000);
        const bool read = SpreadsheetReader::read(FuzzData + file, rows, error, budget);
        const qint64 grown = peakKb() - before;
        QCOMPARE(read ? show(rows) : error, outcome);
#ifndef __SANITIZE_ADDRESS__
        // The sanitizers keep freed memory back for a while: the process's
        // peak says what the reader held in the plain build only.
        QVERIFY2(before < 0 || grown < ReadBudget::MaxBytes / 1024,
                 qPrintable(QStringLiteral("peak grew by %1 kB").arg(grown)));
#else
        Q_UNUSED(grown);
#endif
    }

    // A read past its budget, or cancelled, is refused saying which.
    void budgetSaysWhy_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("message");
        QTest::newRow("memory") << "memory" << "خواندن این فایل بیش از 300 مگابایت حافظه می‌خواهد و انجام نشد.";
        QTest::newRow("time") << "time" << "خواندن این فایل بیش از 15 ثانیه پردازش می‌خواهد و انجام نشد.";
        QTest::newRow("cancel") << "cancel" << "خواندن فایل لغو شد.";
    }
    void budgetSaysWhy()
    {
        QFETCH(QString, limit);
        QFETCH(QString, message);
        std::atomic_bool cancel{limit == u"cancel"};
        ReadBudget budget(&cancel, limit == u"memory" ? 64 * 1024 : ReadBudget::MaxBytes,
                          limit == u"time" ? 0 : ReadBudget::MaxCpuMs);
        // Sound, and long enough to look at the clock and the cancel.
        QVector<QStringList> rows{QStringList{QStringLiteral("old")}};
        QString error;
        QVERIFY(!SpreadsheetReader::read(FuzzData + QStringLiteral("xls/empty-continues.xls"), rows, error, budget));
        QVERIFY(rows.isEmpty());
        QCOMPARE(error, message);
    }

    // Only a regular file is opened: a named pipe would wait for a writer
    // for ever, a device or a folder is no workbook.
    void onlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("device") << "device";
        QTest::newRow("folder") << "folder";
    }
    void onlyRegularFiles()
    {
        QFETCH(QString, kind);
        QString path = QStringLiteral("/dev/null");
        if (kind == u"pipe") {
            path = dir.filePath(QStringLiteral("pipe.xls"));
            QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == u"folder") {
            path = dir.path();
        }
        QVector<QStringList> rows;
        QString error;
        QVERIFY(!SpreadsheetReader::read(path, rows, error));
        QCOMPARE(error, QStringLiteral("این نام یک فایل معمولی نیست و خوانده نمی‌شود."));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("not a spreadsheet") << "text";
        QTest::newRow("truncated xlsx") << "truncated";
        QTest::newRow("truncated xls") << "truncatedXls";
        QTest::newRow("entity declarations") << "dtd";
        QTest::newRow("shared string out of range") << "badIndex";
        QTest::newRow("no workbook") << "noWorkbook";
        QTest::newRow("range too large") << "hugeRange";
        QTest::newRow("part unpacks too large") << "bomb";
    }
    void refusedFiles()
    {
        QFETCH(QString, kind);
        QString path = dir.filePath(kind);
        auto writeBytes = [&](const QByteArray &bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        };
        auto head = [](const QString &file, double fraction) {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            const QByteArray all = f.readAll();
            return all.left(int(all.size() * fraction));
        };
        if (kind == u"text")
            writeBytes("Firstname,Lastname\nA,B\n");
        else if (kind == u"truncated")
            writeBytes(head(Data + QStringLiteral("contacts.xlsx"), 0.6));
        else if (kind == u"truncatedXls")
            writeBytes(head(Data + QStringLiteral("contacts.xls"), 0.5));
        else if (kind == u"dtd")
            path = xlsx(dir, R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>)"
                             R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>)");
        else if (kind == u"badIndex")
            path = xlsx(dir, sheet(R"(<row r="1"><c r="A1" t="s"><v>5</v></c></row>)"));
        else if (kind == u"noWorkbook") {
            QVERIFY(writeZip(path, {{QStringLiteral("other.xml"), "<a/>"}}));
        } else if (kind == u"hugeRange")
            path = xlsx(dir, sheet(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>2</v></c></row>)"));
        else if (kind == u"bomb") {
            // 130 MB of blanks inside the sheet: a small file that unpacks past the cap.
            const QByteArray chunk(1 << 20, ' ');
            path = xlsx(dir, chunk, 130);
        }
        QVector<QStringList> rows{QStringList{QStringLiteral("old")}};
        QString error;
        QVERIFY(!SpreadsheetReader::read(path, rows, error));
        QVERIFY(rows.isEmpty());
        QVERIFY(!error.isEmpty());
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstSpreadsheet)
#include "tst_spreadsheet.moc"
