// The nine exchange-port values: written to the service's scope, read from
// there first and from the user's file value by value.
#include "TestMain.h"
#include "ExchangePortValues.h"
#include "Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Every test gets its own pair of settings files through the two environment variables, so values
// written by one test never show up in the next; the folder lives as long as the test object.
class TstExchangePortValues : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void init()
    {
        // Qt calls init before each test function, so the counter gives fresh names: user1.ini and
        // sys1.ini for the first test, user2.ini and sys2.ini for the second, and so on.
        static int run = 0;
        ++run;
        qputenv("TIRVANTA_USER_SETTINGS", QFile::encodeName(dir.filePath(QStringLiteral("user%1.ini").arg(run))));
        qputenv("TIRVANTA_SYSTEM_SETTINGS", QFile::encodeName(dir.filePath(QStringLiteral("sys%1.ini").arg(run))));
    }

    void nothingStoredReadsAsNoChoice() { QCOMPARE(ExchangePortValues::read(), ExchangePortValues()); }

    void roundTrip()
    {
        const ExchangePortValues v{7, QStringLiteral("128000"), 4, QStringLiteral("4"), 1, 2, 0, 3, -1};
        QVERIFY(v.write());
        QCOMPARE(ExchangePortValues::read(), v);
        // Into the service's scope, each of its kind.
        QCOMPARE(Settings::readInteger(Settings::Scope::System, QStringLiteral("ComPortNo")), 7);
        QCOMPARE(Settings::readString(Settings::Scope::System, QStringLiteral("ComPortNo")), QString());
        QCOMPARE(Settings::readString(Settings::Scope::System, QStringLiteral("BaudRate")), QStringLiteral("128000"));
        // Nothing goes into the user's scope.
        QVERIFY(!Settings::exists(Settings::Scope::User, QStringLiteral("ComPortNo")));
        // Empty texts and no-choice indexes are values too.
        const ExchangePortValues none;
        // Default values, with empty texts, must also write and read back equal.
        QVERIFY(none.write());
        QCOMPARE(ExchangePortValues::read(), none);
    }

    void userValuesFillInWhatTheSystemLacks()
    {
        // Parity is only in the user's file, so its 3 is used; StopBit is in both, and the
        // system's 0 wins.
        Settings::writeInteger(Settings::Scope::User, QStringLiteral("Parity"), 3);
        Settings::writeInteger(Settings::Scope::User, QStringLiteral("StopBit"), 2);
        Settings::writeInteger(Settings::Scope::System, QStringLiteral("StopBit"), 0);
        const ExchangePortValues v = ExchangePortValues::read();
        QCOMPARE(v.Parity, 3);
        QCOMPARE(v.StopBit, 0);
    }

    void aWriteThatDidNotLandSaysSo()
    {
        QFile blocker(dir.filePath(QStringLiteral("plain")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // The system file would need a folder below a plain file, so write must report failure.
        qputenv("TIRVANTA_SYSTEM_SETTINGS", QFile::encodeName(blocker.fileName() + QStringLiteral("/sys.ini")));
        QVERIFY(!ExchangePortValues{}.write());
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstExchangePortValues)
#include "tst_exchangeportvalues.moc"
