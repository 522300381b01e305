// The Asterisk parameter row, call-detail records, survey queries and the
// survey answers the call lists show, against the real server.
#include "TestMain.h"
#include "Clock.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitAsterisk.h"
#include "UnitRelatedDBs.h"
#include "UnitSecurity.h"

#include <QTest>

namespace {

// The day every survey record and call of these tests lies on; listedSurveys names the same day as
// text in its query, so the two have to change together.
const QDate Day(2024, 5, 1); // 1403/02/12

// Builds a local date-time on day d in whole seconds; the tests that need a moment with
// milliseconds build it directly.
QDateTime at(QDate d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); }

// The survey page's range for one day: 00:00 to the day's last moment.
QDateTime dayStart() { return QDateTime(Day, QTime(0, 0)); }
// The 999 milliseconds keep a record stored at the day's very last moment inside the range, and
// surveyCountsTheDayOnly stores one there; the same moment of the previous day stays outside.
QDateTime dayEnd() { return QDateTime(Day, QTime(23, 59, 59, 999)); }

QString closedServer()
{
    return ConnectionInfo::build(qEnvironmentVariable("TIRVANTA_DB_PASSWORD"), QStringLiteral("tirvanta_app"),
                                 TestDb::name(), QStringLiteral("127.0.0.1,1"));
}

// Gives one string per row, its cells as text joined by "|", walking the set from its first row to
// eof, so the set's cursor is left at the end afterwards.
QStringList rowsOf(StoredProc &set)
{
    QStringList rows;
    for (set.first(); !set.eof(); set.next()) {
        QStringList cells;
        for (int c = 0; c < set.fieldCount(); ++c)
            cells << set.text(set.recNo(), c);
        rows << cells.join(u'|');
    }
    return rows;
}

// Stores one answered call with a fixed destination and talk time, varying only its time, survey
// answer, recording and caller; true only when Insert succeeds and the server handed back a
// positive AcctId.
bool insertCdr(const QDateTime &when, const QString &userfield, const QString &recording = {},
               const QString &src = QStringLiteral("09121234567"))
{
    TAsterisk_cdr cdr(ConnStr[0]);
    cdr.calldate = when;
    cdr.src = src;
    cdr.dst = QStringLiteral("101");
    // 75 seconds is what the survey report shows as 00:01:15 in every expected row.
    cdr.billsec = 75;
    cdr.disposition = QStringLiteral("ANSWERED");
    cdr.userfield = userfield;
    cdr.recordingfile = recording;
    return cdr.Insert() && cdr.AcctId > 0;
}

// Recording → SurveyResult as the call lists give it, for the day.
QStringList listedSurveys()
{
    // Reads the call lists' own search function with an empty condition, keeps only calls with a
    // recording, and orders by recording name so the expected lists run a.wav, b.wav, c.wav,
    // d.wav.
    return TestDb::rows(QStringLiteral("SELECT \"RecordingFile\", \"SurveyResult\" FROM \"SP_Calls_GetByCriteria\"("
                                       "'2024-05-01 00:00', '2024-05-01 23:59', '') WHERE \"RecordingFile\" <> '' "
                                       "ORDER BY 1"));
}

} // namespace

// Every test runs against the one database made at start; cleanup empties the call records and
// calls after each test, but the parameter row and the answer descriptions persist, so
// callListsAgreeWithTheSurvey puts back the description it renames.
class TstAsterisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("asterisk"));
        // Only userfields 1, 2 and 3 get a description; a record carrying any other value, such as
        // "9" or "7" below, counts as no answer in the statistics and shows an empty result in the
        // lists.
        TestDb::exec(QStringLiteral("INSERT INTO asterisk_survey_answer VALUES ('1', 'عالی'), ('2', 'خوب'), ('3', 'ضعیف')"));
    }

    // Reset before each test so every test starts on the app's working connection.
    void init() { ConnStr[0] = TestDb::appConnectionString(); }
    void cleanup()
    {
        // Undoes the fixed clock lastRecordOrMonthBefore sets, so later tests see real time again.
        Clock::reset();
        TestDb::exec(QStringLiteral("DELETE FROM asterisk_cdr; DELETE FROM calls"));
    }

    void parametersRoundTrip()
    {
        TAsteriskSysParam w(ConnStr[0]);
        w.IPAddress = QStringLiteral("192.168.100.200"); // 15 characters, the most
        w.ServicePort = 2222;
        w.UserName = QStringLiteral("recorder");
        w.UserPass = EncryptText(QStringLiteral("s3cret!"));
        w.ReloadPeriod = 15;
        w.VoiceRootPath = QStringLiteral("/var/spool/asterisk/monitor/");
        w.MySQLUser = QStringLiteral("cdr");
        w.MySQLPass = EncryptText(QStringLiteral("db-pass"));
        w.MySQLPort = 3307;
        QVERIFY(w.Update());

        // A second object reads the row, so the compared values come back from the server and not
        // from the writer's memory.
        TAsteriskSysParam r(ConnStr[0]);
        QVERIFY(r.Load());
        QCOMPARE(r.IPAddress, w.IPAddress);
        QCOMPARE(r.ServicePort, 2222);
        QCOMPARE(r.UserName, w.UserName);
        QCOMPARE(r.UserPass, w.UserPass); // still protected: the class converts nothing
        QCOMPARE(r.ReloadPeriod, 15);
        QCOMPARE(r.VoiceRootPath, w.VoiceRootPath);
        QCOMPARE(r.MySQLUser, w.MySQLUser);
        QCOMPARE(r.MySQLPass, w.MySQLPass);
        QCOMPARE(r.MySQLPort, 3307);
    }

    void missingRowReadsEmptyAndUpdateMakesIt()
    {
        // With the row gone, Load still succeeds and sets every field to empty or zero, replacing
        // the constructor's defaults.
        TestDb::exec(QStringLiteral("DELETE FROM asterisk_sysparam"));
        TAsteriskSysParam p(ConnStr[0]);
        QCOMPARE(p.ServicePort, 22); // the default holds only until loaded
        QVERIFY(p.Load());
        QCOMPARE(p.IPAddress, QString());
        QCOMPARE(p.UserName, QString());
        QCOMPARE(p.VoiceRootPath, QString());
        QCOMPARE(p.ServicePort, 0);
        QCOMPARE(p.ReloadPeriod, 0);
        QCOMPARE(p.MySQLPort, 0);

        p.IPAddress = QStringLiteral("127.0.0.1");
        p.ServicePort = 22;
        // Update on a missing row creates it; the grouped count of 1 shows exactly one row holding
        // the values set here.
        QVERIFY(p.Update());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) || ' ' || ipaddress || ' ' || serviceport "
                                               "FROM asterisk_sysparam GROUP BY ipaddress, serviceport")),
                 QStringLiteral("1 127.0.0.1 22"));
    }

    // Each row picks a text field by its index into TextFields, says whether the value is stored
    // encrypted, gives its clear length and whether Update must accept it; "address 16" is one
    // over the fifteen characters the round-trip test stores.
    void overLongValuesAreRefusedNotCut_data()
    {
        QTest::addColumn<int>("field"); // index into TextFields
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fits");
        // A protected password of n characters is 4·⌈2n/3⌉ long: 80 for 30, 84 for 31.
        QTest::newRow("ssh password 30") << 0 << true << 30 << true;
        QTest::newRow("ssh password 31") << 0 << true << 31 << false;
        QTest::newRow("mysql password 30") << 1 << true << 30 << true;
        QTest::newRow("mysql password 31") << 1 << true << 31 << false;
        QTest::newRow("address 16") << 2 << false << 16 << false;
        QTest::newRow("root path 51") << 3 << false << 51 << false;
    }

    void overLongValuesAreRefusedNotCut()
    {
        // Pointers to members let one body test four text fields; their order fixes the indexes
        // the data rows use: 0 and 1 the two passwords, 2 the address, 3 the root path.
        static QString TAsteriskSysParam::*const TextFields[] = {
            &TAsteriskSysParam::UserPass, &TAsteriskSysParam::MySQLPass, &TAsteriskSysParam::IPAddress,
            &TAsteriskSysParam::VoiceRootPath};
        QFETCH(int, field);
        QFETCH(bool, password);
        QFETCH(int, length);
        QFETCH(bool, fits);
        const auto member = TextFields[field];
        TAsteriskSysParam p(ConnStr[0]);
        // Loading first means Update rewrites the stored row with one field changed, and before
        // holds the value a refused Update must leave on the server.
        QVERIFY(p.Load());
        const QString before = p.*member;
        const QString clear(length, u'p');
        p.*member = password ? EncryptText(clear) : clear;
        // An over-long value makes Update return false instead of storing a shortened one, which
        // the read-back below confirms.
        QCOMPARE(p.Update(), fits);

        TAsteriskSysParam r(ConnStr[0]);
        QVERIFY(r.Load());
        // A fresh object's Load shows the server holds the new value only when it fit, and the
        // previous one otherwise.
        QCOMPARE(r.*member, fits ? p.*member : before);
        // For a password that fit, the stored text must still decrypt to exactly the clear value.
        if (fits && password)
            QCOMPARE(DecryptText(r.*member), clear);
    }

    void failedLoadKeepsFields()
    {
        // A failed Load must leave what the caller set and the constructor's default port
        // untouched; Update on the same unreachable server fails as well.
        TAsteriskSysParam p(closedServer());
        p.IPAddress = QStringLiteral("127.0.0.1");
        QVERIFY(!p.Load());
        QCOMPARE(p.IPAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(p.ServicePort, 22);
        QVERIFY(!p.Update());
    }

    // GetLast gives the newest record's time as yyyy/MM/dd hh:mm:ss; with no record, or no server,
    // it gives the clock's time one month back. From the 31st the month back lands on the shorter
    // month's last day, the 29th in that leap year.
    void lastRecordOrMonthBefore_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("withRecords");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        const QDateTime feb15 = at(QDate(2024, 2, 15), 13, 45, 10);
        QTest::newRow("server stopped") << false << true << feb15 << "2024/01/15 13:45:10";
        QTest::newRow("no record") << true << false << feb15 << "2024/01/15 13:45:10";
        QTest::newRow("no record, 31 March") << true << false << at(QDate(2024, 3, 31), 8, 0) << "2024/02/29 08:00:00";
        // The records lie after the fixed now, yet the newest one is returned: the month-back
        // fallback applies only when no record is read.
        QTest::newRow("newest record") << true << true << feb15 << "2024/05/01 23:59:59";
    }

    void lastRecordOrMonthBefore()
    {
        QFETCH(bool, reachable);
        QFETCH(bool, withRecords);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        if (withRecords) {
            QVERIFY(insertCdr(at(Day, 23, 59, 59), {}));
            QVERIFY(insertCdr(at(Day, 8, 0), {}));
        }
        // Fixed before GetLast runs, since its fallback reads Clock.
        Clock::setFixed(now);
        TAsterisk_cdr cdr(reachable ? ConnStr[0] : closedServer());
        QCOMPARE(cdr.GetLast(), expected);
    }

    // Every column is read back as text; acctid is assigned by the server, so the expected row
    // takes it from the AcctId that Insert filled in.
    void insertStoresEveryField()
    {
        TAsterisk_cdr cdr(ConnStr[0]);
        cdr.calldate = at(Day, 10, 11, 12);
        cdr.clid = QStringLiteral("\"Caller\" <021555>");
        cdr.src = QStringLiteral("021555");
        cdr.dst = QStringLiteral("101");
        cdr.dcontext = QStringLiteral("from-trunk");
        cdr.channel = QStringLiteral("SIP/trunk-0001");
        cdr.dstchannel = QStringLiteral("SIP/101-0002");
        cdr.lastapp = QStringLiteral("Dial");
        cdr.lastdata = QStringLiteral("SIP/101,30");
        cdr.duration = 90;
        cdr.billsec = 80;
        cdr.disposition = QStringLiteral("ANSWERED");
        cdr.amaflags = 3;
        cdr.accountcode = QStringLiteral("acc");
        cdr.uniqueid = QStringLiteral("1714550472.17");
        cdr.userfield = QStringLiteral("2");
        cdr.recordingfile = QStringLiteral("rec-1.wav");
        QVERIFY(cdr.Insert());
        QCOMPARE(TestDb::rows(QStringLiteral("SELECT acctid, calldate, clid, src, dst, dcontext, channel, dstchannel, "
                                             "lastapp, lastdata, duration, billsec, disposition, amaflags, accountcode, "
                                             "uniqueid, userfield, recordingfile FROM asterisk_cdr")),
                 QStringList{QStringLiteral("%1|2024-05-01 10:11:12|\"Caller\" <021555>|021555|101|from-trunk|"
                                            "SIP/trunk-0001|SIP/101-0002|Dial|SIP/101,30|90|80|ANSWERED|3|acc|"
                                            "1714550472.17|2|rec-1.wav").arg(cdr.AcctId)});

        // Over-long text is refused before anything is sent.
        cdr.disposition = QString(46, u'x');
        // The count staying at one shows that the refused Insert added no row.
        QVERIFY(!cdr.Insert());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM asterisk_cdr")), QStringLiteral("1"));
    }

    // Of the seven records only the three on the day with a described answer are counted: "1"
    // twice and "3" once; "9", the empty answer and the two neighbouring days drop out.
    void surveyCountsTheDayOnly()
    {
        QVERIFY(insertCdr(at(Day, 0, 0), QStringLiteral("1")));                                // first moment
        QVERIFY(insertCdr(QDateTime(Day, QTime(23, 59, 59, 999)), QStringLiteral("1")));       // last moment
        QVERIFY(insertCdr(at(Day, 12, 0), QStringLiteral("3")));
        QVERIFY(insertCdr(at(Day, 12, 5), QStringLiteral("9")));                               // not an answer
        QVERIFY(insertCdr(at(Day, 12, 6), QString()));                                        // no survey
        QVERIFY(insertCdr(at(Day.addDays(1), 0, 0), QStringLiteral("2")));                    // next day
        QVERIFY(insertCdr(QDateTime(Day.addDays(-1), QTime(23, 59, 59, 999)), QStringLiteral("2"))); // day before

        TAsterisk_cdr cdr(ConnStr[0]);
        const auto stats = cdr.GetSurveyStats(dayStart(), dayEnd());
        QVERIFY(stats->isOpen());
        // The rows below are read through the column names Cnt and userfieldDesc, so both must be
        // present.
        QCOMPARE(stats->fieldIndex(QStringLiteral("Cnt")) >= 0 && stats->fieldIndex(QStringLiteral("userfieldDesc")) >= 0, true);
        QStringList counts;
        for (; !stats->eof(); stats->next())
            counts << stats->text(QStringLiteral("Cnt")) + u'|' + stats->text(QStringLiteral("userfieldDesc"));
        QCOMPARE(counts, (QStringList{QStringLiteral("2|عالی"), QStringLiteral("1|ضعیف")}));

        // The report lists the same three calls in time order in six columns: Persian date, time,
        // caller, destination, talk time as hh:mm:ss and the answer's description, and it carries
        // a 60-second timeout.
        const auto report = cdr.GetSurveyReport(dayStart(), dayEnd());
        QVERIFY(report->isOpen());
        QCOMPARE(report->timeout(), 60);
        QCOMPARE(report->fieldCount(), 6);
        QCOMPARE(report->fieldName(5), QStringLiteral("نتیجه نظرسنجی"));
        QCOMPARE(rowsOf(*report),
                 (QStringList{QStringLiteral("1403/02/12|00:00:00|09121234567|101|00:01:15|عالی"),
                              QStringLiteral("1403/02/12|12:00:00|09121234567|101|00:01:15|ضعیف"),
                              QStringLiteral("1403/02/12|23:59:59|09121234567|101|00:01:15|عالی")}));
    }

    void failedSurveyQueriesReadEmpty()
    {
        TAsterisk_cdr cdr(closedServer());
        const auto report = cdr.GetSurveyReport(dayStart(), dayEnd());
        const auto stats = cdr.GetSurveyStats(dayStart(), dayEnd());
        // Both queries return a set even when the server cannot be reached: it sits at eof and
        // carries the error, so callers read it as empty.
        QVERIFY(report->eof() && report->lastError());
        QVERIFY(stats->eof() && stats->lastError());
        QVERIFY(!cdr.Insert());
    }

    // Each call shows the answer of its recording's record, whichever was stored
    // first, and follows later changes to the records and the answers.
    void callListsAgreeWithTheSurvey()
    {
        // Adds a call row with its recording and its stored survey text; the lists replace that
        // text with the answer of a matching record when there is one.
        const auto call = [](const char *time, const char *recording, const char *given) {
            TestDb::exec(QStringLiteral("INSERT INTO calls (calldatetime, calltype, extension, dialednumber, secduration, "
                                        "recordingfile, surveyresult) VALUES ('2024-05-01 %1', 0, 101, '09121234567', "
                                        "75, '%2', '%3')").arg(QLatin1String(time), QLatin1String(recording),
                                                               QString::fromUtf8(given)));
        };
        QVERIFY(insertCdr(at(Day, 9, 0), QStringLiteral("1"), QStringLiteral("a.wav")));
        call("09:00", "a.wav", "");          // record first
        call("10:00", "b.wav", "");
        QVERIFY(insertCdr(at(Day, 10, 0), QStringLiteral("2"), QStringLiteral("b.wav"))); // call first
        call("11:00", "c.wav", "");
        // "7" has no description, so the list shows c.wav with an empty result although a record
        // exists.
        QVERIFY(insertCdr(at(Day, 11, 0), QStringLiteral("7"), QStringLiteral("c.wav"))); // no answer
        call("12:00", "d.wav", "متوسط");     // no record: kept as stored

        QCOMPARE(listedSurveys(), (QStringList{QStringLiteral("a.wav|عالی"), QStringLiteral("b.wav|خوب"),
                                               QStringLiteral("c.wav|"), QStringLiteral("d.wav|متوسط")}));

        // The report names the same answers for the same calls.
        TAsterisk_cdr cdr(ConnStr[0]);
        // The report built from the records names only a.wav and b.wav: c.wav's answer has no
        // description and d.wav has no record.
        const auto report = cdr.GetSurveyReport(dayStart(), dayEnd());
        QStringList answers;
        for (; !report->eof(); report->next())
            answers << report->text(report->recNo(), 5);
        QCOMPARE(answers, (QStringList{QStringLiteral("عالی"), QStringLiteral("خوب")}));

        // A newer record of a recording counts; a renamed answer and a removed record follow.
        QVERIFY(insertCdr(at(Day, 9, 1), QStringLiteral("3"), QStringLiteral("a.wav")));
        TestDb::exec(QStringLiteral("UPDATE asterisk_survey_answer SET description = 'خیلی خوب' WHERE userfield = '2'"));
        // Removing c.wav's record leaves its result empty, the same as when its answer had no
        // description.
        TestDb::exec(QStringLiteral("DELETE FROM asterisk_cdr WHERE recordingfile = 'c.wav'"));
        QCOMPARE(listedSurveys(), (QStringList{QStringLiteral("a.wav|ضعیف"), QStringLiteral("b.wav|خیلی خوب"),
                                               QStringLiteral("c.wav|"), QStringLiteral("d.wav|متوسط")}));
        // Restores the seeded description, since the answers are not reset between tests.
        TestDb::exec(QStringLiteral("UPDATE asterisk_survey_answer SET description = 'خوب' WHERE userfield = '2'"));
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstAsterisk)
#include "tst_asterisk.moc"
