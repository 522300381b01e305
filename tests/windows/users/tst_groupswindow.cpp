// The group window and its two pickers against the real server: the
// protected group, check boxes and the header menu, failures that put the
// grid back, the pickers, empty rows, the current group, and rights gating.
#include "TestMain.h"
#include "users/DefGroups.h"
#include "users/FacilitiesList.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "shell/MainUnit.h"
#include "ModalScript.h"
#include "ProgramFixture.h"
#include "users/SelectGroup.h"
#include "TestDb.h"
#include "Widgets.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "shell/WindowHost.h"

#include <QAction>
#include <QFile>
#include <QTabWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Group names as init seeds them; they are compared with grid text and picker entries, so they
// must equal the stored names exactly.
const QString Admins = QStringLiteral("مدیر سیستم");
const QString Support = QStringLiteral("پشتیبانی");
const QString Sales = QStringLiteral("فروش");
// Message texts are compared whole through messageTexts(), so any change in the window's wording
// has to be copied here; SaveFailed is the one message every branch of failuresPutTheGridBack
// expects.
const QString SaveFailed = QStringLiteral("خطا در ثبت اطلاعات.");
const QString DeleteQuestion = QStringLiteral("مورد انتخاب شده حذف گردد؟");
// Expected when someone outside the protected group changes its rights, even when his own group
// holds every right on every facility.
const QString ProtectedRights = QStringLiteral("تنها اعضای گروه «مدیر سیستم» مجاز به تغییر مجوزهای آن میباشند.");
// Expected ten times in rightsEditorCannotRaiseHimself: once for each of the five box clicks and
// once for each of the five header select-alls.
const QString NotHeld = QStringLiteral("مجوزی را كه خود ندارید نمیتوانید به گروهی بدهید.");
// The last message of rightsTakenAwayMeanwhile, shown when the editor's rights as read at sign-in
// no longer match what is stored.
const QString RightsGone = QStringLiteral(
    "مجوزهای شما پس از ورود به سیستم تغییر كرده است و این كار انجام نشد؛ پنجره با مجوزهای كنونی شما بازخوانی میشود.");
// Expected when a member tries to clear one of the protected group's rights that the database
// refuses to drop.
const QString KeepsRights =
    QStringLiteral("گروه «مدیر سیستم» همه مجوزهای مدیریت سیستم، كاربران و گروهها را نگه میدارد؛ این كار انجام نشد.");

// Finds a table by its object name. The names are the window's own widget names, so renaming a
// widget in the window breaks these lookups.
QTableWidget *grid(QObject *frm, const char *name)
{
    return child<QTableWidget>(frm, QLatin1String(name));
}

// The same lookup for actions. QAction::trigger does nothing while the action is disabled, so
// triggering here runs only the commands that gating left on.
QAction *action(QObject *frm, const char *name)
{
    return child<QAction>(frm, QLatin1String(name));
}

// The visible cells of every row but the fixed column 0, joined by "|"; a
// check box reads "+" or "-".
QStringList cells(const QTableWidget *g)
{
    // One string per row. A rights row whose name cell reads N, with read and print ticked, gives
    // N|+|-|-|-|+; a row without items gives only separators, such as |||||, which is how the
    // blank placeholder row is recognised.
    QStringList rows;
    for (int r = 0; r < g->rowCount(); ++r) {
        QStringList row;
        for (int c = 1; c < g->columnCount(); ++c) {
            // Hidden columns are skipped, so the strings follow what the user sees; showing or
            // hiding a column changes how many fields each string has.
            if (g->isColumnHidden(c))
                continue;
            const QTableWidgetItem *item = g->item(r, c);
            // A valid CheckStateRole marks a box cell even when it is unticked, so an unticked box
            // reads - rather than its text.
            if (item && item->data(Qt::CheckStateRole).isValid())
                row << (item->checkState() == Qt::Checked ? QStringLiteral("+") : QStringLiteral("-"));
            else
                row << (item ? item->text() : QString());
        }
        rows << row.join(u'|');
    }
    return rows;
}

// Returns the first row whose cell in that column equals the text exactly. qFatal ends the whole
// test program, not only the current test, so a row that cannot be found also ends every later
// test.
int rowWith(const QTableWidget *g, int column, const QString &text)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, column) && g->item(r, column)->text() == text)
            return r;
    qFatal("no row with %s", qPrintable(text));
}

// A click in the middle of the cell, as the user makes it.
void clickCell(QTableWidget *g, int row, int column)
{
    // The QCOMPARE makes sure the cell's centre really maps back to that cell, that is, it is in
    // view and not covered. A failed check leaves only this helper; the calling test goes on but
    // is already marked failed.
    const QRect r = g->visualRect(g->model()->index(row, column));
    QCOMPARE(g->indexAt(r.center()), g->model()->index(row, column));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

void clickHeader(QTableWidget *g, int column)
{
    QHeaderView *h = g->horizontalHeader();
    int from = -1, to = -1;
    // Scans every pixel of the header viewport for the logical column, which finds its span in any
    // layout direction or section order; for a section spanning x = 120..199 the click lands at
    // (120 + 199) / 2 = 159, half way up the header.
    for (int x = 0; x < h->viewport()->width(); ++x) {
        if (h->logicalIndexAt(x) == column) {
            from = from < 0 ? x : from;
            to = x;
        }
    }
    // Without this check a column that is not in view would leave from and to at -1, and the click
    // would go to x = (-1 + -1) / 2 = -1.
    QVERIFY2(from >= 0, "header section not in view");
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint((from + to) / 2, h->height() / 2));
}

// Brings the rights page to the front, where the user clicks its grid.
QTableWidget *rightsGrid(QObject *frm)
{
    // Page 1 of the pager holds the rights grid. Processing events lets it be laid out, so the
    // visualRect and header widths that the click helpers use are real.
    child<QTabWidget>(frm, QStringLiteral("AdvOfficePager1"))->setCurrentIndex(1);
    QCoreApplication::processEvents();
    return grid(frm, "AdvGridListPermissions");
}

void selectGroup(QObject *frm, const QString &name)
{
    // Selecting before the lists finish loading would search for a row that is not there yet.
    // setCurrentCell then runs the window's own selection handling, as a user's choice would.
    QVERIFY(listsSettled(qobject_cast<QWidget *>(frm)));
    QTableWidget *g = grid(frm, "AdvGridListGroups");
    g->setCurrentCell(rowWith(g, TDefGroupsFrm::GroupNameCol, name), TDefGroupsFrm::GroupNameCol);
}

// One group's rights as facility|read|write|delete|modify|print with PostgreSQL's t and f, sorted
// by facility id; support after init gives 200|f|f|f|f|f and 210|t|f|f|f|t.
QStringList rightsOf(int group)
{
    return TestDb::rows(QStringLiteral("SELECT facilityid, reading, writing, deleting, modify, printing "
                                       "FROM groupspermissions WHERE groupid = %1 ORDER BY 1").arg(group));
}

QStringList membersOf(int group)
{
    // Login ids of the group's members, sorted. The join goes through pid because a membership
    // stores the pid, not the login id.
    return TestDb::rows(QStringLiteral("SELECT p.userid FROM groupspersons m JOIN personnel p USING (pid) "
                                       "WHERE m.groupid = %1 ORDER BY 1").arg(group));
}

// Every membership and rights row with its flags, to show that refused
// commands stored nothing.
QStringList everything()
{
    // Membership rows carry the pid and rights rows carry the whole row cast to text, so a refused
    // command that flipped even one flag shows up as a difference.
    return TestDb::rows(QStringLiteral("SELECT 'm', groupid, pid::text FROM groupspersons UNION ALL "
                                       "SELECT 'r', groupid, t::text FROM groupspermissions t ORDER BY 1, 2, 3"));
}

// The window's activity-log entries, action and text.
QStringList logged()
{
    // Only the entries of log form 102, in the order they were written. The tests expect action 2
    // for each showing, 3 for additions, 4 for changes and 5 for removals; entries about a member
    // or a right begin with the group id and " | ".
    return TestDb::rows(QStringLiteral("SELECT logaction, coalesce(logdesc, '') FROM logging WHERE logform = 102 ORDER BY logid"));
}

// A picker step: ticks the entries with these names and confirms; what the
// picker showed lands in `seen` ("title", then each entry as "name=id").
ModalScript::Step pick(const QStringList &names, QStringList *seen = nullptr)
{
    // names and the seen pointer are copied into the closure, so the list seen points to must
    // still exist when the picker opens. A name that matches no entry is simply not ticked, so a
    // misspelt name adds nothing instead of failing.
    return [=](QWidget *window) {
        auto *list = child<QListWidget>(window, QStringLiteral("ChkListBoxNames"));
        if (seen) {
            *seen << window->windowTitle();
            for (int i = 0; i < list->count(); ++i)
                *seen << list->item(i)->text() + u'=' + list->item(i)->data(TFacilitiesListFrm::IdRole).toString();
        }
        for (int i = 0; i < list->count(); ++i)
            if (names.contains(list->item(i)->text()))
                list->item(i)->setCheckState(Qt::Checked);
        // OK is clicked whether or not anything matched, so the window receives whatever got
        // ticked, even nothing.
        child<QPushButton>(window, QStringLiteral("OKBtn"))->click();
    };
}

// Types the text one key at a time, as the user does.
void typeInto(QWidget *edit, const QString &text)
{
    for (const QChar ch : text) {
        // Only a key press carrying the character is sent, with no key code and no release. A line
        // edit inserts it or refuses it as it would for typing; additionsAfterANewGroup relies on
        // the digits being refused.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
}

} // namespace

// Each test builds its own window on a database that init resets. The id fields tie the SQL checks
// to the rows the window shows, and the tests switch CurUser or its rights to act as a user with
// fewer rights.
class TstGroupsWindow : public QObject
{
    Q_OBJECT

    int admins = 0, support = 0, sales = 0;
    // Person ids are made once in initTestCase; when init clears personnel it keeps these three
    // and pid 1.
    int sara = 0, reza = 0, tester = 0;

    // The values are pasted into the SQL with arg, so callers pass only literals without quotes;
    // RETURNING gives the new pid. The password hash is a placeholder, since no test here signs in
    // with it.
    int newPerson(const QString &userId, const QString &first, const QString &last)
    {
        return TestDb::scalar(QStringLiteral("INSERT INTO personnel (userid, passwordhash, firstname, lastname) "
                                             "VALUES ('%1', 'x', '%2', '%3') RETURNING pid")
                                  .arg(userId, first, last))
            .toInt();
    }

    // Same as newPerson, for a group. Only init's own UPDATE sets the protected flag, and only on
    // admins.
    int newGroup(const QString &name)
    {
        return TestDb::scalar(QStringLiteral("INSERT INTO usergroups (groupname) VALUES ('%1') RETURNING groupid").arg(name)).toInt();
    }

    // The signed-in user's rights on 102, 103 and 104, as letters of "wdm"
    // (read is always held: the main window opens the window only then).
    void grant(const QString &groups, const QString &permissions, const QString &members)
    {
        // Read is always on and print always off; write, delete and modify come from the letters,
        // so an empty string leaves read alone.
        const auto set = [](TPermission &p, const QString &letters) {
            p = TPermission{true, letters.contains(u'w'), letters.contains(u'm'), letters.contains(u'd'), false};
        };
        set(CurUser->UserUtils.Groups, groups);
        set(CurUser->UserUtils.DefGroupsPermission, permissions);
        set(CurUser->UserUtils.DefGroupsUser, members);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Creates this test's database under its own name. The image module is program-wide and is
        // made only when nothing has created it yet.
        TestDb::create(QStringLiteral("groupswindow"));
        if (!ImageModule)
            ImageModule = new TImageModule;
        // The three people are made once, and their first and last names are how the member picker
        // lists them, for example reza's entry in additionsAfterANewGroup.
        sara = newPerson(QStringLiteral("sara"), QStringLiteral("سارا"), QStringLiteral("احمدی"));
        reza = newPerson(QStringLiteral("reza"), QStringLiteral("رضا"), QStringLiteral("نوری"));
        tester = newPerson(QStringLiteral("tester"), QStringLiteral("آزمون"), QStringLiteral("گر"));
        // The globals are reset before SysParams and CurUser are made, so the objects created next
        // are the ones the windows use.
        ProgramFixture::resetGlobals();
        SysParams = new TSysParams;
        CurUser = new TUsers;
        // The administrator, who may change every group; the tests of the
        // limits sign in as tester.
        CurUser->Pid = 1;
    }

    // Resets the program-wide objects again once every test has run.
    void cleanupTestCase() { ProgramFixture::resetGlobals(); }

    // Groups in list order: the administrators (every right, Administrator
    // in it), support (sara and reza; 200 nothing granted, 210 read and
    // print) and sales (nothing).
    void init()
    {
        // Memberships and rights are removed before the groups they refer to, and the log is
        // cleared so that each test's logged() starts empty. Personnel keeps pid 1 and the three
        // fixtures, four people in all, the count pickerWithoutCandidates expects.
        TestDb::exec(QStringLiteral("DELETE FROM groupspersons; DELETE FROM groupspermissions; DELETE FROM usergroups; DELETE FROM logging;"
                                    "DELETE FROM personnel WHERE pid NOT IN (1, %1, %2, %3)").arg(sara).arg(reza).arg(tester));
        admins = newGroup(Admins);
        // The protected mark is a column set after the insert; protectedGroupByItsFlag shows that
        // the window goes by this flag and not by the name.
        TestDb::exec(QStringLiteral("UPDATE usergroups SET isprotected = true WHERE groupid = %1").arg(admins));
        support = newGroup(Support);
        sales = newGroup(Sales);
        // The arguments map to %1 admins, %2 support, %3 sara and %4 reza. Admins get one full row
        // per facility, 16 rows as several tests count; support gets 200 with every flag off and
        // 210 with read and print.
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, 1), (%2, %3), (%2, %4);"
                                    "INSERT INTO groupspermissions SELECT %1, facilityid, true, true, true, true, true FROM facilities;"
                                    "INSERT INTO groupspermissions VALUES (%2, 200, false, false, false, false, false), "
                                    "(%2, 210, true, false, false, false, true)")
                         .arg(admins).arg(support).arg(sara).arg(reza));
        // Full rights and the administrator again in every test, because gating and the rights
        // tests lower the rights or sign in as tester; DlgResult is cleared so that no test reads
        // an earlier picker's result.
        grant(QStringLiteral("wdm"), QStringLiteral("wdm"), QStringLiteral("wdm"));
        CurUser->Pid = 1;
        DlgResult = 0;
    }

    void opensOnTheFirstGroup()
    {
        // Built but not yet shown, so nothing is logged until the show below.
        TDefGroupsFrm frm;
        listsSettled(&frm);
        QCOMPARE(frm.windowTitle(), QStringLiteral("تعریف گروههای كاربری و امكانات آنها"));
        QCOMPARE(cells(grid(&frm, "AdvGridListGroups")), QStringList({Admins, Support, Sales}));
        QCOMPARE(frm.currentGroup().GroupID, admins);
        QCOMPARE(cells(grid(&frm, "AdvGridListUsers")), QStringList{QStringLiteral("Administrator|مدیر|سیستم")});
        // Sixteen rights rows, one for each facility seeded for admins.
        QCOMPARE(grid(&frm, "AdvGridListPermissions")->rowCount(), 16);

        selectGroup(&frm, Support);
        QCOMPARE(frm.currentGroup().GroupID, support);
        QCOMPARE(cells(grid(&frm, "AdvGridListUsers")),
                 QStringList({QStringLiteral("reza|رضا|نوری"), QStringLiteral("sara|سارا|احمدی")}));
        QCOMPARE(cells(grid(&frm, "AdvGridListPermissions")),
                 QStringList({QStringLiteral("اطلاعات تماسها|-|-|-|-|-"), QStringLiteral("گزارشات|+|-|-|-|+")}));

        // Each showing is logged; hiding and showing again logs again.
        frm.show();
        listsSettled(&frm);
        frm.hide();
        frm.show();
        listsSettled(&frm);
        // The opening is logged with the window's first read, off the interface thread.
        QTRY_COMPARE_WITH_TIMEOUT(logged(), QStringList({QStringLiteral("2|"), QStringLiteral("2|")}), 60000);
    }

    // The main window's command makes the window once, shows it without
    // blocking, and brings the same window back; each showing is logged.
    void openedByTheMainWindow()
    {
        TMainFrm main;
        // open takes the command's object name. The second call returns the same pointer and shows
        // it again, so closing the window leaves it alive.
        QWidget *first = main.windows()->open("DefGroupsAction");
        QVERIFY(qobject_cast<TDefGroupsFrm *>(first));
        QVERIFY(first->isVisible() && !first->isModal());
        first->close();
        QCOMPARE(main.windows()->open("DefGroupsAction"), first);
        QVERIFY(first->isVisible());
        // The opening is logged with the window's first read, off the interface thread.
        QTRY_COMPARE_WITH_TIMEOUT(logged(), QStringList({QStringLiteral("2|"), QStringLiteral("2|")}), 60000);
    }

    // Rename, remove all rights and remove one right are refused for the
    // protected group, whatever was asked for before.
    void protectedGroup_data()
    {
        QTest::addColumn<int>("before"); // 0 nothing, 1 a cancelled new group, 2 an empty new group name
        QTest::newRow("selected") << 0;
        QTest::newRow("after a cancelled new group") << 1;
        QTest::newRow("after an empty new group name") << 2;
    }

    void protectedGroup()
    {
        QFETCH(int, before);
        TDefGroupsFrm frm;
        listsSettled(&frm);
        ModalScript modal;
        // Before the refused commands, a new group is started and then dropped, either by
        // cancelling the prompt or by giving an empty name; either way the protected group stays
        // current, as the next check confirms.
        if (before == 1)
            modal.add(modal.cancelInput());
        if (before == 2)
            modal.add(modal.input(QString()));
        if (before)
            action(&frm, "NewGroupAction")->trigger();
        QCOMPARE(frm.currentGroup().GroupName, Admins);

        // One OK per refusal, in the order rename, remove all rights, remove one right; a fourth
        // dialog would land in unexpected.
        for (int i = 0; i < 3; ++i)
            modal.add(modal.ok());
        action(&frm, "RenameItem")->trigger();
        child<QToolButton>(&frm, QStringLiteral("DelAllFacilitiesSBtn"))->click();
        action(&frm, "DelPermissionAction")->trigger();
        QVERIFY(modal.finished());
        QVERIFY(modal.unexpected.isEmpty());
        QCOMPARE(modal.messageTexts(), QStringList({QStringLiteral("مجاز به تغییر نام این گروه نمیباشید."),
                                                    QStringLiteral("مجاز به حذف مجوزهای این گروه نمیباشید."),
                                                    QStringLiteral("مجاز به حذف امكانات این گروه نمیباشید.")}));
        // Every refusal must use the same icon and the same buttons; the values are compared as
        // the script records them.
        for (const auto &m : modal.messages)
            QVERIFY(m.icon == 1 && m.buttons == 1);
        // Nothing was removed: still one rights row per facility, and the names are unchanged in
        // id order.
        QCOMPARE(rightsOf(admins).size(), 16);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT string_agg(groupname, ',' ORDER BY groupid) FROM usergroups")),
                 QStringList({Admins, Support, Sales}).join(u','));
    }

    // A click on a box stores the row and logs the kind and the facility.
    void tickReading()
    {
        TDefGroupsFrm frm;
        listsSettled(&frm);
        // Shown and exposed, because the clicks are real mouse events that need laid-out, visible
        // geometry.
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        selectGroup(&frm, Support);
        QTableWidget *g = rightsGrid(&frm);
        const int row = rowWith(g, TDefGroupsFrm::FacilityIDCol, QStringLiteral("200"));
        clickCell(g, row, TDefGroupsFrm::ReadingCol);
        QCOMPARE(g->item(row, TDefGroupsFrm::ReadingCol)->checkState(), Qt::Checked);
        // Only the read flag of 200 changed; 210 keeps read and print.
        QCOMPARE(rightsOf(support), QStringList({QStringLiteral("200|t|f|f|f|f"), QStringLiteral("210|t|f|f|f|t")}));
        // The first entry is the showing; the change entry carries the group id, then a text
        // naming the kind and the facility id.
        QCOMPARE(logged(), QStringList({QStringLiteral("2|"), QStringLiteral("4|%1 | تغییر مجوز خواندن 200").arg(support)}));

        // "چاپ" off again on 210: the other flags of the row are sent as shown.
        clickCell(g, rowWith(g, TDefGroupsFrm::FacilityIDCol, QStringLiteral("210")), TDefGroupsFrm::PrintingCol);
        // Read stays on in the database, because the window sent the row's other flags as they
        // were shown.
        QCOMPARE(rightsOf(support).last(), QStringLiteral("210|t|f|f|f|f"));
        QCOMPARE(logged().last(), QStringLiteral("4|%1 | تغییر مجوز چاپ 210").arg(support));
    }

    // The header of a kind column opens the menu; its commands set the whole
    // column, on screen and in the database, and log nothing.
    void headerMenu()
    {
        TDefGroupsFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        selectGroup(&frm, Support);
        QTableWidget *g = rightsGrid(&frm);
        auto *menu = child<QMenu>(&frm, QStringLiteral("PopupMenu2"));
        clickHeader(g, TDefGroupsFrm::FacilityNameCol);
        // The header of the name column opens no menu.
        QVERIFY(!menu->isVisible());

        clickHeader(g, TDefGroupsFrm::PrintingCol);
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("انتخاب همه"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("حذف همه"));
        // Action 0 ticks the whole column and action 1 clears it; hide() is called because
        // triggering an action in code leaves the popup open.
        menu->actions().at(0)->trigger();
        menu->hide();
        QCOMPARE(cells(g), QStringList({QStringLiteral("اطلاعات تماسها|-|-|-|-|+"), QStringLiteral("گزارشات|+|-|-|-|+")}));
        // Print is now on for 200 as well; 210 already had it.
        QCOMPARE(rightsOf(support), QStringList({QStringLiteral("200|f|f|f|f|t"), QStringLiteral("210|t|f|f|f|t")}));

        clickHeader(g, TDefGroupsFrm::ReadingCol);
        menu->actions().at(1)->trigger();
        menu->hide();
        QCOMPARE(cells(g), QStringList({QStringLiteral("اطلاعات تماسها|-|-|-|-|+"), QStringLiteral("گزارشات|-|-|-|-|+")}));
        QCOMPARE(rightsOf(support), QStringList({QStringLiteral("200|f|f|f|f|t"), QStringLiteral("210|f|f|f|f|t")}));
        // Only the current group changed: admins keep their sixteen rows, and column commands
        // write no log entry.
        QCOMPARE(rightsOf(admins).size(), 16);
        QCOMPARE(logged(), QStringList{QStringLiteral("2|")});
    }

    // What the database did not take is not shown as taken.
    void failuresPutTheGridBack_data()
    {
        QTest::addColumn<int>("command"); // 0 a box, 1 the header menu, 2 copy rights
        QTest::newRow("box of a row removed meanwhile") << 0;
        QTest::newRow("header menu of a group removed meanwhile") << 1;
        QTest::newRow("copy to a group removed meanwhile") << 2;
    }

    void failuresPutTheGridBack()
    {
        QFETCH(int, command);
        TDefGroupsFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        selectGroup(&frm, Support);
        QTableWidget *g = rightsGrid(&frm);
        // A snapshot of the grid before the failing command, to show that the window puts the cell
        // back.
        const QStringList shown = cells(g);
        ModalScript modal;
        if (command == 0) {
            // The row leaves the database but stays on screen, so the update the click makes finds
            // nothing to change.
            TestDb::exec(QStringLiteral("DELETE FROM groupspermissions WHERE groupid = %1 AND facilityid = 200").arg(support));
            modal.add(modal.ok());
            clickCell(g, rowWith(g, TDefGroupsFrm::FacilityIDCol, QStringLiteral("200")), TDefGroupsFrm::ReadingCol);
            QCOMPARE(cells(g), shown); // the box is put back
        } else if (command == 1) {
            // The whole group goes, memberships and rights first. After the failed column command
            // the window reads the group again and finds one blank row.
            TestDb::exec(QStringLiteral("DELETE FROM groupspersons WHERE groupid = %1; DELETE FROM groupspermissions WHERE groupid = %1;"
                                        "DELETE FROM usergroups WHERE groupid = %1").arg(support));
            modal.add(modal.ok());
            clickHeader(g, TDefGroupsFrm::ReadingCol);
            child<QMenu>(&frm, QStringLiteral("PopupMenu2"))->actions().at(0)->trigger();
            QCOMPARE(cells(g), QStringList{QStringLiteral("|||||")}); // read again: nothing there
        } else {
            // The target group is deleted while the picker is open, after it has been listed, so
            // the double-click picks a group that no longer exists.
            modal.add([this](QWidget *picker) {
                QTableWidget *groups = grid(picker, "AdvGridListGroups");
                TestDb::exec(QStringLiteral("DELETE FROM usergroups WHERE groupid = %1").arg(sales));
                const int row = rowWith(groups, TSelectGroupFrm::ColName, Sales);
                emit groups->cellDoubleClicked(row, TSelectGroupFrm::ColName);
            });
            modal.add(modal.ok());
            action(&frm, "TransferToItem")->trigger();
            QCOMPARE(cells(g), shown);
        }
        QVERIFY(modal.finished());
        QVERIFY(modal.unexpected.isEmpty());
        // Every branch ends with exactly one save-failure message and no log entry beyond the
        // showing.
        QCOMPARE(modal.messageTexts(), QStringList{SaveFailed});
        QCOMPARE(modal.messages.first().icon, 1);
        QCOMPARE(logged(), QStringList{QStringLiteral("2|")});
    }

    void copyRights()
    {
        TDefGroupsFrm frm;
        listsSettled(&frm);
        selectGroup(&frm, Support);
        QStringList offered;
        {
            // The braces end this script's life before the second script is made.
            ModalScript modal({[&](QWidget *picker) {
                QCOMPARE(picker->windowTitle(), QStringLiteral("انتخاب گروه"));
                QTableWidget *groups = grid(picker, "AdvGridListGroups");
                offered = cells(groups);
                // The double-click picks sales as the target; the current group's rights,
                // support's, are then copied into it, as the check below compares.
                emit groups->cellDoubleClicked(rowWith(groups, TSelectGroupFrm::ColName, Sales), TSelectGroupFrm::ColName);
            }});
            action(&frm, "TransferToItem")->trigger();
            QVERIFY(modal.finished());
        }
        QCOMPARE(offered, QStringList({Admins, Support, Sales}));
        // The picker reports its choice through the globals DlgResult and SearchValue.
        QCOMPARE(DlgResult, 1);
        QCOMPARE(SearchValue.CodeVal.toString(), QString::number(sales));
        QCOMPARE(rightsOf(sales), rightsOf(support));

        // Closed without a double-click: nothing is copied.
        TestDb::exec(QStringLiteral("DELETE FROM groupspermissions WHERE groupid = %1").arg(sales));
        // Rejecting leaves DlgResult and the code value at 0, and sales stays without rights.
        ModalScript closed({[](QWidget *picker) { static_cast<QDialog *>(picker)->reject(); }});
        action(&frm, "TransferToItem")->trigger();
        QCOMPARE(DlgResult, 0);
        QCOMPARE(SearchValue.CodeVal.toInt(), 0);
        QCOMPARE(rightsOf(sales), QStringList());
    }

    // A picker with nothing to offer: empty, disabled, and OK adds nothing.
    void pickerWithoutCandidates()
    {
        // All four people join sales, so the member picker has no one left to offer.
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) SELECT %1, pid FROM personnel").arg(sales));
        TDefGroupsFrm frm;
        listsSettled(&frm);
        selectGroup(&frm, Sales);
        const QStringList before = cells(grid(&frm, "AdvGridListUsers"));
        bool listEnabled = true, selectAllEnabled = true;
        ModalScript modal({[&](QWidget *window) {
            auto *list = child<QListWidget>(window, QStringLiteral("ChkListBoxNames"));
            QCOMPARE(list->count(), 0);
            listEnabled = list->isEnabled();
            selectAllEnabled = action(window, "SelectAllItem")->isEnabled();
            child<QPushButton>(window, QStringLiteral("OKBtn"))->click();
        }});
        action(&frm, "AddUserAction")->trigger();
        QVERIFY(modal.finished());
        // An empty picker disables its list and its select-all, yet OK still returns 1; the window
        // adds nobody and logs nothing, and it was never shown, so there is no showing entry
        // either.
        QVERIFY(!listEnabled && !selectAllEnabled);
        QCOMPARE(DlgResult, 1);
        QCOMPARE(membersOf(sales).size(), 4);
        QCOMPARE(cells(grid(&frm, "AdvGridListUsers")), before);
        QCOMPARE(logged(), QStringList());
    }

    void pickerSelectAll()
    {
        TFacilitiesListFrm picker;
        listsSettled(&picker);
        // Support already holds 200 and 210, so 14 of the 16 facilities are offered.
        picker.LoadPermissions(support);
        listsSettled(&picker);
        auto *list = child<QListWidget>(&picker, QStringLiteral("ChkListBoxNames"));
        QCOMPARE(list->count(), 14);
        QCOMPARE(list->item(0)->text(), QStringLiteral("مدیریت سیستم"));
        QAction *all = action(&picker, "SelectAllItem");
        bool tickedAll = false, shownAgain = false;
        // Two steps, one for each exec below. In the first, select-all ticks all 14 and switches
        // its label; the second trigger clears them; after one manual tick a third trigger ticks
        // everything again before Esc ends the run with result 0.
        ModalScript modal({[&](QWidget *) {
                               all->trigger();
                               tickedAll = picker.CheckedIDs().size() == 14 && all->text() == QStringLiteral("عدم انتخاب");
                               all->trigger();
                               list->item(2)->setCheckState(Qt::Checked);
                               all->trigger(); // tick all again, then leave with Esc
                               QTest::keyClick(&picker, Qt::Key_Escape);
                           },
                           [&](QWidget *) {
                               shownAgain = all->text() == QStringLiteral("انتخاب همه") && DlgResult == 0;
                               child<QPushButton>(&picker, QStringLiteral("CancelBtn"))->click();
                           }});
        picker.exec();
        QVERIFY(tickedAll);
        QCOMPARE(DlgResult, 0);
        picker.exec();
        QVERIFY(shownAgain);
        QCOMPARE(DlgResult, 0);
        QVERIFY(modal.finished());
    }

    // Removing the last member or right empties row 1 instead of removing
    // it; with row 1 empty the command does nothing.
    void lastRowEmptied_data()
    {
        QTest::addColumn<bool>("members");
        QTest::newRow("member") << true;
        QTest::newRow("right") << false;
    }

    void lastRowEmptied()
    {
        QFETCH(bool, members);
        // Sales gets a single member and a single right with default flags, so removing either one
        // empties the only row of its grid.
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2);"
                                    "INSERT INTO groupspermissions (groupid, facilityid) VALUES (%1, 220)").arg(sales).arg(sara));
        TDefGroupsFrm frm;
        listsSettled(&frm);
        selectGroup(&frm, Sales);
        QTableWidget *g = grid(&frm, members ? "AdvGridListUsers" : "AdvGridListPermissions");
        QAction *remove = action(&frm, members ? "DelUserAction" : "DelPermissionAction");
        ModalScript modal;
        modal.add(modal.ok());
        remove->trigger();
        QVERIFY(modal.finished());
        QCOMPARE(modal.messageTexts(), QStringList{DeleteQuestion});
        QCOMPARE(g->rowCount(), 1);
        // The one row left is blank: three visible fields on the members grid, six on the rights
        // grid.
        QCOMPARE(cells(g).first(), members ? QStringLiteral("||") : QStringLiteral("|||||"));
        if (members)
            QCOMPARE(membersOf(sales), QStringList());
        else
            QCOMPARE(rightsOf(sales), QStringList());
        // Removals log action 5; a member is named by first and last name, a right by its facility
        // id.
        QCOMPARE(logged(), QStringList{members ? QStringLiteral("5|%1 | حذف كاربر: سارا احمدی").arg(sales)
                                               : QStringLiteral("5|%1 | حذف مجوز 220").arg(sales)});

        remove->trigger(); // no question this time
        QCOMPARE(modal.messages.size(), 1);
        QVERIFY(modal.unexpected.isEmpty());
    }

    // A new group becomes the selected, current group; what is added next lands in it.
    void additionsAfterANewGroup()
    {
        TDefGroupsFrm frm;
        listsSettled(&frm);
        selectGroup(&frm, Support);
        QStringList users, facilities;
        QString caption;
        // Three dialogs in order: the name prompt, then the member picker, then the rights picker;
        // each step records what it saw.
        ModalScript modal({[&caption](QWidget *box) {
                               caption = box->windowTitle();
                               typeInto(child<QLineEdit>(box, QStringLiteral("EditBox")), QStringLiteral("ان12بار"));
                               child<QPushButton>(box, QStringLiteral("OKBtn"))->click();
                           },
                           pick({QStringLiteral("رضا نوری")}, &users),
                           pick({QStringLiteral("گزارشات"), QStringLiteral("دفترچه تلفن")}, &facilities)});
        action(&frm, "NewGroupAction")->trigger();
        // The newest group has the highest id, so max finds it.
        const int fresh = TestDb::scalar(QStringLiteral("SELECT max(groupid) FROM usergroups")).toInt();
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT groupname FROM usergroups WHERE groupid = %1").arg(fresh)),
                 QStringLiteral("انبار")); // digits cannot be typed into a name
        QCOMPARE(frm.currentGroup().GroupID, fresh);
        QCOMPARE(caption, QStringLiteral("گروه جدید"));
        QTableWidget *groups = grid(&frm, "AdvGridListGroups");
        QCOMPARE(groups->item(groups->currentRow(), TDefGroupsFrm::GroupNameCol)->text(), QStringLiteral("انبار"));
        // A new group's members grid shows one blank row.
        QCOMPARE(cells(grid(&frm, "AdvGridListUsers")), QStringList{QStringLiteral("||")});

        action(&frm, "AddUserAction")->trigger();
        action(&frm, "AddPermissionAction")->trigger();
        QVERIFY(modal.finished());
        QVERIFY(modal.unexpected.isEmpty());
        QCOMPARE(users.first(), QStringLiteral("لیست كاربران"));
        QVERIFY(users.contains(QStringLiteral("سارا احمدی=%1").arg(sara)));
        QCOMPARE(facilities.first(), QStringLiteral("لیست امكانات و مجوزها"));
        // The title plus 16 entries: a group that holds no right is offered every facility.
        QCOMPARE(facilities.size(), 17);
        QCOMPARE(membersOf(fresh), QStringList{QStringLiteral("reza")});
        QCOMPARE(membersOf(support), QStringList({QStringLiteral("reza"), QStringLiteral("sara")}));
        // Added rights start with every flag off.
        QCOMPARE(rightsOf(fresh), QStringList({QStringLiteral("210|f|f|f|f|f"), QStringLiteral("220|f|f|f|f|f")}));
        QCOMPARE(cells(grid(&frm, "AdvGridListUsers")), QStringList{QStringLiteral("reza|رضا|نوری")});
        QCOMPARE(cells(grid(&frm, "AdvGridListPermissions")),
                 QStringList({QStringLiteral("گزارشات|-|-|-|-|-"), QStringLiteral("دفترچه تلفن|-|-|-|-|-")}));
        const QString g = QString::number(fresh);
        // The new group is logged by its name alone, and each addition with the group id, one
        // entry per added right.
        QCOMPARE(logged(), QStringList({QStringLiteral("3|انبار"), QStringLiteral("3|%1 | افزودن كاربر %2").arg(g).arg(reza),
                                        QStringLiteral("3|%1 | افزودن مجوز 210").arg(g), QStringLiteral("3|%1 | افزودن مجوز 220").arg(g)}));
    }

    void renameAndDelete()
    {
        TDefGroupsFrm frm;
        listsSettled(&frm);
        selectGroup(&frm, Support);
        ModalScript modal;
        modal.add(modal.input(QStringLiteral("پشتیبانی فنی")));
        modal.add(modal.ok());
        modal.add(modal.ok());
        // Row 1 is support in list order; the double-click starts the same rename the command
        // does.
        emit grid(&frm, "AdvGridListGroups")->cellDoubleClicked(1, 1); // renaming by double-click
        QCOMPARE(modal.prompts.first().title, QStringLiteral("عنوان گروه:"));
        QCOMPARE(modal.prompts.first().caption, QStringLiteral("تغییر نام گروه")); // the command, not the program
        QCOMPARE(modal.prompts.first().preset, Support);
        // The window takes the new name at once, both as current group and in the list.
        QCOMPARE(frm.currentGroup().GroupName, QStringLiteral("پشتیبانی فنی"));
        QCOMPARE(cells(grid(&frm, "AdvGridListGroups")).at(1), QStringLiteral("پشتیبانی فنی"));
        QCOMPARE(logged(), QStringList{QStringLiteral("4|تغییر نام گروه پشتیبانی به پشتیبانی فنی")});

        // Support still has members and rights: refused, and it stays.
        action(&frm, "DelGroupAction")->trigger();
        // Support still has members and rights, so the deletion is asked for and then refused with
        // a second message.
        QCOMPARE(modal.messageTexts(), QStringList({DeleteQuestion, QStringLiteral("به دلیل وجود اطلاعات در مورد این گروه مجاز به حذف نمیباشید.")}));
        QCOMPARE(modal.messages.at(1).icon, 1);
        QCOMPARE(grid(&frm, "AdvGridListGroups")->rowCount(), 3);

        // Sales goes; the row then selected is the current group, with its grids.
        selectGroup(&frm, Sales);
        modal.add(modal.ok());
        // Of the two rows left, the selection lands on support, and its two members load.
        action(&frm, "DelGroupAction")->trigger();
        QVERIFY(modal.finished());
        QCOMPARE(cells(grid(&frm, "AdvGridListGroups")), QStringList({Admins, QStringLiteral("پشتیبانی فنی")}));
        QCOMPARE(frm.currentGroup().GroupID, support);
        QCOMPARE(cells(grid(&frm, "AdvGridListUsers")).size(), 2);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM usergroups WHERE groupid = %1").arg(sales)), QStringLiteral("0"));
    }

    // No group at all: empty grids, and the member and rights commands do nothing.
    void noGroups()
    {
        // Every group and everything attached to one is removed, leaving nothing to select.
        TestDb::exec(QStringLiteral("DELETE FROM groupspersons; DELETE FROM groupspermissions; DELETE FROM usergroups"));
        TDefGroupsFrm frm;
        listsSettled(&frm);
        // Each grid keeps one blank row rather than none.
        for (const char *name : {"AdvGridListGroups", "AdvGridListUsers", "AdvGridListPermissions"})
            QCOMPARE(grid(&frm, name)->rowCount(), 1);
        QCOMPARE(frm.currentGroup().GroupID, 0);
        // A script without steps: any dialog the commands opened would end up in unexpected or in
        // messages.
        ModalScript modal;
        for (const char *name : {"AddUserAction", "DelUserAction", "AddPermissionAction", "DelPermissionAction",
                                 "TransferToItem", "DelGroupAction", "RenameItem"})
            action(&frm, name)->trigger();
        child<QToolButton>(&frm, QStringLiteral("DelAllUserSBtn"))->click();
        child<QToolButton>(&frm, QStringLiteral("DelAllFacilitiesSBtn"))->click();
        QVERIFY(modal.unexpected.isEmpty());
        QVERIFY(modal.messages.isEmpty());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM usergroups")), QStringLiteral("0"));
    }

    // Which commands the rights of 102, 103 and 104 ("w", "d", "m") switch on.
    void gating_data()
    {
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<QString>("members");
        QTest::addColumn<QStringList>("enabled");
        // Order matters, because gating builds its list in this order and compares lists, not
        // sets; boxes and header stand for ticking a box and opening the column menu.
        const QStringList all{"NewGroupAction", "DelGroupAction", "RenameItem", "AddUserAction", "DelUserAction",
                              "DelAllUserSBtn", "AddPermissionAction", "TransferToItem", "DelPermissionAction",
                              "DelAllFacilitiesSBtn", "boxes", "header"};
        QTest::newRow("everything") << "wdm" << "wdm" << "wdm" << all;
        QTest::newRow("read only") << "" << "" << "" << QStringList();
        QTest::newRow("groups") << "wdm" << "" << "" << QStringList{"NewGroupAction", "DelGroupAction", "RenameItem"};
        QTest::newRow("members write and delete") << "" << "" << "wd" << QStringList{"AddUserAction", "DelUserAction", "DelAllUserSBtn"};
        QTest::newRow("members write alone") << "" << "" << "w" << QStringList{"AddUserAction"};
        QTest::newRow("members delete alone") << "" << "" << "d" << QStringList{"DelUserAction", "DelAllUserSBtn"};
        QTest::newRow("rights write and delete") << "" << "wd" << ""
                                                 << QStringList{"AddPermissionAction", "TransferToItem", "DelPermissionAction",
                                                                "DelAllFacilitiesSBtn"};
        // Modify on only one of 103 and 104 enables nothing; ticking boxes and the header menu
        // need modify on both.
        QTest::newRow("members modify alone") << "" << "" << "m" << QStringList();
        QTest::newRow("rights modify alone") << "" << "m" << "" << QStringList();
        QTest::newRow("both modify") << "" << "m" << "m" << QStringList{"boxes", "header"};
    }

    void gating()
    {
        QFETCH(QString, groups);
        QFETCH(QString, permissions);
        QFETCH(QString, members);
        QFETCH(QStringList, enabled);
        // grant changes only the rights held in memory; the window is built afterwards, with these
        // rights.
        grant(groups, permissions, members);
        TDefGroupsFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        selectGroup(&frm, Support);
        QStringList on;
        for (const char *name : {"NewGroupAction", "DelGroupAction", "RenameItem", "AddUserAction", "DelUserAction"})
            if (action(&frm, name)->isEnabled())
                on << QLatin1String(name);
        if (child(&frm, QStringLiteral("DelAllUserSBtn"))->isEnabled())
            on << QStringLiteral("DelAllUserSBtn");
        for (const char *name : {"AddPermissionAction", "TransferToItem", "DelPermissionAction"})
            if (action(&frm, name)->isEnabled())
                on << QLatin1String(name);
        if (child(&frm, QStringLiteral("DelAllFacilitiesSBtn"))->isEnabled())
            on << QStringLiteral("DelAllFacilitiesSBtn");

        // A click on a box changes it only with the right, and the header menu opens only with it.
        QTableWidget *g = rightsGrid(&frm);
        clickCell(g, rowWith(g, TDefGroupsFrm::FacilityIDCol, QStringLiteral("200")), TDefGroupsFrm::ReadingCol);
        // A box counts as enabled only if the click reached the database.
        if (rightsOf(support).first() == QStringLiteral("200|t|f|f|f|f"))
            on << QStringLiteral("boxes");
        // The screen has to agree: the box shows ticked only where the click was allowed.
        QVERIFY(cells(g).first().startsWith(enabled.contains(QStringLiteral("boxes")) ? QStringLiteral("اطلاعات تماسها|+")
                                                                                   : QStringLiteral("اطلاعات تماسها|-")));
        clickHeader(g, TDefGroupsFrm::ReadingCol);
        auto *menu = child<QMenu>(&frm, QStringLiteral("PopupMenu2"));
        if (menu->isVisible())
            on << QStringLiteral("header");
        menu->hide();
        QCOMPARE(on, enabled);

        // Renaming by double-click tests the right itself.
        ModalScript modal;
        modal.add(modal.cancelInput());
        emit grid(&frm, "AdvGridListGroups")->cellDoubleClicked(1, 1);
        // The prompt appears, and so the script finishes, only when the groups right includes
        // modify.
        QCOMPARE(modal.finished(), groups.contains(u'm'));
        QVERIFY(modal.unexpected.isEmpty());
    }

    // A member administrator (the members' rights and nothing else, in the
    // database as on screen) changes the members only of groups that hold no
    // right he lacks, and copies only such rights; a member of the protected
    // group may change its members. A refusal stores nothing.
    void membersWithinOwnRights_data()
    {
        QTest::addColumn<QString>("actor"); // "tester" or "admin"
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message"); // empty: done
        const QString lacking = QStringLiteral("این گروه مجوزهایی دارد كه شما ندارید؛ مجاز به تغییر اعضای آن نمیباشید.");
        QTest::newRow("himself into the protected group") << "tester" << Admins << "AddUserAction" << lacking;
        QTest::newRow("himself into a group holding more") << "tester" << Support << "AddUserAction" << lacking;
        QTest::newRow("a member out of a group holding more") << "tester" << Support << "DelUserAction" << lacking;
        QTest::newRow("every member out of a group holding more") << "tester" << Support << "DelAllUserSBtn" << lacking;
        QTest::newRow("copy of rights he lacks") << "tester" << Support << "TransferToItem"
                                                 << QStringLiteral("این گروه مجوزهایی دارد كه شما ندارید؛ مجاز به انتقال مجوزهای آن نمیباشید.");
        QTest::newRow("himself into a group within his rights") << "tester" << Sales << "AddUserAction" << QString();
        QTest::newRow("administrator into the protected group") << "admin" << Admins << "AddUserAction" << QString();
        QTest::newRow("every right, but no member, into the protected group")
            << "tester with every right" << Admins << "AddUserAction" << QStringLiteral("تنها اعضای گروه «مدیر سیستم» مجاز به تغییر اعضای آن میباشند.");
    }
    void membersWithinOwnRights()
    {
        QFETCH(QString, actor);
        QFETCH(QString, group);
        QFETCH(QString, command);
        QFETCH(QString, message);
        // tester's own group holds the members' rights alone.
        const int own = newGroup(QStringLiteral("اعضا"));
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2);"
                                    "INSERT INTO groupspermissions VALUES (%1, 104, true, true, true, false, false)")
                         .arg(own).arg(tester));
        // In the every-right case own holds every facility with every flag, yet tester is still
        // outside the protected group.
        if (actor == QStringLiteral("tester with every right"))
            TestDb::exec(QStringLiteral("DELETE FROM groupspermissions WHERE groupid = %1;"
                                        "INSERT INTO groupspermissions SELECT %1, facilityid, true, true, true, true, true FROM facilities").arg(own));
        if (actor.startsWith(QStringLiteral("tester"))) {
            CurUser->Pid = tester;
            // tester's rights in memory match own: write and delete on members; copying also needs
            // write on rights.
            grant(QString(), QString(), QStringLiteral("wd"));
            if (command == QStringLiteral("TransferToItem"))
                grant(QString(), QStringLiteral("w"), QStringLiteral("wd"));
        }
        // This local query shadows the helper of the same name: it compares ids only, without
        // flags, because the refusals here would add or remove whole rows.
        const QString everything = QStringLiteral("SELECT 'm', groupid, pid FROM groupspersons UNION ALL "
                                                  "SELECT 'r', groupid, facilityid FROM groupspermissions ORDER BY 1, 2, 3");
        const QStringList before = TestDb::rows(everything);
        TDefGroupsFrm frm;
        listsSettled(&frm);
        frm.resize(900, 560);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        selectGroup(&frm, group);
        ModalScript modal;
        if (message.isEmpty())
            modal.add(pick({QStringLiteral("آزمون گر")}));
        else
            modal.add(modal.okAfterShot(QStringLiteral("GroupMembersRefused-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        // Removing every member is a tool button, not an action, so it is clicked.
        if (command == QStringLiteral("DelAllUserSBtn"))
            child<QToolButton>(&frm, QStringLiteral("DelAllUserSBtn"))->click();
        else
            action(&frm, qPrintable(command))->trigger();
        QVERIFY(modal.finished());
        QVERIFY(modal.unexpected.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(modal.messages.isEmpty());
            // A command that succeeds adds tester to admins or to sales, whichever was selected.
            QVERIFY(membersOf(group == Admins ? admins : sales).contains(QStringLiteral("tester")));
        } else {
            QCOMPARE(modal.messageTexts(), QStringList{message});
            QCOMPARE(modal.messages[0].icon, 1);
            QCOMPARE(TestDb::rows(everything), before);
        }
    }

    // Group names are unique (blanks and letter case aside): the window names
    // the group that has the name already, whether it was listed or came
    // meanwhile; a name no office writes is refused; nothing is stored.
    void groupNamesAreUnique_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString taken = QStringLiteral("گروهی با نام «%1» وجود دارد؛ نام دیگری انتخاب نمایید.");
        // Leading and trailing blanks are ignored in the comparison, so the padded name clashes
        // with sales.
        QTest::newRow("new, a listed name") << "NewGroupAction" << QStringLiteral(" فروش ") << taken.arg(Sales);
        QTest::newRow("new, in other letter case") << "NewGroupAction" << QStringLiteral("HELPDESK") << taken.arg(QStringLiteral("Helpdesk"));
        QTest::newRow("rename to the protected name") << "RenameItem" << Admins << taken.arg(Admins);
        // Look-alikes: the Arabic yeh, a zero-width non-joiner.
        QTest::newRow("new, the protected name with the Arabic yeh") << "NewGroupAction" << QStringLiteral("\u0645\u062F\u064A\u0631 \u0633\u064A\u0633\u062A\u0645") << taken.arg(Admins);
        QTest::newRow("rename, a listed name with a zero-width non-joiner")
            << "RenameItem" << QStringLiteral("فرو\u200Cش") << taken.arg(Sales);
        QTest::newRow("new, the protected name in ready-joined letters")
            << "NewGroupAction" << QStringLiteral("\uFEE3\uFEAA\uFEF3\uFEAE \u0633\u06CC\u0633\u062A\u0645")
            << taken.arg(Admins);
        // Names no office writes: another script's letter, an invisible character.
        const QString refused = QStringLiteral(
            "نام گروه تنها از حروف فارسی یا لاتین، ارقام، فاصله، نیم‌فاصله و نشانه‌های . _ - @ ( ) ساخته میشود و "
            "حروف فارسی و لاتین در یك كلمه با هم نمیآیند؛ نام دیگری انتخاب نمایید.");
        QTest::newRow("new, a Cyrillic letter") << "NewGroupAction" << QStringLiteral("H\u0435lpdesk") << refused;
        QTest::newRow("rename, a right-to-left mark") << "RenameItem" << QStringLiteral("\u200Fفروش") << refused;
        QTest::newRow("new, a name given meanwhile") << "NewGroupAction" << QStringLiteral("انبار") << taken.arg(QStringLiteral("انبار"));
        QTest::newRow("rename, a name given meanwhile") << "RenameItem" << QStringLiteral("انبار") << taken.arg(QStringLiteral("انبار"));
    }
    void groupNamesAreUnique()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Helpdesk exists before the window loads and so is listed; the later insert gives a name
        // the window has not read.
        newGroup(QStringLiteral("Helpdesk"));
        TDefGroupsFrm frm;
        listsSettled(&frm);
        frm.resize(900, 560);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        selectGroup(&frm, Support);
        TestDb::exec(QStringLiteral("INSERT INTO usergroups (groupname) VALUES ('انبار')"));
        const QString groups = QStringLiteral("SELECT groupid, groupname FROM usergroups ORDER BY 1");
        // The snapshot is taken after the late insert and includes it; no case may change it.
        const QStringList before = TestDb::rows(groups);
        ModalScript modal;
        modal.add(modal.input(name));
        // The prompt is answered with the name, then the one refusal is confirmed; no second
        // prompt is expected.
        modal.add(modal.okAfterShot(QStringLiteral("GroupNameTaken-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        action(&frm, qPrintable(command))->trigger();
        QVERIFY(modal.finished());
        QCOMPARE(modal.messageTexts(), QStringList{message});
        QCOMPARE(modal.messages[0].icon, 1);
        QCOMPARE(TestDb::rows(groups), before);
        // The selection stays on support, and no change is logged.
        QCOMPARE(frm.currentGroup().GroupName, Support);
        QCOMPARE(logged(), QStringList{QStringLiteral("2|")});
    }

    // The protected group keeps an active member: its last one is neither
    // removed alone nor with every member, also once a direct call renamed it.
    void lastActiveAdministratorStays_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("as named at set-up") << false;
        QTest::newRow("renamed by a direct call") << true;
    }
    void lastActiveAdministratorStays()
    {
        QFETCH(bool, renamed);
        if (renamed) {
            // TGroups::Update renames the protected group without going through the window.
            TGroups g;
            g.GroupID = admins;
            g.GroupName = QStringLiteral("مدیران");
            QVERIFY(g.Update());
        }
        // sara joins admins but is made inactive, so Administrator stays the only active member.
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2);"
                                    "UPDATE personnel SET accountstatus = false WHERE pid = %2").arg(admins).arg(sara));
        TDefGroupsFrm frm;
        listsSettled(&frm);
        frm.resize(900, 560);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QTableWidget *users = grid(&frm, "AdvGridListUsers");
        // Administrator's row is made current so that the single removal targets it.
        users->setCurrentCell(rowWith(users, TDefGroupsFrm::UserIDCol, QStringLiteral("Administrator")), TDefGroupsFrm::UserIDCol);
        ModalScript modal;
        const QString lockOut = QStringLiteral("گروه «مدیر سیستم» بدون عضو فعال نمیماند؛ این كار انجام نشد.");
        modal.add(modal.ok());
        // Four dialogs: question and refusal for the single removal, then question and refusal for
        // removing everyone.
        modal.add(modal.okAfterShot(QStringLiteral("GroupLockOut")));
        modal.add(modal.ok());
        modal.add(modal.ok());
        action(&frm, "DelUserAction")->trigger();
        child<QToolButton>(&frm, QStringLiteral("DelAllUserSBtn"))->click();
        QVERIFY(modal.finished());
        QCOMPARE(modal.messageTexts(), QStringList({DeleteQuestion, lockOut, QStringLiteral("آیا همه كاربران این گروه حذف گردند؟"), lockOut}));
        // Both members stay, and the grid still shows both.
        QCOMPARE(membersOf(admins), QStringList({QStringLiteral("Administrator"), QStringLiteral("sara")}));
        QCOMPARE(cells(users).size(), 2);
        QCOMPARE(logged(), QStringList{QStringLiteral("2|")});
    }

    // A rights editor (group rights read, add, delete and modify, group
    // members read and modify; no user administration and not in the
    // protected group) tries every way the window offers to give his own
    // group the rights on users: rows added, boxes ticked, whole columns
    // selected, a richer group's rights copied. Each is refused with a
    // message; nothing is stored, and his rights at the next sign-in hold
    // nothing on users.
    void rightsEditorCannotRaiseHimself()
    {
        const QString ownName = QStringLiteral("ویرایشگران");
        const int own = newGroup(ownName);
        // own holds everything on 103 except print, and read and modify on 104.
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2);"
                                    "INSERT INTO groupspermissions VALUES (%1, 103, true, true, true, true, false), "
                                    "(%1, 104, true, false, false, true, false)").arg(own).arg(tester));
        CurUser->Pid = tester;
        // The rights in memory match the stored rows: write, delete and modify on rights, modify
        // on members.
        grant(QString(), QStringLiteral("wdm"), QStringLiteral("m"));
        TDefGroupsFrm frm;
        listsSettled(&frm);
        frm.resize(900, 560);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        selectGroup(&frm, ownName);
        QTableWidget *g = rightsGrid(&frm);
        ModalScript modal;

        QStringList before = everything();
        // Three facilities tester holds nothing on are ticked; one message refuses and lists all
        // three, and nothing is added, so the grid keeps its two rows.
        modal.add(pick({QStringLiteral("کاربران"), QStringLiteral("مدیریت سیستم"), QStringLiteral("پشتیبان گیری")}));
        modal.add(modal.okAfterShot(QStringLiteral("RightsRowsRefused")));
        action(&frm, "AddPermissionAction")->trigger();
        QCOMPARE(modal.messageTexts(), QStringList{QStringLiteral("شما بر این امكانات هیچ مجوزی ندارید و مجاز به افزودن آنها نمیباشید: "
                                                                  "مدیریت سیستم، کاربران، پشتیبان گیری")});
        QCOMPARE(everything(), before);
        QCOMPARE(g->rowCount(), 2);

        // A row on users that holds nothing yet (left by another administrator).
        TestDb::exec(QStringLiteral("INSERT INTO groupspermissions (groupid, facilityid) VALUES (%1, 101)").arg(own));
        // The rights grid is read again so that the new row appears.
        frm.LoadGroupPermissions();
        before = everything();
        const int users = rowWith(g, TDefGroupsFrm::FacilityIDCol, QStringLiteral("101"));
        // Each of the five boxes of row 101 is clicked, one refusal per box; only the first
        // refusal is photographed.
        for (int c = TDefGroupsFrm::ReadingCol; c <= TDefGroupsFrm::PrintingCol; ++c) {
            modal.add(c == TDefGroupsFrm::ReadingCol ? modal.okAfterShot(QStringLiteral("RightRefused")) : modal.ok());
            clickCell(g, users, c);
        }
        QCOMPARE(cells(g).at(users), QStringLiteral("کاربران|-|-|-|-|-"));
        auto *menu = child<QMenu>(&frm, QStringLiteral("PopupMenu2"));
        // Then select-all on each of the five kind columns, again one refusal each.
        for (int c = TDefGroupsFrm::ReadingCol; c <= TDefGroupsFrm::PrintingCol; ++c) {
            modal.add(modal.ok());
            clickHeader(g, c);
            menu->actions().at(0)->trigger();
            menu->hide();
        }
        QCOMPARE(cells(g).at(users), QStringLiteral("کاربران|-|-|-|-|-"));

        // Copying from admins, which holds rights tester lacks, is refused before any picker
        // opens; only an OK step is queued.
        selectGroup(&frm, Admins);
        modal.add(modal.ok());
        action(&frm, "TransferToItem")->trigger();
        QVERIFY(modal.finished());
        QVERIFY(modal.unexpected.isEmpty());
        // Twelve messages in all: the refusal of the added rows, ten NotHeld, then the copy
        // refusal; mid(1) skips the first.
        QCOMPARE(modal.messageTexts().mid(1), QStringList(10, NotHeld)
                                                  << QStringLiteral("این گروه مجوزهایی دارد كه شما ندارید؛ مجاز به انتقال مجوزهای آن نمیباشید."));
        for (const auto &m : modal.messages)
            QCOMPARE(m.icon, 1);
        QCOMPARE(everything(), before);
        QCOMPARE(logged(), QStringList{QStringLiteral("2|")});

        // Reads tester's rights again, as a new sign-in would, to show that the stored rows give
        // nothing on users.
        TUsers again;
        again.UserID = QStringLiteral("tester");
        again.GetUserUtils();
        const TPermission &userRights = again.UserUtils.DefUser;
        QVERIFY(!userRights.pRead && !userRights.pWrite && !userRights.pDelete && !userRights.pModify && !userRights.pPrint);
    }

    // The protected group keeps every right on 100 to 104 (the database
    // refuses, the window says so and shows what is stored), and only its
    // members change its rights, even one who holds every right.
    void protectedGroupRights_data()
    {
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message"); // empty: done
        // header 2 and box 104 5 carry column indexes as numbers, passed straight to the click
        // helpers.
        QTest::newRow("read column, select none") << true << "header 2" << KeepsRights;
        QTest::newRow("modify of group members") << true << "box 104 5" << KeepsRights;
        QTest::newRow("read of call data") << true << "box 200 2" << QString();
        QTest::newRow("read of call data, not a member") << false << "box 200 2" << ProtectedRights;
        QTest::newRow("a copy into it, not a member") << false << "copy" << ProtectedRights;
    }
    void protectedGroupRights()
    {
        QFETCH(bool, member);
        QFETCH(QString, command);
        QFETCH(QString, message);
        // Non-members act as tester, whose own group holds every right on every facility.
        if (!member) {
            const int own = newGroup(QStringLiteral("همه"));
            TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2);"
                                        "INSERT INTO groupspermissions SELECT %1, facilityid, true, true, true, true, true FROM facilities")
                             .arg(own).arg(tester));
            CurUser->Pid = tester;
        }
        TDefGroupsFrm frm;
        listsSettled(&frm);
        frm.resize(900, 560);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        // The protected group is current as the first in the list, so its rights are the ones
        // shown and snapshotted.
        QTableWidget *g = rightsGrid(&frm);
        const QStringList shown = cells(g);
        const QStringList before = everything();
        ModalScript modal;
        if (command == QStringLiteral("copy")) {
            // For the copy, sales is current, and the picker picks admins as the target.
            selectGroup(&frm, Sales);
            modal.add([](QWidget *picker) {
                QTableWidget *groups = grid(picker, "AdvGridListGroups");
                emit groups->cellDoubleClicked(rowWith(groups, TSelectGroupFrm::ColName, Admins), TSelectGroupFrm::ColName);
            });
        }
        if (!message.isEmpty())
            modal.add(modal.okAfterShot(QStringLiteral("ProtectedRights-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        const QStringList words = command.split(u' ');
        if (words.first() == QStringLiteral("header")) {
            clickHeader(g, words.at(1).toInt());
            child<QMenu>(&frm, QStringLiteral("PopupMenu2"))->actions().at(1)->trigger();
        } else if (words.first() == QStringLiteral("box")) {
            clickCell(g, rowWith(g, TDefGroupsFrm::FacilityIDCol, words.at(1)), words.at(2).toInt());
        } else {
            action(&frm, "TransferToItem")->trigger();
        }
        QVERIFY(modal.finished());
        QVERIFY(modal.unexpected.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(modal.messages.isEmpty());
            // Admins had every flag on for 200; after the click on column 2 the stored row reads
            // f,t,t,t,t, so that column is read.
            QCOMPARE(TestDb::scalar(QStringLiteral("SELECT t::text FROM groupspermissions t WHERE groupid = %1 AND facilityid = 200").arg(admins)),
                     QStringLiteral("(%1,200,f,t,t,t,t)").arg(admins));
            return;
        }
        QCOMPARE(modal.messageTexts(), QStringList{message});
        QCOMPARE(modal.messages[0].icon, 1);
        QCOMPARE(everything(), before);
        // The copy moved the selection to sales, so only the other commands compare the grid.
        if (command != QStringLiteral("copy"))
            QCOMPARE(cells(g), shown);
    }

    // Two copies of the program show the same row. One takes add, delete and
    // modify away; the other, whose grid still shows them, then takes print
    // away: only print changes, and its row then shows what is stored.
    void staleGridPutsNothingBack()
    {
        // Support gets 101 with every flag on; it sorts first in rightsOf.
        TestDb::exec(QStringLiteral("INSERT INTO groupspermissions VALUES (%1, 101, true, true, true, true, true)").arg(support));
        TDefGroupsFrm first, second;
        for (TDefGroupsFrm *frm : {&first, &second}) {
            frm->show();
            listsSettled(&*frm);
            QVERIFY(QTest::qWaitForWindowExposed(frm));
            selectGroup(frm, Support);
        }
        QTableWidget *stale = rightsGrid(&first);
        QTableWidget *fresh = rightsGrid(&second);
        const int row = rowWith(fresh, TDefGroupsFrm::FacilityIDCol, QStringLiteral("101"));
        // The three columns after read, which are write, delete and modify, are switched off in
        // the second window.
        for (int c = TDefGroupsFrm::ReadingCol + 1; c <= TDefGroupsFrm::ReadingCol + 3; ++c)
            clickCell(fresh, row, c);
        QCOMPARE(rightsOf(support).first(), QStringLiteral("101|t|f|f|f|t"));
        // The first window has not read the grid again and still shows all five ticked.
        QCOMPARE(cells(stale).at(row), QStringLiteral("کاربران|+|+|+|+|+"));

        clickCell(stale, row, TDefGroupsFrm::PrintingCol);
        QCOMPARE(rightsOf(support).first(), QStringLiteral("101|t|f|f|f|f"));
        // Only print went to the database, and the row then shows what is stored.
        QCOMPARE(cells(stale).at(row), QStringLiteral("کاربران|+|-|-|-|-"));
    }

    // Two copies of the program: a rights editor's groups window is open when
    // the Administrator, in his own window, removes the editor's rows on
    // rights (and members). The editor's next change in the window he had
    // open is refused with a message that says why and stores nothing; the
    // window then offers what he may still do, or closes when he may no
    // longer see it.
    void rightsTakenAwayMeanwhile_data()
    {
        QTest::addColumn<QStringList>("removed"); // the editor's rows the Administrator removes
        QTest::addColumn<QString>("command");
        QTest::newRow("a box, rights row gone") << QStringList{QStringLiteral("103")} << "box";
        QTest::newRow("a row, rights and members rows gone") << QStringList{QStringLiteral("103"), QStringLiteral("104")} << "row";
    }
    void rightsTakenAwayMeanwhile()
    {
        QFETCH(QStringList, removed);
        QFETCH(QString, command);
        const QString editorsName = QStringLiteral("ویرایشگران");
        const int editors = newGroup(editorsName);
        // Editors hold read on 102, everything but print on 103, read and modify on 104, and read
        // and print on 210.
        TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2);"
                                    "INSERT INTO groupspermissions VALUES (%1, 102, true, false, false, false, false), "
                                    "(%1, 103, true, true, true, true, false), (%1, 104, true, false, false, true, false), "
                                    "(%1, 210, true, false, false, false, true)").arg(editors).arg(tester));
        TUsers *administrator = CurUser;
        TUsers editor;
        editor.Pid = tester;
        editor.UserID = QStringLiteral("tester");
        QVERIFY(editor.ReloadUserUtils()); // as read at sign-in
        // CurUser is about to point at the local editor; the guard puts the administrator back on
        // every exit, a failed check included, so the global never points at editor once it is
        // gone.
        const auto restore = qScopeGuard([&] { CurUser = administrator; });

        // CurUser is set before each window is built, so each window acts as its own user's copy.
        CurUser = &editor; // the editor's copy
        TDefGroupsFrm stale;
        stale.resize(900, 560);
        stale.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stale));
        selectGroup(&stale, Support);
        QTableWidget *g = rightsGrid(&stale);
        const int row = rowWith(g, TDefGroupsFrm::FacilityIDCol, QStringLiteral("210"));

        CurUser = administrator; // the Administrator's copy
        {
            TDefGroupsFrm frm;
            frm.resize(900, 560);
            frm.show();
            selectGroup(&frm, editorsName);
            QTableWidget *rights = rightsGrid(&frm);
            ModalScript modal;
            for (const QString &facility : removed) {
                modal.add(modal.ok());
                rights->setCurrentCell(rowWith(rights, TDefGroupsFrm::FacilityIDCol, facility), TDefGroupsFrm::FacilityNameCol);
                action(&frm, "DelPermissionAction")->trigger();
            }
            QCOMPARE(modal.messageTexts(), QStringList(removed.size(), DeleteQuestion));
        }

        CurUser = &editor;
        const QStringList before = everything();
        ModalScript modal;
        // box clicks print on 210 of support; row removes that row after its question.
        if (command == QStringLiteral("box")) {
            modal.add(modal.okAfterShot(QStringLiteral("RightsGoneBox")));
            clickCell(g, row, TDefGroupsFrm::PrintingCol);
        } else {
            modal.add(modal.ok());
            modal.add(modal.okAfterShot(QStringLiteral("RightsGoneRow")));
            g->setCurrentCell(row, TDefGroupsFrm::FacilityNameCol);
            action(&stale, "DelPermissionAction")->trigger();
        }
        QVERIFY(modal.finished());
        QVERIFY(modal.unexpected.isEmpty());
        QCOMPARE(modal.messageTexts().last(), RightsGone);
        QCOMPARE(modal.messages.last().icon, 1);
        QCOMPARE(everything(), before);
        const bool membersGone = removed.contains(QStringLiteral("104"));
        // Without the 104 row the editor may no longer see the window, which closes; otherwise it
        // stays open.
        QCOMPARE(stale.isVisible(), !membersGone);
        if (!membersGone) {
            // Shown again as stored, and no longer his to tick.
            QVERIFY(listsSettled(&stale));
            // 210 shows read and print as stored.
            QCOMPARE(cells(g).at(row), QStringLiteral("گزارشات|+|-|-|-|+"));
            QVERIFY(!(g->item(row, TDefGroupsFrm::PrintingCol)->flags() & Qt::ItemIsEnabled));
            QVERIFY(!action(&stale, "DelPermissionAction")->isEnabled());
        }
    }

    // The window knows the protected group by its flag: renamed by a direct
    // call, it is still refused a new name, while another group that took
    // its old name is renamed as any other.
    void protectedGroupByItsFlag()
    {
        const QString renamed = QStringLiteral("مدیران");
        // admins gets a new name, and sales takes the protected group's old name.
        TestDb::exec(QStringLiteral("UPDATE usergroups SET groupname = '%1' WHERE groupid = %2;"
                                    "UPDATE usergroups SET groupname = '%3' WHERE groupid = %4")
                         .arg(renamed).arg(admins).arg(Admins).arg(sales));
        TDefGroupsFrm frm;
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        ModalScript modal;
        modal.add(modal.ok());
        // Renaming the flagged group is refused, although its name has changed.
        selectGroup(&frm, renamed);
        action(&frm, "RenameItem")->trigger();
        QCOMPARE(modal.messageTexts(), QStringList{QStringLiteral("مجاز به تغییر نام این گروه نمیباشید.")});

        // The group now named like the protected one is sales; it is renamed back to sales' old
        // name with no refusal.
        modal.add(modal.input(QStringLiteral("فروش")));
        selectGroup(&frm, Admins);
        action(&frm, "RenameItem")->trigger();
        QVERIFY(modal.finished());
        QVERIFY(modal.unexpected.isEmpty());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT string_agg(groupname, ',' ORDER BY groupid) FROM usergroups")),
                 QStringList({renamed, Support, Sales}).join(u','));
    }

    // The demo groups load (twice, as the demo may be loaded again) and show;
    // with TIRVANTA_SCREENSHOT_DIR set, the window is saved there.
    void demoGroups()
    {
        // The path is built from the source directory macro of the build.
        QFile demo(QStringLiteral(TIRVANTA_SOURCE_DIR "/db/demo/21_groups.sql"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        const QString sql = QString::fromUtf8(demo.readAll());
        // Run twice: the second run must add nothing, as the counts below show.
        TestDb::exec(sql);
        TestDb::exec(sql);
        // The inner joins count only demo groups that have both members and rights; ids above
        // sales are the demo's.
        QCOMPARE(TestDb::rows(QStringLiteral("SELECT g.groupname, count(DISTINCT m.pid), count(DISTINCT r.facilityid) FROM usergroups g "
                                             "JOIN groupspersons m USING (groupid) JOIN groupspermissions r USING (groupid) "
                                             "WHERE g.groupid > %1 GROUP BY g.groupid ORDER BY g.groupid").arg(sales)),
                 QStringList({QStringLiteral("اپراتورها|3|3"), QStringLiteral("حسابداری|2|3"), QStringLiteral("سرپرستان|1|6")}));

        TDefGroupsFrm frm;
        listsSettled(&frm);
        frm.resize(900, 560);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        selectGroup(&frm, QStringLiteral("سرپرستان"));
        QCOMPARE(grid(&frm, "AdvGridListPermissions")->rowCount(), 6);
        // Screenshots are taken only when the variable is set; otherwise the test ends here.
        const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QCoreApplication::processEvents();
        QVERIFY(frm.grab().save(dir + QStringLiteral("/DefGroupsMembers.png")));
        child<QTabWidget>(&frm, QStringLiteral("AdvOfficePager1"))->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QVERIFY(frm.grab().save(dir + QStringLiteral("/DefGroupsRights.png")));
        TFacilitiesListFrm picker;
        listsSettled(&picker);
        // sales + 1 is the id right after sales, passed as the group whose rights the picker
        // leaves out.
        picker.LoadPermissions(sales + 1);
        listsSettled(&picker);
        picker.setWindowTitle(QStringLiteral("لیست امكانات و مجوزها"));
        picker.show();
        listsSettled(&picker);
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QVERIFY(picker.grab().save(dir + QStringLiteral("/FacilitiesList.png")));
    }
};

// The test main macro runs this class; the moc include below is needed because the Q_OBJECT class
// is defined in this .cpp.
TIRVANTA_TEST_MAIN(TstGroupsWindow)
#include "tst_groupswindow.moc"
