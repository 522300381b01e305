// The call lists against the real server where their plans can differ: a
// person who sees a few extensions, one who sees every extension of the
// catalogue, and calls of the same second, which every list orders by id.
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
};

QTEST_GUILESS_MAIN(TstCallLists)
#include "tst_calllists.moc"
