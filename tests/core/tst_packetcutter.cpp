// Cutting the exchange's bytes into lines at CR LF, block by block.
#include "TestMain.h"
#include "exchange/PacketCutter.h"

#include <QTest>

class TstPacketCutter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row lists the blocks fed in order, the lines the sink should get, and the bytes still
    // held in PacketBuffer afterwards. Only CR LF ends a line. A CR that is not followed by LF is
    // dropped, and a lone LF is kept as part of the line.
    void cutting_data()
    {
        QTest::addColumn<QList<QByteArray>>("blocks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("waiting");
        using B = QList<QByteArray>;
        QTest::newRow("two lines") << B{"123\r\n456\r\n"} << QStringList{"123", "456"} << QByteArray();
        QTest::newRow("across blocks") << B{"12", "3\r", "\n"} << QStringList{"123"} << QByteArray();
        QTest::newRow("an empty line") << B{"12\r\n\r\n"} << QStringList{"12", ""} << QByteArray();
        // The CR before "3" has no LF after it, so it is dropped and "12\r3" comes out as "123".
        QTest::newRow("a lone CR is dropped") << B{"12\r3\r\n"} << QStringList{"123"} << QByteArray();
        // The first CR is dropped as a lone CR, and the second CR with its LF ends the line.
        QTest::newRow("CR CR LF ends a line") << B{"12\r\r\nAB\r\n"} << QStringList{"12", "AB"} << QByteArray();
        QTest::newRow("a lone LF stays") << B{"1\n2\r\n"} << QStringList{"1\n2"} << QByteArray();
        QTest::newRow("an LF after CR LF begins the next line") << B{"ab\r\n\ncd\r\n"} << QStringList{"ab", "\ncd"} << QByteArray();
        QTest::newRow("a tail waits") << B{"ab\r\ncd", "e"} << QStringList{"ab"} << QByteArray("cde");
        // A trailing CR cannot yet be told apart from the start of CR LF. The line stays
        // unfinished, and PacketBuffer shows only "ab", without the CR.
        QTest::newRow("CR at the end waits") << B{"ab\r"} << QStringList{} << QByteArray("ab");
    }
    void cutting()
    {
        QFETCH(QList<QByteArray>, blocks);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, waiting);
        PacketCutter cutter;
        QStringList got;
        cutter.setSink([&](const QString &line) { got << line; });
        for (const QByteArray &block : blocks)
            cutter.feed(block);
        QCOMPARE(got, lines);
        // PacketBuffer is read directly, so the waiting tail is checked as well as the lines.
        QCOMPARE(cutter.PacketBuffer, waiting);
    }

    void aTailWaitsForTheOtherLinkToo()
    {
        QStringList got;
        // ExchangeLineCutter hands back one shared cutter, so a tail fed from one link stays in
        // it. The finished line goes to whichever sink is set when the CR LF arrives.
        PacketCutter &shared = ExchangeLineCutter();
        shared.setSink([&](const QString &line) { got << line; });
        shared.feed("from serial ");
        shared.setSink([&](const QString &line) { got << QStringLiteral("net:") + line; }); // the window came back
        shared.feed("and network\r\n");
        QCOMPARE(got, QStringList{QStringLiteral("net:from serial and network")});
        // Clearing the sink stops the shared cutter from keeping a lambda that refers to the local
        // list after this test ends.
        shared.setSink({});
    }

    void linesAreDecodedFromTheCodePage()
    {
        PacketCutter cutter;
        QStringList got;
        cutter.setSink([&](const QString &line) { got << line; });
        // The default code page turns these three bytes plus CR LF into the three-letter line
        // compared below.
        cutter.feed(QByteArray::fromHex("c7d3e10d0a"));
        QCOMPARE(got, QStringList{QStringLiteral("اسل")});

        // Another single-byte code page; an unknown one falls back to the default.
        cutter.setCodePage("ISO-8859-1");
        cutter.feed(QByteArray::fromHex("e90d0a"));
        // An unknown name falls back to the default page, so byte c7 decodes as it did in the
        // first feed.
        cutter.setCodePage("no-such-page");
        cutter.feed(QByteArray::fromHex("c70d0a"));
        QCOMPARE(got.mid(1), (QStringList{QStringLiteral("é"), QStringLiteral("ا")}));
    }

    void aLineWithoutEndIsHandedOnInPieces()
    {
        PacketCutter cutter;
        QStringList got;
        cutter.setSink([&](const QString &line) { got << line; });
        // With no CR LF in 2 × MaxLineBytes + 5 bytes, two full pieces of MaxLineBytes are handed
        // on and 5 bytes stay waiting.
        cutter.feed(QByteArray(PacketCutter::MaxLineBytes * 2 + 5, 'x'));
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].size(), PacketCutter::MaxLineBytes);
        QCOMPARE(cutter.PacketBuffer.size(), 5);
    }
};

TIRVANTA_TEST_MAIN(TstPacketCutter)
#include "tst_packetcutter.moc"
