// The three catalogue windows (trunks, extensions, tariffs) against the real
// server: adding, changing, moving and deleting items with their log rows,
// category commands, command states by node and rights, search, the typing
// rules of the tariff fields, and the cases where a command must not act on
// another item than the node shown.
#include "TestMain.h"
#include "shared/Application.h"
#include "catalogue/CatalogueWindow.h"
#include "EntryDlgBox.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "catalogue/ManageCallCosts.h"
#include "catalogue/ManageExtensions.h"
#include "shell/MainUnit.h"
#include "catalogue/ManageTrunks.h"
#include "ModalScript.h"
#include "ProgramFixture.h"
#include "shared/SelectFromList.h"
#include "TestDb.h"
#include "Widgets.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "shell/WindowHost.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace {

// Office name put into the system parameters in initTestCase; every tree's root node shows this
// text, so tests compare the first caption and the reset selection against it.
const QString Office = QStringLiteral("دفتر شهری نمونه");
// Process id given to the current user; logRows counts only log rows carrying this pid, so only
// rows written by the windows under test are compared.
constexpr int Pid = 7;

// Reloaded before every test by init. TRUNCATE with RESTART IDENTITY resets the sequences, and the
// fixture rows use explicit keys (101–103, 110–112, 120–122, 130–131). Keys the database assigns
// to new rows therefore start low. Category 103 is empty in both category tables; it serves as a
// move target and as the category deleted under a pending save.
const QString Fixture = QStringLiteral(R"SQL(
    TRUNCATE logging, callcost, extension, extensioncategory, trunks, trunkscategory RESTART IDENTITY CASCADE;
    INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (101, 'شهری'), (102, 'بین شهری'), (103, 'خالی');
    INSERT INTO trunks (trunkid, trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES
        (110, 'خط یک', 1, '02155550001', 101), (111, 'خط دو', 2, '02155550002', 101),
        (112, 'خط سه', 3, '0315550003', 102);
    INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (101, 'اداری'), (102, 'فنی'), (103, 'خالی');
    INSERT INTO extension (extensionid, extensionname, extensioncode, extensioncatid) VALUES
        (120, 'فروش', 101, 101), (121, 'انبار', 102, 101), (122, 'کارگاه', 201, 102);
    INSERT INTO callcost (callcostid, callcostprecode, callcostname, timeduration, price, extratime, extraprice,
                          extensioncatid) VALUES
        (130, '0912', 'همراه', 60, 300, 30, 150, 101), (131, '031', 'اصفهان', 60, 200, 60, 200, 102);
)SQL");

// What differs between the windows for the item steps. "%1" in a text stands
// for the new item's key.
struct Profile
{
    // Factory that open() calls to build a fresh window of this kind for each test.
    std::function<TCatalogueFrm *()> make;
    QString newAction, editAction, deleteAction;
    QString category, moveTo, moveToKey;        // captions of categories, and the target's key
    QList<QPair<QString, QString>> newValues;   // edit → text typed
    QString keySql;                             // the new item's key
    QString rowSql;                             // its row, "%1" = key
    QString newRow, newCaption, addLog;
    QPair<QString, QString> change;             // edit → text typed when editing
    QString changedCaption, reloadedCaption, changeLog;
    QString changedRow;
};

// Field order in each braced list follows the struct: make, the three action names, category,
// moveTo, moveToKey, newValues, keySql, rowSql, newRow, newCaption, addLog, change,
// changedCaption, reloadedCaption, changeLog, changedRow. Any name other than "trunk" or
// "extension" falls through to the tariff profile.
Profile profile(const QString &window)
{
    // Typed name "  خط نو\t" is expected stored as "خط نو", showing that values are trimmed before
    // saving. The change "B " shows as "B " until a reload, then as "B - 0215559". The log rows
    // start with 3 for an add and 4 for a change.
    if (window == QLatin1String("trunk"))
        return {[] { return new TManageTrunksFrm; },
                QStringLiteral("NewTrunkAction"), QStringLiteral("EditTrunkAction"), QStringLiteral("DeleteTrunkAction"),
                QStringLiteral("شهری"), QStringLiteral("بین شهری"), QStringLiteral("102"),
                {{QStringLiteral("EditTrunkName"), QStringLiteral("  خط نو\t")},
                 {QStringLiteral("EditTrunkCode"), QStringLiteral(" 7 ")},
                 {QStringLiteral("EditTrunkTelNumber"), QStringLiteral(" 0215559 ")}},
                QStringLiteral("SELECT trunkid FROM trunks WHERE trunkcode = 7"),
                QStringLiteral("SELECT trunkname || '|' || trunkcode || '|' || trunktelnumber || '|' || trunkcatid "
                               "FROM trunks WHERE trunkid = %1"),
                QStringLiteral("خط نو|7|0215559|101"), QStringLiteral("خط نو - 0215559"),
                QStringLiteral("3|خط شهری با عنوان: خط نو و کد: 7 و شماره: 0215559"),
                {QStringLiteral("EditTrunkName"), QStringLiteral("B ")},
                QStringLiteral("B "), QStringLiteral("B - 0215559"),
                QStringLiteral("4|خط شهری با عنوان: B و کد: 7 و شماره: 0215559"),
                QStringLiteral("B|7|0215559|101")};
    // Here the change is to the code, not the name. The caption right after submit is the bare
    // name, and only after a reload does " - 306" appear.
    if (window == QLatin1String("extension"))
        return {[] { return new TManageExtensionsFrm; },
                QStringLiteral("NewExtensionAction"), QStringLiteral("EditExtensionAction"),
                QStringLiteral("DeleteExtensionAction"),
                QStringLiteral("اداری"), QStringLiteral("فنی"), QStringLiteral("102"),
                {{QStringLiteral("EditExtensionName"), QStringLiteral(" اتاق جلسه ")},
                 {QStringLiteral("EditExtensionCode"), QStringLiteral("305 ")}},
                QStringLiteral("SELECT extensionid FROM extension WHERE extensioncode = 305"),
                QStringLiteral("SELECT extensionname || '|' || extensioncode || '|' || extensioncatid "
                               "FROM extension WHERE extensionid = %1"),
                QStringLiteral("اتاق جلسه|305|101"), QStringLiteral("اتاق جلسه - 305"),
                QStringLiteral("3|خط داخلی با عنوان: اتاق جلسه و کد: 305"),
                {QStringLiteral("EditExtensionCode"), QStringLiteral("306")},
                QStringLiteral("اتاق جلسه"), QStringLiteral("اتاق جلسه - 306"),
                QStringLiteral("4|خط داخلی با عنوان: اتاق جلسه و کد: 306"),
                QStringLiteral("اتاق جلسه|306|101")};
    // The first entry of newValues is the one whose text tests check is kept or cleared, so its
    // order matters. The log texts carry "%1", which withKey replaces with the new row's key. The
    // changed caption "021 T" differs from the reloaded "021: T".
    return {[] { return new TManageCallCostsFrm; },
            QStringLiteral("NewCostAction"), QStringLiteral("EditCostAction"), QStringLiteral("DeleteCostAction"),
            QStringLiteral("اداری"), QStringLiteral("فنی"), QStringLiteral("102"),
            {{QStringLiteral("EditCallCostPreCode"), QStringLiteral(" 021 ")},
             {QStringLiteral("EditCallCostName"), QStringLiteral("T ")},
             {QStringLiteral("EditTimeDuration"), QStringLiteral("60")},
             {QStringLiteral("EditPrice"), QStringLiteral("1200")},
             {QStringLiteral("EditExtraTime"), QStringLiteral("30")},
             {QStringLiteral("EditExtraPrice"), QStringLiteral("600")}},
            QStringLiteral("SELECT callcostid FROM callcost WHERE callcostprecode = '021'"),
            QStringLiteral("SELECT callcostprecode || '|' || callcostname || '|' || timeduration || '|' || price "
                           "|| '|' || extratime || '|' || extraprice || '|' || extensioncatid FROM callcost "
                           "WHERE callcostid = %1"),
            QStringLiteral("021|T|60|1200|30|600|101"), QStringLiteral("021: T"),
            QStringLiteral("3|تعرفه مکالمه با عنوان: T و کد: %1"),
            {QStringLiteral("EditTimeDuration"), QStringLiteral("90")},
            QStringLiteral("021 T"), QStringLiteral("021: T"),
            QStringLiteral("4|تعرفه مکالمه با عنوان: T و کد: %1"),
            QStringLiteral("021|T|90|1200|30|600|101")};
}

// A text with "%1" standing for an item's key.
QString withKey(QString text, const QString &key)
{
    // Replaces every "%1" in the text, not just the first.
    return text.replace(QStringLiteral("%1"), key);
}

// Walks the whole tree depth first, root included, and returns the first node whose column 0
// equals the caption. It returns nullptr when none matches, which select and many checks rely on.
QTreeWidgetItem *node(TCatalogueFrm *w, const QString &caption)
{
    for (QTreeWidgetItemIterator it(w->tree()); *it; ++it)
        if ((*it)->text(0) == caption)
            return *it;
    return nullptr;
}

// Pre-order list of every caption, root first; tests use it to compare tree shape and node counts
// before and after a command.
QStringList captions(QTreeWidget *tree)
{
    QStringList all;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        all << (*it)->text(0);
    return all;
}

// Returns an empty string when no node is current.
QString currentCaption(TCatalogueFrm *w)
{
    return w->tree()->currentItem() ? w->tree()->currentItem()->text(0) : QString();
}

// Each row is "action|description", ordered by logid so the list reads in write order. Filtered to
// form 115 and this session's pid.
QStringList logRows()
{
    return TestDb::rows(QStringLiteral("SELECT logaction || '|' || logdesc FROM logging "
                                       "WHERE logform = 115 AND pid = %1 ORDER BY logid").arg(Pid));
}

// Read is always granted; each of the letters W, M, D and P turns on one more right, in any order.
// An empty string therefore means read-only.
TPermission rights(const QString &which)
{
    TPermission p;
    p.pRead = true;
    p.pWrite = which.contains(QLatin1Char('W'));
    p.pModify = which.contains(QLatin1Char('M'));
    p.pDelete = which.contains(QLatin1Char('D'));
    p.pPrint = which.contains(QLatin1Char('P'));
    return p;
}

// A step for the pick-one list: choose the row with this title and confirm.
ModalScript::Step pickTitle(const QString &title)
{
    // Runs inside the modal pick-one window. A failed QVERIFY/QCOMPARE here returns only from this
    // lambda. findItems searches every column for an exact match and the first hit is chosen
    // before OK is clicked.
    return [title](QWidget *window) {
        auto *list = qobject_cast<TSelectFromListFrm *>(window);
        QVERIFY(list);
        QCOMPARE(list->AdvGridList()->horizontalHeaderItem(1)->text(), QStringLiteral("عنوان گروه"));
        const auto found = list->AdvGridList()->findItems(title, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        list->AdvGridList()->setCurrentItem(found.first());
        list->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    };
}

} // namespace

// Each test opens at most one catalogue window at a time in w; open replaces it and cleanup
// destroys it, so no window outlives its test.
class TstCatalogueWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TCatalogueFrm> w;
    // Filled by the handler installed in init and cleared there, so each test sees only its own
    // errors.
    QStringList m_errors; // what reached the program's error handler

    // Rights are stored on the current user before the window is built, so the new window starts
    // with them. make() runs before reset, so the previous window is destroyed only after the new
    // one exists. listsSettled is called after show so callers find the loaded tree.
    TCatalogueFrm *open(const QString &window, const QString &rightsText = QStringLiteral("WMDP"))
    {
        CurUser->UserUtils.BaseTables = rights(rightsText);
        w.reset(profile(window).make());
        w->show();
        listsSettled(&*w);
        return w.get();
    }
    // A failed QVERIFY2 returns only from this helper; the failure is recorded but the calling
    // test carries on.
    void trigger(const QString &name)
    {
        QAction *a = w->action(name);
        QVERIFY2(a, qPrintable(name));
        a->trigger();
    }
    // Also returns only from itself when the caption is absent, leaving the current node
    // unchanged.
    void select(const QString &caption)
    {
        QTreeWidgetItem *n = node(w.get(), caption);
        QVERIFY2(n, qPrintable(caption));
        w->tree()->setCurrentItem(n);
    }
    // The state of the commands that rights, node and edit mode decide.
    QString enabledCommands(const Profile &p) const
    {
        QStringList on;
        const QList<QPair<QString, QString>> commands{
            {QStringLiteral("DefGroupAction"), QStringLiteral("NewGroup")},
            {QStringLiteral("EditGroupAction"), QStringLiteral("EditGroup")},
            {QStringLiteral("DeleteGroupAction"), QStringLiteral("DeleteGroup")},
            {p.newAction, QStringLiteral("New")},
            {p.editAction, QStringLiteral("Edit")},
            {p.deleteAction, QStringLiteral("Delete")},
            {QStringLiteral("MoveUpAction"), QStringLiteral("Move")},
            {QStringLiteral("PrintAction"), QStringLiteral("Print")},
            {QStringLiteral("SubmitAction"), QStringLiteral("Submit")},
            {QStringLiteral("CancelAction"), QStringLiteral("Cancel")}};
        // The if-with-initializer skips both absent and disabled actions.
        for (const auto &c : commands)
            if (QAction *a = w->action(c.first); a && a->isEnabled())
                on << c.second;
        return on.join(QLatin1Char(','));
    }

private slots:
    // Runs once: creates the test database and the global objects the windows read. It sets the
    // office name shown as the tree root, and the user whose Pid tags the log rows.
    void initTestCase()
    {
        TestDb::create(QStringLiteral("cataloguewindows"));
        ImageModule = new TImageModule;
        SysParams = new TSysParams;
        SysParams->OfficeName = Office;
        CreateCurrentUser();
        CurUser->Pid = Pid;
    }

    // Resets the data before each test, so keys and codes in the tests always refer to the
    // fixture.
    void init()
    {
        TestDb::exec(Fixture);
        m_errors.clear();
        // Every exception reaching the application's handler is rethrown here and, if it derives
        // from std::exception, its message is kept for submitRefusesNonNumbers to compare.
        TApplication::setExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                m_errors << QString::fromUtf8(e.what());
            }
        });
    }

    // Destroying the window between tests keeps one test's edit mode or selection from leaking
    // into the next.
    void cleanup() { w.reset(); }

    // New, edit, move and delete of one item, each with its log row.
    void itemSteps_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("trunk") << "trunk";
        QTest::newRow("extension") << "extension";
        QTest::newRow("tariff") << "tariff";
    }
    // The steps build on each other: the key found after New is used by Edit, Move and Delete, and
    // each step's checks assume the previous one succeeded.
    void itemSteps()
    {
        QFETCH(QString, window);
        const Profile p = profile(window);
        open(window);
        QCOMPARE(captions(w->tree()).first(), Office);

        // New: under the selected category, trimmed values sent.
        select(p.category);
        trigger(p.newAction);
        // DataMode 2 marks a new entry, 1 an edit of an existing one, and 0 browsing, as the
        // checks in this file show.
        QVERIFY(w->editing());
        QCOMPARE(w->DataMode(), 2);
        for (const auto &v : p.newValues)
            w->edit(v.first)->setText(v.second);
        trigger(QStringLiteral("SubmitAction"));
        QVERIFY(!w->editing());
        QCOMPARE(w->DataMode(), 0);
        // The key is assigned by the database, so it is found by the code or pre-code that was
        // typed.
        const QString key = TestDb::scalar(p.keySql);
        QVERIFY(!key.isEmpty());
        QCOMPARE(TestDb::scalar(p.rowSql.arg(key)), p.newRow);
        QCOMPARE(logRows(), QStringList{withKey(p.addLog, key)});
        // After a successful submit the tree is reloaded with the root selected, and the entry
        // fields are cleared.
        QCOMPARE(currentCaption(w.get()), Office); // reloaded, root selected, edits empty
        QCOMPARE(w->edit(p.newValues.first().first)->text(), QString());

        // Edit: the caption shows the typed text until the next reload.
        select(p.newCaption);
        QCOMPARE(w->shownKey(), key.toInt());
        trigger(p.editAction);
        QCOMPARE(w->DataMode(), 1);
        w->edit(p.change.first)->setText(p.change.second);
        trigger(QStringLiteral("SubmitAction"));
        QCOMPARE(TestDb::scalar(p.rowSql.arg(key)), p.changedRow);
        QCOMPARE(currentCaption(w.get()), p.changedCaption);
        QCOMPARE(logRows().last(), withKey(p.changeLog, key));
        // Hiding and showing the window reloads the tree, which replaces the typed caption with
        // the stored one.
        w->hide();
        w->show();
        listsSettled(&*w);
        QVERIFY(node(w.get(), p.reloadedCaption));

        // Move: through the pick-one list and the question.
        select(p.reloadedCaption);
        // The script answers modal windows in the order they appear: first the pick-one list, then
        // OK on the confirmation question.
        ModalScript move;
        move.add(pickTitle(p.moveTo));
        move.add(move.ok());
        trigger(QStringLiteral("MoveUpAction"));
        QVERIFY(move.unexpected.isEmpty());
        QCOMPARE(move.messageTexts(), QStringList{QStringLiteral("آیا از انتقال «") + p.reloadedCaption
                                                  + QStringLiteral("» به زیرمجموعه «") + p.moveTo
                                                  + QStringLiteral("» اطمینان دارید؟")});
        // The last field of the row query is the category key, so section -1 reads where the item
        // now lives.
        QCOMPARE(TestDb::scalar(p.rowSql.arg(key)).section(QLatin1Char('|'), -1), p.moveToKey);
        QCOMPARE(logRows().last(), QStringLiteral("4|") + key + QStringLiteral(" | انتقال «") + p.reloadedCaption
                                       + QStringLiteral("» به زیرمجموعه «") + p.moveTo + QStringLiteral("»"));
        QCOMPARE(node(w.get(), p.reloadedCaption)->parent()->text(0), p.moveTo);

        // Delete: one node from each tree, at the same place.
        select(p.reloadedCaption);
        // The key tree mirrors the visible tree node for node; both must lose exactly one node.
        const int before = int(captions(w->tree()).size());
        QCOMPARE(int(captions(w->keyTree()).size()), before);
        ModalScript del;
        del.add(del.ok());
        trigger(p.deleteAction);
        QCOMPARE(del.messageTexts(), QStringList{QStringLiteral("مورد انتخاب شده حذف گردد؟")});
        QCOMPARE(del.messages.first().icon, 4);
        QCOMPARE(del.messages.first().buttons, 0);
        QCOMPARE(TestDb::scalar(p.rowSql.arg(key)), QString());
        QCOMPARE(logRows().last(), QStringLiteral("5|") + key + QStringLiteral(" | ") + p.reloadedCaption);
        QCOMPARE(int(captions(w->tree()).size()), before - 1);
        QCOMPARE(int(captions(w->keyTree()).size()), before - 1);
        QVERIFY(!node(w.get(), p.reloadedCaption));
        // Walks both trees in step. The i-th node of the key tree must hold, as text, the key of
        // the i-th visible node; a delete that removed different positions would break this.
        QTreeWidgetItemIterator codes(w->keyTree());
        for (QTreeWidgetItemIterator it(w->tree()); *it; ++it, ++codes)
            QCOMPARE((*codes)->text(0).toInt(), TCatalogueFrm::keyOf(*it));
        // The current nodes of the two trees must also still match after the delete.
        QCOMPARE(TCatalogueFrm::keyOf(w->tree()->currentItem()),
                 w->keyTree()->currentItem()->text(0).toInt());
    }

    // A question answered Cancel leaves everything as it was.
    void cancelledQuestionsChangeNothing()
    {
        // Cancelling the delete question must leave the node; cancelling the move question after a
        // target was picked must leave both trunks in category 101 and write no log.
        open(QStringLiteral("trunk"));
        select(QStringLiteral("خط یک - 02155550001"));
        ModalScript script;
        script.add(script.cancel());
        trigger(QStringLiteral("DeleteTrunkAction"));
        QVERIFY(node(w.get(), QStringLiteral("خط یک - 02155550001")));
        script.add(pickTitle(QStringLiteral("خالی")));
        script.add(script.cancel());
        trigger(QStringLiteral("MoveUpAction"));
        // finished() confirms that all three queued answers were consumed, so both questions
        // really appeared.
        QVERIFY(script.finished());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM trunks WHERE trunkcatid = 101")),
                 QStringLiteral("2"));
        QCOMPARE(logRows(), QStringList());
    }

    // Trunk and extension windows: category titles go in as typed; a refused
    // delete says so and leaves the tree; rename and delete act on a category only.
    void categoryCommands_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("holding"); // a category with items
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("nameSql");
        QTest::newRow("trunk") << "trunk" << "شهری" << "خط یک - 02155550001"
                               << "SELECT trunkcatname FROM trunkscategory WHERE trunkcatid < 100";
        QTest::newRow("extension") << "extension" << "اداری" << "فروش - 101"
                                   << "SELECT extensioncatname FROM extensioncategory WHERE extensioncatid < 100";
    }
    // Categories are created, renamed and deleted through input boxes and questions. Items are
    // then checked never to be treated as categories.
    void categoryCommands()
    {
        QFETCH(QString, window);
        QFETCH(QString, holding);
        QFETCH(QString, item);
        QFETCH(QString, nameSql);
        open(window);
        // An earlier use of the input box refused digits; category titles take any key.
        if (!EntryDlgBoxFrm)
            EntryDlgBoxFrm = new TEntryDlgBoxFrm;
        EntryDlgBoxFrm->EntryType = etNoDigits;

        ModalScript script;
        script.add([](QWidget *window) {
            auto *box = qobject_cast<TEntryDlgBoxFrm *>(window);
            QVERIFY(box);
            QCOMPARE(box->LbTitle()->text(), QStringLiteral(":عنوان گروه"));
            QCOMPARE(box->EditBox()->text(), QString());
            // setText then keyClicks appends, giving " گروه 9 "; the database and the tree must
            // hold this untrimmed.
            box->EditBox()->setText(QStringLiteral(" گروه"));
            QTest::keyClicks(box->EditBox(), QStringLiteral(" 9 ")); // digits typed pass
            box->OKBtn()->click();
        });
        trigger(QStringLiteral("DefGroupAction"));
        // Only categories created here have keys below 100, because the fixture's explicit keys
        // start at 101.
        QCOMPARE(TestDb::scalar(nameSql), QStringLiteral(" گروه 9 "));
        QVERIFY(node(w.get(), QStringLiteral(" گروه 9 ")));

        select(QStringLiteral(" گروه 9 "));
        // The rename box must open with the current title as its preset, and the new title must
        // reach both the tree caption and the database.
        script.add(script.input(QStringLiteral("گروه نو")));
        trigger(QStringLiteral("EditGroupAction"));
        QCOMPARE(script.prompts[0].preset, QStringLiteral(" گروه 9 "));
        QCOMPARE(currentCaption(w.get()), QStringLiteral("گروه نو"));
        QCOMPARE(TestDb::scalar(nameSql), QStringLiteral("گروه نو"));

        script.add(script.ok());
        trigger(QStringLiteral("DeleteGroupAction"));
        QCOMPARE(script.messageTexts().last(), QStringLiteral("آیا با حذف «گروه نو» موافقید؟"));
        QVERIFY(!node(w.get(), QStringLiteral("گروه نو")));

        // The database refuses a category that holds items.
        select(holding);
        const QStringList before = captions(w->tree());
        script.add(script.ok());
        script.add(script.ok());
        trigger(QStringLiteral("DeleteGroupAction"));
        QCOMPARE(script.messageTexts().last(), QStringLiteral("امكان حذف میسر نمیباشد."));
        QCOMPARE(script.messages.last().icon, 1);
        QCOMPARE(captions(w->tree()), before);

        // With an item selected, rename and delete never take its key for a category's.
        select(item);
        QVERIFY(!w->action(QStringLiteral("EditGroupAction"))->isEnabled());
        QVERIFY(!w->action(QStringLiteral("DeleteGroupAction"))->isEnabled());
        const QString categories = TestDb::scalar(QStringLiteral(
            "SELECT (SELECT string_agg(trunkcatname, ',' ORDER BY trunkcatid) FROM trunkscategory) || '/' || "
            "(SELECT string_agg(extensioncatname, ',' ORDER BY extensioncatid) FROM extensioncategory)"));
        trigger(QStringLiteral("EditGroupAction"));
        trigger(QStringLiteral("DeleteGroupAction"));
        QVERIFY(script.finished());
        QVERIFY(script.unexpected.isEmpty());
        QCOMPARE(TestDb::scalar(QStringLiteral(
                     "SELECT (SELECT string_agg(trunkcatname, ',' ORDER BY trunkcatid) FROM trunkscategory) || '/' || "
                     "(SELECT string_agg(extensioncatname, ',' ORDER BY extensioncatid) FROM extensioncategory)")),
                 categories);
        QCOMPARE(logRows(), QStringList()); // category commands write no log
    }

    // A node of the key tree with children is refused before anything is sent.
    void deleteRefusedForANodeWithChildren()
    {
        // A child node is added only to the key tree under the current extension. The window must
        // then refuse the delete after the question, before any database change, and row 120
        // stays.
        open(QStringLiteral("extension"));
        select(QStringLiteral("فروش - 101"));
        new QTreeWidgetItem(w->keyTree()->currentItem(), QStringList{QStringLiteral("999")});
        ModalScript script;
        script.add(script.ok());
        script.add(script.ok());
        trigger(QStringLiteral("DeleteExtensionAction"));
        QCOMPARE(script.messageTexts(),
                 (QStringList{QStringLiteral("مورد انتخاب شده حذف گردد؟"),
                              QStringLiteral("به دلیل وجود زیر ساختار برای این مورد، مجاز به حذف نمیباشید.")}));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM extension WHERE extensionid = 120")),
                 QStringLiteral("1"));
    }

    // Each row gives the rights letters, the node to select and the commands expected to be
    // enabled, in enabledCommands' order. A category offers New for an item, while an item offers
    // Move.
    void commandStates_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("expected");
        const QString root = Office, cat = QStringLiteral("شهری"), item = QStringLiteral("خط یک - 02155550001");
        const struct { const char *rights; QString node; const char *expected; } rows[] = {
            {"WMDP", root, "NewGroup,Print"},
            {"WMDP", cat, "NewGroup,EditGroup,DeleteGroup,New,Print"},
            {"WMDP", item, "NewGroup,New,Edit,Delete,Move,Print"},
            {"", root, ""},
            {"", cat, ""},
            {"", item, ""},
            {"W", root, "NewGroup"},
            {"W", cat, "NewGroup,New"},
            {"W", item, "NewGroup,New"},
            {"M", cat, "EditGroup"},
            {"M", item, "Edit,Move"},
            {"D", cat, "DeleteGroup"},
            {"D", item, "Delete"},
            {"P", item, "Print"},
        };
        // Row names combine window, rights and node caption so each case is identifiable.
        for (const auto &r : rows)
            QTest::addRow("trunk %s %s", r.rights, qPrintable(r.node)) << "trunk" << r.rights << r.node << r.expected;
        // The tariff window has no category commands.
        QTest::addRow("tariff WMDP category") << "tariff" << "WMDP" << "اداری" << "New,Print";
        QTest::addRow("tariff WMDP item") << "tariff" << "WMDP" << "0912: همراه" << "New,Edit,Delete,Move,Print";
    }
    // The states hold when browsing, and again after submit and after cancel.
    void commandStates()
    {
        // Besides browsing, the expected states must come back after an edit is submitted
        // unchanged and after a new entry is cancelled. While editing, only Submit and Cancel are
        // on.
        QFETCH(QString, window);
        QFETCH(QString, rights);
        QFETCH(QString, select);
        QFETCH(QString, expected);
        const Profile p = profile(window);
        open(window, rights);
        // this-> is needed because the fetched QString named select hides the member function.
        this->select(select);
        QCOMPARE(enabledCommands(p), expected);
        // Edit and New are only exercised when the rights and node leave them enabled, so
        // read-only rows check browsing states alone.
        if (w->action(p.editAction)->isEnabled()) {
            trigger(p.editAction);
            QCOMPARE(enabledCommands(p), QStringLiteral("Submit,Cancel"));
            trigger(QStringLiteral("SubmitAction"));
            QCOMPARE(enabledCommands(p), expected);
        }
        if (w->action(p.newAction)->isEnabled()) {
            trigger(p.newAction);
            QCOMPARE(enabledCommands(p), QStringLiteral("Submit,Cancel"));
            trigger(QStringLiteral("CancelAction"));
            QCOMPARE(enabledCommands(p), expected);
        }
    }

    void commandLayout()
    {
        open(QStringLiteral("trunk"));
        // Separators become "|", submenus their text followed by ">", and other actions their
        // objectName.
        const auto texts = [](const QList<QAction *> &actions) {
            QStringList t;
            for (QAction *a : actions)
                t << (a->isSeparator() ? QStringLiteral("|") : a->menu() ? a->text() + QStringLiteral(">") : a->objectName());
            return t.join(QLatin1Char(' '));
        };
        // The toolbar omits the rename and delete group commands that the popup menu carries.
        QCOMPARE(texts(w->findChild<QToolBar *>()->actions()),
                 QStringLiteral("DefGroupAction NewTrunkAction EditTrunkAction DeleteTrunkAction MoveUpAction "
                                "SubmitAction CancelAction PrintAction"));
        QCOMPARE(texts(w->popupMenu()->actions()),
                 QStringLiteral("DefGroupAction EditGroupAction DeleteGroupAction | NewTrunkAction EditTrunkAction "
                                "DeleteTrunkAction | MoveUpAction | PrintAction | درختواره>"));
        // Opening again replaces the trunk window with the tariff window.
        open(QStringLiteral("tariff"));
        QCOMPARE(texts(w->findChild<QToolBar *>()->actions()),
                 QStringLiteral("NewCostAction EditCostAction DeleteCostAction MoveUpAction SubmitAction "
                                "CancelAction PrintAction"));
        QCOMPARE(texts(w->popupMenu()->actions()),
                 QStringLiteral("NewCostAction EditCostAction DeleteCostAction | MoveUpAction | PrintAction | درختواره>"));
        QCOMPARE(w->windowTitle(), QStringLiteral("مدیریت تعرفه مکالمات"));
        QCOMPARE(w->tree()->objectName(), QStringLiteral("TreeViewGroupsExt"));
    }

    // Trunk tree by absolute index: 0 root (holds "شهری"), 1 "بین شهری",
    // 2 its trunk, 3 "خالی", 4 "شهری", 5 and 6 its trunks.
    void search_data()
    {
        // Search matches substrings and never selects the root, even though the office name
        // contains the searched text. In the first row "بین شهری" is found first, then "شهری",
        // after which Next finds nothing more and turns off.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("steps"); // caption selected after search, then after each next
        QTest::addColumn<QList<bool>>("nextEnabled");
        QTest::newRow("never the root; next until no match")
            << "شهری" << QStringList{"بین شهری", "شهری", "شهری"} << QList<bool>{true, true, false};
        QTest::newRow("last node: next does nothing")
            << "خط دو" << QStringList{"خط دو - 02155550002", "خط دو - 02155550002"} << QList<bool>{true, true};
        QTest::newRow("no match") << "هیچ" << QStringList{Office} << QList<bool>{false};
    }
    // SearchAction stays disabled while the search text is empty. Return in the search edit starts
    // the search, and Next is then triggered once per further step.
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, nextEnabled);
        open(QStringLiteral("trunk"));
        QLineEdit *edit = w->edit(QStringLiteral("EditSearch"));
        QAction *next = w->action(QStringLiteral("SearchNextAction"));
        QVERIFY(!w->action(QStringLiteral("SearchAction"))->isEnabled());
        edit->setText(text);
        QVERIFY(w->action(QStringLiteral("SearchAction"))->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return);
        for (int i = 0; i < steps.size(); ++i) {
            if (i > 0)
                next->trigger();
            QCOMPARE(currentCaption(w.get()), steps[i]);
            QCOMPARE(next->isEnabled(), nextEnabled[i]);
        }
        // Changing the search text disables Next, even when the new text would still match.
        edit->setText(text + QStringLiteral(" "));
        QVERIFY(!next->isEnabled());
    }

    // The tariff window searches as the other two do.
    void tariffSearch()
    {
        // A match in the tariff window also loads the selected tariff into its fields.
        open(QStringLiteral("tariff"));
        w->edit(QStringLiteral("EditSearch"))->setText(QStringLiteral("اصفهان"));
        w->action(QStringLiteral("SearchAction"))->trigger();
        QCOMPARE(currentCaption(w.get()), QStringLiteral("031: اصفهان"));
        QCOMPARE(w->edit(QStringLiteral("EditCallCostPreCode"))->text(), QStringLiteral("031"));
    }

    // Period fields take at most three digits and price fields four. Letters are dropped when
    // typed, and a pasted text with a letter is refused whole, so "12x" leaves the field empty.
    void tariffNumbersTakeDigitsOnly_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("period, letters") << "EditTimeDuration" << "1a2" << "" << "12";
        QTest::newRow("period, fourth digit") << "EditExtraTime" << "1234" << "" << "123";
        QTest::newRow("price, fifth digit typed") << "EditPrice" << "12345" << "" << "1234";
        QTest::newRow("price, fifth digit pasted") << "EditExtraPrice" << "" << "12345" << "1234";
        QTest::newRow("price, letters pasted") << "EditPrice" << "" << "12x" << "";
    }
    void tariffNumbersTakeDigitsOnly()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        // New is triggered so the fields are writable; pasting goes through the same input rules
        // as typing.
        open(QStringLiteral("tariff"));
        select(QStringLiteral("اداری"));
        trigger(QStringLiteral("NewCostAction"));
        QLineEdit *e = w->edit(edit);
        e->setFocus();
        QTest::keyClicks(e, typed);
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            e->paste();
        }
        QCOMPARE(e->text(), expected);
    }

    // A number that is not whole stops submit before anything is sent, and
    // the message names the field in the user's language.
    void submitRefusesNonNumbers_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("trunk code") << "trunk" << "EditTrunkCode" << "7x"
                                    << QStringLiteral("در «کد خط شهری» مقدار «\u20687x\u2069» عدد صحیح نیست؛ یک عدد صحیح وارد کنید.");
        QTest::newRow("extension code, text") << "extension" << "EditExtensionCode" << " abc "
                                              << QStringLiteral("در «کد خط داخلی» مقدار «\u2068abc\u2069» عدد صحیح نیست؛ یک عدد صحیح وارد کنید.");
        QTest::newRow("extension code, empty") << "extension" << "EditExtensionCode" << ""
                                               << QStringLiteral("«کد خط داخلی» خالی است؛ یک عدد صحیح وارد کنید.");
        QTest::newRow("tariff price, empty") << "tariff" << "EditPrice" << ""
                                             << QStringLiteral("«هزینه زمان اولیه» خالی است؛ یک عدد صحیح وارد کنید.");
    }
    // All profile values are typed except that the field under test gets the bad value. Exactly
    // one error must reach the handler; the window stays in new mode with its typed text, and
    // keySql finds no row.
    void submitRefusesNonNumbers()
    {
        QFETCH(QString, window);
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(QString, message);
        const Profile p = profile(window);
        open(window);
        select(p.category);
        trigger(p.newAction);
        for (const auto &v : p.newValues)
            w->edit(v.first)->setText(v.first == edit ? value : v.second);
        trigger(QStringLiteral("SubmitAction"));
        QCOMPARE(m_errors, QStringList{message});
        QVERIFY(w->editing());
        QCOMPARE(w->DataMode(), 2);
        QCOMPARE(w->edit(p.newValues.first().first)->text(), p.newValues.first().second);
        QCOMPARE(TestDb::scalar(p.keySql), QString());
        QCOMPARE(logRows(), QStringList());
    }

    // A save the database refuses names the field in its message and keeps
    // the window editing what was typed; the field mended, the save goes in.
    void refusedSaves_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("node");      // an item to edit, or a category for a new one
        QTest::addColumn<QStringList>("typed"); // edit=text, in order
        QTest::addColumn<QString>("meanwhile"); // what another workstation does before the save
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("refused");   // the edit that takes the cursor, or ""
        QTest::addColumn<QString>("mended");    // a text for it that goes in, or ""
        const QString failed = QStringLiteral("خطا در ثبت اطلاعات.\n");
        QTest::newRow("new trunk, code taken")
            << "trunk" << "شهری" << QStringList{"EditTrunkName=تکراری", "EditTrunkCode=2", "EditTrunkTelNumber=021"}
            << "" << failed + QStringLiteral("«کد خط شهری» تکراری است.")
            << "EditTrunkCode" << "9";
        QTest::newRow("changed trunk, code taken")
            << "trunk" << "خط یک - 02155550001" << QStringList{"EditTrunkName=دیگر", "EditTrunkCode=3"}
            << "" << failed + QStringLiteral("«کد خط شهری» تکراری است.")
            << "EditTrunkCode" << "9";
        QTest::newRow("new extension, code taken")
            << "extension" << "فنی" << QStringList{"EditExtensionName=اتاق", "EditExtensionCode=101"}
            << "" << failed + QStringLiteral("«کد خط داخلی» تکراری است.")
            << "EditExtensionCode" << "909";
        QTest::newRow("changed extension, code taken")
            << "extension" << "فروش - 101" << QStringList{"EditExtensionName=فروش نو", "EditExtensionCode=201"}
            << "" << failed + QStringLiteral("«کد خط داخلی» تکراری است.")
            << "EditExtensionCode" << "909";
        QTest::newRow("new tariff, category gone")
            << "tariff" << "خالی"
            << QStringList{"EditCallCostPreCode=021", "EditCallCostName=T", "EditTimeDuration=60", "EditPrice=100",
                           "EditExtraTime=30", "EditExtraPrice=50"}
            << "DELETE FROM extensioncategory WHERE extensioncatid = 103"
            << failed + QStringLiteral("گروه این مورد دیگر وجود ندارد.") << "" << "";
    }
    void refusedSaves()
    {
        QFETCH(QString, window);
        QFETCH(QString, node);
        QFETCH(QStringList, typed);
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        QFETCH(QString, refused);
        QFETCH(QString, mended);
        const Profile p = profile(window);
        open(window);
        select(node);
        // A category node means a new entry and an item node means editing that item, which also
        // decides whether DataMode must be 2 or 1.
        const bool isNew = TCatalogueFrm::levelOf(w->tree()->currentItem()) == TCatalogueFrm::CategoryLevel;
        trigger(isNew ? p.newAction : p.editAction);
        // Each "edit=text" pair is split at the first "="; section from field 1 to the end keeps
        // any later "=" in the text.
        for (const QString &t : typed)
            w->edit(t.section(u'=', 0, 0))->setText(t.section(u'=', 1));
        if (!meanwhile.isEmpty())
            TestDb::exec(meanwhile);
        // Snapshot of all trunk codes, all extension codes and the tariff count. Comparing it
        // before and after shows that the refused save changed nothing.
        const auto storedCodes = [] {
            return TestDb::scalar(QStringLiteral(
                "SELECT (SELECT string_agg(trunkcode::text, ',' ORDER BY trunkid) FROM trunks) || '/' || "
                "(SELECT string_agg(extensioncode::text, ',' ORDER BY extensionid) FROM extension) || '/' || "
                "(SELECT count(*) FROM callcost)"));
        };
        const QString stored = storedCodes();

        ModalScript script;
        script.add(script.okAfterShot(QStringLiteral("catalogue-refused-") + window));
        trigger(QStringLiteral("SubmitAction"));
        QVERIFY(script.finished());
        QCOMPARE(script.messageTexts(), QStringList{message});
        QCOMPARE(script.messages.first().icon, 1);
        QVERIFY(w->editing());
        QCOMPARE(w->DataMode(), isNew ? 2 : 1);
        for (const QString &t : typed)
            QCOMPARE(w->edit(t.section(u'=', 0, 0))->text(), t.section(u'=', 1));
        QCOMPARE(storedCodes(), stored);
        QCOMPARE(logRows(), QStringList());
        if (refused.isEmpty())
            return;
        // The field the database refused must hold the cursor. The mended value must then save
        // without any further message and write one log row.
        QCOMPARE(w->focusWidget(), w->edit(refused));

        w->edit(refused)->setText(mended);
        trigger(QStringLiteral("SubmitAction"));
        QVERIFY(script.unexpected.isEmpty());
        QVERIFY(!w->editing());
        QCOMPARE(logRows().size(), 1);
    }

    // A category title the database refuses comes back in the box.
    void refusedCategoryTitleComesBack()
    {
        open(QStringLiteral("trunk"));
        // Execute on the insert function is revoked so the insert fails. The grant comes straight
        // after the trigger, before any check can stop the test, so later tests can insert again.
        TestDb::exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION \"SP_TrunksCategory_Insert\"(text) FROM tirvanta_app"));
        ModalScript script;
        script.add(script.input(QStringLiteral("گروه نو")));
        script.add(script.ok());
        // After the error is acknowledged the box opens again with the refused title preset; it is
        // cancelled, so the count stays at the fixture's three.
        script.add(script.cancelInput());
        trigger(QStringLiteral("DefGroupAction"));
        TestDb::exec(QStringLiteral("GRANT EXECUTE ON FUNCTION \"SP_TrunksCategory_Insert\"(text) TO tirvanta_app"));
        QVERIFY(script.finished());
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("خطا در ثبت اطلاعات.")});
        QCOMPARE(script.prompts.size(), 2);
        QCOMPARE(script.prompts[1].preset, QStringLiteral("گروه نو"));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM trunkscategory")), QStringLiteral("3"));
    }

    // An item that cannot be read leaves no key behind for Delete, Edit or Move.
    void failedLoadThenDelete()
    {
        open(QStringLiteral("trunk"));
        select(QStringLiteral("خط یک - 02155550001"));
        // Trunk 110 loads normally; the read function is then revoked while trunk 111 is selected,
        // so that load fails.
        QCOMPARE(w->shownKey(), 110);
        TestDb::exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION \"SP_Trunks_Get\"(integer) FROM tirvanta_app"));
        select(QStringLiteral("خط دو - 02155550002"));
        TestDb::exec(QStringLiteral("GRANT EXECUTE ON FUNCTION \"SP_Trunks_Get\"(integer) TO tirvanta_app"));
        // A failed load must clear the shown key and fields rather than keep trunk 110's. Delete,
        // Edit and Move turn off, and triggering Delete asks nothing and removes nothing.
        QCOMPARE(w->shownKey(), 0);
        QCOMPARE(w->edit(QStringLiteral("EditTrunkName"))->text(), QString());
        for (const char *name : {"DeleteTrunkAction", "EditTrunkAction", "MoveUpAction"})
            QVERIFY2(!w->action(QLatin1String(name))->isEnabled(), name);
        ModalScript script; // a question would be unexpected
        trigger(QStringLiteral("DeleteTrunkAction"));
        QVERIFY(script.unexpected.isEmpty());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM trunks")), QStringLiteral("3"));
    }

    // While an entry is edited the selection holds; showing again leaves edit mode.
    void editModeHoldsTheSelection()
    {
        open(QStringLiteral("extension"));
        select(QStringLiteral("فروش - 101"));
        trigger(QStringLiteral("EditExtensionAction"));
        // While editing, the tree is disabled and the search box is read-only, so the selection
        // cannot change under an open edit.
        QVERIFY(!w->tree()->isEnabled());
        QVERIFY(w->edit(QStringLiteral("EditSearch"))->isReadOnly());
        QVERIFY(!w->edit(QStringLiteral("EditExtensionName"))->isReadOnly());
        // Hide and show drops edit mode, returns to browsing with the root selected and the entry
        // fields read-only.
        w->hide();
        w->show();
        listsSettled(&*w);
        QVERIFY(!w->editing());
        QCOMPARE(w->DataMode(), 0);
        QVERIFY(w->tree()->isEnabled());
        QVERIFY(w->edit(QStringLiteral("EditExtensionName"))->isReadOnly());
        QCOMPARE(currentCaption(w.get()), Office);
        QVERIFY(!w->action(QStringLiteral("SubmitAction"))->isEnabled());
    }

    void treeCommands()
    {
        open(QStringLiteral("trunk"));
        // A reload expands every node; Collapse keeps the root open and closes the categories.
        QTreeWidgetItem *city = node(w.get(), QStringLiteral("شهری"));
        QTreeWidgetItem *other = node(w.get(), QStringLiteral("بین شهری"));
        QVERIFY(city->isExpanded() && other->isExpanded()); // a reload expands all
        trigger(QStringLiteral("CollapseAction"));
        QVERIFY(w->tree()->topLevelItem(0)->isExpanded());
        QVERIFY(!city->isExpanded() && !other->isExpanded());
        // With auto expand on, selecting a category expands it, and selecting that category's own
        // item keeps it open. Moving to another category collapses the one left.
        trigger(QStringLiteral("AutoExpandAction"));
        QVERIFY(w->autoExpand());
        select(QStringLiteral("شهری"));
        QVERIFY(city->isExpanded());
        select(QStringLiteral("خط یک - 02155550001"));
        QVERIFY(city->isExpanded()); // left for its own child
        // Selecting "شهری" again first makes the next step a move from one category to another,
        // which is the case that collapses it.
        select(QStringLiteral("شهری"));
        select(QStringLiteral("بین شهری"));
        QVERIFY(other->isExpanded());
        QVERIFY(!city->isExpanded());
        // Expand turns auto expand off and opens every node again.
        trigger(QStringLiteral("ExpandAction"));
        QVERIFY(!w->autoExpand());
        QVERIFY(city->isExpanded() && other->isExpanded());
    }

    // The main window's commands open each window modally, once made and then kept.
    void openedByTheMainWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("trunks") << "TelephoneLinesAction" << "ManageTrunksFrm" << "مدیریت خطوط شهری";
        QTest::newRow("extensions") << "InternalLinesAction" << "ManageExtensionsFrm" << "مدیریت خطوط داخلی";
        QTest::newRow("tariffs") << "CallCostsAction" << "ManageCallCostsFrm" << "مدیریت تعرفه مکالمات";
    }
    void openedByTheMainWindow()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        CurUser->UserUtils.BaseTables = rights(QStringLiteral("WMDP"));
        // The main window's window host opens catalogue windows by action name. Both calls run
        // modally, and each waits for the queued close step.
        TMainFrm frm;
        const QByteArray name = command.toLatin1();
        QStringList seen;
        ModalScript script;
        // Records object name, title and root caption of each window shown, then rejects it to end
        // the modal run so open returns.
        const ModalScript::Step close = [&seen](QWidget *w) {
            auto *catalogue = qobject_cast<TCatalogueFrm *>(w);
            QVERIFY(catalogue);
            seen << catalogue->objectName() + QLatin1Char('|') + catalogue->windowTitle() + QLatin1Char('|')
                        + catalogue->tree()->topLevelItem(0)->text(0);
            catalogue->reject();
        };
        script.add(close);
        script.add(close);
        QWidget *first = frm.windows()->open(name.constData());
        // The second open must return the same window object, kept from the first.
        QCOMPARE(frm.windows()->open(name.constData()), first);
        QVERIFY(script.unexpected.isEmpty());
        QCOMPARE(seen, QStringList(2, window + QLatin1Char('|') + caption + QLatin1Char('|') + Office));
    }
};

// Expands to the test program's entry point for this test class.
TIRVANTA_TEST_MAIN(TstCatalogueWindows)
#include "tst_cataloguewindows.moc"
