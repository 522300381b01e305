// Reading a sheet of a spreadsheet file: the same contacts from an .xls and
// an .xlsx give the same table; cell kinds as texts; damaged, truncated and
// hostile files give a message and no table.
#include "TestMain.h"
#include "SpreadsheetReader.h"

#include "XlsxFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace XlsxFixture;

namespace {

const QString Data = dataDir();

// A one-sheet workbook in the test's folder.
QString xlsx(const QTemporaryDir &dir, const QByteArray &sheetXml, qint64 repeatSheet = 1)
{
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("t%1.xlsx").arg(++n));
    if (!writeXlsx(path, sheetXml, repeatSheet))
        qFatal("fixture: zip");
    return path;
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
