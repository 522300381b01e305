// The program's login given hostile session settings (ALTER ROLE … IN
// DATABASE … SET, which outranks the database's own) change nothing the
// program does: it signs in, saves (text, bytes) and reads back, and the
// server's date and time are the workstation's.
#include "TestMain.h"
#include "TestDb.h"
#include "General.h"
#include "StoredProc.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString AdminPassword = qEnvironmentVariable("TIRVANTA_ADMIN_PASSWORD", QStringLiteral("Tirvanta@1405"));

} // namespace

class TstSessionSettings : public QObject
{
    Q_OBJECT

private slots:
    // The settings whose hostile value breaks something the program does
    // (the others it pins have no visible effect on it today).
    void hostileSettingsChangeNothing_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("value");
        QTest::newRow("read only") << "default_transaction_read_only" << "on";
        QTest::newRow("statement time-out") << "statement_timeout" << "'1ms'";
        // A day ahead of, or behind, every workstation's zone.
        QTest::newRow("time zone")
            << "TimeZone" << (QDateTime::currentDateTime().offsetFromUtc() < 0 ? "'Pacific/Kiritimati'" : "'Pacific/Pago_Pago'");
        QTest::newRow("date style") << "DateStyle" << "'SQL, DMY'";
        QTest::newRow("client encoding") << "client_encoding" << "'LATIN1'";
        QTest::newRow("search path") << "search_path" << "public";
        QTest::newRow("bytes") << "bytea_output" << "'escape'";
    }
    void hostileSettingsChangeNothing()
    {
        QFETCH(QString, setting);
        QFETCH(QString, value);
        const QString db = TestDb::create(QStringLiteral("sessionsettings"));
        // The login's settings in this database only: the other tests share
        // the role. (A database's own settings rank below the role's.)
        TestDb::exec(QStringLiteral("ALTER ROLE tirvanta_app IN DATABASE %1 SET %2 = %3").arg(db, setting, value));
        StoredProc::releaseIdleConnections();

        TUsers admin;
        QCOMPARE(admin.Validate(QStringLiteral("Administrator"), AdminPassword, true), 1);

        TSysParams params;
        QVERIFY(params.Load());
        params.OfficeName = QStringLiteral("دفتر \\ 'مرکزی'");
        QVERIFY(params.Update());
        const QByteArray logo("\x00\xff\\'x", 5);
        params.OfficeLogo = logo;
        QVERIFY(params.SetLogo());

        TSysParams read;
        QVERIFY(read.Load());
        QCOMPARE(read.OfficeName, QStringLiteral("دفتر \\ 'مرکزی'"));
        QTemporaryDir dir;
        read.SaveLogo(dir.filePath(QStringLiteral("logo")));
        QFile saved(dir.filePath(QStringLiteral("logo")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), logo);

        const QDateTime server = PersianToGregorian(read.CurDate).addSecs(QTime(0, 0).secsTo(QTime::fromString(read.CurTime, QStringLiteral("HH:mm:ss"))));
        QVERIFY2(qAbs(server.secsTo(QDateTime::currentDateTime())) < 600,
                 qPrintable(read.CurDate + u' ' + read.CurTime));
        // The program's own reading of a stored time: the activity log's.
        QVERIFY(read.Logging(admin.Pid, 101, 1, QStringLiteral("ورود")));
        const auto log = read.GetLogging_ByDate(QDateTime::currentDateTime());
        QVERIFY(log && !log->eof());
        const QDateTime logged = log->value(log->fieldIndex(QStringLiteral("LogDate"))).toDateTime();
        QVERIFY2(logged.isValid() && qAbs(logged.secsTo(QDateTime::currentDateTime())) < 600,
                 qPrintable(log->text(QStringLiteral("LogDate"))));
    }
};

TIRVANTA_TEST_MAIN(TstSessionSettings)
#include "tst_sessionsettings.moc"
