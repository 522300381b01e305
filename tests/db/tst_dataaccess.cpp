// The command class and the related-database look-ups against the real server.
#include "TestMain.h"
#include "CallCancel.h"
#include "ReplyDropper.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"
#include "UnitSecurity.h"

#include <libpq-fe.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

namespace {

// One action through the program's login: a row in test_actions, its id back.
int recordAction(const QString &connection, const QString &tag, int timeout = StoredProc::DefaultTimeout)
{
    StoredProc sp(connection);
    sp.setTimeout(timeout);
    sp.setProcName(QStringLiteral("SP_Test_Record"));
    sp.addParam(QStringLiteral("@Tag"), FieldType::WideString, ParamDir::In, 20, tag);
    sp.addParam(QStringLiteral("@Id"), FieldType::Integer, ParamDir::Out);
    sp.execProc();
    return sp.paramValue(QStringLiteral("@Id")).toInt();
}

int timesRecorded(const QString &tag)
{
    return TestDb::scalar(QStringLiteral("SELECT count(*) FROM test_actions WHERE tag = '%1'").arg(tag)).toInt();
}

// A plain libpq session as the program's login, outside the command class.
struct LoginSession
{
    PGconn *conn = nullptr;
    explicit LoginSession(const QString &database)
    {
        const ConnectionInfo info = ConnectionInfo::parse(ConnStr[0]);
        const QByteArray host = info.server.toUtf8(), port = info.port.toUtf8(), db = database.toUtf8(),
                         user = info.userId.toUtf8(), password = info.password.toUtf8();
        const char *keys[] = {"host", "port", "dbname", "user", "password", "passfile", nullptr};
        const char *values[] = {host.constData(), port.constData(), db.constData(), user.constData(),
                                password.constData(), "/dev/null", nullptr};
        conn = PQconnectdbParams(keys, values, 0);
    }
    ~LoginSession() { PQfinish(conn); }
    bool connected() const { return PQstatus(conn) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(conn)); }
    // The SQLSTATE of a statement; "" when it succeeds.
    QString run(const QByteArray &sql)
    {
        PGresult *r = PQexec(conn, sql.constData());
        const QString state = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK
            ? QString()
            : QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        PQclear(r);
        return state;
    }
};

// Starts `count` worker threads at once, each running one command that
// naps on the server; the server process each was served by (0 on failure).
QList<int> backendsOfWorkers(int count, double nap = 0)
{
    QList<int> pids(count, 0);
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < count; ++i) {
        workers.emplace_back(QThread::create([&pids, i, nap] {
            StoredProc sp(ConnStr[0]);
            sp.setProcName(QStringLiteral("SP_Test_Backend"));
            sp.addParam(QStringLiteral("@Nap"), FieldType::Currency, ParamDir::In, 0, QString::number(nap));
            sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::Out);
            try {
                sp.execProc();
                pids[i] = sp.paramValue(QStringLiteral("@Pid")).toInt();
            } catch (const DbError &) {
            }
        }));
        workers.back()->start();
    }
    for (auto &worker : workers)
        worker->wait();
    return pids;
}

} // namespace

class TstDataAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("dataaccess"));
        // Procedures of the test's own, run through the program's login role.
        TestDb::exec(QStringLiteral(R"SQL(
            CREATE FUNCTION "SP_Test_Echo"("@I" integer, "@S" text, "@C" numeric, "@D" timestamp, "@B" bytea,
                OUT "@IOut" integer, OUT "@SOut" text, OUT "@COut" numeric, OUT "@DOut" timestamp,
                OUT "@BOut" bytea, OUT "@Null" integer, OUT "@Flag" boolean)
            LANGUAGE sql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS
            $$ SELECT "@I" + 1, "@S" || '!', "@C" * 2, "@D" + interval '1 day', "@B", NULL::integer, NULL::boolean $$;
            CREATE FUNCTION "SP_Test_List"("@N" integer)
            RETURNS TABLE ("Id" integer, "Name" text) LANGUAGE sql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS
            $$ SELECT g, 'نام ' || g FROM generate_series(1, "@N") g $$;
            CREATE FUNCTION "SP_Test_Fail"() RETURNS TABLE ("X" integer) LANGUAGE plpgsql AS
            $$ BEGIN RAISE EXCEPTION 'refused' USING ERRCODE = 'P0001'; END $$;
            CREATE FUNCTION "SP_Test_Sleep"("@Seconds" integer, OUT "@Done" boolean) LANGUAGE sql AS
            $$ SELECT pg_sleep("@Seconds") IS NOT NULL $$;
            CREATE FUNCTION "FN_Test_Twice"("@X" integer) RETURNS integer LANGUAGE sql AS $$ SELECT 2 * "@X" $$;
            CREATE FUNCTION "SP_Test_Backend"("@Nap" double precision, OUT "@Pid" integer) LANGUAGE sql AS
            $$ SELECT pg_backend_pid() FROM pg_sleep("@Nap") $$;
            GRANT EXECUTE ON FUNCTION "SP_Test_Backend"(double precision) TO tirvanta_app;
            CREATE TABLE test_actions (id integer GENERATED ALWAYS AS IDENTITY, tag text NOT NULL);
            CREATE FUNCTION "SP_Test_Record"("@Tag" text, OUT "@Id" integer) LANGUAGE sql SECURITY DEFINER
                SET search_path = tirvanta, pg_temp AS $$ INSERT INTO test_actions (tag) VALUES ("@Tag") RETURNING id $$;
            GRANT EXECUTE ON FUNCTION "SP_Test_Echo"(integer, text, numeric, timestamp, bytea), "SP_Test_List"(integer),
                "SP_Test_Fail"(), "SP_Test_Sleep"(integer), "FN_Test_Twice"(integer), "SP_Test_Record"(text) TO tirvanta_app;
        )SQL"));
    }

    void outputsAndNulls()
    {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Test_Echo;1"));
        const QDateTime when(QDate(2024, 3, 20), QTime(23, 59, 58));
        const QByteArray bytes("\x00\x01\xff\x7f", 4);
        sp.addParam(QStringLiteral("@I"), FieldType::Integer, ParamDir::In, 0, 41);
        sp.addParam(QStringLiteral("@S"), FieldType::WideString, ParamDir::In, 10, QStringLiteral("سلام"));
        sp.addParam(QStringLiteral("@C"), FieldType::Currency, ParamDir::In, 0, QVariant::fromValue(*Currency::parse(QStringLiteral("1250.5"))));
        sp.addParam(QStringLiteral("@D"), FieldType::DateTime, ParamDir::In, 0, when);
        sp.addParam(QStringLiteral("@B"), FieldType::VarBytes, ParamDir::In, 0, bytes);
        for (const char *out : {"@IOut", "@SOut", "@COut", "@DOut", "@BOut", "@Null", "@Flag"})
            sp.addParam(QLatin1String(out), FieldType::Integer, ParamDir::Out);
        sp.execProc();
        QCOMPARE(sp.paramValue(QStringLiteral("@iout")).toInt(), 42); // outputs by name without regard to case
        QCOMPARE(sp.paramValue(QStringLiteral("@SOut")).toString(), QStringLiteral("سلام!"));
        QCOMPARE(sp.paramValue(QStringLiteral("@COut")).value<Currency>().toString(), QStringLiteral("2501.0000"));
        QCOMPARE(sp.paramValue(QStringLiteral("@DOut")).toDateTime(), when.addDays(1));
        QCOMPARE(sp.paramValue(QStringLiteral("@BOut")).toByteArray(), bytes);
        QVERIFY(sp.paramValue(QStringLiteral("@Null")).isNull());
        QCOMPARE(sp.paramValue(QStringLiteral("@Null")).toInt(), 0);
        QCOMPARE(sp.paramValue(QStringLiteral("@Flag")).toBool(), false);
    }

    void queryReadsRowsByName()
    {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Test_List"));
        sp.addParam(QStringLiteral("@N"), FieldType::Integer, ParamDir::In, 0, 3);
        sp.open();
        QStringList names;
        for (; !sp.eof(); sp.next())
            names << sp.value(QStringLiteral("name")).toString();
        QCOMPARE(names, (QStringList{QStringLiteral("نام 1"), QStringLiteral("نام 2"), QStringLiteral("نام 3")}));
        QCOMPARE(sp.recordCount(), 3);
    }

    void failedQueryReadsEmpty()
    {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Test_Fail"));
        QVERIFY(!sp.tryOpen());
        QVERIFY(sp.eof());
        QCOMPARE(sp.recordCount(), 0);
        QVERIFY(sp.lastError());
        QCOMPARE(sp.lastError()->kind(), DbError::Kind::Database);
        QCOMPARE(sp.lastError()->sqlState(), QStringLiteral("P0001"));
    }

    void scalarFunction()
    {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("FN_Test_Twice;0"));
        sp.addParam(QStringLiteral("@X"), FieldType::Integer, ParamDir::In, 0, 21);
        QCOMPARE(sp.execScalar().toInt(), 42);
    }

    void oversizedValuesAreRefusedNotCut_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("wide text 3") << int(FieldType::WideString) << 3 << QVariant(QStringLiteral("abcd"));
        QTest::newRow("text 2") << int(FieldType::String) << 2 << QVariant(QStringLiteral("abc"));
        QTest::newRow("word") << int(FieldType::Word) << 0 << QVariant(65536);
        QTest::newRow("small integer") << int(FieldType::SmallInt) << 0 << QVariant(40000);
        QTest::newRow("not a number") << int(FieldType::Integer) << 0 << QVariant(QStringLiteral("12x"));
        // The server would end the text at the NUL.
        QTest::newRow("wide text with a NUL") << int(FieldType::WideString) << 40 << QVariant(QStringLiteral("right") + QChar(0) + QStringLiteral("tail"));
        QTest::newRow("text ending in a NUL") << int(FieldType::String) << 0 << QVariant(QStringLiteral("abc") + QChar(0));
    }
    void oversizedValuesAreRefusedNotCut()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(QVariant, value);
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Test_List"));
        sp.addParam(QStringLiteral("@N"), FieldType(type), ParamDir::In, size, value);
        try {
            sp.open();
            QFAIL("an oversized value was sent");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Parameter);
        }
    }

    void timeoutStopsTheCommand()
    {
        StoredProc sp(ConnStr[0]);
        sp.setTimeout(1);
        sp.setProcName(QStringLiteral("SP_Test_Sleep"));
        sp.addParam(QStringLiteral("@Seconds"), FieldType::Integer, ParamDir::In, 0, 5);
        sp.addParam(QStringLiteral("@Done"), FieldType::Boolean, ParamDir::Out);
        QElapsedTimer timer;
        timer.start();
        try {
            sp.execProc();
            QFAIL("the time-out did not stop the command");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Database);
            QCOMPARE(e.sqlState(), QStringLiteral("57014"));
        }
        // The pooled connection keeps working with its own time-out afterwards.
        StoredProc again(ConnStr[0]);
        again.setProcName(QStringLiteral("SP_Test_Sleep"));
        again.addParam(QStringLiteral("@Seconds"), FieldType::Integer, ParamDir::In, 0, 0);
        again.addParam(QStringLiteral("@Done"), FieldType::Boolean, ParamDir::Out);
        again.execProc();
        QCOMPARE(again.paramValue(QStringLiteral("@Done")).toBool(), true);
    }

    // A command run under a CallCancel is stopped by the server when another
    // thread cancels it (its time-out is far off), and its connection goes
    // on working; one cancelled before it is sent fails at once.
    void cancelStopsTheCommandOnTheServer()
    {
        auto cancel = std::make_shared<CallCancel>();
        std::optional<DbError> failure;
        bool ended = false;
        const QString conn = ConnStr[0];
        auto sleep = [conn](int seconds) {
            auto sp = std::make_unique<StoredProc>(conn);
            sp->setTimeout(120);
            sp->setProcName(QStringLiteral("SP_Test_Sleep"));
            sp->addParam(QStringLiteral("@Seconds"), FieldType::Integer, ParamDir::In, 0, seconds);
            sp->addParam(QStringLiteral("@Done"), FieldType::Boolean, ParamDir::Out);
            return sp;
        };
        std::unique_ptr<QThread> worker(QThread::create([&] {
            CallCancel::Scope scope(cancel);
            try {
                sleep(60)->execProc();
            } catch (const DbError &e) {
                failure = e;
            }
            ended = true;
        }));
        worker->start();
        QTRY_COMPARE_WITH_TIMEOUT(TestDb::scalar(QStringLiteral(
                                      "SELECT count(*) FROM pg_stat_activity WHERE usename = 'tirvanta_app' "
                                      "AND state = 'active' AND query LIKE '%SP_Test_Sleep%'")),
                                  QStringLiteral("1"), 20000);
        cancel->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 90000);
        worker->wait();
        QVERIFY(failure);
        QCOMPARE(failure->kind(), DbError::Kind::Database);
        QCOMPARE(failure->sqlState(), CallCancel::Cancelled);
        QVERIFY2(failure->message().contains(u"user request"), qPrintable(failure->message()));

        auto after = sleep(0);
        after->execProc();
        QCOMPARE(after->paramValue(QStringLiteral("@Done")).toBool(), true);

        // Already cancelled: nothing is sent.
        CallCancel::Scope scope(cancel);
        try {
            sleep(0)->execProc();
            QFAIL("a cancelled scope ran a command");
        } catch (const DbError &e) {
            QCOMPARE(e.sqlState(), CallCancel::Cancelled);
        }
    }

    // The live timers start a worker thread per check: the connection it used
    // stays open for the next one instead of ending with the thread.
    void connectionsOutliveTheirThread()
    {
        const QList<int> first = backendsOfWorkers(1);
        QVERIFY(first.front() > 0);
        QCOMPARE(backendsOfWorkers(1), first);
    }

    // A server restart ends every session the pool keeps (as here); each
    // worker after it, also several at once, gets its answer on a new
    // connection: no dead pooled connection reaches a caller.
    void pooledConnectionsSurviveARestart()
    {
        const QList<int> before = backendsOfWorkers(3, 0.3); // the pool now keeps up to three
        const QString ours = QStringLiteral("usename = 'tirvanta_app' AND datname = current_database()");
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT bool_and(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity WHERE ")
                                + ours),
                 QStringLiteral("t"));
        const QList<int> after = backendsOfWorkers(3, 0.3) + backendsOfWorkers(1);
        for (int pid : after) {
            QVERIFY(pid > 0); // 0: the command failed
            QVERIFY(!before.contains(pid));
        }
    }

    // A request goes out once. Here the server does the insert and commits,
    // but the reply is lost on the way back: the caller is told of a broken
    // connection, and the insert is not sent a second time.
    void lostReplyIsReportedNotResent()
    {
        ReplyDropper relay(quint16(qEnvironmentVariableIntValue("TIRVANTA_PG_PORT")));
        const QString viaRelay = relay.through(ConnStr[0]);
        QVERIFY(recordAction(viaRelay, QStringLiteral("warm")) > 0); // the connection is now pooled

        relay.drop();
        try {
            recordAction(viaRelay, QStringLiteral("once"));
            QFAIL("a lost reply was reported as success");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Connection);
        }
        QCOMPARE(relay.dropped(), 1);
        QCOMPARE(timesRecorded(QStringLiteral("once")), 1);
        // The next command gets a fresh connection and works.
        QVERIFY(recordAction(viaRelay, QStringLiteral("after")) > 0);
        QCOMPARE(timesRecorded(QStringLiteral("after")), 1);
    }

    // A link that stays up but carries nothing back: the call ends after its
    // own time-out as a broken connection, whatever the link does; the server
    // did the work, which is not sent again. Once the link is back, the next
    // call works on a new connection.
    void silentLinkEndsTheCall()
    {
        ReplyDropper relay(quint16(qEnvironmentVariableIntValue("TIRVANTA_PG_PORT")));
        const QString viaRelay = relay.through(ConnStr[0]);
        constexpr int timeout = 1;
        QVERIFY(recordAction(viaRelay, QStringLiteral("warm"), timeout) > 0); // pooled, its time-out already set

        relay.withhold();
        std::optional<DbError> failure;
        bool answered = false;
        std::unique_ptr<QThread> call(QThread::create([&] {
            try {
                recordAction(viaRelay, QStringLiteral("silent"), timeout);
                answered = true;
            } catch (const DbError &e) {
                failure = e;
            }
        }));
        call->start();
        // Only a guard against a call that never ends: far beyond the time-out.
        const bool ended = call->wait(QDeadlineTimer(60000));
        relay.resume();
        call->wait();
        QVERIFY2(ended, "the call waited on a silent link past its time-out");
        QVERIFY(!answered);
        QVERIFY(failure);
        QCOMPARE(failure->kind(), DbError::Kind::Connection);
        QCOMPARE(timesRecorded(QStringLiteral("silent")), 1);

        QVERIFY(recordAction(viaRelay, QStringLiteral("back"), timeout) > 0);
        QCOMPARE(timesRecorded(QStringLiteral("back")), 1);
        QCOMPARE(timesRecorded(QStringLiteral("silent")), 1);
    }

    // A pooled connection the server ended while it lay idle is found broken
    // before anything is sent on it: the command goes out once, on a new one.
    void endedIdleConnectionIsReplaced()
    {
        QVERIFY(recordAction(ConnStr[0], QStringLiteral("before")) > 0);
        const QString ours = QStringLiteral("usename = 'tirvanta_app' AND datname = current_database()");
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT bool_and(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity WHERE ")
                                + ours),
                 QStringLiteral("t"));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE ") + ours), QStringLiteral("0"));
        QVERIFY(recordAction(ConnStr[0], QStringLiteral("resent")) > 0);
        QCOMPARE(timesRecorded(QStringLiteral("resent")), 1);
    }

    // The login may sign in to its own database only, and make no temporary tables there.
    void loginReachesOnlyItsOwnDatabase_data()
    {
        QTest::addColumn<QString>("database");
        QTest::newRow("maintenance") << QStringLiteral("postgres");
        QTest::newRow("template1") << QStringLiteral("template1");
        QTest::newRow("the program's template") << QStringLiteral("tirvanta_template");
    }
    void loginReachesOnlyItsOwnDatabase()
    {
        QFETCH(QString, database);
        LoginSession other(database);
        QVERIFY(!other.connected());
        QVERIFY2(other.error().contains(QStringLiteral("permission denied")), qPrintable(other.error()));

    }
    void noDatabaseIsOpenToEveryRole()
    {
        // Test databases are made (and closed) as each test starts: those others are left out.
        QCOMPARE(TestDb::scalar(QStringLiteral(
                     "SELECT coalesce(string_agg(datname, ','), '') FROM pg_database "
                     "WHERE (datname NOT LIKE 't\\_%' OR datname = current_database()) "
                     "AND (has_database_privilege('public', oid, 'CONNECT') OR has_database_privilege('public', oid, 'TEMP'))")),
                 QString());
        LoginSession own(TestDb::name());
        QVERIFY2(own.connected(), qPrintable(own.error()));
        QCOMPARE(own.run("CREATE TEMP TABLE scratch (a integer)"), QStringLiteral("42501"));
    }

    void connectionFailureIsToldApart()
    {
        // A closed port on loopback, with a password that must not leak into the message.
        const QString conn = ConnectionInfo::build(QStringLiteral("S3cret-Pw"), QStringLiteral("tirvanta_app"),
                                                   TestDb::name(), QStringLiteral("127.0.0.1,1"));
        StoredProc sp(conn);
        sp.setProcName(QStringLiteral("SP_Test_List"));
        sp.addParam(QStringLiteral("@N"), FieldType::Integer, ParamDir::In, 0, 1);
        QVERIFY(!sp.tryOpen());
        QCOMPARE(sp.lastError()->kind(), DbError::Kind::Connection);
        QVERIFY(!sp.lastError()->message().contains(QStringLiteral("S3cret-Pw")));

        // A wrong password is a connection failure as well, and says nothing of the password.
        const QString wrong = ConnectionInfo::build(QStringLiteral("S3cret-Pw"), QStringLiteral("tirvanta_app"),
                                                    TestDb::name(), qEnvironmentVariable("TIRVANTA_DB_SERVER"));
        StoredProc denied(wrong);
        denied.setProcName(QStringLiteral("SP_Test_List"));
        QVERIFY(!denied.tryOpen());
        QCOMPARE(denied.lastError()->kind(), DbError::Kind::Connection);
        QVERIFY(!denied.lastError()->message().contains(QStringLiteral("S3cret-Pw")));
    }

    // Settings the shared login gives itself reach every workstation: none of
    // them may change what the program calls or how it reads the answers.
    void loginSettingsLeaveTheProgramAlone()
    {
        LoginSession self(TestDb::name());
        QVERIFY2(self.connected(), qPrintable(self.error()));
        const QByteArray scope = "ALTER ROLE CURRENT_USER IN DATABASE " + TestDb::name().toUtf8();
        QCOMPARE(self.run(scope + " SET search_path = public"), QString());
        QCOMPARE(self.run(scope + " SET DateStyle = 'SQL, DMY'"), QString());
        QCOMPARE(self.run(scope + " SET bytea_output = 'escape'"), QString());
        const auto restore = qScopeGuard([&] {
            self.run(scope + " RESET ALL");
            StoredProc::releaseIdleConnections();
        });
        StoredProc::releaseIdleConnections(); // the settings apply to new sessions
        try {
            outputsAndNulls();
            if (QTest::currentTestFailed())
                return;
            queryReadsRowsByName();
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    // The login may run nothing beyond its own functions: neither large
    // objects nor the extensions' functions.
    void loginCallsNoOtherFunction_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::newRow("lo_create") << QByteArray("SELECT lo_create(0)");
        QTest::newRow("lo_from_bytea") << QByteArray("SELECT lo_from_bytea(0, '\\x00')");
        QTest::newRow("lo_unlink") << QByteArray("SELECT lo_unlink(1)");
        QTest::newRow("crypt") << QByteArray("SELECT public.crypt('a', '$2a$06$abcdefghijklmnopqrstuu')");
        QTest::newRow("gen_salt") << QByteArray("SELECT public.gen_salt('bf')");
        QTest::newRow("digest") << QByteArray("SELECT public.digest('a', 'sha256')");
        QTest::newRow("similarity") << QByteArray("SELECT public.similarity('a', 'b')");
    }
    void loginCallsNoOtherFunction()
    {
        QFETCH(QByteArray, sql);
        LoginSession login(TestDb::name());
        QVERIFY2(login.connected(), qPrintable(login.error()));
        QCOMPARE(login.run(sql), QStringLiteral("42501"));
    }

    void loginRoleRunsNoTableStatement()
    {
        // The program's login has no table rights: only the SP_ functions.
        QCOMPARE(TestDb::scalar(QStringLiteral(
                     "SELECT has_table_privilege('tirvanta_app', 'tirvanta.relateddbs', 'SELECT')")),
                 QStringLiteral("f"));
        QCOMPARE(TestDb::scalar(QStringLiteral(
                     "SELECT has_function_privilege('public', 'tirvanta.\"SP_RelatedDBs_GetAll\"()', 'EXECUTE')")),
                 QStringLiteral("f"));
    }

    // The server keys each workstation's new-call mark on this name: it must
    // survive the server's 63 printable ASCII bytes and stay apart from every other.
    void workstationNames()
    {
        QCOMPARE(StoredProc::workstationName(QStringLiteral("pc-7"), QStringLiteral("ali")), QStringLiteral("ali@pc-7"));
        const QString longMachine = QStringLiteral("reception-desk-") + QString(60, u'x');
        const QStringList names{
            StoredProc::workstationName(longMachine + u'1', QStringLiteral("ali")),
            StoredProc::workstationName(longMachine + u'2', QStringLiteral("ali")),
            StoredProc::workstationName(QStringLiteral("pc-7"), QStringLiteral("علی")),
            StoredProc::workstationName(QStringLiteral("pc-7"), QStringLiteral("رضا")),
            StoredProc::workstationName(QStringLiteral("pc-7"), QStringLiteral("ali\tx")),
        };
        for (const QString &name : names) {
            QVERIFY2(name.size() <= 63, qPrintable(name));
            for (QChar c : name)
                QVERIFY2(c.unicode() >= 0x20 && c.unicode() <= 0x7e, qPrintable(name));
        }
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        QVERIFY(names[0].startsWith(QStringLiteral("ali@reception-desk-")));

        // The server keeps it as it is.
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Test_List"));
        sp.addParam(QStringLiteral("@N"), FieldType::Integer, ParamDir::In, 0, 1);
        sp.open();
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT string_agg(DISTINCT application_name, ',') FROM pg_stat_activity "
                                               "WHERE usename = 'tirvanta_app' AND datname = current_database()")),
                 StoredProc::applicationName());
    }

    void connectionStringForm()
    {
        const QString s = ConnectionInfo::build(QStringLiteral("p"), QStringLiteral("u"), QStringLiteral("d"),
                                                QStringLiteral("host,5433"));
        QCOMPARE(s, QStringLiteral("Provider=SQLOLEDB.1;Password=p;Persist Security Info=True;User ID=u;"
                                   "Initial Catalog=d;Data Source=host,5433"));
        const ConnectionInfo info = ConnectionInfo::parse(s);
        QCOMPARE(info.server, QStringLiteral("host"));
        QCOMPARE(info.port, QStringLiteral("5433"));
        QCOMPARE(info.userId, QStringLiteral("u"));
        QCOMPARE(info.database, QStringLiteral("d"));
    }

    // A value may hold any character: each comes back whole, and none can
    // reach into the next field.
    void connectionStringValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written"); // as it stands in the string
        QTest::newRow("plain") << QStringLiteral("Pa$$w0rd") << QStringLiteral("Pa$$w0rd");
        QTest::newRow("semicolon") << QStringLiteral("ab;cd") << QStringLiteral("\"ab;cd\"");
        QTest::newRow("a field inside") << QStringLiteral("x;User ID=postgres") << QStringLiteral("\"x;User ID=postgres\"");
        QTest::newRow("quote and semicolon") << QStringLiteral("a\";b") << QStringLiteral("\"a\"\";b\"");
        QTest::newRow("leading double quote") << QStringLiteral("\"q") << QStringLiteral("\"\"\"q\"");
        QTest::newRow("leading single quote") << QStringLiteral("\x27q\x27") << QStringLiteral("\"\x27q\x27\"");
        QTest::newRow("equals and spaces") << QStringLiteral(" a=b ") << QStringLiteral(" a=b ");
        QTest::newRow("quote inside") << QStringLiteral("a\"b") << QStringLiteral("a\"b");
        QTest::newRow("Persian") << QStringLiteral("رمز;۱۲") << QStringLiteral("\"رمز;۱۲\"");
    }
    void connectionStringValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        const QString asPassword = ConnectionInfo::build(value, QStringLiteral("u"), QStringLiteral("d"), QStringLiteral("h,1"));
        QCOMPARE(asPassword, QStringLiteral("Provider=SQLOLEDB.1;Password=") + written
                                 + QStringLiteral(";Persist Security Info=True;User ID=u;Initial Catalog=d;Data Source=h,1"));
        const ConnectionInfo a = ConnectionInfo::parse(asPassword);
        QCOMPARE(a.password, value);
        QCOMPARE(a.userId, QStringLiteral("u"));
        QCOMPARE(a.database, QStringLiteral("d"));
        QCOMPARE(a.server, QStringLiteral("h"));
        const ConnectionInfo b = ConnectionInfo::parse(ConnectionInfo::build(QStringLiteral("p"), value, value, QStringLiteral("h")));
        QCOMPARE(b.password, QStringLiteral("p"));
        QCOMPARE(b.userId, value);
        QCOMPARE(b.database, value);
        QCOMPARE(b.server, QStringLiteral("h"));
    }

    // A login whose password holds ";" and quotes signs in with it.
    void passwordWithSemicolonSignsIn()
    {
        const QString password = QStringLiteral("se;mi\"co'lon");
        TestDb::exec(QStringLiteral(
            "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 't_semicolon_login') THEN "
            "CREATE ROLE t_semicolon_login LOGIN; END IF; END $$;"
            "GRANT USAGE ON SCHEMA tirvanta TO t_semicolon_login;"
            "GRANT EXECUTE ON FUNCTION \"SP_Test_List\"(integer) TO t_semicolon_login;"));
        // The password's own quote doubled, as SQL wants it; the statement is the test's, not the program's.
        TestDb::exec(QStringLiteral("ALTER ROLE t_semicolon_login PASSWORD '%1'").arg(QString(password).replace(u'\x27', QStringLiteral("\x27\x27"))));
        TestDb::exec(QStringLiteral("GRANT CONNECT ON DATABASE ") + TestDb::name() + QStringLiteral(" TO t_semicolon_login"));
        StoredProc sp(ConnectionInfo::build(password, QStringLiteral("t_semicolon_login"), TestDb::name(),
                                            qEnvironmentVariable("TIRVANTA_DB_SERVER")));
        sp.setProcName(QStringLiteral("SP_Test_List"));
        sp.addParam(QStringLiteral("@N"), FieldType::Integer, ParamDir::In, 0, 2);
        if (!sp.tryOpen())
            QFAIL(qPrintable(sp.lastError()->message()));
        QCOMPARE(sp.recordCount(), 2);
    }

    void relatedDatabases()
    {
        TRelatedDBs related;
        // The type-0 row points at this database, through the protected form.
        const QString own = related.GetConnectionStr(0);
        QCOMPARE(ConnectionInfo::parse(own).database, TestDb::name());
        QCOMPARE(ConnectionInfo::parse(own).userId, QStringLiteral("tirvanta_app"));
        // An unknown type: the procedure answers NULLs, so all four values are empty.
        QCOMPARE(related.GetConnectionStr(7), ConnectionInfo::build({}, {}, {}, {}));
        QCOMPARE(related.Load(0).DBName, TestDb::name());
        QVERIFY(related.Load(9).DBName.isEmpty());

        auto list = related.GetAll();
        QVERIFY(list);
        QCOMPARE(list->recordCount(), 1);
        QCOMPARE(DecryptText(list->value(QStringLiteral("DBUserID")).toString()), QStringLiteral("tirvanta_app"));
        QCOMPARE(related.ErrHandler.ErrType, short(-1));
        // No backup without a database name, and nothing is sent.
        QVERIFY(!related.CreateBackup(QStringLiteral("/tmp"), 9));
    }

    void relatedDatabasesWhenTheServerIsGone()
    {
        const QByteArray saved = qgetenv("TIRVANTA_DB_SERVER");
        qputenv("TIRVANTA_DB_SERVER", "127.0.0.1,1");
        TRelatedDBs related;
        QCOMPARE(related.GetConnectionStr(0), QString());
        QVERIFY_THROWS_EXCEPTION(DbError, related.GetAll());
        qputenv("TIRVANTA_DB_SERVER", saved);
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstDataAccess)
#include "tst_dataaccess.moc"
