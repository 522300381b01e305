// The command class and the related-database look-ups against the real server.
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"
#include "UnitSecurity.h"

#include <QElapsedTimer>
#include <QTest>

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
            GRANT EXECUTE ON FUNCTION "SP_Test_Echo"(integer, text, numeric, timestamp, bytea), "SP_Test_List"(integer),
                "SP_Test_Fail"(), "SP_Test_Sleep"(integer), "FN_Test_Twice"(integer) TO tirvanta_app;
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

QTEST_GUILESS_MAIN(TstDataAccess)
#include "tst_dataaccess.moc"
