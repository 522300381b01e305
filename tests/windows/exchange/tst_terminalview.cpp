// The monitor's terminal pane: what an exchange's text and the common VT100
// sequences leave on the 80 x 25 screen, the rows kept back, and typed keys;
// and that no sequence a hostile far end sends moves the cursor or a write
// off the screen.
#include "TestMain.h"
#include "exchange/TerminalView.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

constexpr int Rows = TerminalView::Rows;
constexpr int Cols = TerminalView::Cols;

// What any input must leave: the cursor on the screen, no row wider than
// the screen, and no more rows than the screen and the rows kept back.
void checkInsideTheScreen(const TerminalView &t, const QByteArray &input)
{
    const QByteArray what = input.left(60).toPercentEncoding(" ;[?");
    QVERIFY2(t.cursorRow() >= 0 && t.cursorRow() < Rows && t.cursorCol() >= 0 && t.cursorCol() < Cols,
             qPrintable(QStringLiteral("cursor at %1,%2 after %3").arg(t.cursorRow()).arg(t.cursorCol())
                            .arg(QString::fromLatin1(what))));
    const QStringList lines = t.lines();
    QVERIFY2(lines.size() >= Rows && lines.size() <= Rows + TerminalView::BackRows, what.constData());
    for (const QString &line : lines)
        QVERIFY2(line.size() <= Cols, what.constData());
}

// The whole screen written with `fill`, the cursor then at row, col (0-based).
QByteArray filledScreen(char fill, int row, int col)
{
    // Each row is placed by its own 1-based cursor position rather than by CR LF, so writing the
    // 25th row never scrolls the screen.
    QByteArray out("\x1b[?7l"); // no wrap: the last column takes the last letter
    for (int r = 1; r <= Rows; ++r)
        out += "\x1b[" + QByteArray::number(r) + ";1H" + QByteArray(Cols, fill);
    // Converts the 0-based target to the 1-based sequence: row 24, col 79 gives "\x1b[25;80H".
    return out + "\x1b[" + QByteArray::number(row + 1) + ';' + QByteArray::number(col + 1) + 'H';
}

} // namespace

class TstTerminalView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only the leading rows listed are compared, and they are written without trailing blanks,
    // e.g. "abcd" then cursor to 1;3 and erase-to-end leaves "ab".
    void screen_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("rows"); // the first rows of the screen
        QTest::newRow("CR LF") << QByteArray("ab\r\ncd") << QStringList{u"ab"_qs, u"cd"_qs};
        QTest::newRow("LF keeps the column") << QByteArray("ab\ncd") << QStringList{u"ab"_qs, u"  cd"_qs};
        QTest::newRow("CR overwrites") << QByteArray("abc\rX") << QStringList{u"Xbc"_qs};
        QTest::newRow("BS moves back") << QByteArray("abc\b\bX") << QStringList{u"aXc"_qs};
        QTest::newRow("BS stops at the margin") << QByteArray("\b\bX") << QStringList{u"X"_qs};
        // Tab stops fall every eight columns here: 'a' at column 0, the tab jumps to column 8, so
        // seven blanks separate the letters.
        QTest::newRow("tab") << QByteArray("a\tb") << QStringList{u"a       b"_qs};
        QTest::newRow("colours ignored") << QByteArray("\x1b[1;31mred\x1b[0m!") << QStringList{u"red!"_qs};
        QTest::newRow("cursor position") << QByteArray("\x1b[2;3HX") << QStringList{QString(), u"  X"_qs};
        QTest::newRow("erase to line end") << QByteArray("abcd\x1b[1;3H\x1b[K") << QStringList{u"ab"_qs};
        QTest::newRow("erase screen") << QByteArray("ab\r\ncd\x1b[2J\x1b[HZ") << QStringList{u"Z"_qs, QString()};
        QTest::newRow("two-byte escape ignored") << QByteArray("\x1b" "7ab") << QStringList{u"ab"_qs};
        // The 81st letter wraps to column 0 of the second row.
        QTest::newRow("wraps at 80") << QByteArray(81, 'x') << QStringList{QString(80, u'x'), u"x"_qs};
        // With wrap off the cursor stays on column 79, so 'y' and then 'z' each overwrite it and
        // 'z' remains.
        QTest::newRow("no wrap: last column overwritten")
            << QByteArray("\x1b[?7l") + QByteArray(80, 'x') + "yz" << QStringList{QString(79, u'x') + u'z', QString()};
        QTest::newRow("code page") << QByteArray("\xc7\xd3\xe1") << QStringList{u"اسل"_qs};
    }
    void screen()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, rows);
        TerminalView t;
        t.write(input);
        // Rows below the expected ones are not checked.
        QCOMPARE(t.lines().mid(0, rows.size()), rows);
    }

    // Sequences a hostile far end may send: counts that overflow or do not fit
    // a number, more parameters than the sequence keeps, sequences cut short.
    // The cursor stops at the edge, and the next letter lands where it is.
    void hostileSequences_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        // "abc" leaves the cursor at column 3; adding 2147483647 would pass the largest int, yet
        // the cursor must stop on the last column.
        QTest::newRow("right, sum past int") << QByteArray("abc\x1b[2147483647C") << 0 << 79;
        QTest::newRow("down, sum past int") << QByteArray("\x1b[3;1H\x1b[2147483647B") << 24 << 0;
        // Position 10;10 is 0-based 9,9; moving up stops at row 0 and keeps column 9.
        QTest::newRow("up from below") << QByteArray("\x1b[10;10H\x1b[2147483647A") << 0 << 9;
        QTest::newRow("left from the middle") << QByteArray("\x1b[1;40H\x1b[2147483647D") << 0 << 0;
        // 4294967297 is 2^32 + 1; if the count were kept in 32 bits it would become 1 and give
        // column 1, not 79.
        QTest::newRow("count past 32 bits") << QByteArray("\x1b[4294967297C") << 0 << 79;
        QTest::newRow("count longer than the sequence keeps") << "\x1b[" + QByteArray(40, '9') + 'B' << 24 << 0;
        QTest::newRow("position past int") << QByteArray("\x1b[2147483647;2147483647H") << 24 << 79;
        // A zero parameter counts as one, so 0;0 homes the cursor like 1;1.
        QTest::newRow("position 0;0") << QByteArray("\x1b[5;5H\x1b[0;0H") << 0 << 0;
        // Only the first two of the 500 parameters place the cursor: 7;7 is 0-based 6,6.
        QTest::newRow("many parameters") << "\x1b[" + QByteArray("7;").repeated(500) + 'H' << 6 << 6;
        QTest::newRow("huge moves, then erases")
            << QByteArray("x\x1b[2147483647B\x1b[2147483647C\x1b[J\x1b[1J\x1b[K\x1b[1K\x1b[2K") << 24 << 79;
        QTest::newRow("huge mode numbers") << QByteArray("\x1b[?2147483647h\x1b[2147483647J\x1b[2147483647K")
                                           << 0 << 0;
        // The letter 'a' ends the sequence without effect and 'b' is drawn at column 0, leaving
        // the cursor on column 1.
        QTest::newRow("cut short by a letter") << QByteArray("\x1b[12;ab") << 0 << 1;
        // The explicit length of 5 keeps the NUL and the 'C' in the array.
        QTest::newRow("cut short by NUL") << QByteArray("\x1b[5\x00" "C", 5) << 0 << 1;
        QTest::newRow("cut short by a high byte") << QByteArray("\x1b[5\x9b" "C") << 0 << 1;
        QTest::newRow("tab at the right edge") << QByteArray("\x1b[1;80H\t\t") << 0 << 79;
    }
    void hostileSequences()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, row);
        QFETCH(int, col);
        TerminalView t;
        t.write(input);
        checkInsideTheScreen(t, input);
        // A failed check inside the helper only returns from the helper, so the test stops here
        // itself before comparing further.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(t.cursorRow(), row);
        QCOMPARE(t.cursorCol(), col);
        // A '#' written next must land on the reported cursor cell, showing that the next write
        // goes where the cursor says.
        t.write("#");
        checkInsideTheScreen(t, input);
        QCOMPARE(t.lines().at(row).indexOf(u'#'), col);
    }

    // Every cursor move and erase at each corner of a full screen, with
    // counts from none to far past int: a move stops at the edge and
    // changes no cell, an erase blanks exactly its part.
    void everyCommandAtEveryCorner_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QStringList>("screen");
        const QStringList full(Rows, QString(Cols, u'x'));
        // Each count text is paired with the count it should act as: none and 0 act as 1. The
        // 20-digit text does not fit a qint64, so it is paired with a 17-digit value that does;
        // both clamp to the same edge.
        const QList<QPair<QByteArray, qint64>> counts = {
            {"", 1}, {"0", 1}, {"1", 1}, {"79", 79}, {"2147483647", 2147483647LL},
            {"99999999999999999999", 99999999999999999LL}};
        // Clamps a wide target to 0..last, e.g. row 24 plus 79 gives 24.
        const auto clamp = [](qint64 v, int last) { return int(std::clamp<qint64>(v, 0, last)); };
        for (const int r : {0, Rows - 1}) {
            for (const int c : {0, Cols - 1}) {
                const QByteArray at = filledScreen('x', r, c);
                const QString corner = QStringLiteral(" at %1,%2").arg(r).arg(c);
                for (const auto &count : counts) {
                    const QByteArray text = count.first;
                    const qint64 n = count.second;
                    // Adds one data row named by count, command and corner; every move leaves the
                    // screen full.
                    const auto row = [&](const char *cmd, int toRow, int toCol) {
                        QTest::addRow("%s%s%s", text.constData(), cmd, qPrintable(corner))
                            << at + "\x1b[" + text + cmd << toRow << toCol << full;
                    };
                    // From corner 24,79 with count 79, up gives clamp(24 - 79) = row 0, column
                    // unchanged.
                    row("A", clamp(r - n, Rows - 1), c);
                    row("B", clamp(r + n, Rows - 1), c);
                    row("C", r, clamp(c + n, Cols - 1));
                    row("D", r, clamp(c - n, Cols - 1));
                    // The column parameter is left empty, so the column goes to 0; "79;H" places
                    // row clamp(78) = 24.
                    row(";H", clamp(n - 1, Rows - 1), 0);
                    QTest::addRow("%s;%sf%s", text.constData(), text.constData(), qPrintable(corner))
                        << at + "\x1b[" + text + ';' + text + 'f' << clamp(n - 1, Rows - 1)
                        << clamp(n - 1, Cols - 1) << full;
                }
                for (const int mode : {0, 1, 2}) {
                    QStringList byJ = full;
                    QStringList byK = full;
                    for (int y = 0; y < Rows; ++y)
                        for (int x = 0; x < Cols; ++x) {
                            // Both masks include the cursor cell, so erase modes 0 and 1 each
                            // blank it as well.
                            const bool before = y < r || (y == r && x <= c);
                            const bool after = y > r || (y == r && x >= c);
                            if (mode == 2 || (mode == 0 && after) || (mode == 1 && before))
                                byJ[y][x] = u' ';
                            // The line erase touches only the cursor row: mode 0 from the cursor
                            // right, 1 up to the cursor, 2 the whole row.
                            if (y == r && (mode == 2 || (mode == 0 && x >= c) || (mode == 1 && x <= c)))
                                byK[y][x] = u' ';
                        }
                    // Trailing blanks are trimmed to match what lines() returns, e.g. 2K at row 0
                    // leaves an empty first string.
                    for (QStringList *screen : {&byJ, &byK})
                        for (QString &line : *screen)
                            while (line.endsWith(u' '))
                                line.chop(1);
                    QTest::addRow("%dJ%s", mode, qPrintable(corner)) << at + "\x1b[" + QByteArray::number(mode) + 'J'
                                                                    << r << c << byJ;
                    QTest::addRow("%dK%s", mode, qPrintable(corner)) << at + "\x1b[" + QByteArray::number(mode) + 'K'
                                                                    << r << c << byK;
                }
            }
        }
    }
    void everyCommandAtEveryCorner()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QStringList, screen);
        TerminalView t;
        t.write(input);
        checkInsideTheScreen(t, input);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(t.cursorRow(), row);
        QCOMPARE(t.cursorCol(), col);
        // The whole screen is compared, so a move that wrote a cell or an erase that blanked too
        // much fails here.
        QCOMPARE(t.lines(), screen);
    }

    // The fuzzer's finds and the reproducers of faults once fixed, each fed
    // whole and cut in two blocks at every eighth byte.
    void corpus_data()
    {
        QTest::addColumn<QByteArray>("input");
        const QDir dir(QStringLiteral(TIRVANTA_SOURCE_DIR "/tests/data/fuzz/terminal"));
        const QStringList files = dir.entryList(QDir::Files);
        // An empty or missing directory fails instead of passing with no data rows.
        QVERIFY(!files.isEmpty());
        for (const QString &name : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(name)) << f.readAll();
        }
    }
    void corpus()
    {
        QFETCH(QByteArray, input);
        // Cuts are taken from the end downward in steps of eight: a 20-byte input is split at 20,
        // 12 and 4, the first giving one whole write and an empty one.
        for (qsizetype cut = input.size(); cut >= 0; cut -= 8) {
            // A fresh view per cut, so no state carries from one split to the next.
            TerminalView t;
            t.write(input.left(cut));
            t.write(input.mid(cut));
            checkInsideTheScreen(t, input);
            if (QTest::currentTestFailed())
                return;
            // After any split, a printed letter must also leave cursor and rows inside the screen.
            t.write("#");
            checkInsideTheScreen(t, input);
        }
    }

    void keepsFiftyRowsBack()
    {
        TerminalView t;
        // One hundred numbered lines each end in CR LF, leaving the cursor on an empty row below
        // "99".
        for (int i = 0; i < 100; ++i)
            t.write(QByteArray::number(i) + "\r\n");
        const QStringList lines = t.lines();
        // The oldest rows are dropped so that only the kept-back rows plus one screen remain.
        QCOMPARE(lines.size(), TerminalView::BackRows + TerminalView::Rows);
        QCOMPARE(lines.first(), u"26"_qs); // 100 rows and the empty one below: 26 .. 99 and ""
        // The row before the last is the last number written, because the last row is the empty
        // one after the final CR LF.
        QCOMPARE(lines.at(lines.size() - 2), u"99"_qs);
        // Clearing drops the kept-back rows and leaves one blank screen.
        t.clear();
        QCOMPARE(t.lines().size(), TerminalView::Rows);
        QCOMPARE(t.lines().join(QString()), QString());
    }

    void typedKeysAreBytes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("letter") << int(Qt::Key_A) << u"a"_qs << QByteArray("a");
        QTest::newRow("return is a bare CR") << int(Qt::Key_Return) << u"\r"_qs << QByteArray("\r");
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << QString() << QByteArray("\b");
        QTest::newRow("arrow") << int(Qt::Key_Up) << QString() << QByteArray("\x1b[A");
        // Only the low byte of the character code is sent: U+0627 gives the byte 0x27.
        QTest::newRow("low eight bits") << int(Qt::Key_unknown) << u"\u0627"_qs << QByteArray("\x27");
    }
    void typedKeysAreBytes()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        TerminalView t;
        // The spy records each keyTyped emission; its first argument is the byte string sent.
        QSignalSpy typed(&t, &TerminalView::keyTyped);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&t, &press);
        QCOMPARE(typed.size(), 1);
        QCOMPARE(typed.at(0).at(0).toByteArray(), bytes);
        // Typed keys go only to the signal and are not echoed onto the screen.
        QCOMPARE(t.lines().join(QString()), QString()); // nothing echoed
    }
};

TIRVANTA_TEST_MAIN(TstTerminalView)
#include "tst_terminalview.moc"
