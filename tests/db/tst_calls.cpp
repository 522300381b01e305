// Call lists, the search condition, totals, the live list's person filter, the
// new-call check, traffic, reports and invoices, against the real server.
#include "TestMain.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitCalls.h"
#include "UnitDueDate.h"
#include "UnitRelatedDBs.h"

#include <libpq-fe.h>

#include <QFile>
#include <QHash>
#include <QTest>
#include <QProcess>
#include <QTextStream>

namespace {

// Most fixture calls fall on this day; call 10 lies on the next day and call 11 on the day before,
// so a range of this day must leave them out.
const QDate Day(2024, 5, 1); // a Wednesday, 1403/02/12

QDateTime at(QDate d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); }
// Midnight opening the fixture day; the reports below also take it as the start of a range that
// ends one day later.
QDateTime dayStart() { return at(Day, 0, 0); }
QDateTime dayEnd() { return at(Day, 23, 59); } // as the search page's "to 23:59"

// The values of one column over the whole set, joined by ",".
QString column(const TCalls::ResultSet &set, const char *name)
{
    // Reads cells by row index up to recordCount, so an empty set yields an empty string, which is
    // how the expected lists spell "no rows".
    QStringList values;
    const int c = set->fieldIndex(QString::fromUtf8(name));
    for (int r = 0; r < set->recordCount(); ++r)
        values << set->text(r, c);
    return values.join(u',');
}

QStringList fieldNames(const TCalls::ResultSet &set)
{
    QStringList names;
    // Names in the set's column order, so one comparison pins both the columns and their order.
    for (int c = 0; c < set->fieldCount(); ++c)
        names << set->fieldName(c);
    return names;
}

// The table as text, so a refused condition can be shown to have changed nothing.
QString callsFingerprint()
{
    // Counts the rows and hashes every row's text in id order; any insert, delete or changed value
    // alters the result, so a refused condition that ran anything would show.
    return TestDb::scalar(QStringLiteral("SELECT count(*) || ':' || md5(string_agg(c::text, '|' ORDER BY id)) FROM calls c"));
}

// Fragments as the search page joins them, the second AND without a blank before it; only
// extension 104 is named x, so the search finds its incoming call 8 alone.
const char *WorkedExample = "(C.CallType = 0) AND (C.Extension BETWEEN 100 AND 120)AND (E.ExtensionName = N'x')";
// Dialed numbers of 4 to 9 characters. Call 9's "12345678  " has ten with its blanks but counts as
// eight, so it is found; "101" and "118" are too short.
const char *City = "(LEN(DialedNumber) BETWEEN 4 AND 9)";
// Numbers longer than nine that are not mobile: of the day's calls only call 6's eleven-digit
// number.
const char *InterCity = "NOT (DialedNumber LIKE N'09%' OR DialedNumber LIKE N'9%') AND (LEN(DialedNumber) > 9)";
// Numbers starting with 09 or 9: calls 1 and 5 on the day.
const char *Mobile = "(DialedNumber LIKE N'09%' OR DialedNumber LIKE N'9%')";

// A copy of the program on a workstation of its own: this test executable
// started again with "--workstation MACHINE USER". It signs in under that
// workstation's name and answers each "check" line with the dialed numbers
// of the new calls the check returned.
int runWorkstation(int argc, char *argv[])
{
    // The child needs an application object of its own, since main hands over here before making
    // one.
    QCoreApplication app(argc, argv);
    TestEnvironment::watchModals();
    // Signing in under the workstation's name keeps this copy's place among the notified calls
    // apart from any other copy's; the end of newCallsPerWorkstation shows those names stored as
    // user@machine.
    StoredProc::setApplicationName(StoredProc::workstationName(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])));
    ConnStr[0] = TestDb::appConnectionString();
    QTextStream in(stdin), out(stdout);
    // Each "check" line gets exactly one answer line; any other line, or stdin closed by
    // Workstation::stop, ends the loop and the copy exits with 0.
    for (QString line; in.readLineInto(&line) && line == u"check";) {
        const TCalls::ResultSet set = TCalls().CheckReceiveCall();
        // "error" stands apart from the empty answer that means no new calls.
        out << (set->isOpen() ? column(set, "DialedNumber") : QStringLiteral("error")) << '\n';
        // Flushed so the parent's canReadLine sees the answer now rather than when the buffer
        // fills.
        out.flush();
    }
    return 0;
}

// Drives one child copy: the constructor starts it, check sends one request and returns its one
// reply line, and the destructor stops it, so each copy lives as long as its variable in the test.
struct Workstation
{
    // name is the workstation name the server stores, which the test uses to age that
    // workstation's row in callsnotified.
    QString machine, user, name;
    QProcess process;
    Workstation(const QString &m, const QString &u) : machine(m), user(u), name(StoredProc::workstationName(m, u)) { start(); }
    ~Workstation() { stop(); }
    void start()
    {
        // The child's stderr goes straight to the test's own, leaving stdout for answers only.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same executable with the flag and two arguments, giving the argc of 4 that
        // main needs for child mode.
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--workstation"), machine, user});
        // Throwing leaves the test function at once instead of checking against a process that
        // never ran.
        if (!process.waitForStarted())
            throw std::runtime_error("workstation copy did not start");
    }
    void stop()
    {
        // Closing stdin ends the child's read loop; after ten seconds without an exit it is
        // killed.
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
    }
    // The new process has the same name, so the server still holds its place from before the stop.
    void restart()
    {
        stop();
        start();
    }
    QString check()
    {
        // Waits at most 20 s each time data arrives short of a full line; "no answer" then fails
        // the comparison instead of blocking the test.
        process.write("check\n");
        while (!process.canReadLine())
            if (!process.waitForReadyRead(20000))
                return QStringLiteral("no answer");
        // chopped(1) drops the newline the child writes after each answer.
        return QString::fromUtf8(process.readLine()).chopped(1);
    }
};

} // namespace

// All tests share the fixture written once in initTestCase; a test that adds or changes rows
// removes them again, because later tests compare exact id lists and counts. demoCallsReadBack
// comes last as it moves to a database of its own.
class TstCalls : public QObject
{
    Q_OBJECT

    int m_granted = 0;  // person who may see extensions 101 and 102
    int m_nobody = 0;   // person without grants

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("calls"));
        // setval puts the id sequence at 1000, so calls stored by Insert get ids above the
        // fixture's, and clean-ups remove them with "id > 1000". Call 7 at 23:59:30 lies beyond a
        // range ending at 23:59; call 9's number carries two trailing blanks; extension 105's name
        // holds a quote.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
            INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
            INSERT INTO extension (extensionid, extensionname, extensioncode, extensioncatid) VALUES
                (1, 'مدیر', 101, 1), (2, 'منشی', 102, 1), (3, 'حسابداری', 103, 1), (4, 'x', 104, 1), (5, 'O''Neil', 105, 1);
            INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES
                ('خط ۵', 5, '22334400', 1), ('خط ۶', 6, '02188541206', 1);
            INSERT INTO callcost (callcostprecode, callcostname, timeduration, price, extratime, extraprice, extensioncatid) VALUES
                ('09', 'همراه', 60, 500, 30, 250, 1), ('031', 'اصفهان', 60, 300, 60, 300, 1), ('021', 'تهران', 180, 100, 180, 100, 1);
            INSERT INTO calls (id, calldatetime, calltype, extension, trunk, dialednumber, secduration, cost, command) VALUES
                (1,  '2024-05-01 09:10:00', 1, 101, 5, '09121234567', 155, 1500, ''),
                (2,  '2024-05-01 09:30:00', 0, 102, 6, '22334455',      0,    0, 'NA'),
                (12, '2024-05-01 09:45:00', 0, 103, 5, '26667777',     15,    0, 'NA'),
                (3,  '2024-05-01 10:00:00', 2, 103, 0, '101',          70,    0, ''),
                (4,  '2024-05-01 11:00:00', 1, 103, 6, '44556677',    300,  200, ''),
                (5,  '2024-05-01 11:30:00', 0, 101, 5, '09351112233',  95,    0, ''),
                (6,  '2024-05-01 12:00:00', 1, 102, 5, '03112345678',  61,  600, ''),
                (8,  '2024-05-01 13:00:00', 0, 104, 5, '88776655',     40,    0, ''),
                (9,  '2024-05-01 14:00:00', 1, 105, 6, '12345678  ',   30,  100, ''),
                (7,  '2024-05-01 23:59:30', 0, 101, 6, '118',          20,    0, ''),
                (10, '2024-05-02 08:00:00', 1, 101, 5, '22223333',     10,   50, ''),
                (11, '2024-04-30 17:00:00', 0, 102, 6, '09129998877',   0,    0, 'NA');
            SELECT setval(pg_get_serial_sequence('calls', 'id'), 1000);
            INSERT INTO callslog (logdate, calllog) VALUES
                ('2024-05-01 09:12:35', 'line one'), ('2024-05-01 09:30:40', 'line two'), ('2024-05-02 08:00:10', 'next day');
        )SQL"));
        // RETURNING hands back the server-assigned pid used by the grant below and by the
        // live-list tests.
        m_granted = TestDb::scalar(QStringLiteral("INSERT INTO personnel (userid, passwordhash) VALUES ('granted', 'x') RETURNING pid")).toInt();
        m_nobody = TestDb::scalar(QStringLiteral("INSERT INTO personnel (userid, passwordhash) VALUES ('nobody', 'x') RETURNING pid")).toInt();
        // Grants name extension ids, not codes: ids 1 and 2 are extensions 101 and 102.
        TestDb::exec(QStringLiteral("INSERT INTO extensionpermissions (pid, extensionid) VALUES (%1, 1), (%1, 2)").arg(m_granted));
    }

    void callRowColumns()
    {
        // An empty condition filters nothing; the range alone leaves out calls 10, 11 and 7.
        auto set = TCalls().GetBy(dayStart(), dayEnd(), QString());
        QVERIFY(set->isOpen());
        // The full column list in order, so a renamed, added or moved column shows here.
        QCOMPARE(fieldNames(set), (QStringList{"ID", "CallDateFa", "CallTime", "CallDateTime", "Extension", "ExtensionName", "Trunk",
                                               "TrunkTelNumber", "DialedNumber", "DialedName", "SecDuration", "Duration",
                                               "CallTypeDesc", "CallType", "Command", "Cost", "SurveyResult", "RecordingFile"}));
        // In call order; the call at 23:59:30 belongs to a range that ends "at 23:59".
        QCOMPARE(column(set, "ID"), QStringLiteral("1,2,12,3,4,5,6,8,9,7"));
        set->setRecNo(3); // the internal call 3: extension 103 called 101
        // Rows follow call time, 1, 2, 12, then 3, which is why row 3 holds call 3.
        QCOMPARE(set->value(QStringLiteral("CallDateFa")).toString(), QStringLiteral("1403/02/12"));
        QCOMPARE(set->value(QStringLiteral("CallTime")).toString(), QStringLiteral("10:00:00"));
        QCOMPARE(set->value(QStringLiteral("CallDateTime")).toDateTime(), at(Day, 10, 0));
        QCOMPARE(set->value(QStringLiteral("ExtensionName")).toString(), QStringLiteral("حسابداری"));
        // For an internal call the dialed name is the catalogue name of the extension dialed, 101
        // here.
        QCOMPARE(set->value(QStringLiteral("DialedName")).toString(), QStringLiteral("مدیر"));
        // Internal calls carry trunk 0.
        QCOMPARE(set->value(QStringLiteral("Trunk")).toInt(), 0);
        // 70 seconds written as unpadded hours, then two-digit minutes and seconds.
        QCOMPARE(set->value(QStringLiteral("Duration")).toString(), QStringLiteral("0h01m10s"));
        QCOMPARE(set->value(QStringLiteral("CallTypeDesc")).toString(), QStringLiteral("داخلی"));
        set->setRecNo(0); // the outgoing call 1
        QCOMPARE(set->value(QStringLiteral("TrunkTelNumber")).toString(), QStringLiteral("22334400"));
        QCOMPARE(set->value(QStringLiteral("Cost")).value<Currency>(), Currency::fromInt(1500));
        QCOMPARE(set->value(QStringLiteral("CallType")).toInt(), 1);
        // This database has no address book entry for call 1's mobile number, so it gets no name.
        QCOMPARE(set->value(QStringLiteral("DialedName")).toString(), QString());
        set->setRecNo(1);
        // Row 1 is call 2, stored with command NA.
        QCOMPARE(set->value(QStringLiteral("Command")).toString(), QStringLiteral("NA"));
    }

    void searchConditions_data()
    {
        // Each condition is written as the search page writes it; the server checks it against its
        // grammar, and the expected ids come back in call time order.
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("ids");
        QTest::newRow("worked example") << WorkedExample << "8";
        QTest::newRow("call type, trailing blank") << "(C.CallType = 1) " << "1,4,6,9";
        // The comma before the closing bracket is tolerated: the list reads as 101 and 103.
        QTest::newRow("extension list, last comma") << "(C.Extension IN (101,103,))" << "1,12,3,4,5,7";
        QTest::newRow("extension") << "(C.Extension = 102)" << "2,6";
        QTest::newRow("trunk list") << "(C.Trunk IN (6))" << "2,4,9,7";
        QTest::newRow("trunk range") << "(C.Trunk BETWEEN 5 AND 5)" << "1,12,5,6,8";
        QTest::newRow("trunk number fragment") << "(T.TrunkTelNumber LIKE N'%541%')" << "2,4,9,7";
        QTest::newRow("dialled fragment") << "(C.DialedNumber LIKE N'%1234%')" << "1,6,9";
        // "_" matches any one character: only call 2's 22334455 has a digit after 2233445.
        QTest::newRow("underscore is a wildcard") << "(C.DialedNumber LIKE N'%2233445_%')" << "2";
        // The backslash is taken as a plain character, so no number matches.
        QTest::newRow("a backslash escapes nothing") << "(C.DialedNumber LIKE N'0912\\1234567')" << "";
        QTest::newRow("duration") << "(C.SecDuration >=60)" << "1,3,4,5,6";
        QTest::newRow("cost") << "(C.Cost >500)" << "1,6";
        // Non-zero duration leaves out call 2; cost under 100 then leaves out calls 1, 4, 6 and 9.
        QTest::newRow("two operators") << "(C.SecDuration <>0)AND (C.Cost <100)" << "12,3,5,8,7";
        QTest::newRow("city, trailing blanks not counted") << City << "2,12,4,8,9";
        QTest::newRow("inter-city") << InterCity << "6";
        QTest::newRow("mobile") << Mobile << "1,5";
        QTest::newRow("incoming from mobiles") << QString(QStringLiteral("(C.CallType = 0) AND ") + QLatin1String(Mobile)) << "5";
        // Keywords and names are matched regardless of letter case.
        QTest::newRow("any letter case") << "(c.extension in (101)) and (c.calltype = 1)" << "1";
        QTest::newRow("doubled quote in a name") << "(E.ExtensionName = N'O''Neil')" << "9";
        // Blanks after the typed name do not count: 'x  ' finds extension 104.
        QTest::newRow("name with trailing blanks") << "(E.ExtensionName = N'x  ')" << "8";
        // All fragments together still leave call 8: incoming, extension 104 named x, trunk 5, 40
        // s, no cost, eight digits.
        QTest::newRow("every box") << "(C.CallType = 0) AND (C.Extension IN (101,104))AND (E.ExtensionName = N'x')AND (C.Trunk = 5)"
                                      "AND (T.TrunkTelNumber LIKE N'%2233%')AND (C.DialedNumber LIKE N'%8877%')AND (C.SecDuration >30)"
                                      "AND (C.Cost <1)AND (LEN(DialedNumber) BETWEEN 4 AND 9)" << "8";
    }

    void searchConditions()
    {
        QFETCH(QString, criteria);
        QFETCH(QString, ids);
        auto set = TCalls().GetBy(dayStart(), dayEnd(), criteria);
        // On failure the server's message is printed with it.
        QVERIFY2(set->isOpen(), set->lastError() ? qPrintable(set->lastError()->message()) : "");
        QCOMPARE(column(set, "ID"), ids);
    }

    // The catalogue may hold a name with blanks after it (typed so, or from an
    // older program); the page's condition, typed without them, still finds it.
    void storedNameWithTrailingBlanks()
    {
        // Extension 6's name ends in two blanks; call 13 is made on it.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extension (extensionid, extensionname, extensioncode, extensioncatid) VALUES (6, 'پشتیبانی  ', 106, 1);
            INSERT INTO calls (id, calldatetime, calltype, extension, trunk, dialednumber, secduration, cost, command) VALUES
                (13, '2024-05-01 13:00:00', 1, 106, 5, '22110000', 20, 0, '');
        )SQL"));
        // The guard removes both rows when the function returns, even after a failed comparison,
        // so other tests keep their expected lists.
        const auto cleanup = qScopeGuard([] {
            TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id = 13; DELETE FROM extension WHERE extensionid = 6;"));
        });
        auto set = TCalls().GetBy(dayStart(), dayEnd(), QStringLiteral("(E.ExtensionName = N'پشتیبانی')"));
        QVERIFY2(set->isOpen(), set->lastError() ? qPrintable(set->lastError()->message()) : "");
        QCOMPARE(column(set, "ID"), QStringLiteral("13"));
    }

    void refusedConditions_data()
    {
        // Each condition breaks the grammar in one way: an unbalanced quote, OR, comments, a
        // second statement, function calls, a subquery, another table, an incomplete or empty
        // value, a range in a list, an empty list, an eleven-digit number, a negative, a misplaced
        // or missing AND, unclosed text, the fixed length fragment with other bounds, and text
        // where a number belongs.
        QTest::addColumn<QString>("criteria");
        QTest::newRow("quote in a name") << "(E.ExtensionName = N'O'Neil')";
        QTest::newRow("pasted OR") << "(C.Extension = 1) OR (1=1)";
        QTest::newRow("OR between fragments") << "(C.Extension = 101) OR (C.Extension > 0)";
        QTest::newRow("comment") << "(C.Extension = 101) -- AND (C.CallType = 0)";
        QTest::newRow("block comment") << "(C.Extension = 101) /* x */";
        QTest::newRow("statement after") << "(C.Extension = 101); DELETE FROM calls";
        QTest::newRow("quote then statement") << "(E.ExtensionName = N'x'); DELETE FROM calls; --')";
        QTest::newRow("function call") << "(C.Extension = pg_sleep(1))";
        QTest::newRow("function as fragment") << "(len(C.DialedNumber) > 3)";
        QTest::newRow("subquery") << "(C.Extension IN (SELECT extensioncode FROM extension))";
        QTest::newRow("other table") << "(P.UserID = N'admin')";
        QTest::newRow("open range") << "(C.Extension BETWEEN 100 AND )";
        QTest::newRow("empty value") << "(C.Extension = )";
        QTest::newRow("range inside a list") << "(C.Extension IN (100,105-110))";
        QTest::newRow("empty list") << "(C.Extension IN ())";
        QTest::newRow("number too large") << "(C.Extension = 99999999999)";
        QTest::newRow("negative") << "(C.SecDuration > -1)";
        QTest::newRow("dangling AND") << "(C.Extension = 101)AND ";
        QTest::newRow("leading AND") << "AND (C.Extension = 101)";
        QTest::newRow("missing AND") << "(C.Extension = 101)(C.CallType = 0)";
        QTest::newRow("unclosed text") << "(C.DialedNumber LIKE N'%12";
        QTest::newRow("changed fixed fragment") << "(LEN(DialedNumber) BETWEEN 1 AND 99)";
        QTest::newRow("text for a number") << "(C.Cost > N'1')";
    }

    // A condition outside the grammar is an error: the lists read empty, the
    // totals are zero, and nothing changes.
    void refusedConditions()
    {
        QFETCH(QString, criteria);
        const QString before = callsFingerprint();
        TCalls calls;
        // The three lists that take a condition all get the same refused text.
        TCalls::ResultSet sets[] = {calls.GetBy(dayStart(), dayEnd(), criteria), calls.GetMissCalls(dayStart(), dayEnd(), criteria),
                                    calls.GetAnsweredCalls(dayStart(), dayEnd(), criteria)};
        for (const auto &set : sets) {
            QVERIFY(!set->isOpen());
            QVERIFY(set->eof());
            QVERIFY(set->lastError());
            // Database kind: the server refused the text, not TCalls, unlike the over-long case
            // below.
            QCOMPARE(set->lastError()->kind(), DbError::Kind::Database);
        }
        // The totals of a refused condition read as zero counts and empty durations.
        const TCallStats totals = calls.GetStatsBy(dayStart(), dayEnd(), criteria);
        QCOMPARE(totals.DayCalls, 0);
        QCOMPARE(totals.CallsDuration, QString());
        // An unchanged fingerprint shows that nothing after a refused condition, such as a DELETE,
        // was run.
        QCOMPARE(callsFingerprint(), before);
    }

    void overLongCondition()
    {
        // The fragment is 19 characters and each repeat adds 23: after twenty repeats the text
        // holds 479, after twenty-one 502, the first length over 500.
        QString criteria = QStringLiteral("(C.Extension = 101)");
        while (criteria.size() <= 500)
            criteria += QStringLiteral("AND (C.Extension = 101)");
        // The command refuses it before sending...
        auto set = TCalls().GetBy(dayStart(), dayEnd(), criteria);
        QVERIFY(!set->isOpen());
        // Parameter kind: TCalls refuses the text before anything reaches the server.
        QCOMPARE(set->lastError()->kind(), DbError::Kind::Parameter);
        // ...and so does the server, for a caller that does not check.
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Calls_GetByCriteria"));
        sp.addParam(QStringLiteral("@FromDate"), FieldType::DateTime, ParamDir::In, 0, dayStart());
        sp.addParam(QStringLiteral("@ToDate"), FieldType::DateTime, ParamDir::In, 0, dayEnd());
        sp.addParam(QStringLiteral("@Criteria"), FieldType::WideString, ParamDir::In, 0, criteria);
        QVERIFY(!sp.tryOpen());
        // 22001 is PostgreSQL's state for string data that would be right-truncated.
        QCOMPARE(sp.lastError()->sqlState(), QStringLiteral("22001"));
        // The same condition within 500 characters runs.
        criteria.truncate(criteria.lastIndexOf(QStringLiteral("AND"), 499));
        QCOMPARE(column(TCalls().GetBy(dayStart(), dayEnd(), criteria), "ID"), QStringLiteral("1,5,7"));
    }

    // A search of numbers only keeps its statement prepared on the connection
    // and runs it by name. Run on one session of the program's login: a
    // statement prepared there beforehand under that name is not what runs,
    // the kept plan answers any range and sees calls stored since, and a
    // connection keeps at most 32 of them.
    void searchPlansKeptForTheConnection()
    {
        // A session of the app's login opened directly through libpq, apart from StoredProc's
        // connections, since prepared statements exist only in the session that prepared them.
        const ConnectionInfo info = ConnectionInfo::parse(ConnStr[0]);
        const QByteArray host = info.server.toUtf8(), port = info.port.toUtf8(), db = TestDb::name().toUtf8(),
                         user = info.userId.toUtf8(), password = info.password.toUtf8();
        const char *keys[] = {"host", "port", "dbname", "user", "password", "passfile", nullptr};
        // passfile /dev/null keeps libpq from reading a password file, so the password given is
        // the one used.
        const char *values[] = {host.constData(), port.constData(), db.constData(), user.constData(), password.constData(),
                                "/dev/null", nullptr};
        PGconn *conn = PQconnectdbParams(keys, values, 0);
        // The session is closed however the function is left.
        const auto closing = qScopeGuard([conn] { PQfinish(conn); });
        QCOMPARE(PQstatus(conn), CONNECTION_OK);
        // The ids a statement returns, or its error.
        auto ids = [conn](const QString &sql) {
            // Runs one statement and returns its first column joined by commas, empty for commands
            // such as PREPARE, or the error text when it fails.
            PGresult *r = PQexec(conn, sql.toUtf8().constData());
            QStringList out;
            if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
                out << QStringLiteral("error: ") + QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            for (int i = 0; i < PQntuples(r); ++i)
                out << QString::fromUtf8(PQgetvalue(r, i, 0));
            PQclear(r);
            return out.join(u',');
        };
        auto search = [&](const QString &from, const QString &to, const QString &criteria) {
            // Calls the search function by its schema-qualified name with the values written into
            // the text; the conditions used here hold no quotes.
            return ids(QStringLiteral("SELECT \"ID\" FROM tirvanta.\"SP_Calls_GetByCriteria\"('%1', '%2', '%3')").arg(from, to, criteria));
        };
        const QString criteria = QStringLiteral("(C.Extension = 101)");
        // The name the test expects the server to give this condition's statement: the prefix plus
        // the md5 of the statement calls_search_query builds for it.
        const QString name = TestDb::scalar(
            QStringLiteral("SELECT 'tirvanta_search_' || md5((tirvanta.calls_search_query('%1', 0)).statement)").arg(criteria));
        // A statement of that name with a body returning 42, prepared before any search, succeeds.
        QCOMPARE(ids(QStringLiteral("PREPARE %1(timestamp, timestamp, text[]) AS SELECT 42").arg(name)), QString());
        // The search still returns the real calls of extension 101 on the day.
        QCOMPARE(search(QStringLiteral("2024-05-01 00:00"), QStringLiteral("2024-05-01 23:59"), criteria), QStringLiteral("1,5,7"));
        // Afterwards no statement of that name with the 42 body remains in the session.
        QCOMPARE(ids(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name = '%1' AND statement LIKE '%SELECT 42'").arg(name)),
                 QStringLiteral("0"));
        // The same statement, another range, then a call stored since.
        QCOMPARE(search(QStringLiteral("2024-05-01 10:00"), QStringLiteral("2024-05-02 23:59"), criteria), QStringLiteral("5,7,10"));
        TestDb::exec(QStringLiteral("INSERT INTO calls (id, calldatetime, calltype, extension, trunk, dialednumber, secduration) "
                                    "VALUES (14, '2024-05-01 12:30:00', 0, 101, 5, '22110000', 20)"));
        const auto cleanup = qScopeGuard([] { TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id = 14")); });
        // Call 14 at 12:30 falls between call 5 at 11:30 and call 7 at 23:59:30, so the kept
        // statement sees rows stored after it was prepared.
        QCOMPARE(search(QStringLiteral("2024-05-01 10:00"), QStringLiteral("2024-05-02 23:59"), criteria), QStringLiteral("5,14,7,10"));
        // generic_plans counts runs on the statement's generic plan; at least two shows the kept
        // plan answered both later searches.
        QVERIFY(ids(QStringLiteral("SELECT generic_plans FROM pg_prepared_statements WHERE name = '%1'").arg(name)).toInt() >= 2);
        // Forty conditions, each with another extension, make forty other statements; none of
        // those extensions has calls.
        for (int extension = 200; extension < 240; ++extension)
            QCOMPARE(search(QStringLiteral("2024-05-01 00:00"), QStringLiteral("2024-05-01 23:59"),
                            QStringLiteral("(C.Extension = %1)").arg(extension)), QString());
        const int kept = ids(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name LIKE 'tirvanta_search_%'")).toInt();
        // With forty-one different statements run, at most 32 remain kept in the session.
        QVERIFY2(kept > 0 && kept <= 32, qPrintable(QString::number(kept)));
    }

    void missedAndAnswered()
    {
        TCalls calls;
        // Missed are the incoming calls with command NA on the day: 2 and 12, call 12 despite its
        // 15 seconds; call 11 lies outside the day.
        QCOMPARE(column(calls.GetMissCalls(dayStart(), dayEnd(), QString()), "ID"), QStringLiteral("2,12"));
        // Answered are the other incoming calls of the day: 5, 8 and 7.
        QCOMPARE(column(calls.GetAnsweredCalls(dayStart(), dayEnd(), QString()), "ID"), QStringLiteral("5,8,7"));
        QCOMPARE(column(calls.GetMissCalls(dayStart(), dayEnd(), QStringLiteral("(C.CallType = 0) ")), "ID"),
                 QStringLiteral("2,12"));
        // The condition narrows the answered calls to extension 101: 5 and 7.
        QCOMPARE(column(calls.GetAnsweredCalls(dayStart(), dayEnd(), QStringLiteral("(C.Extension = 101)")), "ID"),
                 QStringLiteral("5,7"));
    }

    void totalsAgreeWithLists_data()
    {
        QTest::addColumn<QString>("criteria");
        // The empty condition and the one matching nothing mark the edges; the latter must give
        // zero counts and 0h00m00s durations.
        QTest::newRow("all") << QString();
        QTest::newRow("incoming") << "(C.CallType = 0) ";
        QTest::newRow("extensions") << "(C.Extension IN (101,102))";
        QTest::newRow("city") << City;
        QTest::newRow("nothing") << "(C.Extension = 999)";
    }

    void totalsAgreeWithLists()
    {
        QFETCH(QString, criteria);
        TCalls calls;
        auto all = calls.GetBy(dayStart(), dayEnd(), criteria);
        auto missed = calls.GetMissCalls(dayStart(), dayEnd(), criteria);
        auto answered = calls.GetAnsweredCalls(dayStart(), dayEnd(), criteria);
        const TCallStats t = calls.GetStatsBy(dayStart(), dayEnd(), criteria);
        // Counts and seconds per call type, indexed by CallType: 0 incoming, 1 outgoing, 2
        // internal.
        int byType[3] = {0, 0, 0};
        qint64 seconds[3] = {0, 0, 0};
        for (int r = 0; r < all->recordCount(); ++r) {
            const int type = all->value(r, all->fieldIndex(QStringLiteral("CallType"))).toInt();
            ++byType[type];
            seconds[type] += all->value(r, all->fieldIndex(QStringLiteral("SecDuration"))).toInt();
        }
        auto text = [](qint64 s) {
            // Hours unpadded, minutes and seconds in two digits: 155 s gives 0h02m35s.
            return QStringLiteral("%1h%2m%3s").arg(s / 3600).arg(s / 60 % 60, 2, 10, QChar(u'0')).arg(s % 60, 2, 10, QChar(u'0'));
        };
        QCOMPARE(t.DayCalls, all->recordCount());
        QCOMPARE(t.DayInCalls, byType[0]);
        QCOMPARE(t.DayOutCalls, byType[1]);
        QCOMPARE(t.DayInternalCalls, byType[2]);
        QCOMPARE(t.DayMissCalls, missed->recordCount());
        // The totals hold no answered count; incoming minus missed must equal the answered list.
        QCOMPARE(t.DayInCalls - t.DayMissCalls, answered->recordCount());
        QCOMPARE(t.CallsDuration, text(seconds[0] + seconds[1] + seconds[2]));
        QCOMPARE(t.InCallsDuration, text(seconds[0]));
        QCOMPARE(t.OutCallsDuration, text(seconds[1]));
        QCOMPARE(t.InternalCallsDuration, text(seconds[2]));
    }

    void todaysCounters()
    {
        const TCallStats s = TCalls().GetStats(at(Day, 15, 0));
        // GetStats counts the whole calendar day of the moment given, so call 7 at 23:59:30 counts
        // at 15:00: five incoming (2, 12, 5, 8, 7), four outgoing (1, 4, 6, 9), one internal (3),
        // two missed (2, 12).
        QCOMPARE(s.DayCalls, 10);
        QCOMPARE(s.DayInCalls, 5);
        QCOMPARE(s.DayOutCalls, 4);
        QCOMPARE(s.DayInternalCalls, 1);
        QCOMPARE(s.DayMissCalls, 2);
        QCOMPARE(s.CallsDuration, QString()); // the counters carry no durations
    }

    void liveListFollowsGrants()
    {
        TCalls calls;
        // The range ends at 23:59:59, so call 7 is included here, unlike in the search lists.
        auto mine = calls.GetAll(dayStart(), at(Day, 23, 59, 59), m_granted);
        QCOMPARE(column(mine, "ID"), QStringLiteral("7,6,5,2,1")); // extensions 101 and 102, newest first
        auto none = calls.GetAll(dayStart(), at(Day, 23, 59, 59), m_nobody);
        QVERIFY(none->isOpen());
        QCOMPARE(none->recordCount(), 0);
        // Granting one more extension shows its calls at the next refresh.
        TestDb::exec(QStringLiteral("INSERT INTO extensionpermissions (pid, extensionid) VALUES (%1, 4)").arg(m_nobody));
        QCOMPARE(column(calls.GetAll(dayStart(), at(Day, 23, 59, 59), m_nobody), "ID"), QStringLiteral("8"));
        // Takes the grant back so the person is again without grants for later tests.
        TestDb::exec(QStringLiteral("DELETE FROM extensionpermissions WHERE pid = %1").arg(m_nobody));
    }

    void receivedLines()
    {
        // At 18:00 the day's two log lines come back; the line stored on the next day does not.
        QCOMPARE(column(TCalls().GetLogs(at(Day, 18, 0)), "CallLog"), QStringLiteral("line one,line two"));
    }

    // Each workstation is told of each new incoming call once. Two copies of
    // the program run as processes of their own, on "two machines": each
    // connects under its workstation's name and checks when asked.
    void newCallsPerWorkstation()
    {
        // The same user on two machines gives two names and so two separate places on the server.
        Workstation a(QStringLiteral("pc-reception"), QStringLiteral("sara"));
        Workstation b(QStringLiteral("pc-manager"), QStringLiteral("sara"));
        // A workstation's first check starts from the newest call.
        QCOMPARE(a.check(), QString());
        QCOMPARE(b.check(), QString());

        TCalls in1, out, in2, in3, in4, in5, in6, internal;
        // A raw line: date, time, I, O or N for incoming, outgoing or internal, extension, trunk,
        // number, duration, and NA for a missed call.
        QVERIFY(in1.Insert(QStringLiteral("2024/05/01 15:00:00 I 101 5 09121110000 0:00:10")));
        QVERIFY(out.Insert(QStringLiteral("2024/05/01 15:00:05 O 102 5 22220000 0:00:20")));
        QVERIFY(in2.Insert(QStringLiteral("2024/05/01 15:00:09 I 102 6 22221111 0:00:00 NA")));
        // The ids lie above the 1000 set by the fixture's setval and grow in insert order.
        QVERIFY(in1.ID > 1000 && out.ID > in1.ID && in2.ID > out.ID);
        // Only the incoming calls are announced, the missed one included; the outgoing call is
        // not.
        QCOMPARE(a.check(), QStringLiteral("09121110000,22221111"));
        // A call already told is not told again.
        QCOMPARE(a.check(), QString());
        QVERIFY(in3.Insert(QStringLiteral("2024/05/01 15:01:00 I 103 5 22223333 0:01:00")));
        // b has not checked since its first check, so it gets all three incoming calls at once.
        QCOMPARE(b.check(), QStringLiteral("09121110000,22221111,22223333"));
        QCOMPARE(a.check(), QStringLiteral("22223333"));
        QCOMPARE(b.check(), QString());
        // Internal calls are not announced.
        QVERIFY(internal.Insert(QStringLiteral("2024/05/01 15:02:00 N 101 0 104 0:00:05")));
        QCOMPARE(a.check(), QString());

        // Restarted within the catch-up window: told of what came in between, once.
        a.restart();
        QVERIFY(in4.Insert(QStringLiteral("2024/05/01 15:03:00 I 101 5 22224444 0:00:30")));
        QCOMPARE(a.check(), QStringLiteral("22224444"));
        QCOMPARE(a.check(), QString());

        // After a longer pause a workstation resumes from the newest call
        // instead of being told of everything it missed.
        TestDb::exec(QStringLiteral("UPDATE callsnotified SET checkdate = checkdate - interval '2 minutes' WHERE appname = '%1'")
                         .arg(b.name));
        QVERIFY(in5.Insert(QStringLiteral("2024/05/01 15:04:00 I 101 5 22225555 0:00:30")));
        QCOMPARE(b.check(), QString());
        QVERIFY(in6.Insert(QStringLiteral("2024/05/01 15:05:00 I 101 5 22226666 0:00:30")));
        QCOMPARE(b.check(), QStringLiteral("22226666"));
        // a's last check is recent, so it gets both calls it has not seen.
        QCOMPARE(a.check(), QStringLiteral("22225555,22226666"));

        // Over a minute of checks with nothing new, eleven seconds between
        // them as far as the stored check time can tell: it keeps up, so the
        // call after the quiet spell is announced, not taken for a catch-up.
        const auto elevenSecondsPass = [&] {
            TestDb::exec(QStringLiteral("UPDATE callsnotified SET checkdate = checkdate - interval '11 seconds' WHERE appname = '%1'")
                             .arg(a.name));
        };
        // Six shifts of 11 s add up to 66 s, over a minute, yet each quiet check still counts as
        // keeping up, so the gap judged at the last check is 11 s.
        for (int step = 0; step < 5; ++step) {
            elevenSecondsPass();
            QCOMPARE(a.check(), QString());
        }
        elevenSecondsPass();
        TCalls in7;
        QVERIFY(in7.Insert(QStringLiteral("2024/05/01 15:06:00 I 101 5 22227777 0:00:30")));
        QCOMPARE(a.check(), QStringLiteral("22227777"));

        // Exactly two workstation rows exist, named user@machine.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT string_agg(appname, ',' ORDER BY appname) FROM callsnotified")),
                 QStringLiteral("sara@pc-manager,sara@pc-reception"));
        // Removes the calls and raw lines this test stored, on which later tests' id lists depend.
        TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id > 1000; DELETE FROM callslog WHERE calllog LIKE '2024/05/01 15:%'"));
    }

    void insertStoresLineAndCall()
    {
        TCalls call;
        // 0:02:35 is 155 s; on the 09 tariff the 95 s past the first minute are four started 30 s
        // steps, so 500 + 4 × 250 = 1500.
        QVERIFY(call.Insert(QStringLiteral("2024/05/03 10:15:23 O 101 5 09121234567 0:02:35")));
        // GetLast returns the call just stored.
        auto last = TCalls().GetLast();
        QCOMPARE(column(last, "ID"), QString::number(call.ID));
        QCOMPARE(column(last, "CallDateFa"), QStringLiteral("1403/02/14"));
        QCOMPARE(column(last, "SecDuration"), QStringLiteral("155"));
        // The "09" tariff: 500 for the first 60 s, 250 for each started 30 s more.
        QCOMPARE(last->value(0, last->fieldIndex(QStringLiteral("Cost"))).value<Currency>(), Currency::fromInt(1500));
        // A local number is priced with the area code of its trunk's number ("021").
        TCalls local;
        // Trunk 6's number starts with 021, whose tariff is 100 for the first 180 s and 100 per
        // further started 180 s: 240 s gives 200.
        QVERIFY(local.Insert(QStringLiteral("2024/05/03 10:20:00 O 101 6 88001122 0:04:00")));
        last = TCalls().GetLast();
        QCOMPARE(last->value(0, last->fieldIndex(QStringLiteral("Cost"))).value<Currency>(), Currency::fromInt(200));
        // The raw lines are kept under the moment they arrived (the server's
        // clock stamps them); the day's list finds each under its own day.
        for (const char *line : {"2024/05/03 10:15:23 O 101 5 09121234567 0:02:35", "2024/05/03 10:20:00 O 101 6 88001122 0:04:00"}) {
            // Reads the arrival stamp the server gave the line, as ISO text.
            const QDateTime arrived = QDateTime::fromString(
                TestDb::scalar(QStringLiteral("SELECT to_char(logdate, 'YYYY-MM-DD\"T\"HH24:MI:SS') FROM callslog WHERE calllog = '%1'")
                                   .arg(QLatin1String(line))),
                Qt::ISODate);
            QVERIFY2(arrived.isValid(), line);
            // GetLogs at that moment must include the line, whichever day the line itself names.
            QVERIFY2(column(TCalls().GetLogs(arrived), "CallLog").split(u',').contains(QLatin1String(line)), line);
        }

        const int before = call.ID;
        // A line that does not parse is refused and leaves ID as it was.
        QVERIFY(!call.Insert(QStringLiteral("not a call line")));
        QCOMPARE(call.ID, before);
        TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id > 1000"));
    }

    void deleteCall()
    {
        // Id 500 lies below 1000, apart from the calls Insert stores; Delete removes it itself.
        TestDb::exec(QStringLiteral("INSERT INTO calls (id, calldatetime, calltype, extension) VALUES (500, '2020-01-01 10:00', 0, 101)"));
        TCalls call;
        call.ID = 500;
        QVERIFY(call.Delete());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM calls WHERE id = 500")), QStringLiteral("0"));
        // Delete reports whether a row went, so a second delete of the same id is false.
        QVERIFY(!call.Delete()); // no such call any more
        call.ID = 0;
        // Id 0 matches no call and is refused too.
        QVERIFY(!call.Delete());
    }

    // Lists that nothing in the program calls still answer in shape.
    void listsWithoutCaller()
    {
        TCalls calls;
        // GetFrom gives the calls with ids from the one given up, in id order: 11 and 12, since
        // earlier tests removed the calls above 1000.
        QCOMPARE(column(calls.GetFrom(11), "ID"), QStringLiteral("11,12"));
        QCOMPARE(column(calls.GetLast(), "ID"), QStringLiteral("12"));
        // The range is [start, start + 1 day), the fixture day.
        auto perType = calls.GetStatsReport(dayStart(), dayStart().addDays(1));
        QCOMPARE(fieldNames(perType), (QStringList{"نوع تماس", "تعداد تماس", "بی پاسخ", "مدت مکالمه", "هزینه مکالمه"}));
        QCOMPARE(column(perType, "نوع تماس"), QStringLiteral("ورودی,خروجی,داخلی"));
        QCOMPARE(column(perType, "تعداد تماس"), QStringLiteral("5,4,1"));
        QCOMPARE(column(perType, "بی پاسخ"), QStringLiteral("2,0,0"));
        // The column's values are joined by commas that also appear inside a value: incoming 0,
        // outgoing 1500 + 200 + 600 + 100 shown as 2,400, internal 0.
        QCOMPARE(column(perType, "هزینه مکالمه"), QStringLiteral("0,2,400,0"));
    }

    // The daily counts behind the counters and the traffic charts follow
    // every kind of change to the calls.
    void dailyCountsFollowChanges()
    {
        // Counts per day and type recomputed from calls, with the missed count taken from calls'
        // missed column.
        const QString recount = QStringLiteral(
            "SELECT coalesce(string_agg(day || '/' || calltype || '/' || cnt || '/' || missed, ',' ORDER BY day, calltype), '') FROM "
            "(SELECT calldatetime::date AS day, calltype, count(*) AS cnt, count(*) FILTER (WHERE missed) AS missed FROM calls GROUP BY 1, 2) x");
        // The same counts as callsperday keeps them; rows at zero are skipped so only real counts
        // are compared.
        const QString kept = QStringLiteral(
            "SELECT coalesce(string_agg(day || '/' || calltype || '/' || cnt || '/' || missed, ',' ORDER BY day, calltype), '') "
            "FROM callsperday WHERE cnt <> 0");
        QCOMPARE(TestDb::scalar(kept), TestDb::scalar(recount));
        // Four calls on two days, then a move to the next day with NA, a change to incoming with
        // no talk time, and a delete; the kept counts must follow each change.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO calls (id, calldatetime, calltype, extension, secduration, command) VALUES
                (601, '2023-06-01 10:00', 0, 101, 0, 'NA'), (602, '2023-06-01 11:00', 0, 102, 30, ''),
                (603, '2023-06-01 12:00', 1, 101, 60, ''), (604, '2023-06-02 09:00', 2, 103, 10, '');
            UPDATE calls SET calldatetime = calldatetime + interval '1 day', command = 'NA' WHERE id = 602;
            UPDATE calls SET calltype = 0, secduration = 0 WHERE id = 603;
            DELETE FROM calls WHERE id = 604;
        )SQL"));
        QCOMPARE(TestDb::scalar(kept), TestDb::scalar(recount));
        const TCallStats june1 = TCalls().GetStats(at(QDate(2023, 6, 1), 18, 0));
        // The first day keeps calls 601 and 603, both now incoming and missed.
        QCOMPARE(QList<int>({june1.DayCalls, june1.DayInCalls, june1.DayOutCalls, june1.DayMissCalls}), QList<int>({2, 2, 0, 2}));
        // The second day holds only the moved 602, now missed; 604 was deleted.
        QCOMPARE(TCalls().GetStats(at(QDate(2023, 6, 2), 18, 0)).DayMissCalls, 1);
        // Deleting the test's calls must bring callsperday back in line with the recount too.
        TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id > 600 AND id < 700"));
        QCOMPARE(TestDb::scalar(kept), TestDb::scalar(recount));
    }

    void traffic_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<QString>("firstCaption");
        QTest::addColumn<QString>("busyCaption");
        QTest::addColumn<int>("busyIn");
        QTest::addColumn<int>("busyOut");
        // Week and year captions come from the program's own calendar. The month row's day 11
        // holds only call 11, incoming; the year row counts calls 11 and 10 from the neighbouring
        // days with the fixture day's: six incoming and five outgoing.
        const TPersianCalendar cal;
        // Day: hours; 09:00 holds the incoming calls 2 and 12 and the outgoing call 1.
        QTest::newRow("day") << 0 << at(Day, 0, 0) << 24 << "00:00" << "09:00" << 2 << 1;
        // Week from Saturday 27 April: the Wednesday holds every call of the day.
        QTest::newRow("week") << 1 << at(QDate(2024, 4, 27), 0, 0) << 7 << cal.pDay[7] << cal.pDay[4] << 5 << 4;
        // Month: Ordibehesht 1403 has 31 days; day 11 is 30 April.
        QTest::newRow("month") << 2 << at(QDate(2024, 4, 20), 0, 0) << 31 << "01" << "11" << 1 << 0;
        // Year 1403: Ordibehesht holds all fixture calls.
        QTest::newRow("year") << 3 << at(QDate(2024, 3, 20), 0, 0) << 12 << cal.pMonth[1].trimmed() << cal.pMonth[2].trimmed()
                              << 6 << 5;
    }

    // Each slot gives its incoming row and then its outgoing row, zeros included.
    void traffic()
    {
        QFETCH(int, type);
        QFETCH(QDateTime, date);
        QFETCH(int, slotCount);
        QFETCH(QString, firstCaption);
        QFETCH(QString, busyCaption);
        QFETCH(int, busyIn);
        QFETCH(int, busyOut);
        // type picks the span: 0 day, 1 week, 2 month, 3 year.
        auto set = TCalls().GetTrafficReport(date, ushort(type));
        QCOMPARE(set->recordCount(), 2 * slotCount);
        QCOMPARE(set->text(0, set->fieldIndex(QStringLiteral("Caption"))), firstCaption);
        QHash<QString, QPair<int, int>> counts;
        // Rows come in pairs per slot, caption in column 0 and count in column 2.
        for (int r = 0; r < set->recordCount(); r += 2) {
            const QString caption = set->text(r, 0);
            QCOMPARE(set->text(r + 1, 0), caption);
            QCOMPARE(set->value(r, set->fieldIndex(QStringLiteral("CallType"))).toInt(), 0);
            QCOMPARE(set->value(r + 1, set->fieldIndex(QStringLiteral("CallType"))).toInt(), 1);
            counts[caption] = {set->value(r, 2).toInt(), set->value(r + 1, 2).toInt()};
        }
        // Every slot appears under its own caption, zeros included.
        QCOMPARE(counts.size(), slotCount);
        QCOMPARE(counts.value(busyCaption), qMakePair(busyIn, busyOut));
    }

    void trafficOfOneLine()
    {
        TCalls calls;
        // Extension and Trunk on the object choose the line the per-line reports cover.
        calls.Extension = 101;
        calls.Trunk = 6;
        auto ext = calls.GetExtensionTrafficReport(at(Day, 0, 0), TCalls::TrafficDay);
        auto trunk = calls.GetTrunkTrafficReport(at(Day, 0, 0), TCalls::TrafficDay);
        // Twenty-four hours of two rows each; hour h has incoming at row 2h and outgoing at 2h +
        // 1.
        QCOMPARE(ext->recordCount(), 48);
        QCOMPARE(ext->value(2 * 9 + 1, 2).toInt(), 1);  // 09:00 out: call 1
        QCOMPARE(ext->value(2 * 23, 2).toInt(), 1);     // 23:00 in: call 7
        QCOMPARE(trunk->value(2 * 9, 2).toInt(), 1);    // 09:00 in: call 2
        QCOMPARE(trunk->value(2 * 11 + 1, 2).toInt(), 1); // 11:00 out: call 4
        // Type 4 lies outside 0 to 3 and gives a set that is not open.
        QVERIFY(!calls.GetTrafficReport(at(Day, 0, 0), 4)->isOpen());
    }

    void invoices()
    {
        TCalls calls;
        // Extension 101's outgoing calls of the day: call 1, mobile, 155 s, 1500.
        TCallInvoice e = calls.GetInvoice(dayStart(), dayEnd(), 101, 0);
        QCOMPARE(e.TotalCnt, 1);
        QCOMPARE(e.TotalDuration, QStringLiteral("0h02m35s"));
        QCOMPARE(e.TotalCost, Currency::fromInt(1500));
        QCOMPARE(e.CntMobile, 1);
        QCOMPARE(e.CostMobile, Currency::fromInt(1500));
        QCOMPARE(e.CntCity, 0);
        QCOMPARE(e.DurationCity, QStringLiteral("0h00m00s"));
        // Trunk 6: calls 4 (city, 300 s, 200) and 9 (city by its length, 30 s, 100).
        TCallInvoice t = calls.GetInvoice(dayStart(), dayEnd(), 0, 6);
        // Call 9's number counts as city by its length once its blanks are ignored; calls 4 and 9
        // make 300 + 30 s and 200 + 100.
        QCOMPARE(t.TotalCnt, 2);
        QCOMPARE(t.CntCity, 2);
        QCOMPARE(t.DurationCity, QStringLiteral("0h05m30s"));
        QCOMPARE(t.CostCity, Currency::fromInt(300));
        // Everything: one call of each class.
        TCallInvoice all = calls.GetInvoice(dayStart(), dayEnd(), 0, 0);
        QCOMPARE(all.TotalCnt, 4);
        // Of the outgoing calls 1, 4, 6 and 9: 4 and 9 city, 6 inter-city, 1 mobile; costs 1500 +
        // 200 + 600 + 100.
        QCOMPARE(QList<int>({all.CntCity, all.CntOutCity, all.CntMobile}), QList<int>({2, 1, 1}));
        QCOMPARE(all.TotalCost, Currency::fromInt(2400));
        QCOMPARE(all.CostCity + all.CostOutCity + all.CostMobile, all.TotalCost);
        // The invoice counts the outgoing calls of the search on that extension.
        QCOMPARE(e.TotalCnt, calls.GetStatsBy(dayStart(), dayEnd(), QStringLiteral("(C.Extension = 101)")).DayOutCalls);
    }

    void invoiceList_data()
    {
        // An empty list means every extension of the catalogue, 104 included though it made no
        // outgoing call; a comma list may end in a comma; a range a-b includes both ends.
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QString>("rows");
        QTest::newRow("all") << "" << "101,102,103,104,105";
        QTest::newRow("list") << "101,103," << "101,103";
        QTest::newRow("range") << "102-104" << "102,103,104";
        QTest::newRow("one") << "105" << "105";
        QTest::newRow("unknown number") << "999" << "";
        QTest::newRow("not a list") << "10a" << "error";
        QTest::newRow("open range") << "100-" << "error";
    }

    void invoiceList()
    {
        QFETCH(QString, extensions);
        QFETCH(QString, rows);
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Calls_GetInvoiceList;1"));
        sp.addParam(QStringLiteral("@FromDate"), FieldType::DateTime, ParamDir::In, 0, dayStart());
        sp.addParam(QStringLiteral("@ToDate"), FieldType::DateTime, ParamDir::In, 0, dayEnd());
        sp.addParam(QStringLiteral("@Extension"), FieldType::WideString, ParamDir::In, 50, extensions);
        // Failing to open is expected only for the malformed lists.
        if (!sp.tryOpen()) {
            QCOMPARE(QStringLiteral("error"), rows);
            return;
        }
        QStringList numbers;
        for (; !sp.eof(); sp.next()) {
            const int ext = sp.value(QStringLiteral("Extension")).toInt();
            numbers << QString::number(ext);
            // Each row holds the figures of that extension's single invoice.
            const TCallInvoice one = TCalls().GetInvoice(dayStart(), dayEnd(), ext, 0);
            QCOMPARE(sp.value(QStringLiteral("TotalCnt")).toInt(), one.TotalCnt);
            QCOMPARE(sp.value(QStringLiteral("TotalDuration")).toString(), one.TotalDuration);
            QCOMPARE(sp.value(QStringLiteral("TotalCost")).value<Currency>(), one.TotalCost);
            QCOMPARE(sp.value(QStringLiteral("CntCity")).toInt(), one.CntCity);
            QCOMPARE(sp.value(QStringLiteral("DurationOutCity")).toString(), one.DurationOutCity);
            QCOMPARE(sp.value(QStringLiteral("CostMobile")).value<Currency>(), one.CostMobile);
        }
        QCOMPARE(numbers.join(u','), rows);
        QVERIFY(sp.fieldIndex(QStringLiteral("ExtensionName")) >= 0);
    }

    void statisticsReports_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("lines");
        const QString ext = QStringLiteral("شماره داخلی"), name = QStringLiteral("نام داخلی");
        const QString trunk = QStringLiteral("پورت شهری"), tel = QStringLiteral("شماره خط شهری");
        // Rows and order per type: type 2 by call count, type 4 by cost from 1500 down, type 6 by
        // talk time from extension 103's 385 s down.
        QTest::newRow("0") << 0 << QStringList{ext, name, "ورودی", "خروجی", "داخلی", "بی پاسخ", "کل تماسها"} << "101,102,103,104,105";
        QTest::newRow("1") << 1 << QStringList{trunk, tel, "ورودی", "خروجی", "بی پاسخ", "کل تماسها"} << "5,6";
        QTest::newRow("2") << 2 << QStringList{ext, name, "تعداد تماس"} << "101,103,102,104,105";
        QTest::newRow("3") << 3 << QStringList{trunk, tel, "تعداد تماس"} << "5,6";
        QTest::newRow("4") << 4 << QStringList{ext, name, "تعداد تماس خروجی", "هزینه مکالمه"} << "101,102,103,105,104";
        QTest::newRow("5") << 5 << QStringList{trunk, tel, "تعداد تماس خروجی", "هزینه مکالمه"} << "5,6";
        QTest::newRow("6") << 6 << QStringList{ext, name, "تعداد تماس", "مدت مکالمه"} << "103,101,102,104,105";
        QTest::newRow("7") << 7 << QStringList{trunk, tel, "تعداد تماس", "مدت مکالمه"} << "5,6";
    }

    // The columns depend on the type; the grid shows them as they come.
    void statisticsReports()
    {
        QFETCH(int, type);
        QFETCH(QStringList, headers);
        QFETCH(QString, lines);
        // The range covers the fixture day alone.
        auto set = TCalls().GetReports(dayStart(), dayStart().addDays(1), ushort(type));
        QVERIFY2(set->isOpen(), set->lastError() ? qPrintable(set->lastError()->message()) : "");
        QCOMPARE(fieldNames(set), headers);
        QStringList firsts;
        for (int r = 0; r < set->recordCount(); ++r)
            firsts << set->text(r, 0);
        QCOMPARE(firsts.join(u','), lines);
        if (type == 4) { // costs as the grid shows them
            // Costs come as text with a thousands separator.
            QCOMPARE(set->text(0, 3), QStringLiteral("1,500"));
        }
        if (type == 6) {
            QCOMPARE(set->text(0, 3), QStringLiteral("0h06m25s")); // extension 103: 15 + 70 + 300 s
        }
    }

    void singleLineAndCostReports()
    {
        TCalls calls;
        // Type 8 is past the last report and is refused.
        QVERIFY(!calls.GetReports(dayStart(), dayStart().addDays(1), 8)->isOpen());
        calls.Extension = 101;
        // One row per day with calls on extension 101, from the day before to two days after: the
        // fixture day with calls 1, 5, 7 and the next with call 10.
        auto ext = calls.GetExtensionStatsReport(at(QDate(2024, 4, 30), 0, 0), at(QDate(2024, 5, 3), 0, 0));
        QCOMPARE(fieldNames(ext), (QStringList{"تاریخ", "ورودی", "خروجی", "داخلی", "بی پاسخ", "کل تماسها", "مدت مکالمه", "هزینه مکالمه"}));
        QCOMPARE(column(ext, "تاریخ"), QStringLiteral("1403/02/12,1403/02/13"));
        QCOMPARE(column(ext, "کل تماسها"), QStringLiteral("3,1"));
        calls.Trunk = 6;
        auto trunk = calls.GetTrunkStatsReport(at(QDate(2024, 4, 30), 0, 0), at(QDate(2024, 5, 3), 0, 0));
        // Trunk 6 has call 11 the day before and calls 2, 4, 9 and 7 on the day; the missed one of
        // each day is 11 and 2.
        QCOMPARE(column(trunk, "کل تماسها"), QStringLiteral("1,4"));
        QCOMPARE(column(trunk, "بی پاسخ"), QStringLiteral("1,1"));
        // Ten at most; least costly first, or most costly first.
        QCOMPARE(column(calls.GetStatsCosts(dayStart(), dayStart().addDays(1), TCalls::LeastCostly), "شماره داخلی"),
                 QStringLiteral("105,103,102,101"));
        // Extensions ranked by outgoing cost: 101 at 1500, 102 600, 103 200, 105 100; 104 made no
        // outgoing call and is absent, and the Extension and Trunk set above do not narrow the
        // list.
        QCOMPARE(column(calls.GetStatsCosts(dayStart(), dayStart().addDays(1), TCalls::MostCostly), "شماره داخلی"),
                 QStringLiteral("101,102,103,105"));
        // Order 3 is neither of the two known orders and is refused.
        QVERIFY(!calls.GetStatsCosts(dayStart(), dayStart().addDays(1), 3)->isOpen());
        // Reports take [start, end): the same day as start and end is empty.
        QCOMPARE(calls.GetReports(dayStart(), dayStart(), 0)->recordCount(), 0);
    }

    // The call date the server writes is the program's own Persian date, day
    // by day across several year ends.
    void persianCallDatesAgreeWithProgram()
    {
        // One internal call at noon on each day of twelve years, ids from 100001 upward, on
        // extension 999, which no other call uses.
        TestDb::exec(QStringLiteral("INSERT INTO calls (id, calldatetime, calltype, extension) "
                                    "SELECT 100000 + row_number() OVER (), d + interval '12 hours', 2, 999 "
                                    "FROM generate_series('2019-01-01'::date, '2030-12-31'::date, '1 day') d"));
        auto set = TCalls().GetBy(QDateTime(QDate(2019, 1, 1), QTime(0, 0)), QDateTime(QDate(2030, 12, 31), QTime(23, 59)),
                                  QStringLiteral("(C.Extension = 999)"));
        // Deleted before the checks, so a failing comparison leaves nothing behind.
        TestDb::exec(QStringLiteral("DELETE FROM calls WHERE extension = 999"));
        // One row per day, the end day included.
        QCOMPARE(set->recordCount(), int(QDate(2019, 1, 1).daysTo(QDate(2030, 12, 31)) + 1));
        TPersianCalendar cal;
        for (int r = 0; r < set->recordCount(); ++r) {
            const QDateTime when = set->value(r, set->fieldIndex(QStringLiteral("CallDateTime"))).toDateTime();
            // The server's Persian date must equal TPersianCalendar::GetDate for the same moment,
            // year ends included.
            QCOMPARE(set->text(r, set->fieldIndex(QStringLiteral("CallDateFa"))), cal.GetDate(when));
        }
    }

    // The second forms run on the connection string they are given; an
    // unreachable server reads as empty results and zeros.
    void otherConnection()
    {
        TCalls calls;
        QCOMPARE(column(calls.GetBy(dayStart(), dayEnd(), QStringLiteral("(C.Extension = 102)"), ConnStr[0]), "ID"),
                 QStringLiteral("2,6"));
        // Without a person the live list holds all ten calls of the day up to 23:59:59.
        QCOMPARE(calls.GetAll(dayStart(), at(Day, 23, 59, 59), ConnStr[0])->recordCount(), 10);
        // The unreachable server part with made-up login values.
        const QString nowhere = ConnectionInfo::build(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"),
                                                      QStringLiteral("127.0.0.1,1"));
        auto set = calls.GetBy(dayStart(), dayEnd(), QString(), nowhere);
        QVERIFY(set->eof());
        // Connection kind: the failure lies in reaching the server, not in the query.
        QCOMPARE(set->lastError()->kind(), DbError::Kind::Connection);
        QCOMPARE(calls.GetStats(dayStart(), nowhere).DayCalls, 0);
        QCOMPARE(calls.GetStatsBy(dayStart(), dayEnd(), QString(), nowhere).DayCalls, 0);
        // Insert through that connection string returns false.
        QVERIFY(!calls.Insert(QStringLiteral("2024/05/03 10:15:23 O 101 5 09121234567 0:02:35"), nowhere));
    }

    // The demo's made-up calls: their raw lines read back as the same calls
    // through the insert procedure's parser, and the live feed stores through it.
    // (Last: it works in a database of its own.)
    void demoCallsReadBack()
    {
        TestDb::create(QStringLiteral("calls_demo"));
        // The generator script is read from the source tree the build names.
        QFile generator(QStringLiteral(TIRVANTA_SOURCE_DIR "/db/demo/generator.sql"));
        QVERIFY(generator.open(QIODevice::ReadOnly));
        // The catalogue, the generator's text and the calls to its functions go as one script;
        // functions in pg_temp exist only in the session that created them.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
            INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
            INSERT INTO extension (extensionname, extensioncode, extensioncatid) SELECT 'داخلی ' || g, g, 1 FROM generate_series(101, 110) g;
            INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES ('خط', 1, '02188541201', 1), ('خط', 2, '02188541202', 1);
            INSERT INTO callcost (callcostprecode, callcostname, timeduration, price, extratime, extraprice, extensioncatid) VALUES
                ('021', 'شهری', 60, 58, 60, 58, 1), ('09', 'همراه', 60, 720, 30, 360, 1);
        )SQL") + QString::fromUtf8(generator.readAll()) + QStringLiteral(R"SQL(;
            SELECT pg_temp.demo_generate('2024-04-27', '2024-05-04', 80);
            SELECT pg_temp.demo_feed_one(1);
        )SQL"));
        const int calls = TestDb::scalar(QStringLiteral("SELECT count(*) FROM calls")).toInt();
        QVERIFY(calls > 200);
        // One raw line per stored call. Below, log lines and calls are numbered in key order, and
        // each pair must match field for field after parsing the line, with the cost call_cost
        // gives for outgoing calls and 0 otherwise; a count equal to the calls means every pair
        // agreed.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM callslog")).toInt(), calls);
        // Line k of the log describes call k (both in key order).
        QCOMPARE(TestDb::scalar(QStringLiteral(
                     "WITH l AS MATERIALIZED (SELECT row_number() OVER (ORDER BY g.id) k, p.* FROM callslog g, calls_parse_line(g.calllog) p), "
                     "c AS MATERIALIZED (SELECT row_number() OVER (ORDER BY id) k, * FROM calls) "
                     "SELECT count(*) FROM l JOIN c ON c.k = l.k "
                     "WHERE (c.calldatetime, c.calltype, c.extension, c.trunk, c.dialednumber, c.secduration, c.command) "
                     "  = (l.calldatetime, l.calltype, l.extension, l.trunk, l.dialednumber, l.secduration, l.command) "
                     "  AND c.cost = CASE WHEN c.calltype = 1 THEN call_cost(c.extension, c.trunk, c.dialednumber, c.secduration) ELSE 0 END"))
                     .toInt(),
                 calls);
    }
};

int main(int argc, char *argv[])
{
    // Isolation runs first, for the child copies as well as the tests.
    TestEnvironment::isolate();
    // Exactly three arguments after the program name, led by this flag, start a workstation copy
    // instead of the tests.
    if (argc == 4 && qstrcmp(argv[1], "--workstation") == 0)
        return runWorkstation(argc, argv);
    QCoreApplication app(argc, argv);
    TstCalls test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_calls.moc"
