// The per-user extension access window against the real database: moving
// ticked extensions between the two grids, the lists it sends and logs (long
// selections in pieces), its failures, rights, and what the grants do to
// the live call list.
#include "TestMain.h"
#include "users/DefUserAccessibility.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "shell/MainUnit.h"
#include "ModalScript.h"
#include "ProgramFixture.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "Widgets.h"
#include "UnitCalls.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "shell/WindowHost.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

namespace {

// The boss account's password, used by init to sign in before every test.
const QString Password = QStringLiteral("Boss#2024");
// The message shown when a command runs with no box ticked.
const QString NothingTicked = QStringLiteral("لطفاً یک یا چند مورد را انتخاب نمایید.");
const QString Failed = QStringLiteral("خطا در ثبت اطلاعات.");
// Each grant or withdraw log text is one of these prefixes, then a comma-terminated key list, then
// " برای کاربر " and the person's pid. loggedLists strips both ends.
const QString GrantPrefix = QStringLiteral("افزودن دسترسی به داخلیهای ");
const QString WithdrawPrefix = QStringLiteral("حذف دسترسی به شهرهای ");
// Column indexes of the tick box and of the hidden key column, taken from the window so that the
// helpers follow its layout.
constexpr int Col = TDefUserAccessibilityFrm::ColCheck;
constexpr int Key = TDefUserAccessibilityFrm::ColKey;

// qFatal stops the whole run at once when a named action is missing, so a renamed action is
// reported by name.
QAction *action(QObject *w, const QString &name)
{
    auto *a = w->findChild<QAction *>(name);
    if (!a)
        qFatal("no action %s", qPrintable(name));
    return a;
}

// Rows with no key item or an empty key are skipped. The placeholder row of an empty grid
// therefore yields an empty list, not a list holding one empty string.
QStringList keys(QTableWidget *grid)
{
    QStringList k;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, Key) && !grid->item(r, Key)->text().isEmpty())
            k << grid->item(r, Key)->text();
    return k;
}

// Expects the tick-box item to exist in the row.
bool ticked(QTableWidget *grid, int row)
{
    return grid->item(row, Col)->checkState() == Qt::Checked;
}

// Ticks every row whose key is in the list and leaves all other boxes as they are. It expects
// every row to have a key item.
void tick(QTableWidget *grid, const QStringList &which)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (which.contains(grid->item(r, Key)->text()))
            grid->item(r, Col)->setCheckState(Qt::Checked);
}

// Clicks the middle of the column's header section, in the header viewport's own coordinates.
// sectionViewportPosition already allows for horizontal scrolling. For example, a section starting
// at 0 that is 40 wide, in a header 30 tall, is clicked at (20, 15).
void clickHeader(QTableWidget *grid, int column)
{
    QHeaderView *header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Returns the query's rows as strings, in the query's order.
QStringList db(const QString &sql)
{
    return TestDb::rows(sql);
}

// The lists of the person's log entries of one action, each without its
// prefix and " برای کاربر " + pid.
QStringList loggedLists(int logger, int action, const QString &prefix, int pid)
{
    const QString suffix = QStringLiteral(" برای کاربر ") + QString::number(pid);
    QStringList lists;
    for (const QString &text : db(QStringLiteral("SELECT logdesc FROM logging WHERE pid = %1 AND logform = 101 AND logaction = %2 "
                                                 "AND logdesc LIKE '%%3' ORDER BY logid")
                                      .arg(logger)
                                      .arg(action)
                                      .arg(suffix))) {
        // An entry whose text does not have the expected prefix and suffix stops the run instead
        // of being sliced wrongly.
        if (!text.startsWith(prefix) || !text.endsWith(suffix))
            qFatal("log text %s", qPrintable(text));
        // Keeps the middle part. For example, prefix + "12,15,31," + " برای کاربر 7" gives
        // "12,15,31,".
        lists << text.mid(prefix.size(), text.size() - prefix.size() - suffix.size());
    }
    return lists;
}

// The person's granted extension ids straight from the table, independent of what the window
// shows.
QStringList granted(int pid)
{
    return db(QStringLiteral("SELECT extensionid FROM extensionpermissions WHERE pid = %1 ORDER BY extensionid").arg(pid));
}

} // namespace

// Each test adds its own people, because grants and log entries stay in the database shared by
// every test.
class TstDefUserAccessibility : public QObject
{
    Q_OBJECT

    int m_boss = 0;

    // The person's first name is "کاربر" and the last name is the user id. This is why the combo
    // item for "lister" reads "کاربر lister". The false last argument is the same one passed for
    // other ordinary users in these tests.
    int addPerson(const QString &userId)
    {
        return ProgramFixture::addUser(userId, QStringLiteral("Some#2024"), QStringLiteral("کاربر"), userId, false);
    }

    // A window with the person chosen.
    void choose(TDefUserAccessibilityFrm &frm, int pid)
    {
        // Waits for the window's asynchronous lists before looking the pid up in the combo's item
        // data.
        QVERIFY(listsSettled(&frm));
        QComboBox *users = frm.users();
        const int index = users->findData(pid);
        QVERIFY(index >= 0);
        users->setCurrentIndex(index);
        // QComboBox emits activated only on user choices, not on setCurrentIndex. It is emitted by
        // hand so the window reacts as if the person had been picked with the mouse.
        emit users->activated(index);
        QCOMPARE(frm.chosenPid(), pid);
    }

    // Both grids hold what the database lists for the person.
    void gridsMatchDatabase(TDefUserAccessibilityFrm &frm, int pid)
    {
        // The granted grid is keyed by the permission row's own key (tblkey), while the available
        // grid is keyed by extension id. Both are ordered by extension code. Withdrawing therefore
        // works with grant keys and granting with extension ids.
        QCOMPARE(keys(frm.grantedGrid()),
                 db(QStringLiteral("SELECT p.tblkey FROM extensionpermissions p JOIN extension e USING (extensionid) "
                                   "WHERE p.pid = %1 ORDER BY e.extensioncode").arg(pid)));
        QCOMPARE(keys(frm.availableGrid()),
                 db(QStringLiteral("SELECT e.extensionid FROM extension e WHERE NOT EXISTS (SELECT 1 FROM extensionpermissions p "
                                   "WHERE p.pid = %1 AND p.extensionid = e.extensionid) ORDER BY e.extensioncode").arg(pid)));
    }

private Q_SLOTS:
    // The image module is a shared global, so it is created only if no earlier test did so. The
    // boss is added as the acting user for most tests.
    void initTestCase()
    {
        TestDb::create(QStringLiteral("defuseraccess"));
        if (!ImageModule)
            ImageModule = new TImageModule;
        m_boss = ProgramFixture::addUser(QStringLiteral("boss"), Password, QStringLiteral("مینا"), QStringLiteral("احمدی"));
        // Four extensions with small ids, and 150 with 4- and 5-digit ids;
        // grant keys start high, so that withdrawing lists are long too.
        TestDb::exec(QStringLiteral(
            "INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'آزمون');"
            "INSERT INTO extension (extensionid, extensionname, extensioncode, extensioncatid) VALUES "
            "(12, 'انبار', 212, 1), (15, 'فروش', 215, 1), (31, 'مالی', 231, 1), (40, 'فنی', 240, 1);"
            "INSERT INTO extension (extensionid, extensionname, extensioncode, extensioncatid) "
            "SELECT 9900 + i, 'داخلی ' || i, 5000 + i, 1 FROM generate_series(0, 149) i;"
            "ALTER TABLE extensionpermissions ALTER COLUMN tblkey RESTART WITH 987650;"));
    }

    // Each test starts from fresh globals and signs in as boss. Validate returning 1 is what the
    // tests treat as success.
    void init()
    {
        ProgramFixture::resetGlobals();
        SysParams = new TSysParams;
        SysParams->Load();
        CurUser = new TUsers;
        QCOMPARE(CurUser->Validate(QStringLiteral("boss"), Password, true), 1);
    }

    // The active users are listed once, at creation; nothing is chosen and
    // both grids are empty until a user is.
    void opening()
    {
        const int pid = addPerson(QStringLiteral("lister"));
        const int inactive = addPerson(QStringLiteral("away"));
        // The deactivated person must not appear in the combo, whose count equals the number of
        // active people.
        TestDb::exec(QStringLiteral("UPDATE personnel SET accountstatus = false WHERE pid = %1").arg(inactive));
        const int logs = TestDb::scalar(QStringLiteral("SELECT count(*) FROM logging")).toInt();
        TDefUserAccessibilityFrm frm;
        listsSettled(&frm);
        QCOMPARE(frm.windowTitle(), QStringLiteral("دسترسیهای کاربر"));
        QCOMPARE(frm.users()->currentIndex(), -1);
        QCOMPARE(frm.users()->count(), TestDb::scalar(QStringLiteral("SELECT count(*) FROM personnel WHERE accountstatus")).toInt());
        QCOMPARE(frm.users()->itemText(frm.users()->findData(pid)), QStringLiteral("کاربر lister"));
        QCOMPARE(frm.users()->findData(inactive), -1);
        QCOMPARE(frm.availableGrid()->rowCount(), 0);
        QCOMPARE(frm.grantedGrid()->rowCount(), 0);
        frm.show();
        listsSettled(&frm);
        // Neither creating nor showing this window adds a log entry.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM logging")).toInt(), logs);
    }

    // The main window's command shows the window modally, to any user, and
    // keeps it: the chosen user is still chosen the next time.
    void openedByMainWindow()
    {
        // A default TFacility holds none of the granted rights, yet the command stays enabled.
        // This shows that the command asks for no right.
        CurUser->UserUtils = TFacility();
        TMainFrm main;
        main.ApplyUserPermissions();
        QVERIFY(main.windows()->action("ExtensionPermissionsAction")->isEnabled());
        int chosen = 0;
        ModalScript script;
        // The first step runs while the first modal showing is open: it picks boss and closes the
        // window. The second step runs on the second showing and only reads the choice.
        script.add([&](QWidget *window) {
            auto *frm = qobject_cast<TDefUserAccessibilityFrm *>(window);
            QVERIFY(frm);
            choose(*frm, m_boss);
            frm->close();
        });
        script.add([&](QWidget *window) {
            chosen = static_cast<TDefUserAccessibilityFrm *>(window)->chosenPid();
            window->close();
        });
        QWidget *first = main.windows()->open("ExtensionPermissionsAction");
        // The second open returns the very same widget, which is why the choice made in the first
        // showing is still there.
        QCOMPARE(main.windows()->open("ExtensionPermissionsAction"), first);
        QCOMPARE(chosen, m_boss);
        QVERIFY(script.unexpected.isEmpty());
    }

    // Granting three sends "12,15,31," and logs it; withdrawing two asks nothing.
    void grantAndWithdraw()
    {
        const int pid = addPerson(QStringLiteral("clerk1"));
        TDefUserAccessibilityFrm frm;
        listsSettled(&frm);
        choose(frm, pid);
        QCOMPARE(keys(frm.grantedGrid()), QStringList{});
        // An empty granted grid still has one row, and its box cannot be ticked.
        QCOMPARE(frm.grantedGrid()->rowCount(), 1); // one empty row without a box
        QVERIFY(!(frm.grantedGrid()->item(0, Col)->flags() & Qt::ItemIsUserCheckable));
        // The name column reads "code - name". Extension 12 has code 212, the lowest, so it comes
        // first.
        QCOMPARE(frm.availableGrid()->item(0, TDefUserAccessibilityFrm::ColName)->text(), QStringLiteral("212 - انبار"));
        QVERIFY(frm.availableGrid()->isColumnHidden(Key));

        ModalScript script; // no question expected anywhere
        tick(frm.availableGrid(), {"12", "15", "31"});
        action(&frm, QStringLiteral("AddExtenssionAction"))->trigger();
        QCOMPARE(granted(pid), QStringList({"12", "15", "31"}));
        // A single piece is sent for a short list. Each id is followed by a comma, including the
        // last.
        QCOMPARE(loggedLists(m_boss, 3, GrantPrefix, pid), QStringList{QStringLiteral("12,15,31,")});
        gridsMatchDatabase(frm, pid);
        // After a successful grant the window reloads both grids with every box clear.
        for (int r = 0; r < frm.grantedGrid()->rowCount(); ++r)
            QVERIFY(!ticked(frm.grantedGrid(), r));

        const QStringList grantKeys = keys(frm.grantedGrid());
        // The granted rows are in code order 212, 215, 231, so keys 0 and 2 are the grants of
        // extensions 12 and 31. Withdrawing them leaves 15.
        tick(frm.grantedGrid(), {grantKeys[0], grantKeys[2]});
        action(&frm, QStringLiteral("DelExtenssionAction"))->trigger();
        QCOMPARE(granted(pid), QStringList{"15"});
        // Withdrawals are logged under action 5 with the grant keys, not the extension ids.
        QCOMPARE(loggedLists(m_boss, 5, WithdrawPrefix, pid), QStringList{grantKeys[0] + u',' + grantKeys[2] + u','});
        gridsMatchDatabase(frm, pid);
        QVERIFY(script.messages.isEmpty());
        QVERIFY(script.unexpected.isEmpty());
    }

    // Runs the same no-selection check for both commands.
    void nothingTicked_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("grant") << "AddExtenssionAction";
        QTest::newRow("withdraw") << "DelExtenssionAction";
    }

    void nothingTicked()
    {
        QFETCH(QString, command);
        // The user id adds the command's first three letters ("idleAdd", "idleDel"), so each data
        // row gets a person of its own.
        const int pid = addPerson(QStringLiteral("idle") + command.left(3));
        // A direct grant of extension 40 puts a row in the granted grid, so the withdraw case has
        // something it could have withdrawn.
        TestDb::exec(QStringLiteral("INSERT INTO extensionpermissions (pid, extensionid) VALUES (%1, 40)").arg(pid));
        const QString logs = TestDb::scalar(QStringLiteral("SELECT count(*) FROM logging"));
        TDefUserAccessibilityFrm frm;
        listsSettled(&frm);
        choose(frm, pid);
        ModalScript script;
        script.add(script.ok());
        action(&frm, command)->trigger();
        QCOMPARE(script.messageTexts(), QStringList{NothingTicked});
        // The icon and button codes are the ones ModalScript records for the warning box. Nothing
        // is granted or logged afterwards.
        QCOMPARE(script.messages[0].icon, 3);
        QCOMPARE(script.messages[0].buttons, 1);
        QCOMPARE(granted(pid), QStringList{"40"});
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM logging")), logs);
    }

    // The box header: row 1 ticked unticks all, else ticks all; a box click
    // toggles that box alone.
    void tickingByClicks()
    {
        const int pid = addPerson(QStringLiteral("clicker"));
        TDefUserAccessibilityFrm frm;
        listsSettled(&frm);
        // The window is shown at a fixed size so the clicks below land on laid-out rows and header
        // sections.
        frm.resize(900, 600);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        choose(frm, pid);
        QTableWidget *grid = frm.availableGrid();
        QVERIFY(grid->rowCount() > 3);

        // Clicking the centre of row 1's box toggles only that box. A second click on the same
        // spot clears it again.
        const QRect box = grid->visualItemRect(grid->item(1, Col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(ticked(grid, 1) && !ticked(grid, 0) && !ticked(grid, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(!ticked(grid, 1));

        clickHeader(grid, Col);
        for (int r = 0; r < grid->rowCount(); ++r)
            QVERIFY(ticked(grid, r));
        // Leaves only the first row ticked. The next header click then clears every box instead of
        // ticking them all.
        for (int r = 1; r < grid->rowCount(); ++r)
            grid->item(r, Col)->setCheckState(Qt::Unchecked);
        clickHeader(grid, Col); // only row 1 ticked: all off
        for (int r = 0; r < grid->rowCount(); ++r)
            QVERIFY(!ticked(grid, r));
        frm.hide();
    }

    // Each row sets the modify and delete rights on facility 101 while keeping the other fields
    // true. Granting follows modify and withdrawing follows delete, whatever the write right.
    void rights_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<bool>("remove");
        QTest::newRow("neither") << false << false;
        QTest::newRow("modify") << true << false;
        QTest::newRow("delete") << false << true;
    }

    void rights()
    {
        QFETCH(bool, modify);
        QFETCH(bool, remove);
        // The rights are changed in memory before the window is built, since the window reads them
        // when it is created.
        CurUser->UserUtils.DefUser = TPermission{true, true, modify, remove, true};
        TDefUserAccessibilityFrm frm;
        listsSettled(&frm);
        QCOMPARE(action(&frm, QStringLiteral("AddExtenssionAction"))->isEnabled(), modify);
        QCOMPARE(action(&frm, QStringLiteral("DelExtenssionAction"))->isEnabled(), remove);
        QCOMPARE(action(&frm, QStringLiteral("AddExtenssionAction"))->toolTip(), QStringLiteral("انتخاب داخلی"));
        QCOMPARE(action(&frm, QStringLiteral("DelExtenssionAction"))->toolTip(), QStringLiteral("حذف داخلی"));
    }

    // A user administrator whose rights on users were taken away after he
    // signed in (his window still offers both commands) grants and withdraws
    // nothing: each is refused with a message that says why, and the window
    // then offers neither.
    void rightsTakenAwayMeanwhile()
    {
        const int pid = addPerson(QStringLiteral("watched"));
        const int grantor = ProgramFixture::addUser(QStringLiteral("grantor"), Password, QStringLiteral("امیر"),
                                                    QStringLiteral("رضوی"), false);
        TestDb::exec(QStringLiteral("INSERT INTO usergroups (groupname) VALUES ('دسترسیها');"
                                    "INSERT INTO groupspersons (groupid, pid) SELECT groupid, %1 FROM usergroups WHERE groupname = 'دسترسیها';"
                                    "INSERT INTO groupspermissions SELECT groupid, 101, true, false, true, true, false "
                                    "FROM usergroups WHERE groupname = 'دسترسیها';"
                                    "INSERT INTO extensionpermissions (extensionid, pid) VALUES (40, %2)").arg(grantor).arg(pid));
        ProgramFixture::resetGlobals();
        SysParams = new TSysParams;
        SysParams->Load();
        CurUser = new TUsers;
        QCOMPARE(CurUser->Validate(QStringLiteral("grantor"), Password, true), 1);
        TDefUserAccessibilityFrm frm;
        // choose itself waits for the window's lists, so no separate wait is needed here.
        choose(frm, pid);
        const QString gone = QStringLiteral(
            "مجوزهای شما پس از ورود به سیستم تغییر كرده است و این كار انجام نشد؛ پنجره با مجوزهای كنونی شما بازخوانی میشود.");
        const QStringList before = granted(pid);
        const auto takeAway = [](const QString &kind) {
            TestDb::exec(QStringLiteral("UPDATE groupspermissions SET %1 = false "
                                        "WHERE groupid = (SELECT groupid FROM usergroups WHERE groupname = 'دسترسیها')").arg(kind));
        };

        // With modify gone on the server but still held in memory, the grant command is enabled
        // until it is tried and refused.
        takeAway(QStringLiteral("modify"));
        ModalScript script;
        script.add(script.okAfterShot(QStringLiteral("AccessRightsGone")));
        tick(frm.availableGrid(), {"12"});
        action(&frm, QStringLiteral("AddExtenssionAction"))->trigger();
        QCOMPARE(script.messageTexts(), QStringList{gone});
        QVERIFY(!action(&frm, QStringLiteral("AddExtenssionAction"))->isEnabled());
        // After the refusal the window has re-read the rights. Only the grant command is turned
        // off, because delete is still held.
        QVERIFY(action(&frm, QStringLiteral("DelExtenssionAction"))->isEnabled());

        // The same check for withdrawing, with every grant of the person ticked.
        takeAway(QStringLiteral("deleting"));
        script.add(script.ok());
        tick(frm.grantedGrid(), keys(frm.grantedGrid()));
        action(&frm, QStringLiteral("DelExtenssionAction"))->trigger();
        QCOMPARE(script.messageTexts(), QStringList({gone, gone}));
        QVERIFY(!action(&frm, QStringLiteral("DelExtenssionAction"))->isEnabled());
        QVERIFY(script.unexpected.isEmpty());
        QCOMPARE(script.messages.last().icon, 1);
        QCOMPARE(granted(pid), before);
        // Neither refusal stored a grant, removed one, or logged anything for the grantor.
        QCOMPARE(loggedLists(grantor, 3, GrantPrefix, pid), QStringList{});
        gridsMatchDatabase(frm, pid);
    }

    // Every extension at once: the server takes 200 characters of ids (100 of
    // grant keys) per call, so the list goes in pieces of whole keys.
    void longSelection()
    {
        const int pid = addPerson(QStringLiteral("many"));
        TDefUserAccessibilityFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        choose(frm, pid);
        // A header click with the first row unticked ticks every row, so all 154 extensions are
        // granted at once.
        clickHeader(frm.availableGrid(), Col);
        const QStringList ids = keys(frm.availableGrid());
        QCOMPARE(ids.size(), 154);
        action(&frm, QStringLiteral("AddExtenssionAction"))->trigger();

        QCOMPARE(granted(pid).size(), 154);
        const QStringList grants = loggedLists(m_boss, 3, GrantPrefix, pid);
        // The ids take 12 characters for 12,15,31,40, then 100 × 5 for 9900 to 9999 and 50 × 6 for
        // 10000 to 10049, 812 in all. That is more than one 200-character piece.
        QVERIFY(grants.size() > 1);
        for (const QString &piece : grants)
            QVERIFY2(piece.size() <= 200 && piece.endsWith(u','), qPrintable(piece));
        // Joined in log order, the pieces give back the whole list in grid order, so no key is
        // lost, repeated or cut in two.
        QCOMPARE(grants.join(QString()), ids.join(u',') + u',');
        gridsMatchDatabase(frm, pid);

        clickHeader(frm.grantedGrid(), Col);
        const QStringList grantKeys = keys(frm.grantedGrid());
        action(&frm, QStringLiteral("DelExtenssionAction"))->trigger();
        QCOMPARE(granted(pid), QStringList{});
        const QStringList withdrawals = loggedLists(m_boss, 5, WithdrawPrefix, pid);
        QVERIFY(withdrawals.size() > 1);
        for (const QString &piece : withdrawals)
            QVERIFY2(piece.size() <= 100 && piece.endsWith(u','), qPrintable(piece));
        QCOMPARE(withdrawals.join(QString()), grantKeys.join(u',') + u',');
        frm.hide();
    }

    // An extension deleted between ticking and granting fails its piece: the
    // pieces before it stay granted, the rest are not sent, the message
    // shows and the grids are read again.
    void failedPieceStops()
    {
        const int pid = addPerson(QStringLiteral("late"));
        TDefUserAccessibilityFrm frm;
        listsSettled(&frm);
        choose(frm, pid);
        clickHeader(frm.availableGrid(), Col);
        const QStringList ids = keys(frm.availableGrid());
        // Splits the ids with the window's own function and the same 200-character limit, so the
        // test knows where the window's piece boundaries fall. At 812 characters there are at
        // least five pieces.
        const QStringList pieces = TDefUserAccessibilityFrm::splitKeyList(ids, 200);
        QVERIFY(pieces.size() >= 3);
        // Takes the third id of the second piece. That extension is deleted now, after the grid
        // was read and ticked, so only that piece fails on the server.
        const QString doomed = pieces[1].section(u',', 2, 2);
        TestDb::exec(QStringLiteral("DELETE FROM extension WHERE extensionid = %1").arg(doomed));

        ModalScript script;
        script.add(script.ok());
        action(&frm, QStringLiteral("AddExtenssionAction"))->trigger();
        QCOMPARE(script.messageTexts(), QStringList{Failed});
        // Only the first piece reached the log, and the number of grants equals its number of
        // keys, counted by its commas.
        QCOMPARE(loggedLists(m_boss, 3, GrantPrefix, pid), QStringList{pieces[0]});
        QCOMPARE(granted(pid).size(), pieces[0].count(u','));
        gridsMatchDatabase(frm, pid);
        for (int r = 0; r < frm.availableGrid()->rowCount(); ++r)
            QVERIFY(!ticked(frm.availableGrid(), r));
        // Puts the extension back with the same id and its original code (5000 + id − 9900), so
        // later tests see all 154 extensions again. The doomed id comes from the second piece and
        // is therefore one of the 9900-and-up ids.
        TestDb::exec(QStringLiteral("INSERT INTO extension (extensionid, extensionname, extensioncode, extensioncatid) "
                                    "VALUES (%1, 'داخلی بازگشته', 5000 + %1 - 9900, 1)").arg(doomed));
    }

    // The live list of a restricted user shows the calls of the granted
    // extensions only; a withdrawn one disappears.
    void liveListFollowsGrants()
    {
        const int pid = addPerson(QStringLiteral("watcher"));
        // The calls carry the extension codes 212, 215, 231 and 240, which belong to extensions
        // 12, 15, 31 and 40.
        TestDb::exec(QStringLiteral("INSERT INTO calls (calldatetime, extension, dialednumber, calltype, secduration) VALUES "
                                    "('2025-03-01 09:00', 212, '0211', 1, 30), ('2025-03-01 09:05', 215, '0212', 1, 30), "
                                    "('2025-03-01 09:10', 231, '0213', 1, 30), ('2025-03-01 09:15', 240, '0214', 1, 30)"));
        // Lists the extension of every call of that day as seen by this person, sorted so that the
        // comparison does not depend on the order of the calls.
        const auto liveExtensions = [pid] {
            TCalls calls;
            QStringList seen;
            auto set = calls.GetAll(QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 1), QTime(23, 59)), pid);
            for (; !set->eof(); set->next())
                seen << set->text(QStringLiteral("Extension"));
            seen.sort();
            return seen;
        };
        // With no grants at all, the restricted person sees no call.
        QCOMPARE(liveExtensions(), QStringList{});

        TDefUserAccessibilityFrm frm;
        listsSettled(&frm);
        choose(frm, pid);
        tick(frm.availableGrid(), {"12", "31"});
        action(&frm, QStringLiteral("AddExtenssionAction"))->trigger();
        // Granting extensions 12 and 31 makes exactly the calls on codes 212 and 231 visible.
        QCOMPARE(liveExtensions(), QStringList({"212", "231"}));

        frm.grantedGrid()->item(0, Col)->setCheckState(Qt::Checked); // 212, first by number
        action(&frm, QStringLiteral("DelExtenssionAction"))->trigger();
        QCOMPARE(liveExtensions(), QStringList{"231"});
    }
};

TIRVANTA_TEST_MAIN(TstDefUserAccessibility)
#include "tst_defuseraccessibility.moc"
