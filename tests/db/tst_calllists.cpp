// The call lists against the real server where their plans can differ: a
// person who sees a few extensions, one who sees every extension of the
// catalogue, and calls of the same second, which every list orders by id.
#include "TestMain.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitCalls.h"
#include "UnitRelatedDBs.h"

#include <QTest>

namespace {

const QDate Day(2024, 5, 1);

QDateTime at(int h, int m, int s = 0) { return QDateTime(Day, QTime(h, m, s)); }

QString column(const TCalls::ResultSet &set, const char *name)
{
    QStringList values;
    const int c = set->fieldIndex(QString::fromUtf8(name));
    for (int r = 0; r < set->recordCount(); ++r)
        values << set->text(r, c);
    return values.join(u',');
}

int person(const QString &name)
{
    return TestDb::scalar(QStringLiteral("SELECT pid FROM personnel WHERE userid = '%1'").arg(name)).toInt();
}

} // namespace

class TstCallLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("calllists"));
        // Calls 30, 10 and 20 share a second and were stored in that order;
        // 40 is on an extension the catalogue does not hold.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
            INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
            INSERT INTO extension (extensionid, extensionname, extensioncode, extensioncatid) VALUES
                (1, 'مدیر', 101, 1), (2, 'منشی', 102, 1), (3, 'حسابداری', 103, 1);
            INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES ('خط ۵', 5, '22334400', 1);
            INSERT INTO calls (id, calldatetime, calltype, extension, trunk, dialednumber, secduration, cost) VALUES
                (1,  '2024-05-01 09:00:00', 1, 101, 5, '09121234567', 155, 1500),
                (30, '2024-05-01 10:00:00', 0, 103, 5, '22334455',     40,    0),
                (10, '2024-05-01 10:00:00', 2, 102, 0, '101',          70,    0),
                (20, '2024-05-01 10:00:00', 1, 101, 5, '88776655',     61,  600),
                (40, '2024-05-01 11:00:00', 0, 999, 5, '09351112233',  95,    0),
                (2,  '2024-05-01 12:00:00', 0, 102, 5, '09121234567',   0,    0);
            INSERT INTO addressbook (contacttype, firstname, lastname, mobilephone) VALUES (1, 'رضا', 'کریمی', '0912 123 4567');
            INSERT INTO personnel (userid, passwordhash) VALUES ('some', 'x'), ('every', 'x'), ('none', 'x');
            INSERT INTO extensionpermissions (pid, extensionid)
                SELECT p.pid, e.extensionid FROM personnel p, extension e
                WHERE p.userid = 'every' OR (p.userid = 'some' AND e.extensioncode IN (101, 102));
        )SQL"));
    }

    void liveListPerPerson_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("ids");
        // Newest first; calls of one second by id, highest first.
        QTest::newRow("a few extensions") << "some" << "2,20,10,1";
        // Every extension of the catalogue, not every call: 40's extension is none of them.
        QTest::newRow("every extension") << "every" << "2,30,20,10,1";
        QTest::newRow("no extension") << "none" << "";
    }

    void liveListPerPerson()
    {
        QFETCH(QString, who);
        QFETCH(QString, ids);
        auto live = TCalls().GetAll(at(0, 0), at(23, 59, 59), person(who));
        QVERIFY(live->isOpen());
        QCOMPARE(column(live, "ID"), ids);
    }

    void callsOfOneSecondInIdOrder()
    {
        TCalls calls;
        QCOMPARE(column(calls.GetAll(at(0, 0), at(23, 59, 59), ConnStr[0]), "ID"), QStringLiteral("2,40,30,20,10,1"));
        QCOMPARE(column(calls.GetBy(at(0, 0), at(23, 59), QString()), "ID"), QStringLiteral("1,10,20,30,40,2"));
        QCOMPARE(column(calls.GetBy(at(10, 0), at(10, 0), QStringLiteral("(C.Extension BETWEEN 101 AND 103)")), "ID"),
                 QStringLiteral("10,20,30"));
        QCOMPARE(column(calls.GetAnsweredCalls(at(0, 0), at(23, 59), QString()), "ID"), QStringLiteral("30,40"));
        QCOMPARE(column(calls.GetFrom(10), "ID"), QStringLiteral("10,20,30,40"));
    }

    void liveListNamesNumbers()
    {
        // The internal call names the other extension, an outside number the
        // entry that holds it in any spelling, another number nothing.
        auto live = TCalls().GetAll(at(0, 0), at(23, 59, 59), person(QStringLiteral("some")));
        QCOMPARE(column(live, "DialedName"), QStringLiteral("رضا کریمی,,مدیر,رضا کریمی"));
        QCOMPARE(column(live, "ExtensionName"), QStringLiteral("منشی,مدیر,منشی,مدیر"));
        QCOMPARE(column(live, "TrunkTelNumber"), QStringLiteral("22334400,22334400,,22334400"));
    }

    // What the live list grows by: the same list's calls stored after a
    // call (by key, whatever their time), in the same order.
    void liveListGrowth_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("ids");
        QTest::newRow("every extension, after 10") << "every" << 10 << "30,20";
        QTest::newRow("every extension, after 0") << "every" << 0 << "2,30,20,10,1";
        QTest::newRow("every extension, after 30") << "every" << 30 << "";
        QTest::newRow("a few extensions, after 1") << "some" << 1 << "2,20,10";
        QTest::newRow("a few extensions, after 20") << "some" << 20 << "";
        QTest::newRow("no extension") << "none" << 0 << "";
    }

    void liveListGrowth()
    {
        QFETCH(QString, who);
        QFETCH(int, after);
        QFETCH(QString, ids);
        auto grown = TCalls().GetAllAfter(at(0, 0), at(23, 59, 59), person(who), after);
        QVERIFY(grown->isOpen());
        QCOMPARE(column(grown, "ID"), ids);
        // Outside the range nothing, however new.
        QCOMPARE(column(TCalls().GetAllAfter(at(10, 30), at(11, 30), person(who), after), "ID"), QString());
    }

    // The stamp that sends a grown list back to a full read moves when a
    // call is taken away or the person's grants change, not for new calls,
    // nor for another person's grants.
    void liveStamp()
    {
        const int some = person(QStringLiteral("some"));
        auto stamp = [some] { return TCalls().GetLiveStamp(some).value_or(QStringLiteral("failed")); };
        const QString first = stamp();
        QVERIFY(first != u"failed");
        TestDb::exec(QStringLiteral("INSERT INTO calls (id, calldatetime, calltype, extension, trunk, dialednumber)"
                                    " VALUES (50, '2024-05-01 13:00', 1, 101, 5, '123')"));
        QCOMPARE(stamp(), first);
        TestDb::exec(QStringLiteral("DELETE FROM extensionpermissions WHERE pid = %1 AND extensionid = 3")
                         .arg(person(QStringLiteral("every"))));
        QCOMPARE(stamp(), first);
        TestDb::exec(QStringLiteral("INSERT INTO extensionpermissions (pid, extensionid) VALUES (%1, 3)")
                         .arg(person(QStringLiteral("every"))));
        TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id = 50"));
        const QString afterDelete = stamp();
        QVERIFY(afterDelete != first);
        // A grant taken and given back is the list it was.
        TestDb::exec(QStringLiteral("DELETE FROM extensionpermissions WHERE pid = %1 AND extensionid = 2").arg(some));
        const QString fewer = stamp();
        TestDb::exec(QStringLiteral("INSERT INTO extensionpermissions (pid, extensionid) VALUES (%1, 3)").arg(some));
        const QString other = stamp();
        TestDb::exec(QStringLiteral("DELETE FROM extensionpermissions WHERE pid = %1 AND extensionid = 3;"
                                    "INSERT INTO extensionpermissions (pid, extensionid) VALUES (%1, 2)").arg(some));
        QVERIFY(fewer != afterDelete);
        QVERIFY(other != fewer && other != afterDelete);
        QCOMPARE(stamp(), afterDelete);
    }

    // The new-call check names its calls as the lists do: the extension's
    // name (none for one the catalogue lacks), the number's first entry in
    // the address book in any spelling.
    void newCallNamesAsTheLists()
    {
        TestDb::exec(QStringLiteral(
            "INSERT INTO addressbook (contacttype, firstname, lastname, hometel) VALUES (1, 'دوم', 'همان شماره', '09121234567');"
            "INSERT INTO callsnotified (appname, lastid) VALUES ('ws-names', 0)"));
        StoredProc::setApplicationName(QStringLiteral("ws-names"));
        auto check = TCalls().CheckReceiveCall();
        StoredProc::setApplicationName(QString());
        TestDb::exec(QStringLiteral("DELETE FROM addressbook WHERE firstname = 'دوم'; DELETE FROM callsnotified"));
        QVERIFY(check->isOpen());
        QCOMPARE(column(check, "ID"), QStringLiteral("2,30,40"));
        QCOMPARE(column(check, "DialedNumber"), QStringLiteral("09121234567,22334455,09351112233"));
        QCOMPARE(column(check, "DialedName"), QStringLiteral("رضا کریمی,,"));
        QCOMPARE(column(check, "Extension"), QStringLiteral("102,103,999"));
        QCOMPARE(column(check, "ExtensionName"), QStringLiteral("منشی,حسابداری,"));
        QCOMPARE(column(check, "CallTime"), QStringLiteral("12:00:00,10:00:00,11:00:00"));
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstCallLists)
#include "tst_calllists.moc"
