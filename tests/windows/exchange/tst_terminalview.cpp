// The monitor's terminal pane: what an exchange's text and the common VT100
// sequences leave on the 80 x 25 screen, the rows kept back, and typed keys.
#include "TestMain.h"
#include "exchange/TerminalView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

class TstTerminalView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screen_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("rows"); // the first rows of the screen
        QTest::newRow("CR LF") << QByteArray("ab\r\ncd") << QStringList{u"ab"_qs, u"cd"_qs};
        QTest::newRow("LF keeps the column") << QByteArray("ab\ncd") << QStringList{u"ab"_qs, u"  cd"_qs};
        QTest::newRow("CR overwrites") << QByteArray("abc\rX") << QStringList{u"Xbc"_qs};
        QTest::newRow("BS moves back") << QByteArray("abc\b\bX") << QStringList{u"aXc"_qs};
        QTest::newRow("BS stops at the margin") << QByteArray("\b\bX") << QStringList{u"X"_qs};
        QTest::newRow("tab") << QByteArray("a\tb") << QStringList{u"a       b"_qs};
        QTest::newRow("colours ignored") << QByteArray("\x1b[1;31mred\x1b[0m!") << QStringList{u"red!"_qs};
        QTest::newRow("cursor position") << QByteArray("\x1b[2;3HX") << QStringList{QString(), u"  X"_qs};
        QTest::newRow("erase to line end") << QByteArray("abcd\x1b[1;3H\x1b[K") << QStringList{u"ab"_qs};
        QTest::newRow("erase screen") << QByteArray("ab\r\ncd\x1b[2J\x1b[HZ") << QStringList{u"Z"_qs, QString()};
        QTest::newRow("two-byte escape ignored") << QByteArray("\x1b" "7ab") << QStringList{u"ab"_qs};
        QTest::newRow("wraps at 80") << QByteArray(81, 'x') << QStringList{QString(80, u'x'), u"x"_qs};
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
        QCOMPARE(t.lines().mid(0, rows.size()), rows);
    }

    void keepsFiftyRowsBack()
    {
        TerminalView t;
        for (int i = 0; i < 100; ++i)
            t.write(QByteArray::number(i) + "\r\n");
        const QStringList lines = t.lines();
        QCOMPARE(lines.size(), TerminalView::BackRows + TerminalView::Rows);
        QCOMPARE(lines.first(), u"26"_qs); // 100 rows and the empty one below: 26 .. 99 and ""
        QCOMPARE(lines.at(lines.size() - 2), u"99"_qs);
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
        QTest::newRow("low eight bits") << int(Qt::Key_unknown) << u"\u0627"_qs << QByteArray("\x27");
    }
    void typedKeysAreBytes()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        TerminalView t;
        QSignalSpy typed(&t, &TerminalView::keyTyped);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&t, &press);
        QCOMPARE(typed.size(), 1);
        QCOMPARE(typed.at(0).at(0).toByteArray(), bytes);
        QCOMPARE(t.lines().join(QString()), QString()); // nothing echoed
    }
};

TIRVANTA_TEST_MAIN(TstTerminalView)
#include "tst_terminalview.moc"
