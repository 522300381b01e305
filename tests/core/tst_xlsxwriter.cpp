// The workbook writer read back from the file itself: texts stay strings
// whatever they look like, numbers stay numbers, and a failed write leaves
// nothing behind (nor damages a file it was to replace).
#include "TestMain.h"
#include "ProgramFixture.h"
#include "XlsxContent.h"
#include "XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using XlsxWriter::Cell;
using XlsxWriter::Rows;

// Qt Test runs these slots in declaration order after initTestCase, and all of them that use m_dir
// share that one temporary folder, removed with the object. Tests that write a fixed file name
// into it overwrite that name on each data row.
class TstXlsxWriter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Hidden files are listed too, and only "." and ".." are left out, so a leftover partial file
    // with a dot-prefixed name would still show up in the comparisons.
    QStringList filesIn(const QString &dir) const
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every slot that writes into m_dir depends on this folder, so a failed creation stops the
        // run here.
        QVERIFY(m_dir.isValid());
    }

    // Every text, however it looks, reads back as the same string.
    void textsStayStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("formula") << QStringLiteral("=1+1");
        QTest::newRow("formula with call") << QStringLiteral("=HYPERLINK(\"http://127.0.0.1\")");
        QTest::newRow("plus") << QStringLiteral("+98912");
        QTest::newRow("thousands") << QStringLiteral("12,500");
        QTest::newRow("leading zero") << QStringLiteral("00982188");
        QTest::newRow("exponent") << QStringLiteral("1e5");
        QTest::newRow("persian") << QStringLiteral("تعداد تماس یک خط داخلی");
        QTest::newRow("markup") << QStringLiteral("<b>&amp;</b>");
    }
    void textsStayStrings()
    {
        QFETCH(QString, text);
        const QString path = m_dir.filePath(QStringLiteral("texts.xlsx"));
        QString error;
        // Rows {{1, text}} is one row of two cells: the integer lands in A1 and the text in B1,
        // which is why the checks read cell(1,1) as the number and cell(1,2) as the text.
        QVERIFY2(XlsxWriter::write(path, {}, Rows {{1, text}}, &error), qPrintable(error));
        const XlsxContent back = XlsxContent::read(path);
        QVERIFY(back.ok);
        // The numeric kind on A1 guards the other side: numbers must not be written as text just
        // because texts are.
        QCOMPARE(back.cell(1, 1).kind, QStringLiteral("n"));
        QCOMPARE(back.cell(1, 1).text, QStringLiteral("1"));
        QCOMPARE(back.cell(1, 2).kind, QStringLiteral("s"));
        QCOMPARE(back.cell(1, 2).text, text);
        // Even "=1+1" and the HYPERLINK row must come back without a formula, so a leading "="
        // never turns a string into a formula.
        QVERIFY(!back.cell(1, 2).formula);
    }

    void layoutAndSheetName()
    {
        const QString path = m_dir.filePath(QStringLiteral("layout.xlsx"));
        // Four rows, so the reader sees rows 1 to 4 and columns A to B; row 3 holds an empty Cell
        // in column B.
        const Rows rows {{QStringLiteral("ردیف"), QStringLiteral("هزینه")},
                         {1, QStringLiteral("12,500")},
                         {2, Cell()}, // an empty cell is simply not there
                         {3, QStringLiteral("0")}};
        QString error;
        QVERIFY2(XlsxWriter::write(path, QStringLiteral("لیست كتابچه آدرس عمومی"), rows, &error),
                 qPrintable(error));
        const XlsxContent back = XlsxContent::read(path);
        QVERIFY(back.ok);
        QCOMPARE(back.sheetName, QStringLiteral("لیست كتابچه آدرس عمومی"));
        // Row 3 still counts toward rowCount, although its second cell is absent.
        QCOMPARE(back.rowCount, 4);
        QCOMPARE(back.columnCount, 2);
        QCOMPARE(back.row(1), (QStringList {QStringLiteral("ردیف"), QStringLiteral("هزینه")}));
        QCOMPARE(back.row(2), (QStringList {QStringLiteral("1"), QStringLiteral("12,500")}));
        QVERIFY(!back.cells.contains(QStringLiteral("B3")));
        // "0" stays a string even though it looks like the number zero.
        QCOMPARE(back.cell(4, 2).kind, QStringLiteral("s"));
    }

    // A failed write gives a reason, leaves no partial file, and keeps the old file.
    void failureLeavesNothing_data()
    {
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<int>("textLength");
        QTest::newRow("sheet name with slash") << QStringLiteral("a/b") << 1;
        // 32 characters is one past the 31 that a sheet name may hold; the empty name in the last
        // row falls back to the default sheet name.
        QTest::newRow("sheet name too long") << QString(32, QLatin1Char('x')) << 1;
        // 32768 is one past the 32767 characters a single cell can hold.
        QTest::newRow("text longer than a cell holds") << QString() << 32768;
    }
    void failureLeavesNothing()
    {
        QFETCH(QString, sheetName);
        QFETCH(int, textLength);
        // This case uses its own folder, so filesIn sees only what this case wrote and not m_dir's
        // other files.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.xlsx"));
        // A good workbook is written first, so the failing write below has an existing file it
        // must leave intact.
        QVERIFY(XlsxWriter::write(path, {}, Rows {{QStringLiteral("old")}}));

        QString error;
        QVERIFY(!XlsxWriter::write(path, sheetName, Rows {{QString(textLength, QLatin1Char('a'))}}, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(filesIn(dir.path()), QStringList {QStringLiteral("old.xlsx")});
        QCOMPARE(XlsxContent::read(path).cell(1, 1).text, QStringLiteral("old"));
    }

    void unwritableFolder()
    {
        QString error;
        // The parent folder "missing" does not exist, and the write must fail without creating it.
        QVERIFY(!XlsxWriter::write(m_dir.filePath(QStringLiteral("missing/x.xlsx")), {}, Rows {{1}}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing"))));
    }

    // A new workbook takes a free name beside the files already there and
    // leaves them as they were; a failed one leaves nothing.
    void writeNewNeverOverwrites()
    {
        QTemporaryDir dir;
        // The folder does not exist yet, so the first writeNew must create it before writing the
        // workbook.
        const QString folder = dir.filePath(QStringLiteral("exports"));
        QString error;
        const QString first = XlsxWriter::writeNew(folder, QStringLiteral("گزارش"), {}, Rows {{1}}, &error);
        QVERIFY2(!first.isEmpty(), qPrintable(error));
        // A foreign file takes the "(2)" name, so the next writeNew has to skip to "(3)".
        QFile other(folder + QStringLiteral("/گزارش (2).xlsx")); // taken by some other file
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("keep") == 4);
        other.close();
        const QString third = XlsxWriter::writeNew(folder, QStringLiteral("گزارش"), {}, Rows {{3}}, &error);
        QCOMPARE(first, folder + QStringLiteral("/گزارش.xlsx"));
        QCOMPARE(third, folder + QStringLiteral("/گزارش (3).xlsx"));
        QCOMPARE(XlsxContent::read(first).cell(1, 1).text, QStringLiteral("1"));
        QCOMPARE(XlsxContent::read(third).cell(1, 1).text, QStringLiteral("3"));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("keep"));

        QVERIFY(XlsxWriter::writeNew(folder, QStringLiteral("گزارش"), QStringLiteral("a:b"), Rows {{1}}, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // The three files are the two workbooks and the foreign file; the refused sheet name "a:b"
        // added nothing.
        QCOMPARE(filesIn(folder).size(), 3);
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstXlsxWriter)
#include "tst_xlsxwriter.moc"
