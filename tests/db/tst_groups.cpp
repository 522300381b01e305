// User groups, their members and their rights against the real server.
#include "TestMain.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitGroups.h"
#include "UnitRelatedDBs.h"
#include "UnitUsers.h"

#include <QScopeGuard>
#include <QTest>

#include <functional>

using Attempt = std::function<bool()>;
// Registers the std::function type with Qt's meta-type system, which QTest::addColumn<Attempt> and
// QFETCH need in order to carry a callable through the data tables of refusals and noLockOut.
Q_DECLARE_METATYPE(Attempt)

namespace {

int newPerson(const QString &userId, const QString &first, const QString &last)
{
    // The row is written straight to the table with a placeholder password hash, and its new pid
    // is returned. The values are pasted into the SQL text, so they must hold no quote; the fixed
    // names used here hold none.
    return TestDb::scalar(QStringLiteral("INSERT INTO personnel (userid, passwordhash, firstname, lastname) "
                                         "VALUES ('%1', 'x', '%2', '%3') RETURNING pid")
                              .arg(userId, first, last))
        .toInt();
}

// A group's rights rows as "facility|r|w|d|m|p" with t/f flags.
QStringList rights(int group)
{
    // Rows are ordered by facility id so the list compares as a fixed sequence, such as
    // "200|t|f|f|f|f" then "210|t|f|f|f|t". The flags follow the column order read, write, delete,
    // modify, print.
    return TestDb::rows(QStringLiteral("SELECT facilityid, reading, writing, deleting, modify, printing "
                                       "FROM groupspermissions WHERE groupid = %1 ORDER BY 1").arg(group));
}

QStringList members(int group)
{
    // Returns user ids rather than pids, sorted, so an expected list can be written by name.
    return TestDb::rows(QStringLiteral("SELECT p.userid FROM groupspersons m JOIN personnel p USING (pid) "
                                       "WHERE m.groupid = %1 ORDER BY 1").arg(group));
}

// Every group, membership and rights row, to show that a refused call changed nothing.
QStringList snapshot()
{
    // Each row is tagged g, m or r and the union is sorted. Any group, membership or rights row
    // that is added, removed or changed therefore makes two snapshots differ, and a rights row is
    // compared as its whole row text.
    return TestDb::rows(QStringLiteral("SELECT 'g', groupid, groupname FROM usergroups "
                                       "UNION ALL SELECT 'm', tblkey, groupid || ':' || pid FROM groupspersons "
                                       "UNION ALL SELECT 'r', groupid, t::text FROM groupspermissions t ORDER BY 1, 2, 3"));
}

// The rows of a list, the named columns joined by "|".
QStringList read(StoredProc &list, const QStringList &columns)
{
    // Reads from the list's current row to its end and leaves it there, so a list can be read only
    // once.
    QStringList rows;
    for (; !list.eof(); list.next()) {
        QStringList cells;
        for (const QString &c : columns)
            cells << list.text(c);
        rows << cells.join(u'|');
    }
    return rows;
}

QString closedServer()
{
    // Nothing is expected to listen on port 1 of the local host, so every call made on this
    // connection string fails to connect.
    return ConnectionInfo::build(QStringLiteral("x"), QStringLiteral("tirvanta_app"), TestDb::name(),
                                 QStringLiteral("127.0.0.1,1"));
}

} // namespace

class TstGroups : public QObject
{
    Q_OBJECT

    int admins = 0; // the seeded "مدیر سیستم"
    int support = 0; // members p1 and p2; rights on 200 (read) and 210 (read, print)
    int sales = 0;   // neither members nor rights
    // The pids of sara, reza and mina, set once in initTestCase. init puts sara and reza into
    // support; mina (p3) starts in no group.
    int p1 = 0, p2 = 0, p3 = 0;

    int addGroup(const QString &name)
    {
        TGroups g;
        g.GroupName = name;
        // qFatal is used rather than QVERIFY because QVERIFY can only return from a void function.
        // A failed fixture stops the whole run.
        if (!g.Insert() || g.GroupID <= 0)
            qFatal("fixture: group");
        return g.GroupID;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("groups"));
        // The protected group's id is looked up once by its seeded name. protectedRightsStay and
        // protectedGroupByKey rename that group only inside a guard that puts the name back.
        admins = TestDb::scalar(QStringLiteral("SELECT groupid FROM usergroups WHERE groupname = 'مدیر سیستم'")).toInt();
        // The three people are created once and kept for every test. init removes groups,
        // memberships and rights, but never people.
        p1 = newPerson(QStringLiteral("sara"), QStringLiteral("سارا"), QStringLiteral("احمدی"));
        p2 = newPerson(QStringLiteral("reza"), QStringLiteral("رضا"), QStringLiteral("نوری"));
        p3 = newPerson(QStringLiteral("mina"), QStringLiteral("مینا"), QStringLiteral("کاظمی"));
    }

    void init()
    {
        // ConnStr is reset before each test because serverStopped points it at a closed port.
        // Every group but the protected one then goes, with its members and rights, child rows
        // before the groups they name. support and sales are added again each time and their ids
        // stored afresh.
        ConnStr[0] = TestDb::appConnectionString();
        TestDb::exec(QStringLiteral("DELETE FROM groupspersons WHERE groupid <> %1; DELETE FROM groupspermissions WHERE groupid <> %1; "
                                    "DELETE FROM usergroups WHERE groupid <> %1").arg(admins));
        support = addGroup(QStringLiteral("پشتیبانی"));
        sales = addGroup(QStringLiteral("فروش"));
        // support gets sara and reza, plus read only on 200 and read and print on 210. The values
        // follow the columns group, facility, read, write, delete, modify, print.
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2), (%1, %3);"
                                    "INSERT INTO groupspermissions VALUES (%1, 200, true, false, false, false, false), "
                                    "(%1, 210, true, false, false, false, true)")
                         .arg(support).arg(p1).arg(p2));
    }

    void groups()
    {
        TGroups g;
        g.GroupID = support;
        // Load fills in the name from GroupID alone.
        QVERIFY(g.Load());
        QCOMPARE(g.GroupName, QStringLiteral("پشتیبانی"));
        // The children are not tied to the group's id.
        QCOMPARE(g.Permissions.GroupID, 0);
        QCOMPARE(g.Persons.GroupID, 0);

        g.GroupName = QStringLiteral("پشتیبانی فنی");
        // The rename is checked straight in the table rather than through another Load.
        QVERIFY(g.Update());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT groupname FROM usergroups WHERE groupid = %1").arg(support)), g.GroupName);

        const auto all = TGroups().GetAll();
        // The expected order puts the protected group first, then support and sales in the order
        // init added them.
        QCOMPARE(read(*all, {QStringLiteral("GroupName"), QStringLiteral("GroupID")}),
                 QStringList({QStringLiteral("مدیر سیستم|%1").arg(admins), QStringLiteral("پشتیبانی فنی|%1").arg(support),
                              QStringLiteral("فروش|%1").arg(sales)}));

        // An id that no group has loads an empty name and is no failure.
        TGroups gone;
        gone.GroupID = 99999;
        gone.GroupName = QStringLiteral("x");
        // GroupName was set beforehand so the test can see Load clear it.
        QVERIFY(gone.Load());
        QCOMPARE(gone.GroupName, QString());
    }

    // Delete answers True only for a group with neither members nor rights.
    void deleteGroup_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("deleted");
        // The {g} and {p} placeholders are filled in by deleteGroup with the ids of sales and
        // mina, which are known only after init.
        QTest::newRow("no members, no rights") << QString() << true;
        QTest::newRow("has members") << "INSERT INTO groupspersons (groupid, pid) VALUES ({g}, {p})" << false;
        // Only ids are given, so the row's flags take their defaults, which the row name calls all
        // False. Such a row still blocks the delete.
        QTest::newRow("has a rights row, all False") << "INSERT INTO groupspermissions (groupid, facilityid) VALUES ({g}, 220)" << false;
        // Removes sales before the call, so Delete runs on an id no group has and must report
        // false.
        QTest::newRow("no such group") << "DELETE FROM usergroups WHERE groupid = {g}" << false;
    }

    void deleteGroup()
    {
        QFETCH(QString, setup);
        QFETCH(bool, deleted);
        if (!setup.isEmpty())
            TestDb::exec(setup.replace(QStringLiteral("{g}"), QString::number(sales)).replace(QStringLiteral("{p}"), QString::number(p3)));
        const QStringList before = snapshot();
        TGroups g;
        g.GroupID = sales;
        QCOMPARE(g.Delete(), deleted);
        // On success only the sales row is checked gone. On failure the whole snapshot must match,
        // so a refused delete must also leave every membership and rights row unchanged.
        if (deleted)
            QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM usergroups WHERE groupid = %1").arg(sales)), QStringLiteral("0"));
        else
            QCOMPARE(snapshot(), before);
    }

    void members()
    {
        TGroupsPersons m;
        m.GroupID = support;
        const auto list = m.GetAll();
        // TblKey is read as a fourth column so that reza's row key can be passed to DeleteByKey
        // below.
        const QStringList rows = read(*list, {QStringLiteral("UserID"), QStringLiteral("FirstName"), QStringLiteral("LastName"),
                                             QStringLiteral("TblKey")});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).section(u'|', 0, 2), QStringLiteral("reza|رضا|نوری"));
        QCOMPARE(rows.at(1).section(u'|', 0, 2), QStringLiteral("sara|سارا|احمدی"));
        // section(u'|', 3) takes everything from the fourth field on, which here is the key alone.
        const int rezaKey = rows.at(0).section(u'|', 3).toInt();

        // Candidates: everyone not yet in the group, the administrator included.
        const auto candidates = m.GetNotUses();
        // FLName joins first and last name with a blank. sara and reza are left out as members,
        // while pid 1 and mina are offered.
        QCOMPARE(read(*candidates, {QStringLiteral("FLName"), QStringLiteral("Pid")}),
                 QStringList({QStringLiteral("مدیر سیستم|1"), QStringLiteral("مینا کاظمی|%1").arg(p3)}));

        m.Pid = QString::number(p3);
        QVERIFY(m.Insert());
        QVERIFY(m.TblKey > 0);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT groupid || ':' || pid FROM groupspersons WHERE tblkey = %1").arg(m.TblKey)),
                 QStringLiteral("%1:%2").arg(support).arg(p3));
        // mina is already a member at this point, so the same Pid is refused the second time.
        QVERIFY(!m.Insert()); // already a member

        // Three ways out of the group: by row key (reza), by Pid (sara), then by group, which
        // removes mina, the last one left.
        m.TblKey = rezaKey;
        QVERIFY(m.DeleteByKey());
        m.Pid = QString::number(p1);
        QVERIFY(m.Delete());
        // The leading :: reaches the namespace helper, which the slot of the same name would
        // otherwise hide.
        QCOMPARE(::members(support), QStringList{QStringLiteral("mina")});
        QVERIFY(m.DeleteByGroup());
        QCOMPARE(::members(support), QStringList());

        // Members of groups that hold a row for the facility, once each.
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2), (%3, %2);"
                                    "INSERT INTO groupspermissions (groupid, facilityid) VALUES (%3, 200)")
                         .arg(support).arg(p2).arg(sales));
        // reza is now in support and in sales, and both groups hold a row on 200 (sales's with no
        // flag set), yet he is listed once. Administrator comes from the protected group, which
        // also holds a row on 200.
        const auto holders = m.GetWithFacility(200);
        QCOMPARE(read(*holders, {QStringLiteral("UserID")}), QStringList({QStringLiteral("Administrator"), QStringLiteral("reza")}));
    }

    // The person id travels as text and must be a whole number.
    void personIdText_data()
    {
        QTest::addColumn<QString>("pid");
        QTest::addColumn<bool>("ok");
        // personIdText replaces {p} with mina's pid; each row tries to put her into sales using
        // this text.
        QTest::newRow("digits") << "{p}" << true;
        // Blanks around the digits are accepted. Letters, a sign, a decimal point and Persian
        // digits are all refused.
        QTest::newRow("blanks around") << " {p} " << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("trailing letter") << "{p}x" << false;
        QTest::newRow("negative") << "-{p}" << false;
        QTest::newRow("fraction") << "{p}.0" << false;
        QTest::newRow("Persian digits") << "۳" << false;
        QTest::newRow("longer than 10") << "00000000001" << false; // refused before it is sent
        // Ten digits pass the length rule, but the value is above 2147483647 and is refused for
        // its size.
        QTest::newRow("too large for an id") << "9999999999" << false;
    }

    void personIdText()
    {
        QFETCH(QString, pid);
        QFETCH(bool, ok);
        pid.replace(QStringLiteral("{p}"), QString::number(p3));
        const QStringList before = snapshot();
        TGroupsPersons m;
        m.GroupID = sales;
        m.Pid = pid;
        QCOMPARE(m.Insert(), ok);
        // An accepted text puts exactly mina in sales. A refused one leaves sales empty and every
        // table as it was.
        QCOMPARE(::members(sales), ok ? QStringList{QStringLiteral("mina")} : QStringList());
        if (!ok)
            QCOMPARE(snapshot(), before);
        // Delete with the same text must succeed where Insert did and fail where Insert failed;
        // either way sales ends up empty.
        QCOMPARE(m.Delete(), ok); // the same rule for removing
        QCOMPARE(::members(sales), QStringList());
    }

    void rights()
    {
        TGroupsPermissions r;
        r.GroupID = support;
        r.FacilityID = 210;
        // support's 210 row holds read and print, as set in init.
        QVERIFY(r.Load());
        QCOMPARE(QList<bool>({r.Reading, r.Writing, r.Deleting, r.Modify, r.Printing}),
                 QList<bool>({true, false, false, false, true}));

        // A facility without a row: five False flags, and no failure.
        r.FacilityID = 220;
        // Writing and Modify are set true first, so the check shows Load clearing them for a
        // facility that has no row.
        r.Writing = r.Modify = true;
        QVERIFY(r.Load());
        QCOMPARE(QList<bool>({r.Reading, r.Writing, r.Deleting, r.Modify, r.Printing}), QList<bool>(5, false));

        // GetAll lists support's rows by facility, each with the facility's name, in the order 200
        // then 210.
        const auto list = r.GetAll();
        QCOMPARE(read(*list, {QStringLiteral("FacilityName"), QStringLiteral("Reading"), QStringLiteral("Writing"),
                              QStringLiteral("Deleting"), QStringLiteral("Modify"), QStringLiteral("Printing"),
                              QStringLiteral("FacilityID")}),
                 QStringList({QStringLiteral("اطلاعات تماسها|t|f|f|f|f|200"), QStringLiteral("گزارشات|t|f|f|f|t|210")}));

        // A new row starts with nothing granted and leaves the candidate list.
        r.FacilityID = 220;
        // The flags are all False after the Load above, which is why the stored row reads
        // 220|f|f|f|f|f. A second insert for the same group and facility is refused.
        QVERIFY(r.Insert());
        QVERIFY(!r.Insert());
        QCOMPARE(::rights(support).last(), QStringLiteral("220|f|f|f|f|f"));
        // The candidates are the facilities support holds no row on. With rows now on 200, 210 and
        // 220, 13 are expected, the first being 100.
        const auto candidates = r.GetNotUses();
        const QStringList left = read(*candidates, {QStringLiteral("FacilityID")});
        QCOMPARE(left.size(), 13);
        QVERIFY(!left.contains(QStringLiteral("200")) && !left.contains(QStringLiteral("220")));
        QCOMPARE(left.first(), QStringLiteral("100"));

        r.Reading = r.Modify = true;
        r.Writing = r.Deleting = r.Printing = false;
        // Update writes all five flags of the row named by GroupID and FacilityID: read and modify
        // on, the rest off.
        QVERIFY(r.Update());
        QCOMPARE(::rights(support).last(), QStringLiteral("220|t|f|f|t|f"));

        // Delete removes only the 220 row. DeleteByGroup then removes the other two, while the
        // protected group's 16 rows stay.
        QVERIFY(r.Delete());
        QCOMPARE(::rights(support).size(), 2);
        QVERIFY(r.DeleteByGroup());
        QCOMPARE(::rights(support), QStringList());
        QCOMPARE(::rights(admins).size(), 16); // other groups keep theirs
    }

    // UpdateAll sets one kind of right on every row of the group, and nothing else.
    void updateAll_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("status");
        QTest::addColumn<QStringList>("after");
        // Kinds 1 to 5 map to read, write, delete, modify and print, the flag order of rights().
        // Example with kind 2 on: 200|t|f|f|f|f becomes 200|t|t|f|f|f, and 210|t|f|f|f|t becomes
        // 210|t|t|f|f|t.
        QTest::newRow("1 read off") << 1 << false << QStringList{"200|f|f|f|f|f", "210|f|f|f|f|t"};
        QTest::newRow("2 write on") << 2 << true << QStringList{"200|t|t|f|f|f", "210|t|t|f|f|t"};
        QTest::newRow("3 delete on") << 3 << true << QStringList{"200|t|f|t|f|f", "210|t|f|t|f|t"};
        QTest::newRow("4 modify on") << 4 << true << QStringList{"200|t|f|f|t|f", "210|t|f|f|t|t"};
        QTest::newRow("5 print on") << 5 << true << QStringList{"200|t|f|f|f|t", "210|t|f|f|f|t"};
        QTest::newRow("5 print off") << 5 << false << QStringList{"200|t|f|f|f|f", "210|t|f|f|f|f"};
    }

    void updateAll()
    {
        QFETCH(int, kind);
        QFETCH(bool, status);
        QFETCH(QStringList, after);
        // The protected group's rows are read first, to show that UpdateAll touched no other
        // group.
        const QStringList others = ::rights(admins);
        TGroupsPermissions r;
        r.GroupID = support;
        QVERIFY(r.UpdateAll(kind, status));
        QCOMPARE(::rights(support), after);
        QCOMPARE(::rights(admins), others);
    }

    void copyTo()
    {
        // Merge: the target gains the source's rights and keeps its own.
        TestDb::exec(QStringLiteral("INSERT INTO groupspermissions VALUES (%1, 200, false, true, false, false, false), "
                                    "(%1, 220, false, false, true, false, false)").arg(sales));
        TGroupsPermissions r;
        r.GroupID = support;
        // The merge works per facility. sales had write on 200 and support had read on 200, so
        // sales ends with read and write on 200. The 210 row comes over whole, sales keeps its own
        // 220 row, and support itself does not change.
        QVERIFY(r.CopyTo(sales));
        // CopyTo leaves the source's GroupID as it was.
        QCOMPARE(r.GroupID, support);
        QCOMPARE(::rights(sales), QStringList({"200|t|t|f|f|f", "210|t|f|f|f|t", "220|f|f|t|f|f"}));
        QCOMPARE(::rights(support), QStringList({"200|t|f|f|f|f", "210|t|f|f|f|t"}));

        // Onto itself: nothing changes.
        QVERIFY(r.CopyTo(support));
        QCOMPARE(::rights(support), QStringList({"200|t|f|f|f|f", "210|t|f|f|f|t"}));

        // A lesser group copied onto the administrators takes no right away.
        const QStringList admin = ::rights(admins);
        // The merge only adds rights, so the protected group's rows must come out exactly as they
        // went in.
        QVERIFY(r.CopyTo(admins));
        QCOMPARE(::rights(admins), admin);
    }

    // Whatever the server or the command refuses fails the call and changes nothing.
    void refusals_data()
    {
        QTest::addColumn<Attempt>("attempt");
        // Builds an Attempt that inserts or renames a group with the given id and name, both
        // copied into the callable.
        const auto group = [](int id, const QString &name, bool insert) {
            return Attempt([=] {
                TGroups g;
                g.GroupID = id;
                g.GroupName = name;
                return insert ? g.Insert() : g.Update();
            });
        };
        QTest::newRow("new group without a name") << group(0, QString(), true);
        QTest::newRow("new group of blanks") << group(0, QStringLiteral("  "), true);
        QTest::newRow("new group name of 51") << group(0, QString(51, u'گ'), true);
        // support is set in init, which QTest runs after this data function. The callable
        // therefore captures this and reads support only when refusals calls it; a value captured
        // here would be stale.
        QTest::newRow("rename to empty") << Attempt([this, group] { return group(support, QString(), false)(); });
        QTest::newRow("rename to 51") << Attempt([this, group] { return group(support, QString(51, u'گ'), false)(); });
        // 99999 names no group, so the rename finds no row and must fail.
        QTest::newRow("rename a group that is gone") << group(99999, QStringLiteral("نام"), false);
        QTest::newRow("member of no group") << Attempt([this] {
            TGroupsPersons m;
            m.GroupID = 99999;
            m.Pid = QString::number(p3);
            return m.Insert();
        });
        QTest::newRow("member who is nobody") << Attempt([this] {
            TGroupsPersons m;
            m.GroupID = sales;
            m.Pid = QStringLiteral("99999");
            return m.Insert();
        });
        // Reads support late, as above: the callable sets group and facility only when it runs,
        // then hands the object to call.
        const auto right = [this](int facility, const std::function<bool(TGroupsPermissions &)> &call) {
            return Attempt([=, this] {
                TGroupsPermissions r;
                r.GroupID = support;
                r.FacilityID = facility;
                return call(r);
            });
        };
        // Facility 999 is not one the server knows, so the insert is refused.
        QTest::newRow("right on an unknown facility") << right(999, [](TGroupsPermissions &r) { return r.Insert(); });
        QTest::newRow("right of no group") << Attempt([] {
            TGroupsPermissions r;
            r.GroupID = 99999;
            r.FacilityID = 200;
            return r.Insert();
        });
        QTest::newRow("update of a row that is not there") << right(220, [](TGroupsPermissions &r) {
            r.Reading = true;
            return r.Update();
        });
        // These kinds lie outside the 1 to 5 that updateAll_data uses. The facility is 0 because
        // UpdateAll works on every row.
        for (int kind : {0, 6, -1})
            QTest::addRow("kind of right %d", kind) << right(0, [kind](TGroupsPermissions &r) { return r.UpdateAll(kind, true); });
        QTest::newRow("update all of no group") << Attempt([] {
            TGroupsPermissions r;
            r.GroupID = 99999;
            return r.UpdateAll(1, true);
        });
        QTest::newRow("copy to no group") << right(0, [](TGroupsPermissions &r) { return r.CopyTo(99999); });
        // Copying from a group that does not exist must also fail, even though there would be
        // nothing to add to sales.
        QTest::newRow("copy from no group") << Attempt([this] {
            TGroupsPermissions r;
            r.GroupID = 99999;
            return r.CopyTo(sales);
        });
    }

    void refusals()
    {
        QFETCH(Attempt, attempt);
        const QStringList before = snapshot();
        // The attempt must fail and the snapshot stay equal, so no refusal may leave a partial
        // change behind.
        QVERIFY(!attempt());
        QCOMPARE(snapshot(), before);
    }

    // What changes here is what the members hold at their next reading of the rights.
    void rightsReachTheMembers()
    {
        TUsers sara;
        sara.UserID = QStringLiteral("sara");
        // sara is in support only, so her rights come from its rows. As the checks here show,
        // Reports follows the 210 row and Groups follows the 102 row.
        sara.GetUserUtils();
        QVERIFY(sara.UserUtils.Reports.pRead && sara.UserUtils.Reports.pPrint && !sara.UserUtils.Reports.pModify);

        TGroupsPermissions r;
        r.GroupID = support;
        r.FacilityID = 210;
        r.Reading = false;
        r.Modify = true;
        // Update rewrites the 210 row with read off and modify on. UpdateAll(5, false) then turns
        // print off on every row of support.
        QVERIFY(r.Update());
        QVERIFY(r.UpdateAll(5, false));
        r.FacilityID = 102;
        // A 102 row is added, and UpdateAll(2, true) turns write on for 200, 210 and 102 alike.
        QVERIFY(r.Insert());
        QVERIFY(r.UpdateAll(2, true));
        // A fresh TUsers reads the rights again, and that new reading is where the changes must
        // show.
        TUsers again;
        again.UserID = QStringLiteral("sara");
        again.GetUserUtils();
        const TPermission &reports = again.UserUtils.Reports;
        QVERIFY(!reports.pRead && reports.pWrite && reports.pModify && !reports.pPrint);
        QVERIFY(again.UserUtils.Groups.pWrite && !again.UserUtils.Groups.pRead);

        // Out of the group, out of its rights.
        TGroupsPersons m;
        m.GroupID = support;
        m.Pid = QString::number(p1);
        // sara leaves support, her only group, so the rights given above must be gone from her
        // next reading.
        QVERIFY(m.Delete());
        TUsers outside;
        outside.UserID = QStringLiteral("sara");
        outside.GetUserUtils();
        QVERIFY(!outside.UserUtils.Reports.pModify && !outside.UserUtils.Groups.pWrite);
    }

    // No group may take the protected group's name, nor any other name that
    // a group has, blanks and letter case aside.
    void namesAreUnique_data()
    {
        QTest::addColumn<int>("id"); // 0 a new group, else the group renamed
        QTest::addColumn<QString>("name");
        QTest::newRow("new, the protected name") << 0 << QStringLiteral("مدیر سیستم");
        QTest::newRow("new, with blanks around") << 0 << QStringLiteral("  فروش ");
        // helpdesk is added at the start of each row, so "HELPDESK" and "Helpdesk " differ from it
        // only in letter case and blanks.
        QTest::newRow("new, in other letter case") << 0 << QStringLiteral("HELPDESK");
        QTest::newRow("rename to the protected name") << -1 << QStringLiteral(" مدیر سیستم");
        QTest::newRow("rename to another group's name") << -1 << QStringLiteral("Helpdesk ");
    }
    void namesAreUnique()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        // init removes helpdesk and Stock again before the next row, so adding them here never
        // clashes with an earlier row.
        addGroup(QStringLiteral("helpdesk"));
        const QStringList before = snapshot();
        TGroups g;
        // -1 renames support; 0 leaves the id empty for an insert.
        g.GroupID = id < 0 ? support : 0;
        g.GroupName = name;
        QVERIFY(!(id == 0 ? g.Insert() : g.Update()));
        // The failure must carry TakenState as its SQL state, not just any error.
        QCOMPARE(g.LastSqlState, TakenState);
        QCOMPARE(snapshot(), before);

        // A group keeps its own name in another letter case.
        g.GroupID = addGroup(QStringLiteral("Stock"));
        g.GroupName = QStringLiteral("STOCK");
        QVERIFY(g.Update());
        QCOMPARE(g.LastSqlState, QString());
    }

    // Nobody raises his own rights through a group: the verdict on the acting
    // person for the group named.
    void mayChange_data()
    {
        QTest::addColumn<QString>("held"); // rights rows of the actor's own group (sales)
        QTest::addColumn<bool>("protectedGroup");
        QTest::addColumn<bool>("actorIsAdmin");
        QTest::addColumn<int>("verdict");
        // Exactly the rights init gives support: read on 200, and read and print on 210.
        const QString same = QStringLiteral("(200, true, false, false, false, false), (210, true, false, false, false, true)");
        QTest::newRow("holds all the group holds") << same << false << false << 0;
        // The group gains a delete right on 220, where the actor holds no row at all.
        QTest::newRow("lacks a delete right on a facility he holds nothing on") << same + QStringLiteral("+220d") << false << false << 2;
        QTest::newRow("holds more") << QStringLiteral("(200, true, true, true, true, true), (210, true, true, true, true, true)")
                                    << false << false << 0;
        // mina prints on neither facility, yet support prints on 210, so the verdict is 2.
        QTest::newRow("lacks one kind on one facility")
            << QStringLiteral("(200, true, false, false, false, false), (210, true, false, false, false, false)") << false << false << 2;
        // mina reads and prints on 220 instead of 210, and rights are counted per facility.
        QTest::newRow("holds it on another facility only")
            << QStringLiteral("(200, true, false, false, false, false), (220, true, false, false, false, true)") << false << false << 2;
        // Full rights on 104 alone are not enough for the protected group.
        QTest::newRow("group members right only, the protected group") << QStringLiteral("(104, true, true, true, true, true)")
                                                                       << true << false << 2;
        // Holding every right on every facility still gives 1 for the protected group when the
        // actor is not its member.
        QTest::newRow("every right, not in the protected group")
            << QStringLiteral("ALL") << true << false << 1;
        // pid 1 is a member of the protected group, so the verdict is 0 with no rights rows
        // needed.
        QTest::newRow("member of the protected group") << QString() << true << true << 0;
    }
    void mayChange()
    {
        QFETCH(QString, held);
        QFETCH(bool, protectedGroup);
        QFETCH(bool, actorIsAdmin);
        QFETCH(int, verdict);
        // mina joins sales, so her rights are the rows inserted for sales below.
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2)").arg(sales).arg(p3));
        // The +220d mark is cut off and turned into a delete-only row on 220 for support, the
        // group being judged.
        if (held.endsWith(QStringLiteral("+220d"))) {
            held.chop(5);
            TestDb::exec(QStringLiteral("INSERT INTO groupspermissions VALUES (%1, 220, false, false, true, false, false)").arg(support));
        }
        // "ALL" gives sales every facility with every flag. Otherwise each "(" in the tuples
        // becomes "(<sales id>, ", so "(200, true, ...)" is inserted as (sales, 200, true, ...).
        if (held == QStringLiteral("ALL"))
            TestDb::exec(QStringLiteral("INSERT INTO groupspermissions SELECT %1, facilityid, true, true, true, true, true FROM facilities").arg(sales));
        else if (!held.isEmpty())
            TestDb::exec(QStringLiteral("INSERT INTO groupspermissions VALUES ") + held.replace(QStringLiteral("("), QStringLiteral("(%1, ").arg(sales)));
        TGroupsPersons m;
        m.GroupID = protectedGroup ? admins : support;
        // Pid 1, whose user id is Administrator, belongs to the protected group; every other case
        // judges mina.
        QCOMPARE(m.MayChange(actorIsAdmin ? 1 : p3), verdict);
    }

    // Nobody gives a right he does not hold: the verdict on one change to a
    // group's rights. The actor (mina, in sales) holds 200 read, write and
    // print and 210 print; support holds 200 read and 210 read and print,
    // and an empty row of 220 where the case names it.
    void rightsMayChange_data()
    {
        QTest::addColumn<bool>("protectedGroup");
        QTest::addColumn<int>("facility"); // 0 every row
        QTest::addColumn<int>("kind");     // 0 the row itself
        QTest::addColumn<bool>("status");
        QTest::addColumn<QString>("actor"); // "mina", "all" (every right, in no protected group), "admin"
        QTest::addColumn<int>("verdict");
        // mina holds read, write and print on 200, so write (2) on 200 is hers to give, while
        // delete (3) in the next row is not.
        QTest::newRow("a kind he holds") << false << 200 << 2 << true << "mina" << 0;
        QTest::newRow("a kind he lacks") << false << 200 << 3 << true << "mina" << 2;
        // Write on 210: mina writes only on 200, so the verdict is 2.
        QTest::newRow("a kind he holds on another facility only") << false << 210 << 2 << true << "mina" << 2;
        QTest::newRow("a kind on a facility he holds nothing on") << false << 220 << 1 << true << "mina" << 2;
        // The 210 row already reads, so turning read on gives nothing new.
        QTest::newRow("a kind the row holds already") << false << 210 << 1 << true << "mina" << 0;
        // Taking a right away is judged 0 even where mina lacks that right herself.
        QTest::newRow("taking a kind he lacks away") << false << 210 << 1 << false << "mina" << 0;
        // Print on every row: 210 already prints, and mina prints on 200, the one row that lacks
        // it.
        QTest::newRow("a column where he holds each kind the rows lack") << false << 0 << 5 << true << "mina" << 0;
        // Write on every row: mina cannot write on 210, so the whole column is refused.
        QTest::newRow("a column with one row he lacks it on") << false << 0 << 2 << true << "mina" << 2;
        QTest::newRow("a column taken away") << false << 0 << 1 << false << "mina" << 0;
        QTest::newRow("a row where he holds some right") << false << 210 << 0 << true << "mina" << 0;
        // mina holds no row on 101, so adding that row is judged 2.
        QTest::newRow("a row where he holds none") << false << 101 << 0 << true << "mina" << 2;
        QTest::newRow("removing a row") << false << 200 << 0 << false << "mina" << 0;
        // In the protected group, even taking a right away is judged 1 for a non-member.
        QTest::newRow("protected group, taking away, not a member") << true << 200 << 1 << false << "mina" << 1;
        QTest::newRow("protected group, every right, not a member") << true << 0 << 1 << true << "all" << 1;
        QTest::newRow("protected group, a member") << true << 200 << 1 << false << "admin" << 0;
        // Kind 6 is no kind at all and is answered with -1.
        QTest::newRow("no such kind") << false << 200 << 6 << true << "mina" << -1;
    }
    void rightsMayChange()
    {
        QFETCH(bool, protectedGroup);
        QFETCH(int, facility);
        QFETCH(int, kind);
        QFETCH(bool, status);
        QFETCH(QString, actor);
        QFETCH(int, verdict);
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2)").arg(sales).arg(p3));
        // "all" gives sales every right. Otherwise mina's rows are read, write and print on 200,
        // and print on 210.
        if (actor == QStringLiteral("all"))
            TestDb::exec(QStringLiteral("INSERT INTO groupspermissions SELECT %1, facilityid, true, true, true, true, true FROM facilities").arg(sales));
        else
            TestDb::exec(QStringLiteral("INSERT INTO groupspermissions VALUES (%1, 200, true, true, false, false, true), "
                                        "(%1, 210, false, false, false, false, true)").arg(sales));
        // Only the 220 cases need support to hold an empty row there.
        if (facility == 220)
            TestDb::exec(QStringLiteral("INSERT INTO groupspermissions (groupid, facilityid) VALUES (%1, 220)").arg(support));
        TGroupsPermissions r;
        r.GroupID = protectedGroup ? admins : support;
        r.FacilityID = facility;
        // "admin" means pid 1; kind and status describe the one change being judged.
        QCOMPARE(r.MayChange(actor == QStringLiteral("admin") ? 1 : p3, kind, status), verdict);
    }

    // A copy is judged on what the receiving group gains. The actor (mina)
    // holds 200 read; support holds 200 read and 210 read and print.
    void rightsMayCopy_data()
    {
        QTest::addColumn<QString>("target"); // rights rows the receiving group (sales) holds
        QTest::addColumn<bool>("intoProtected");
        QTest::addColumn<bool>("actorIsAdmin");
        QTest::addColumn<int>("verdict");
        // sales holds nothing, so copying support into it gains read and print on 210, which mina
        // lacks.
        QTest::newRow("gains what he lacks") << QString() << false << false << 2;
        // sales already holds read and print on 210, so the copy gains nothing mina lacks.
        QTest::newRow("holds already what he lacks") << "(210, true, false, false, false, true)" << false << false << 0;
        // A 220 row does not count for 210.
        QTest::newRow("holds it on another facility only") << "(220, true, false, false, false, true)" << false << false << 2;
        QTest::newRow("into the protected group, not a member") << QString() << true << false << 1;
        QTest::newRow("into the protected group, a member") << QString() << true << true << 0;
    }
    void rightsMayCopy()
    {
        QFETCH(QString, target);
        QFETCH(bool, intoProtected);
        QFETCH(bool, actorIsAdmin);
        QFETCH(int, verdict);
        // mina's own group gives her read on 200 only. sales is the receiving group and support is
        // the source.
        const int own = addGroup(QStringLiteral("مینا"));
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2);"
                                    "INSERT INTO groupspermissions VALUES (%1, 200, true, false, false, false, false)").arg(own).arg(p3));
        // Same rewrite as in mayChange: each "(" gains the sales id as its first value.
        if (!target.isEmpty())
            TestDb::exec(QStringLiteral("INSERT INTO groupspermissions VALUES ") + target.replace(QStringLiteral("("), QStringLiteral("(%1, ").arg(sales)));
        TGroupsPermissions r;
        r.GroupID = support;
        // MayCopy judges copying support's rights into the group passed, on behalf of the actor
        // given.
        QCOMPARE(r.MayCopy(intoProtected ? admins : sales, actorIsAdmin ? 1 : p3), verdict);
    }

    // The protected group keeps every right on 100 to 104, whatever its name:
    // each way of taking one away is refused with the lock-out state and
    // changes nothing; its other rights change as any group's.
    void protectedRightsStay_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("renamed"); // renamed first by a direct call
        QTest::addColumn<bool>("refused");
        // The call text names the method by its first word and the facility by its second. "all"
        // and "delete all" carry no number, so FacilityID becomes 0.
        QTest::newRow("one row's flags, 101 without read") << "update 101" << false << true;
        QTest::newRow("one kind, 104 modify") << "kind 104" << false << true;
        QTest::newRow("one kind, 104 modify, after a rename") << "kind 104" << true << true;
        QTest::newRow("a whole column") << "all" << true << true;
        QTest::newRow("the row of 100") << "delete 100" << false << true;
        QTest::newRow("every row") << "delete all" << true << true;
        QTest::newRow("one kind, 200 modify") << "kind 200" << true << false;
        QTest::newRow("the row of 220") << "delete 220" << false << false;
    }
    void protectedRightsStay()
    {
        QFETCH(QString, call);
        QFETCH(bool, renamed);
        QFETCH(bool, refused);
        // Runs even when a check fails. It puts the seeded name back and re-grants every flag on
        // every facility, inserting rows that were removed and raising flags that were cleared, so
        // later tests see the protected group whole.
        const auto restore = qScopeGuard([this] {
            TestDb::exec(QStringLiteral("UPDATE usergroups SET groupname = 'مدیر سیستم' WHERE groupid = %1;"
                                        "INSERT INTO groupspermissions SELECT %1, facilityid, true, true, true, true, true FROM facilities "
                                        "ON CONFLICT (groupid, facilityid) DO UPDATE SET reading = true, writing = true, "
                                        "deleting = true, modify = true, printing = true").arg(admins));
        });
        if (renamed) {
            TGroups g;
            g.GroupID = admins;
            g.GroupName = QStringLiteral("مدیران");
            // The rename goes through TGroups.Update and must succeed; the refusals checked
            // afterwards must not depend on the name.
            QVERIFY(g.Update());
        }
        const QStringList before = snapshot();
        TGroupsPermissions r;
        r.GroupID = admins;
        r.FacilityID = call.section(u' ', 1).toInt();
        // Read off and every other flag on. The Update case therefore takes read away on 101,
        // UpdateKind(4, false) takes modify off, and UpdateAll(1, false) takes read off every row.
        r.Reading = false;
        r.Writing = r.Deleting = r.Modify = r.Printing = true;
        bool done = false;
        if (call.startsWith(QStringLiteral("update")))
            done = r.Update();
        else if (call.startsWith(QStringLiteral("kind")))
            done = r.UpdateKind(4, false);
        else if (call == QStringLiteral("all"))
            done = r.UpdateAll(1, false);
        else if (call == QStringLiteral("delete all"))
            done = r.DeleteByGroup();
        else
            done = r.Delete();
        // Refused calls must fail with LockOutState and leave the snapshot as it was. Allowed
        // calls must succeed with no state and change some row.
        QCOMPARE(done, !refused);
        QCOMPARE(r.LastSqlState, refused ? LockOutState : QString());
        if (refused)
            QCOMPARE(snapshot(), before);
        else
            QVERIFY(snapshot() != before);
    }

    // The server knows the protected group by its flag: renamed by a direct
    // call it keeps its guards, and a group that takes its old name gains none.
    void protectedGroupByKey()
    {
        // Puts the seeded name back and removes sales, which took that name, together with its
        // members; init then rebuilds sales.
        const auto restore = qScopeGuard([this] {
            TestDb::exec(QStringLiteral("DELETE FROM groupspersons WHERE groupid = %2; DELETE FROM usergroups WHERE groupid = %2;"
                                        "UPDATE usergroups SET groupname = 'مدیر سیستم' WHERE groupid = %1").arg(admins).arg(sales));
        });
        TGroups g;
        g.GroupID = admins;
        g.GroupName = QStringLiteral("مدیران");
        QVERIFY(g.Update());
        g.GroupID = sales;
        g.GroupName = QStringLiteral("مدیر سیستم");
        // sales now bears the protected group's old name, while the protected group itself is
        // called something else.
        QVERIFY(g.Update());
        // mina holds every right in a group of her own, and sits alone in the twin.
        const int own = addGroup(QStringLiteral("همه"));
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %3), (%2, %3);"
                                    "INSERT INTO groupspermissions SELECT %1, facilityid, true, true, true, true, true FROM facilities")
                         .arg(own).arg(sales).arg(p3));

        TGroupsPersons members;
        members.GroupID = admins;
        // Despite holding every right, mina is judged 1 for the renamed protected group, so the
        // verdict follows the group's id, not its name.
        QCOMPARE(members.MayChange(p3), 1);
        members.Pid = QStringLiteral("1");
        // pid 1 is the protected group's only member, so removing him is refused with the lock-out
        // state.
        QVERIFY(!members.Delete());
        QCOMPARE(members.LastSqlState, LockOutState);
        TGroupsPermissions rights;
        rights.GroupID = admins;
        rights.FacilityID = 200;
        // Taking read away on 200 gets the same verdict of 1, and so does copying into the group.
        QCOMPARE(rights.MayChange(p3, 1, false), 1);
        QCOMPARE(rights.MayCopy(admins, p3), 1);

        members.GroupID = sales;
        // sales bears the old name but is judged like any group: 0, and mina may leave it.
        QCOMPARE(members.MayChange(p3), 0);
        members.Pid = QString::number(p3);
        QVERIFY(members.Delete());
        QCOMPARE(::members(sales), QStringList());
        QCOMPARE(::members(admins), QStringList{QStringLiteral("Administrator")});
    }

    // Nothing leaves the protected group without an active member: removing,
    // deactivating or deleting its last one is refused and changes nothing.
    void noLockOut_data()
    {
        QTest::addColumn<Attempt>("attempt");
        QTest::addColumn<int>("second"); // another member of the protected group: 0 none, 1 inactive, 2 active
        QTest::addColumn<bool>("refused");
        // Each attempt returns false only for a lock-out refusal. It returns true if the call went
        // through or failed with another state, so !attempt() in noLockOut means refused for that
        // reason alone.
        const Attempt byKey([this] {
            TGroupsPersons m;
            // The key of pid 1's membership is looked up when the attempt runs, after noLockOut
            // has set up the rows.
            m.TblKey = TestDb::scalar(QStringLiteral("SELECT tblkey FROM groupspersons WHERE groupid = %1 AND pid = 1").arg(admins)).toInt();
            return m.DeleteByKey() || m.LastSqlState != LockOutState;
        });
        const Attempt byPerson([this] {
            TGroupsPersons m;
            m.GroupID = admins;
            m.Pid = QStringLiteral("1");
            return m.Delete() || m.LastSqlState != LockOutState;
        });
        const Attempt everyone([this] {
            TGroupsPersons m;
            m.GroupID = admins;
            return m.DeleteByGroup() || m.LastSqlState != LockOutState;
        });
        const Attempt deactivate([] {
            TUsers u;
            u.Pid = 1;
            // LoadInfo fills in the other fields first, so the Update changes only AccountStatus.
            if (!u.LoadInfo())
                qFatal("fixture: administrator");
            u.AccountStatus = false;
            return u.Update() || u.LastSqlState != LockOutState;
        });
        const Attempt remove([] {
            TUsers u;
            u.Pid = 1;
            return u.Delete() || u.LastSqlState != LockOutState;
        });
        QTest::newRow("remove by key, alone") << byKey << 0 << true;
        QTest::newRow("remove by key, beside an inactive one") << byKey << 1 << true;
        // With a second active member, removing pid 1 still leaves one active member, so it goes
        // through.
        QTest::newRow("remove by key, beside an active one") << byKey << 2 << false;
        QTest::newRow("remove by person") << byPerson << 0 << true;
        // An inactive second member does not count, so removing every member is refused.
        QTest::newRow("remove every member") << everyone << 1 << true;
        QTest::newRow("deactivate, alone") << deactivate << 0 << true;
        QTest::newRow("deactivate, beside an inactive one") << deactivate << 1 << true;
        QTest::newRow("deactivate, beside an active one") << deactivate << 2 << false;
        QTest::newRow("delete the person") << remove << 1 << true;
    }
    void noLockOut()
    {
        QFETCH(Attempt, attempt);
        QFETCH(int, second);
        QFETCH(bool, refused);
        // mina is set active (2) or inactive (1) and added to the protected group.
        if (second)
            TestDb::exec(QStringLiteral("UPDATE personnel SET accountstatus = %1 WHERE pid = %2;"
                                        "INSERT INTO groupspersons (groupid, pid) VALUES (%3, %2)")
                             .arg(second == 2 ? "true" : "false").arg(p3).arg(admins));
        // Reactivates every person, removes the extra members of the protected group and puts pid
        // 1 back if the attempt removed him; ON CONFLICT DO NOTHING keeps him from being added
        // twice.
        const auto restore = qScopeGuard([this] {
            TestDb::exec(QStringLiteral("UPDATE personnel SET accountstatus = true;"
                                        "DELETE FROM groupspersons WHERE groupid = %1 AND pid <> 1;"
                                        "INSERT INTO groupspersons (groupid, pid) VALUES (%1, 1) ON CONFLICT DO NOTHING").arg(admins));
        });
        // Personnel rows are compared too, since deactivating or deleting a person changes that
        // table, which snapshot does not cover.
        const QString people = QStringLiteral("SELECT pid, accountstatus FROM personnel ORDER BY pid");
        const QStringList before = snapshot() + TestDb::rows(people);
        // Example, "remove by key, beside an active one": DeleteByKey succeeds, the attempt
        // returns true, and !attempt() is false, which equals refused false.
        QCOMPARE(!attempt(), refused);
        if (refused)
            QCOMPARE(snapshot() + TestDb::rows(people), before);
        else
            QVERIFY(snapshot() + TestDb::rows(people) != before);
    }

    // No server: actions fail and keep their fields, lists are empty.
    void serverStopped()
    {
        // init gives ConnStr its working value back before the next test.
        ConnStr[0] = closedServer();
        TGroups g;
        g.GroupID = support;
        g.GroupName = QStringLiteral("نام");
        QVERIFY(!g.Load());
        // A failed Load keeps the name that was there. A failed Insert keeps GroupID, and each
        // list is at its end at once.
        QCOMPARE(g.GroupName, QStringLiteral("نام"));
        QVERIFY(!g.Insert());
        QCOMPARE(g.GroupID, support);
        QVERIFY(!g.Delete());
        QVERIFY(g.GetAll()->eof());
        TGroupsPermissions r;
        r.Reading = true;
        QVERIFY(!r.Load());
        // Reading stays true after the failed Load, whereas the Load in rights() cleared flags set
        // beforehand.
        QVERIFY(r.Reading);
        QVERIFY(r.GetAll()->eof());
        QVERIFY(r.GetNotUses()->eof());
        QVERIFY(!r.CopyTo(sales));
        TGroupsPersons m;
        m.TblKey = 5;
        m.Pid = QStringLiteral("1");
        QVERIFY(!m.Insert());
        // The failed insert leaves TblKey at 5 rather than clearing it.
        QCOMPARE(m.TblKey, 5);
        QVERIFY(m.GetAll()->eof());
        QVERIFY(m.GetNotUses()->eof());
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstGroups)
#include "tst_groups.moc"
