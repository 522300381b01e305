// Users, their rights and passwords against the real server.
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"
#include "UnitUsers.h"

#include <QTest>

namespace {

const QString AdminPassword = qEnvironmentVariable("TIRVANTA_ADMIN_PASSWORD", QStringLiteral("Tirvanta@1405"));

// A user of the test's own in a group of its own; returns the person id.
int addUser(const QString &userId, const QString &password, bool active = true)
{
    TUsers u;
    u.UserID = userId;
    u.Password = password;
    u.FirstName = QStringLiteral("علی");
    u.LastName = QStringLiteral("رضایی");
    u.AccountStatus = active;
    if (!u.Insert())
        throw std::runtime_error("fixture user not added");
    return u.Pid;
}

void grant(const QString &group, int pid, const QString &rows)
{
    TestDb::exec(QStringLiteral("INSERT INTO usergroups (groupname) VALUES ('%1');"
                                "INSERT INTO groupspersons (groupid, pid) SELECT groupid, %2 FROM usergroups WHERE groupname = '%1';"
                                "INSERT INTO groupspermissions (groupid, facilityid, reading, writing, deleting, modify, printing) "
                                "SELECT g.groupid, r.* FROM usergroups g, (VALUES %3) r WHERE g.groupname = '%1';")
                     .arg(group)
                     .arg(pid)
                     .arg(rows));
}

bool same(const TPermission &p, bool r, bool w, bool d, bool m, bool pr)
{
    return p.pRead == r && p.pWrite == w && p.pDelete == d && p.pModify == m && p.pPrint == pr;
}

QString closedServer()
{
    return ConnectionInfo::build(qEnvironmentVariable("TIRVANTA_DB_PASSWORD"), QStringLiteral("tirvanta_app"),
                                 TestDb::name(), QStringLiteral("127.0.0.1,1"));
}

} // namespace

class TstUsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("users"));
        addUser(QStringLiteral("sleeper"), QStringLiteral("Sleep-1"), false);
    }

    void init() { ConnStr[0] = TestDb::appConnectionString(); }

    void signIn_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<int>("result");
        QTest::newRow("seeded administrator") << "Administrator" << AdminPassword << 1;
        QTest::newRow("user id in other letter case") << "ADMINISTRATOR" << AdminPassword << 1;
        QTest::newRow("password in other letter case") << "Administrator" << AdminPassword.toLower() << 0;
        QTest::newRow("wrong password") << "Administrator" << "nope" << 0;
        QTest::newRow("unknown user") << "nobody" << AdminPassword << 0;
        QTest::newRow("empty") << "" << "" << 0;
        QTest::newRow("inactive account") << "sleeper" << "Sleep-1" << 0;
        // No account holds these: wrong ones, not a failure to reach the server.
        QTest::newRow("over-long user id") << QString(21, u'a') << "x" << 0;
        QTest::newRow("over-long password") << "Administrator" << AdminPassword + QString(41, u'x') << 0;
        // Refused, not cut at the NUL into the right password.
        QTest::newRow("right password, a NUL, more") << "Administrator" << AdminPassword + QChar(0) + QStringLiteral("anything") << 0;
    }
    void signIn()
    {
        QFETCH(QString, uid);
        QFETCH(QString, pass);
        QFETCH(int, result);
        TUsers u;
        u.Pid = 77;
        u.UserID = QStringLiteral("before");
        u.Password = QStringLiteral("kept");
        QCOMPARE(u.Validate(uid, pass, true), result);
        if (result == 1) {
            QCOMPARE(u.Pid, 1);
            QCOMPARE(u.UserID, uid);
            QCOMPARE(u.Password, pass);
            QCOMPARE(u.FLName, QStringLiteral("مدیر سیستم"));
            QVERIFY(same(u.UserUtils.SystemManagement, true, true, true, true, true));
            QVERIFY(same(u.UserUtils.ReportSurvey, true, true, true, true, true));
        } else if (result == 0) {
            QCOMPARE(u.Pid, 0);
            QCOMPARE(u.UserID, QStringLiteral("before"));
            QCOMPARE(u.Password, QStringLiteral("kept"));
        }
    }

    void signInWithTheServerStopped()
    {
        ConnStr[0] = closedServer();
        TUsers u;
        QCOMPARE(u.Validate(QStringLiteral("Administrator"), AdminPassword, true), -1);
        QCOMPARE(u.ChangePass(QStringLiteral("Whatever-9")), -1);
        QVERIFY(!u.Insert());
        QVERIFY(u.GetAll(2)->eof());
    }

    void rightsComeFromTheGroupsByPosition()
    {
        const int pid = addUser(QStringLiteral("clerk"), QStringLiteral("Clerk-1"));
        // Columns: code, read, write, delete, modify, print. 101 is the example row;
        // 200 is granted by two groups and the grants combine.
        grant(QStringLiteral("دفتر"), pid,
              QStringLiteral("(101, true, false, true, false, true), (200, true, false, false, false, false)"));
        grant(QStringLiteral("گزارش"), pid, QStringLiteral("(200, false, false, false, false, true)"));

        TUsers u;
        QCOMPARE(u.Validate(QStringLiteral("clerk"), QStringLiteral("Clerk-1"), true), 1);
        QVERIFY(same(u.UserUtils.DefUser, true, false, true, false, true));
        QVERIFY(same(u.UserUtils.TirvantaSys, true, false, false, false, true));
        QVERIFY(same(u.UserUtils.SystemManagement, false, false, false, false, false));

        // Rights are loaded, not reset: a second sign-in keeps the flags of
        // facilities that no row names, and a code the program does not know
        // changes nothing.
        TestDb::exec(QStringLiteral("INSERT INTO facilities VALUES (999, 'ناشناخته');"
                                    "DELETE FROM groupspermissions WHERE facilityid = 101;"
                                    "INSERT INTO groupspermissions SELECT groupid, 999, true, true, true, true, true "
                                    "FROM usergroups WHERE groupname = 'دفتر'"));
        u.UserUtils.Reports.pRead = true;
        QCOMPARE(u.Validate(QStringLiteral("clerk"), QStringLiteral("Clerk-1"), true), 1);
        QVERIFY(same(u.UserUtils.DefUser, true, false, true, false, true));
        QVERIFY(u.UserUtils.Reports.pRead);
        QVERIFY(!u.UserUtils.Groups.pRead);

        TUsers fresh;
        QCOMPARE(fresh.Validate(QStringLiteral("clerk"), QStringLiteral("Clerk-1"), false), 1);
        QVERIFY(same(fresh.UserUtils.TirvantaSys, false, false, false, false, false)); // not loaded
    }

    void changePasswordFollowsThePolicy()
    {
        // Seeded policy: at least six characters, the last three passwords barred.
        addUser(QStringLiteral("changer"), QStringLiteral("First-1"));
        TUsers u;
        QCOMPARE(u.Validate(QStringLiteral("changer"), QStringLiteral("First-1"), true), 1);

        struct Step { const char *password; int result; } steps[] = {
            {"Ab-1", 1},          // too short
            {"First-1", 2},       // the current one
            {"Second-2", 0},
            {"Third-3", 0},
            {"First-1", 2},       // still among the last three
            {"Fourth-4", 0},
            {"First-1", 0},       // no longer among the last three: allowed again
            {"Fourth-4", 2},
            {"Second-2", 0},
        };
        for (const Step &s : steps) {
            const QString before = u.Password;
            QCOMPARE(u.ChangePass(QLatin1String(s.password)), s.result);
            QCOMPARE(u.Password, s.result == 0 ? QString::fromLatin1(s.password) : before);
        }
        TUsers again;
        QCOMPARE(again.Validate(QStringLiteral("changer"), QStringLiteral("Second-2"), false), 1);
        QCOMPARE(again.Validate(QStringLiteral("changer"), QStringLiteral("First-1"), false), 0);

        // A password longer than the field fails; a long Persian one is kept whole.
        QCOMPARE(u.ChangePass(QString(41, u'x')), -1);
        const QString persian = QString(39, QChar(0x0633)) + QStringLiteral("1");
        QCOMPARE(u.ChangePass(persian), 0);
        QCOMPARE(again.Validate(QStringLiteral("changer"), persian, false), 1);
        QCOMPARE(again.Validate(QStringLiteral("changer"), QString(39, QChar(0x0633)) + QStringLiteral("2"), false), 0);

        TUsers stranger;
        stranger.UserID = QStringLiteral("no-such-user");
        QCOMPARE(stranger.ChangePass(QStringLiteral("Whatever-9")), -1);
    }

    void insertUpdateDelete()
    {
        TUsers u;
        u.UserID = QStringLiteral("newbie");
        u.Password = QStringLiteral("Newbie-1");
        u.FirstName = QStringLiteral("مریم");
        u.LastName = QStringLiteral("کریمی");
        u.EMail = QStringLiteral("m@example.org");
        u.Gender = false;
        u.TelNumber = QStringLiteral("021-5555");
        QVERIFY(u.Insert());
        QVERIFY(u.Pid > 1);
        const int pid = u.Pid;

        TUsers shown;
        shown.Pid = pid;
        QVERIFY(shown.LoadInfo());
        QCOMPARE(shown.UserID, QStringLiteral("newbie"));
        QCOMPARE(shown.FLName, QStringLiteral("مریم کریمی"));
        QCOMPARE(shown.EMail, QStringLiteral("m@example.org"));
        QCOMPARE(shown.Gender, false);
        QCOMPARE(shown.AccountStatus, true);
        QVERIFY(shown.Password.isEmpty()); // never read back

        // A user id taken in any letter case is refused and the key stays.
        TUsers twin = u;
        twin.UserID = QStringLiteral("NEWBIE");
        QVERIFY(!twin.Insert());
        QCOMPARE(twin.Pid, pid);
        QCOMPARE(twin.LastSqlState, TakenState); // told from other failures
        TUsers renamed;
        renamed.Pid = 1;
        QVERIFY(renamed.LoadInfo());
        renamed.UserID = QStringLiteral("Newbie");
        QVERIFY(!renamed.Update());
        QCOMPARE(renamed.LastSqlState, TakenState);

        shown.LastName = QStringLiteral("احمدی");
        shown.AccountStatus = false;
        QVERIFY(shown.Update());
        QCOMPARE(u.Validate(QStringLiteral("newbie"), QStringLiteral("Newbie-1"), false), 0); // now inactive
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT lastname FROM personnel WHERE pid = %1").arg(pid)),
                 QStringLiteral("احمدی"));
        shown.FirstName = QString(21, u'x');
        QVERIFY(!shown.Update()); // over-long: refused, nothing cut
        QCOMPARE(shown.LastSqlState, QString());
        TUsers gone;
        gone.Pid = 9999;
        QVERIFY(!gone.Update());

        // Lists by status.
        auto names = [&](unsigned short status) {
            QStringList ids;
            for (auto list = u.GetAll(status); !list->eof(); list->next())
                ids << list->value(QStringLiteral("UserID")).toString();
            return ids;
        };
        QVERIFY(names(0).contains(QStringLiteral("newbie")));
        QVERIFY(!names(1).contains(QStringLiteral("newbie")));
        QVERIFY(names(2).contains(QStringLiteral("newbie")) && names(2).contains(QStringLiteral("Administrator")));

        // A user with records in the activity log is refused; one without goes,
        // with the memberships and password history.
        TestDb::exec(QStringLiteral("INSERT INTO logging (pid, logform, logaction) VALUES (%1, 400, 0)").arg(pid));
        TUsers del;
        del.Pid = pid;
        QVERIFY(!del.Delete());
        TestDb::exec(QStringLiteral("DELETE FROM logging WHERE pid = %1;"
                                    "INSERT INTO groupspersons (groupid, pid) VALUES (1, %1)").arg(pid));
        QVERIFY(del.Delete());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM personnel WHERE pid = %1").arg(pid)), QStringLiteral("0"));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM personnelpasswords WHERE pid = %1").arg(pid)), QStringLiteral("0"));
        QVERIFY(!del.Delete()); // no longer there
    }

    void unknownPersonReadsAsNulls()
    {
        // NULL gender reads as male, NULL account status (whole account) as inactive.
        TUsers u;
        u.Pid = 4242;
        u.Gender = false;
        QVERIFY(u.LoadInfo());
        QCOMPARE(u.Gender, true);
        QCOMPARE(u.AccountStatus, false);
        QCOMPARE(u.FLName, QStringLiteral(" "));

        TPerson p;
        p.Pid = 1;
        QVERIFY(p.LoadPersonInfo());
        QCOMPARE(p.FLName, QStringLiteral("مدیر سیستم"));
    }

    void lookupsByName()
    {
        TUsers u;
        QCOMPARE(u.GetFLName(1), QStringLiteral("مدیر سیستم"));
        QCOMPARE(u.GetFLName(4242), QString());
        QCOMPARE(u.GetUserID(QStringLiteral("مدیر سیستم")), QStringLiteral("Administrator"));
        QCOMPARE(u.GetPid(QStringLiteral("مدیر سیستم")), 1);
        QCOMPARE(u.GetPid(QStringLiteral("کسی")), 0);
        QCOMPARE(u.GetUserID(QStringLiteral("کسی")), QString());

        auto all = u.GetAllPermissions(1);
        QCOMPARE(all->recordCount(), TestDb::scalar(QStringLiteral("SELECT count(*) FROM facilities")).toInt());
        QVERIFY(all->value(QStringLiteral("Printing")).toBool());
        QVERIFY(!u.GetAddressBookUsers()->eof());
    }

    // Last: replaces the procedures with ones that answer NULL.
    void nullAnswersAreErrors()
    {
        TestDb::exec(QStringLiteral(
            R"(CREATE OR REPLACE FUNCTION "SP_Personnel_Validate"("@UserID" text, "@Password" text, OUT "@Pid" integer)
                   LANGUAGE sql AS $$ SELECT NULL::integer $$;
               CREATE OR REPLACE FUNCTION "SP_Personnel_ChangePass"("@UserID" text, "@NewPass" text, OUT "@Result" integer)
                   LANGUAGE sql AS $$ SELECT NULL::integer $$;
               CREATE OR REPLACE FUNCTION "SP_Personnel_Insert"(OUT "@Pid" integer, "@UserID" text, "@Password" text,
                   "@FirstName" text, "@LastName" text, "@EMailAddr" text, "@AccountStatus" boolean,
                   "@Gender" boolean, "@TelNumber" text) LANGUAGE sql AS $$ SELECT NULL::integer $$;
               CREATE OR REPLACE FUNCTION "SP_Personnel_Delete"("@Pid" text, OUT "@RetVal" boolean)
                   LANGUAGE sql AS $$ SELECT NULL::boolean $$;)"));
        TUsers u;
        u.UserID = QStringLiteral("Administrator");
        u.Password = QStringLiteral("old");
        QCOMPARE(u.Validate(QStringLiteral("Administrator"), AdminPassword, true), -1);
        QCOMPARE(u.ChangePass(QStringLiteral("Brand-New-1")), -1);
        QCOMPARE(u.Password, QStringLiteral("old"));
        u.Pid = 5;
        QVERIFY(!u.Insert());
        QCOMPARE(u.Pid, 0);
        QVERIFY(!u.Delete());
    }
};

QTEST_GUILESS_MAIN(TstUsers)
#include "tst_users.moc"
