// A database made by the first release's db/ (tests/data/olddb), holding
// look-alike twins, comes forward with scripts/db upgrade: each step that
// the twins block is refused with the rows to rename and leaves the
// database at the step before; once they are renamed the upgrade ends with
// a schema equal to a fresh database's, and the program signs in and saves
// on it. The program says at sign-in when the database is older or newer.
#include "TestMain.h"
#include "TestDb.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString AdminPassword = qEnvironmentVariable("TIRVANTA_ADMIN_PASSWORD", QStringLiteral("Tirvanta@1405"));

struct Run
{
    int code = -1;
    QString err;
};

// scripts/db on the test cluster, with this build's tools.
Run db(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TIRVANTA_BUILD_DIR"), QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TIRVANTA_SOURCE_DIR "/scripts/db"), args);
    if (!p.waitForFinished(540000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// The schema as pg_dump writes it; only its random guard lines differ
// between two dumps of one schema.
QString schema(const QString &database)
{
    QProcess p;
    p.start(QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump"),
            {QStringLiteral("-h"), qEnvironmentVariable("TIRVANTA_PG_SOCKET"), QStringLiteral("-p"),
             qEnvironmentVariable("TIRVANTA_PG_PORT"), QStringLiteral("-U"), QStringLiteral("postgres"),
             QStringLiteral("--schema-only"), database});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("pg_dump failed: ") + QString::fromUtf8(p.readAllStandardError());
    static const QRegularExpression guard(QStringLiteral("^\\\\(un)?restrict .*$"), QRegularExpression::MultilineOption);
    return QString::fromUtf8(p.readAllStandardOutput()).remove(guard);
}

int version()
{
    if (TestDb::scalar(QStringLiteral("SELECT to_regclass('tirvanta.schemainfo') IS NULL")) == u"t")
        return 0;
    return TestDb::scalar(QStringLiteral("SELECT version FROM schemainfo")).toInt();
}

} // namespace

class TstUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void oldDatabaseComesForward()
    {
        const QString name = TestDb::create(QStringLiteral("upgrade"));
        Run made = db({QStringLiteral("create"), name, QStringLiteral(TIRVANTA_SOURCE_DIR "/tests/data/olddb")});
        QVERIFY2(made.code == 0, qPrintable(made.err));
        // Old data: a user, a call, and twins of each kind the steps meet.
        TestDb::exec(QStringLiteral(
            "INSERT INTO personnel (userid, passwordhash, firstname) VALUES"
            " ('boss', password_hash('Boss#2024'), 'boss'), ('BOSS ', password_hash('x'), 'twin'),"
            " (U&'\\0410dministrator', password_hash('x'), 'Cyrillic');"
            "INSERT INTO usergroups (groupname) VALUES ('فروش'), (U&'\\0641\\0631\\0648\\200C\\0634'),"
            " (U&'\\FEE3\\FEAA\\FEF3\\FEAE \\0633\\06CC\\0633\\062A\\0645');"
            "INSERT INTO calls (calldatetime, extension, dialednumber, secduration, calltype)"
            " VALUES ('2026-03-21 10:00', 101, '02188776655', 60, 1)"));
        QVERIFY(TSysParams().SchemaMismatch().contains(QStringLiteral("قدیمی‌تر")));

        // Step 1 makes the key's unique indexes: the old key's twins block it.
        Run refused = db({QStringLiteral("upgrade"), name});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("BOSS  (pid")) && refused.err.contains(QStringLiteral("boss (pid"))
                     && refused.err.contains(QStringLiteral("\u0641\u0631\u0648\u200C\u0634 (groupid")),
                 qPrintable(refused.err));
        QCOMPARE(version(), 0);
        TestDb::exec(QStringLiteral("UPDATE personnel SET userid = 'boss2' WHERE userid = 'BOSS ';"
                                    "UPDATE usergroups SET groupname = 'فروش ۲' WHERE groupname LIKE U&'%\\200C%'"));

        // Step 2 (the NFKC key, the scripts a name is written in) is refused
        // for the Cyrillic letter and the ready-joined twin; step 1 stays.
        refused = db({QStringLiteral("upgrade"), name});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("\u0410dministrator"))
                     && refused.err.contains(QStringLiteral("\uFEE3\uFEAA\uFEF3\uFEAE \u0633\u06CC\u0633\u062A\u0645 (groupid")),
                 qPrintable(refused.err));
        QCOMPARE(version(), 1);
        TestDb::exec(QStringLiteral("UPDATE personnel SET userid = 'admin2' WHERE firstname = 'Cyrillic';"
                                    "UPDATE usergroups SET groupname = 'مدیران' WHERE groupname LIKE U&'\\FEE3%'"));

        Run done = db({QStringLiteral("upgrade"), name});
        QVERIFY2(done.code == 0, qPrintable(done.err));
        QCOMPARE(version(), 2);
        QCOMPARE(schema(name), schema(QStringLiteral("tirvanta_template")));

        // The program works on it: signs in, saves a user over his version.
        QCOMPARE(TSysParams().SchemaMismatch(), QString());
        TUsers admin;
        QCOMPARE(admin.Validate(QStringLiteral("Administrator"), AdminPassword, true), 1);
        TUsers boss;
        QCOMPARE(boss.Validate(QStringLiteral("boss"), QStringLiteral("Boss#2024"), true), 1);
        QVERIFY(boss.LoadInfo());
        boss.TelNumber = QStringLiteral("123");
        QVERIFY(boss.Update());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT rowversion FROM personnel WHERE userid = 'boss'")), QStringLiteral("2"));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT groupname FROM usergroups WHERE isprotected")), QStringLiteral("مدیر سیستم"));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT calldate || ' ' || callclass FROM calls")),
                 TestDb::scalar(QStringLiteral("SELECT persian_date('2026-03-21'::date) || ' ' || call_class(1::smallint, '02188776655')")));

        // A database of a later version is refused by name.
        TestDb::exec(QStringLiteral("UPDATE schemainfo SET version = version + 1"));
        QVERIFY(TSysParams().SchemaMismatch().contains(QStringLiteral("جدیدتر")));
        QCOMPARE(db({QStringLiteral("upgrade"), name}).code, 1);
    }
};

TIRVANTA_TEST_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
