// Users, their rights and passwords against the real server.
#include "TestMain.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitGroups.h"
#include "UnitRelatedDBs.h"
#include "UnitUsers.h"

#include <QTest>

#include <functional>

namespace {

// The environment variable lets the tests use whatever password the administrator was seeded with.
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
    // Throwing stops a test at once when the fixture cannot be made, instead of letting it go on
    // with a person id of 0.
    if (!u.Insert())
        throw std::runtime_error("fixture user not added");
    // The person id is taken from u.Pid after Insert.
    return u.Pid;
}

void grant(const QString &group, int pid, const QString &rows)
{
    // The group name fills %1 in all three statements; the rows text is a list of tuples
    // (facility, read, write, delete, modify, print) whose columns go by position through r.* into
    // the permission columns.
    TestDb::exec(QStringLiteral("INSERT INTO usergroups (groupname) VALUES ('%1');"
                                "INSERT INTO groupspersons (groupid, pid) SELECT groupid, %2 FROM usergroups WHERE groupname = '%1';"
                                "INSERT INTO groupspermissions (groupid, facilityid, reading, writing, deleting, modify, printing) "
                                "SELECT g.groupid, r.* FROM usergroups g, (VALUES %3) r WHERE g.groupname = '%1';")
                     .arg(group)
                     .arg(pid)
                     .arg(rows));
}

// The flags are compared in the order read, write, delete, modify, print, matching the columns
// that grant takes.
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
        // The inactive user is made once for the whole run, for the "inactive account" row of
        // signIn.
        addUser(QStringLiteral("sleeper"), QStringLiteral("Sleep-1"), false);
    }

    void init() { ConnStr[0] = TestDb::appConnectionString(); }

    void signIn_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<int>("result");
        // Result 1 means signed in and 0 means refused; -1, for a server that cannot be reached,
        // is tested separately.
        QTest::newRow("seeded administrator") << "Administrator" << AdminPassword << 1;
        QTest::newRow("user id in other letter case") << "ADMINISTRATOR" << AdminPassword << 1;
        // One user can look like this, the unique key says: found by it.
        QTest::newRow("user id among blanks") << QStringLiteral("\u00A0Administrator \t") << AdminPassword << 1;
        // The password is compared with its letter case, while the user id is not.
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
    // The object is filled in beforehand so that the checks can show which fields Validate
    // overwrites and which it keeps.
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
            // UserID takes the text as typed; after signing in with "ADMINISTRATOR" it holds
            // "ADMINISTRATOR", not the stored spelling.
            QCOMPARE(u.UserID, uid);
            QCOMPARE(u.Password, pass);
            QCOMPARE(u.FLName, QStringLiteral("مدیر سیستم"));
            QVERIFY(same(u.UserUtils.SystemManagement, true, true, true, true, true));
            QVERIFY(same(u.UserUtils.ReportSurvey, true, true, true, true, true));
        } else if (result == 0) {
            // A refusal sets Pid to 0 but leaves UserID and Password as they were before the call.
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
        // With no connection GetAll still returns a list object, an empty one, so eof() can be
        // called on it.
        QVERIFY(u.GetAll(2)->eof());
    }

    void rightsComeFromTheGroupsByPosition()
    {
        const int pid = addUser(QStringLiteral("clerk"), QStringLiteral("Clerk-1"));
        // Columns: code, read, write, delete, modify, print. 101 is the example row;
        // 200 is granted by two groups and the grants combine.
        grant(QStringLiteral("دفتر"), pid,
              QStringLiteral("(101, true, false, true, false, true), (200, true, false, false, false, false)"));
        // Facility 200 gets read from one group and print from the other; the grants combine, so
        // (T,F,F,F,F) and (F,F,F,F,T) give (T,F,F,F,T), as the TirvantaSys check shows.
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
        // A flag is set by hand before the second sign-in, to show that Validate does not clear
        // flags that no row names.
        u.UserUtils.Reports.pRead = true;
        QCOMPARE(u.Validate(QStringLiteral("clerk"), QStringLiteral("Clerk-1"), true), 1);
        // The rights of 101 are unchanged even though its row was deleted, because nothing names
        // 101 any more and loading does not reset flags.
        QVERIFY(same(u.UserUtils.DefUser, true, false, true, false, true));
        QVERIFY(u.UserUtils.Reports.pRead);
        QVERIFY(!u.UserUtils.Groups.pRead);

        TUsers fresh;
        // Passing false signs in without loading rights, so every flag keeps its default.
        QCOMPARE(fresh.Validate(QStringLiteral("clerk"), QStringLiteral("Clerk-1"), false), 1);
        QVERIFY(same(fresh.UserUtils.TirvantaSys, false, false, false, false, false)); // not loaded
    }

    void changePasswordFollowsThePolicy()
    {
        // Seeded policy: at least six characters, the last three passwords barred.
        addUser(QStringLiteral("changer"), QStringLiteral("First-1"));
        TUsers u;
        QCOMPARE(u.Validate(QStringLiteral("changer"), QStringLiteral("First-1"), true), 1);

        // The results seen are 1 for too short, 2 for a password barred by the history, and 0 for
        // a change that was made.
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
            // The Password field follows only a successful change; on 1 or 2 it keeps its previous
            // value.
            QCOMPARE(u.Password, s.result == 0 ? QString::fromLatin1(s.password) : before);
        }
        TUsers again;
        QCOMPARE(again.Validate(QStringLiteral("changer"), QStringLiteral("Second-2"), false), 1);
        QCOMPARE(again.Validate(QStringLiteral("changer"), QStringLiteral("First-1"), false), 0);

        // A password longer than the field fails; a long Persian one is kept whole.
        QCOMPARE(u.ChangePass(QString(41, u'x')), -1);
        // 39 Persian letters plus one digit make 40 characters, which is accepted whole, while 41
        // fails above.
        const QString persian = QString(39, QChar(0x0633)) + QStringLiteral("1");
        QCOMPARE(u.ChangePass(persian), 0);
        QCOMPARE(again.Validate(QStringLiteral("changer"), persian, false), 1);
        // Only the last character differs here, so the refusal shows that the stored password was
        // not cut short.
        QCOMPARE(again.Validate(QStringLiteral("changer"), QString(39, QChar(0x0633)) + QStringLiteral("2"), false), 0);

        TUsers stranger;
        stranger.UserID = QStringLiteral("no-such-user");
        // A user id that names no one gives -1, the same as a server that cannot be reached.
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
        // The seeded administrator is person 1, so a new person gets a greater id.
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
        // Renaming the administrator to another case of a name already taken is refused on Update
        // as well as on Insert.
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
        // An over-long field is refused with an empty LastSqlState, which tells it apart from a
        // taken name.
        QCOMPARE(shown.LastSqlState, QString());
        TUsers gone;
        gone.Pid = 9999;
        // Updating a person id that no row holds fails.
        QVERIFY(!gone.Update());

        // Lists by status.
        auto names = [&](unsigned short status) {
            QStringList ids;
            // The list is walked with eof() and next() and the UserID column is collected.
            for (auto list = u.GetAll(status); !list->eof(); list->next())
                ids << list->value(QStringLiteral("UserID")).toString();
            return ids;
        };
        // newbie is inactive since the update above, so it shows up in the lists for 0 and 2 but
        // not in the list for 1.
        QVERIFY(names(0).contains(QStringLiteral("newbie")));
        QVERIFY(!names(1).contains(QStringLiteral("newbie")));
        QVERIFY(names(2).contains(QStringLiteral("newbie")) && names(2).contains(QStringLiteral("Administrator")));

        // A user with records in the activity log is refused; one without goes,
        // with the memberships and password history.
        TestDb::exec(QStringLiteral("INSERT INTO logging (pid, logform, logaction) VALUES (%1, 400, 0)").arg(pid));
        TUsers del;
        del.Pid = pid;
        // A user who still has activity-log entries cannot be deleted.
        QVERIFY(!del.Delete());
        TestDb::exec(QStringLiteral("DELETE FROM logging WHERE pid = %1;"
                                    "INSERT INTO groupspersons (groupid, pid) VALUES (1, %1)").arg(pid));
        // A group membership is added first so the delete is shown to remove it too; the password
        // history is checked below.
        QVERIFY(del.Delete());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM personnel WHERE pid = %1").arg(pid)), QStringLiteral("0"));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM personnelpasswords WHERE pid = %1").arg(pid)), QStringLiteral("0"));
        QVERIFY(!del.Delete()); // no longer there
    }

    // Names that look alike are one name: blanks of any kind, characters that
    // draw nothing, the Arabic yeh and kaf and letter case do not tell them
    // apart. A name is stored trimmed.
    void lookAlikeNames_data()
    {
        // Each row tries to add a user or a group: a row with a stored value must be added and
        // read back in that trimmed form, and a refused row must fail with the given SQLSTATE.
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<QString>("refusal"); // the SQLSTATE of a refused one
        QTest::newRow("user id, trailing blank") << false << QStringLiteral("Administrator ") << QString() << TakenState;
        QTest::newRow("user id, no-break space and tab") << false << QStringLiteral("\u00A0Administrator\t") << QString() << TakenState;
        QTest::newRow("user id, zero-width non-joiner") << false << QStringLiteral("Admin\u200Cistrator") << QString() << TakenState;
        QTest::newRow("user id, Arabic kaf and yeh") << false << QStringLiteral("\u0643\u0627\u0631\u0628\u0631\u064A") << QString() << TakenState;
        // The em space and no-break space around the name are trimmed, and what remains is new, so
        // it is stored.
        QTest::newRow("user id, another one") << false << QStringLiteral("\u2003Administrator2\u00A0")
                                              << QStringLiteral("Administrator2") << QString();
        QTest::newRow("group, Arabic yeh") << true << QStringLiteral("\u0645\u062F\u064A\u0631 \u0633\u064A\u0633\u062A\u0645")
                                           << QString() << TakenState;
        QTest::newRow("group, no-break space inside") << true << QStringLiteral("مدیر\u00A0سیستم") << QString() << TakenState;
        // No name holds a zero-width joiner: refused before it can be a twin.
        QTest::newRow("group, zero-width joiner and blanks") << true << QStringLiteral(" مدیر  سیستم\u200D ") << QString()
                                                             << NameRefusedState;
        // The tab and trailing space are trimmed, and the number makes the name distinct from the
        // protected group's.
        QTest::newRow("group, another one") << true << QStringLiteral("\tمدیر سیستم ۲ ") << QStringLiteral("مدیر سیستم ۲") << QString();
    }
    void lookAlikeNames()
    {
        QFETCH(bool, group);
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        // The function-level static makes the Persian user only once, on the first row, so later
        // rows, including the Arabic kaf and yeh one, find it already there.
        static const bool persianUser = addUser(QStringLiteral("کاربری"), QStringLiteral("Persian-1")) > 0;
        QVERIFY(persianUser);
        const QString table = group ? QStringLiteral("usergroups") : QStringLiteral("personnel");
        const QString column = group ? QStringLiteral("groupname") : QStringLiteral("userid");
        const QString count = QStringLiteral("SELECT count(*) FROM %1").arg(table);
        // The row count is taken first so that a refused insert can be shown to add nothing.
        const int before = TestDb::scalar(count).toInt();
        QString state;
        bool added = false;
        int key = 0;
        if (group) {
            TGroups g;
            g.GroupName = name;
            added = g.Insert();
            state = g.LastSqlState;
            key = g.GroupID;
        } else {
            TUsers u;
            u.UserID = name;
            u.Password = QStringLiteral("Twin-1234");
            added = u.Insert();
            state = u.LastSqlState;
            key = u.Pid;
        }
        QCOMPARE(added, !stored.isEmpty());
        if (stored.isEmpty()) {
            QCOMPARE(state, refusal);
            QCOMPARE(TestDb::scalar(count).toInt(), before);
        } else {
            // The added row is read back by its new key, and the value must be the trimmed form.
            QCOMPARE(TestDb::scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                        .arg(column, table, group ? QStringLiteral("groupid") : QStringLiteral("pid"))
                                        .arg(key)),
                     stored);
        }
    }

    // Two readers of one person: the first one's save stands; the second's is
    // refused (StaleState) and changes nothing until it reads the row again.
    // A new password does not make the row stale; a save without a version
    // read is refused.
    void saveOverAChangedRowIsRefused()
    {
        const int pid = addUser(QStringLiteral("twice"), QStringLiteral("Twice-1"));
        const QString row = QStringLiteral("SELECT userid, firstname, emailaddr, telnumber FROM personnel WHERE pid = %1").arg(pid);
        TUsers a, b;
        a.Pid = b.Pid = pid;
        QVERIFY(a.LoadInfo() && b.LoadInfo());
        // The password change comes before a's save and the save still succeeds, so a new password
        // does not make the row stale for its own reader.
        QCOMPARE(a.ChangePass(QStringLiteral("Twice-22")), 0);
        a.EMail = QStringLiteral("first@example.org");
        a.TelNumber = QStringLiteral("021-111");
        QVERIFY(a.Update());
        const QStringList afterFirst = TestDb::rows(row);
        QCOMPARE(afterFirst, QStringList{QStringLiteral("twice|علی|first@example.org|021-111")});

        b.FirstName = QStringLiteral("بهرام");
        // b read the row before a saved it, so b's version is old and the save is refused.
        QVERIFY(!b.Update());
        QCOMPARE(b.LastSqlState, StaleState);
        // The row still matches what a saved, so the refusal wrote nothing.
        QCOMPARE(TestDb::rows(row), afterFirst);

        QVERIFY(b.LoadInfo());
        b.FirstName = QStringLiteral("بهرام");
        // The user id is saved trimmed, as the row read back below shows.
        b.UserID = QStringLiteral(" twice2\u00A0");
        QVERIFY(b.Update());
        QCOMPARE(TestDb::rows(row), QStringList{QStringLiteral("twice2|بهرام|first@example.org|021-111")});

        TUsers unread = b;
        // A version of 0 stands for a row that was never read, and the save is refused as stale.
        unread.RowVersion = 0;
        QVERIFY(!unread.Update());
        QCOMPARE(unread.LastSqlState, StaleState);
    }

    // Each saved column changed alone makes the row new: a second reader's
    // save is refused instead of writing the column's old value back.
    void eachSavedColumnMakesTheRowNew_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("column");
        QTest::newRow("user id") << 0 << "userid";
        QTest::newRow("first name") << 1 << "firstname";
        QTest::newRow("last name") << 2 << "lastname";
        QTest::newRow("e-mail") << 3 << "emailaddr";
        QTest::newRow("gender") << 4 << "gender";
        QTest::newRow("active") << 5 << "accountstatus";
        QTest::newRow("telephone") << 6 << "telnumber";
    }
    void eachSavedColumnMakesTheRowNew()
    {
        QFETCH(int, field);
        QFETCH(QString, column);
        // The table is indexed by the data row's field number and is built once, as a static, for
        // all rows.
        static const std::function<void(TUsers &)> change[] = {
            [](TUsers &u) { u.UserID += QStringLiteral("x"); },
            [](TUsers &u) { u.FirstName = QStringLiteral("مریم"); },
            [](TUsers &u) { u.LastName = QStringLiteral("کاظمی"); },
            [](TUsers &u) { u.EMail = QStringLiteral("new@example.org"); },
            [](TUsers &u) { u.Gender = !u.Gender; },
            [](TUsers &u) { u.AccountStatus = !u.AccountStatus; },
            [](TUsers &u) { u.TelNumber = QStringLiteral("021-222"); },
        };
        // The field number goes into the user id, so each data row gets a person of its own.
        const int pid = addUser(QStringLiteral("alone%1").arg(field), QStringLiteral("Alone-123"));
        const QString value = QStringLiteral("SELECT %1 FROM personnel WHERE pid = %2").arg(column).arg(pid);
        const QString before = TestDb::scalar(value);
        TUsers a, b;
        a.Pid = b.Pid = pid;
        QVERIFY(a.LoadInfo() && b.LoadInfo());
        change[field](a);
        QVERIFY(a.Update());
        const QString after = TestDb::scalar(value);
        // The change must really alter the column, or the stale refusal below would prove nothing.
        QVERIFY(after != before);

        QVERIFY(!b.Update());
        QCOMPARE(b.LastSqlState, StaleState);
        // After the refusal the column still holds a's value, not the value b read earlier.
        QCOMPARE(TestDb::scalar(value), after);
    }

    // An account of the protected group changes only by one of its members.
    void protectedAccountsChangeOnlyByTheirGroup()
    {
        const int plain = addUser(QStringLiteral("plain"), QStringLiteral("Plain-12"));
        const int other = addUser(QStringLiteral("other"), QStringLiteral("Other-12"));
        const int deputy = addUser(QStringLiteral("deputy"), QStringLiteral("Deputy-1"));
        // deputy joins the protected group, which already holds the administrator, person 1.
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) SELECT groupid, %1 FROM usergroups "
                                    "WHERE groupname = 'مدیر سیستم'").arg(deputy));
        // Each case is target, actor, verdict, with 0 meaning allowed and 1 refused: plain may not
        // change the administrator or deputy, deputy may change the administrator, and actor 0 is
        // refused.
        const struct { int target, actor, verdict; } cases[] = {
            {1, plain, 1}, {deputy, plain, 1}, {1, 0, 1}, {1, deputy, 0}, {deputy, 1, 0}, {plain, other, 0}, {plain, plain, 0},
        };
        for (const auto &c : cases) {
            TUsers u;
            u.Pid = c.target;
            QCOMPARE(u.MayChange(c.actor), c.verdict);
        }
    }

    void unknownPersonReadsAsNulls()
    {
        // NULL gender reads as male, NULL account status (whole account) as inactive.
        TUsers u;
        u.Pid = 4242;
        u.Gender = false;
        // Load succeeds even for a person id that no row holds; the fields are then filled as if
        // every column were NULL.
        QVERIFY(u.LoadInfo());
        QCOMPARE(u.Gender, true);
        QCOMPARE(u.AccountStatus, false);
        // The full name is first name, a space and last name, so with both empty it reads as a
        // single space.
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
        // An unknown person gives an empty name, and an unknown name gives an empty user id or a
        // person id of 0.
        QCOMPARE(u.GetFLName(4242), QString());
        QCOMPARE(u.GetUserID(QStringLiteral("مدیر سیستم")), QStringLiteral("Administrator"));
        QCOMPARE(u.GetPid(QStringLiteral("مدیر سیستم")), 1);
        QCOMPARE(u.GetPid(QStringLiteral("کسی")), 0);
        QCOMPARE(u.GetUserID(QStringLiteral("کسی")), QString());

        auto all = u.GetAllPermissions(1);
        // There is one permission row for each facility in the table.
        QCOMPARE(all->recordCount(), TestDb::scalar(QStringLiteral("SELECT count(*) FROM facilities")).toInt());
        QVERIFY(all->value(QStringLiteral("Printing")).toBool());
        QVERIFY(!u.GetAddressBookUsers()->eof());
    }

    // Last: replaces the procedures with ones that answer NULL.
    void nullAnswersAreErrors()
    {
        // This test runs last because it replaces four procedures with ones that answer NULL, and
        // they stay that way for the rest of the database's life.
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
        // The Password field is not changed when the answer is NULL.
        QCOMPARE(u.Password, QStringLiteral("old"));
        // Pid is preset to show that a failed Insert sets it back to 0.
        u.Pid = 5;
        QVERIFY(!u.Insert());
        QCOMPARE(u.Pid, 0);
        QVERIFY(!u.Delete());
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstUsers)
#include "tst_users.moc"
