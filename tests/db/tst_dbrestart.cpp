// A cluster of this test's own, run by scripts/db as the developers and the
// test script run theirs, stopped and started again under a connected
// program: the port stays, so the program reconnects; and a backup that the
// stop cuts off leaves the day's earlier backup as it was, with no partial
// file beside it.
#include "TestMain.h"
#include "StoredProc.h"
#include "UnitRelatedDBs.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <future>
#include <pwd.h>
#include <unistd.h>

namespace {

QByteArray checksum(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex() : QByteArray();
}

} // namespace

class TstDbRestart : public QObject
{
    Q_OBJECT

    // ctest gives this test 30 minutes (tests/CMakeLists.txt); a start and
    // a stop after a failed step both fit in them.
    static constexpr int ScriptWaitMs = 12 * 60 * 1000;

    QString m_state;
    QString m_port;
    QString m_password;

    // Runs scripts/db on the test's cluster; whether it succeeded, and its
    // standard output.
    bool run(const QStringList &args, QString *output, QByteArray *errors)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TIRVANTA_PG_STATE"), m_state);
        env.insert(QStringLiteral("TIRVANTA_BUILD_DIR"), QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TIRVANTA_SOURCE_DIR "/scripts/db"), args);
        // Building the databases takes minutes on a loaded machine. The wait
        // still ends well inside ctest's limit for this test, so that a test
        // that gives up lives to stop the cluster it started.
        const bool ended = p.waitForFinished(ScriptWaitMs);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput());
        if (errors)
            *errors = ended ? p.readAllStandardError() : QByteArray("no answer within the wait");
        return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString db(const QStringList &args)
    {
        QString output;
        QByteArray errors;
        if (!run(args, &output, &errors)) {
            // Nothing this test started may outlive it.
            run({QStringLiteral("stop")}, nullptr, nullptr);
            QDir(m_state).removeRecursively();
            qFatal("scripts/db %s failed: %s", qPrintable(args.join(u' ')), errors.constData());
        }
        return output;
    }

    // The value of one "export NAME='value'" line of scripts/db env.
    QString envValue(const QString &name)
    {
        for (const QString &line : db({QStringLiteral("env")}).split(u'\n'))
            if (line.startsWith(QStringLiteral("export ") + name + u'='))
                return line.section(u'=', 1).remove(u'\'');
        return {};
    }

    QString socketDir() const { return m_state + QStringLiteral("/sock"); }
    // As scripts/db sets it up.
    QString backupRoot() const
    {
        const QString set = qEnvironmentVariable("TIRVANTA_BACKUP_ROOT");
        return set.isEmpty() ? QStringLiteral(TIRVANTA_SOURCE_DIR "/.run/backup") : set;
    }

    // The program's name for the administrator, read through its own login.
    QString administratorName() { return TUsers().GetFLName(1); }

private Q_SLOTS:
    void initTestCase()
    {
        // Beside the suite's own cluster: a folder the test's user may write to.
        const QString suite = qEnvironmentVariable("TIRVANTA_PG_STATE");
        const QString beside = suite.isEmpty() ? QStringLiteral(TIRVANTA_SOURCE_DIR "/.run") : QFileInfo(suite).path();
        m_state = QStringLiteral("%1/restart-%2").arg(beside).arg(QCoreApplication::applicationPid());
        db({QStringLiteral("start")});
        m_port = envValue(QStringLiteral("TIRVANTA_PG_PORT"));
        m_password = envValue(QStringLiteral("TIRVANTA_DB_PASSWORD"));
        QVERIFY(!m_port.isEmpty());
        ConnStr[0] = ConnectionInfo::build(m_password, QStringLiteral("tirvanta_app"), QStringLiteral("TirvantaDB"),
                                           QStringLiteral("127.0.0.1,") + m_port);
    }

    void cleanupTestCase()
    {
        if (m_state.isEmpty())
            return;
        StoredProc::releaseIdleConnections();
        db({QStringLiteral("stop")});
        QDir(m_state).removeRecursively();
    }

    // Stopped while the program is connected: the connections the stop
    // closed linger on the port, yet the cluster comes back on it.
    void restartKeepsThePort()
    {
        QCOMPARE(administratorName(), QStringLiteral("مدیر سیستم"));
        db({QStringLiteral("stop")});
        db({QStringLiteral("start")});
        QCOMPARE(envValue(QStringLiteral("TIRVANTA_PG_PORT")), m_port);
        QString name = administratorName(); // the broken connection may cost the first call
        if (name.isEmpty())
            name = administratorName();
        QCOMPARE(name, QStringLiteral("مدیر سیستم"));
    }

    // The dump waits for a table that another session holds, the server
    // stops under it: the earlier backup is untouched and no part is left.
    void backupCutOffByTheServerStopping()
    {
        const QString folder = backupRoot() + QStringLiteral("/restart-%1").arg(QCoreApplication::applicationPid());
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        if (geteuid() == 0) {
            const passwd *pg = getpwnam("postgres");
            QVERIFY(pg && chown(QFile::encodeName(folder).constData(), pg->pw_uid, pg->pw_gid) == 0);
        }
        const auto cleanup = qScopeGuard([&] { QDir(folder).removeRecursively(); });
        const QString file = folder + QStringLiteral("/TirvantaDB ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                             + QStringLiteral(".bak");
        TSysParams sp;
        QVERIFY(sp.Backup(folder));
        const QByteArray earlier = checksum(file);
        QVERIFY(!earlier.isEmpty());

        const QByteArray sock = QFile::encodeName(socketDir()), port = m_port.toLatin1();
        const char *keys[] = {"host", "port", "dbname", "user", nullptr};
        const char *values[] = {sock.constData(), port.constData(), "TirvantaDB", "postgres", nullptr};
        PGconn *holder = PQconnectdbParams(keys, values, 0);
        QCOMPARE(PQstatus(holder), CONNECTION_OK);
        PQclear(PQexec(holder, "BEGIN; LOCK TABLE tirvanta.personnel IN ACCESS EXCLUSIVE MODE"));

        // The backup runs on a connection of its own, as the program's login.
        const QByteArray password = m_password.toUtf8(), folderArg = folder.toUtf8();
        auto backup = std::async(std::launch::async, [&] {
            const char *k[] = {"host", "port", "dbname", "user", "password", nullptr};
            const char *v[] = {"127.0.0.1", port.constData(), "TirvantaDB", "tirvanta_app", password.constData(), nullptr};
            PGconn *conn = PQconnectdbParams(k, v, 0);
            const char *params[] = {folderArg.constData()};
            PGresult *res = PQexecParams(conn, "SELECT tirvanta.\"SP_Backup\"($1)", 1, nullptr, params, nullptr, nullptr, 0);
            const bool done = PQresultStatus(res) == PGRES_TUPLES_OK;
            PQclear(res);
            PQfinish(conn);
            return done;
        });
        // pg_dump has opened its file by the time it waits for the table.
        const auto dumpWaits = [&] {
            // The holder's transaction would see the first reading again.
            PGresult *res = PQexec(holder, "SELECT pg_stat_clear_snapshot(); SELECT count(*) FROM pg_stat_activity "
                                           "WHERE application_name = 'pg_dump' AND wait_event_type = 'Lock'");
            const bool waits = PQntuples(res) == 1 && QByteArray(PQgetvalue(res, 0, 0)) != "0";
            PQclear(res);
            return waits;
        };
        QElapsedTimer waited;
        waited.start();
        while (!dumpWaits() && waited.elapsed() < 60000)
            QTest::qWait(100);
        if (!dumpWaits()) {
            PQfinish(holder); // lets the dump end
            QFAIL("pg_dump never came to wait for the table");
        }

        StoredProc::releaseIdleConnections();
        db({QStringLiteral("stop")});
        QVERIFY(!backup.get());
        PQfinish(holder);
        QCOMPARE(checksum(file), earlier);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
        db({QStringLiteral("start")});
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstDbRestart)
#include "tst_dbrestart.moc"
