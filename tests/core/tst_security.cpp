// The protected text form: its stored format, round trips and the lenient reader.
#include "TestMain.h"
#include "UnitSecurity.h"

#include <QTest>

namespace {

// The raw cipher bytes of a protected form (standard Base64).
QByteArray cipherBytes(const QString &text)
{
    return QByteArray::fromBase64(EncryptText(text).toLatin1());
}

QString b64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class TstSecurity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A passphrase of the test's own, so the known forms below do not
        // depend on the machine's setting.
        qputenv("TIRVANTA_PROTECTION_KEY", "Qz7#p");
    }

    // Forms computed independently (RIPEMD-160 of the UTF-16LE passphrase as
    // the RC4 key, keystream from its first byte, standard Base64): any drift
    // in the stored format makes every stored credential unreadable.
    void knownForms_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::addColumn<QString>("form");
        QTest::newRow("one char") << QStringLiteral("a") << QStringLiteral("hTI=");
        QTest::newRow("two chars") << QStringLiteral("sa") << QStringLiteral("lzJIaQ==");
        QTest::newRow("latin") << QStringLiteral("Tirvanta") << QStringLiteral("sDJAaUVxgftPmwdvWYA/ng==");
        QTest::newRow("persian") << QStringLiteral("سلام") << QStringLiteral("1zRtbxB3sv0=");
        QTest::newRow("outside BMP") << QStringLiteral("\U0001F600") << QStringLiteral("2eoptw==");
    }
    void knownForms()
    {
        QFETCH(QString, clear);
        QFETCH(QString, form);
        QCOMPARE(EncryptText(clear), form);
        QCOMPARE(DecryptText(form), clear);
    }

    void lengthsAndPadding_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("padding");
        QTest::newRow("empty") << QString() << 0 << QString();
        QTest::newRow("1") << QStringLiteral("x") << 4 << QStringLiteral("=");
        QTest::newRow("2") << QStringLiteral("xy") << 8 << QStringLiteral("==");
        QTest::newRow("3") << QStringLiteral("xyz") << 8 << QString();
        QTest::newRow("4") << QStringLiteral("wxyz") << 12 << QStringLiteral("=");
        QTest::newRow("surrogate pair counts two") << QStringLiteral("\U0001D11E") << 8 << QStringLiteral("==");
    }
    void lengthsAndPadding()
    {
        QFETCH(QString, clear);
        QFETCH(int, length);
        QFETCH(QString, padding);
        const QString form = EncryptText(clear);
        QCOMPARE(form.size(), length);
        const qsizetype pads = form.size() - QString(form).remove(u'=').size();
        QCOMPARE(pads, padding.size());
        QVERIFY(form.endsWith(padding));
        QVERIFY(!form.contains(u'\n'));
    }

    void equalTextsGiveEqualForms()
    {
        const QString text = QStringLiteral("sa-Password_1");
        QCOMPARE(EncryptText(text), EncryptText(text));
        QVERIFY(EncryptText(text) != EncryptText(QStringLiteral("sa-Password_2")));
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::newRow("ascii") << QStringLiteral("127.0.0.1,5432");
        QTest::newRow("persian, arabic yeh and kaf, ZWNJ") << QStringLiteral("مدیر سيستم كل\u200Cها");
        QTest::newRow("outside BMP") << QStringLiteral("key \U0001F511 \U00020BB7");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800));
        QTest::newRow("control and nul") << QString::fromUtf16(u"a\0b\r\n", 5);
        QTest::newRow("long") << QString(1000, QChar(u'ب'));
    }
    void roundTrips()
    {
        QFETCH(QString, clear);
        QCOMPARE(DecryptText(EncryptText(clear)), clear);
    }

    // The reader takes groups of four, stops a group at "=", and drops what
    // cannot make a whole UTF-16 code unit.
    void lenientReading()
    {
        const QString text = QStringLiteral("abc");
        const QByteArray c = cipherBytes(text); // six bytes
        QCOMPARE(c.size(), 6);

        // Short groups in the middle: 3 + 1 + 2 bytes and 3 + 2 + 1 bytes.
        QCOMPARE(DecryptText(b64(c.left(3)) + b64(c.mid(3, 1)) + b64(c.mid(4))), text);
        QCOMPARE(DecryptText(b64(c.left(3)) + b64(c.mid(3, 2)) + b64(c.mid(5))), text);
        // "=" third ends its group after one byte whatever stands fourth.
        QString oneByte = b64(c.mid(3, 1));
        oneByte[3] = u'Q';
        QCOMPARE(DecryptText(b64(c.left(3)) + oneByte + b64(c.mid(4))), text);

        // Characters after the last whole group are ignored.
        const QString form = EncryptText(text);
        for (const QString &tail : {QStringLiteral("A"), QStringLiteral("AB"), QStringLiteral("ABC")})
            QCOMPARE(DecryptText(form + tail), text);
        // An odd last byte is dropped: 3 + 3 + 1 bytes still read as three units.
        QCOMPARE(DecryptText(form + b64(QByteArray(1, 'x'))), text);
    }

    void unreadableGivesEmpty_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("empty") << QString();
        QTest::newRow("three chars") << QStringLiteral("hTI");
        QTest::newRow("one byte") << QStringLiteral("hQ==");
        QTest::newRow("one byte, tail") << QStringLiteral("hQ==xyz");
    }
    void unreadableGivesEmpty()
    {
        QFETCH(QString, form);
        QCOMPARE(DecryptText(form), QString());
    }

    // Input that was never protected is not recognised: it gives some text of
    // the length its Base64 reading allows, and no error.
    void neverProtectedGivesSomeText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("units");
        QTest::newRow("plain word") << QStringLiteral("Hello") << 1;           // 3 bytes -> 2
        QTest::newRow("outside alphabet") << QStringLiteral("!!!!@@@@") << 3;  // 6 bytes
        QTest::newRow("persian") << QStringLiteral("سلام دنیا") << 3;           // 2 groups
        QTest::newRow("all padding") << QStringLiteral("====") << 0;
    }
    void neverProtectedGivesSomeText()
    {
        QFETCH(QString, input);
        QFETCH(int, units);
        QCOMPARE(DecryptText(input).size(), qsizetype(units));
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstSecurity)
#include "tst_security.moc"
