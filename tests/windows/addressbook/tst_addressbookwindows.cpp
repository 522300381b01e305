// The address-book windows against the real server: rights, lists and
// counts, new / edit / delete through the entry window, the entry window's
// typing rules and failed stores, the search bar, the import window with its
// .xls and .xlsx fixtures, the export read back by the import, and the
// printout rendered to PDF.
#include "TestMain.h"
#include "Clock.h"
#include "addressbook/DefAddressBook.h"
#include "General.h"
#include "shared/GridSearchBar.h"
#include "ImageModuleUnit.h"
#include "addressbook/ImportAddressBook.h"
#include "shell/MainUnit.h"
#include "shell/WindowHost.h"
#include "addressbook/ManageAddressBook.h"
#include "ModalScript.h"
#include "PdfText.h"
#include "addressbook/PrintAddressBook.h"
#include "PrintTarget.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "Widgets.h"
#include "UnitAddressBook.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "XlsxContent.h"
#include "XlsxFixture.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using Page = TManageAddressBookFrm::Page;

namespace {

// Fixed instant that initTestCase hands to Clock::setFixed, and that printout restores after
// moving the clock. Every expected export file name and print date below follows from it, so
// changing it changes those strings.
const QDateTime Now(QDate(2024, 5, 14), QTime(10, 20, 30)); // 1403/02/25

// Each letter turns on one right: r read, w write, m modify, d delete, p print. Order and other
// characters don't matter, and an empty string gives a permission with every right off. For
// example, "rdp" yields read, delete and print, without write or modify.
TPermission perm(const QString &flags)
{
    TPermission p;
    p.pRead = flags.contains(u'r');
    p.pWrite = flags.contains(u'w');
    p.pModify = flags.contains(u'm');
    p.pDelete = flags.contains(u'd');
    p.pPrint = flags.contains(u'p');
    return p;
}

// UserUtils is reset to a default TFacility first, so rights from an earlier data row can't
// survive into the next. Then the personal and public address-book rights are set from their flag
// strings.
void setRights(const QString &personal, const QString &publicBook)
{
    CurUser->UserUtils = TFacility();
    CurUser->UserUtils.AddressBook = perm(personal);
    CurUser->UserUtils.PublicAdrress = perm(publicBook);
}

// Inserts a row straight through TAddressBook, without any window. The tests use kind 0 for
// personal and 1 for public entries. The email is filled only when a first name is given, and the
// printout expects that exact text. A failed insert aborts the whole run with qFatal. The returned
// TblKey is what the grids' hidden column 9 is compared against.
int addEntry(int pid, int kind, const QString &first, const QString &last = {}, const QString &tel = {})
{
    TAddressBook a;
    a.Pid = pid;
    a.ContactType = static_cast<unsigned short>(kind);
    a.FirstName = first;
    a.LastName = last;
    a.BusinessTel = tel;
    a.Email = first.isEmpty() ? QString() : QStringLiteral("a@b.c");
    if (!a.Insert())
        qFatal("fixture: entry");
    return a.TblKey;
}

QString cell(const QTableWidget *g, int r, int c)
{
    // A missing item reads as an empty string, so blank rows and never-filled cells compare equal
    // to QString().
    return g->item(r, c) ? g->item(r, c)->text() : QString();
}

QStringList column(const QTableWidget *g, int c)
{
    QStringList values;
    // Rows are read top to bottom, so the list also checks the grid's row order.
    for (int r = 0; r < g->rowCount(); ++r)
        values << cell(g, r, c);
    return values;
}

QStringList headers(const QTableWidget *g)
{
    QStringList h;
    // A column without a header item contributes an empty string, which keeps every heading at its
    // column's position.
    for (int c = 0; c < g->columnCount(); ++c)
        h << (g->horizontalHeaderItem(c) ? g->horizontalHeaderItem(c)->text() : QString());
    return h;
}

QString lastLog(int action)
{
    // Returns the description of the newest log row for form 220 with the given action, newest by
    // logid. The tests read action 3 after adding, 4 after a change, 5 after a deletion and 6
    // after the printout.
    return TestDb::scalar(QStringLiteral("SELECT logdesc FROM logging WHERE logform = 220 AND logaction = %1 "
                                         "ORDER BY logid DESC LIMIT 1").arg(action));
}

template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    // Failing at once with the missing object name makes a renamed widget or action show up as a
    // clear abort, not a null dereference in the test.
    if (!c)
        qFatal("no child %s", name);
    return c;
}

} // namespace

// Qt Test runs the private slots in declaration order, with init before each test. tmp holds files
// written across tests: the logo, sheets built for import, the export and the PDF.
class TstAddressBookWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    // Pid of the current user, set in initTestCase. Personal entries are listed only when they
    // carry this pid.
    int me = 0;
    // A second user whose public entries must still appear on the public page, while its personal
    // ones must not.
    int other = 0;

private Q_SLOTS:

    void initTestCase()
    {
        // The database must exist before anything below touches the server, including the user
        // fixtures.
        TestDb::create(QStringLiteral("addressbookwindows"));
        // The clock is fixed before any window is made, so dates shown, logged and put into file
        // names are the same on every run.
        Clock::setFixed(Now);
        ImageModule = new TImageModule;
        SysParams = new TSysParams;
        SysParams->OfficeName = QStringLiteral("شرکت نمونه");
        // The current user is created before its Pid is overwritten with the fixture user's id at
        // the end of this method.
        CreateCurrentUser();
        me = ProgramFixture::addUser(QStringLiteral("abook"), QStringLiteral("Pass@1234"), QStringLiteral("سارا"),
                                     QStringLiteral("نیکو"), false);
        other = ProgramFixture::addUser(QStringLiteral("abook2"), QStringLiteral("Pass@1234"), QStringLiteral("رضا"),
                                        QStringLiteral("کاظمی"), false);
        CurUser->Pid = me;
        // The logo is written into tmp and LogoFileName points at it, so the printout finds a real
        // image file.
        QImage logo(120, 90, QImage::Format_RGB32);
        logo.fill(QColor(30, 90, 160));
        LogoFileName = tmp.filePath(QStringLiteral("LogoOffice1.jpg"));
        // QVERIFY returns from initTestCase on failure, which stops the test case before any test
        // uses a missing logo.
        QVERIFY(logo.save(LogoFileName));
    }

    void init()
    {
        // CASCADE empties the address book together with any rows that depend on it, so every test
        // starts with no entries.
        TestDb::exec(QStringLiteral("TRUNCATE addressbook CASCADE"));
        // Full rights on both books are the starting point; rights and
        // doubleClickNeedsTheChangeRight narrow them afterwards.
        setRights(QStringLiteral("rwmdp"), QStringLiteral("rwmdp"));
        // Reset so that a test checking DlgResult for 1 or 0 sees only what its own window set.
        DlgResult = 0;
    }

    // ---- Rights ----

    void rights_data()
    {
        // Both columns are flag strings in perm's letter code.
        QTest::addColumn<QString>("personal");
        QTest::addColumn<QString>("publicBook");
        QTest::newRow("everything") << "rwmdp" << "rwmdp";
        QTest::newRow("nothing") << "" << "";
        QTest::newRow("personal only") << "rwmdp" << "";
        QTest::newRow("public read only") << "r" << "r";
        // Public write and modify without read: the public tab and search are hidden, so the
        // window starts on the personal page (index 1).
        QTest::newRow("write without read") << "w" << "wm";
        // Printing follows the personal print right only; the public "rd" has no print letter, and
        // PrintAction is still expected to be on.
        QTest::newRow("print and delete") << "rdp" << "rd";
    }
    // Each gated action must be both visible and enabled exactly when its right is set, never one
    // without the other. The search action, the public tab and the starting page all follow the
    // public read right alone.
    void rights()
    {
        QFETCH(QString, personal);
        QFETCH(QString, publicBook);
        setRights(personal, publicBook);
        TManageAddressBookFrm w;
        listsSettled(&w);
        const TPermission pr = perm(personal), pu = perm(publicBook);
        // New, edit and delete of each book follow write, modify and delete of that book. Print
        // follows the personal print right.
        const struct { const char *action; bool allowed; } gated[] = {
            {"NewPrivateAction", pr.pWrite},   {"EditPrivateAction", pr.pModify}, {"DeletePrivateAction", pr.pDelete},
            {"NewPublicAction", pu.pWrite},    {"EditPublicAction", pu.pModify},  {"DeletePublicAction", pu.pDelete},
            {"PrintAction", pr.pPrint},
        };
        for (const auto &g : gated) {
            QAction *a = child<QAction>(&w, g.action);
            QVERIFY2(a->isVisible() == g.allowed && a->isEnabled() == g.allowed, g.action);
        }
        QCOMPARE(child<QAction>(&w, "SearchAction")->isVisible(), pu.pRead);
        auto *pager = child<QTabWidget>(&w, "AdvOfficePager1");
        QCOMPARE(pager->isTabVisible(0), pu.pRead);
        // The window opens on the public page (0) only when the public book is readable, otherwise
        // on the personal page (1).
        QCOMPARE(w.activePage(), pu.pRead ? 0 : 1);
        // Export needs the active page's read right, import its write right.
        for (int page : {0, 1}) {
            pager->setCurrentIndex(page);
            // When page 0's tab is hidden, it may not become current; that page is then skipped
            // rather than checked under the wrong page's rights.
            if (pager->currentIndex() != page)
                continue;
            // Page 0 is the public book and page 1 the personal one.
            const TPermission &p = page == 0 ? pu : pr;
            QCOMPARE(child<QAction>(&w, "ExcelAction")->isEnabled(), p.pRead);
            QCOMPARE(child<QAction>(&w, "ImportAction")->isEnabled(), p.pWrite);
        }
    }

    // The main window's address-book command opens the window modally, made
    // once and kept.
    void openedFromTheMainWindow()
    {
        // The main window's host makes the address-book window on first open and keeps it. The
        // second open must return the same object and still show it modally, which is why a second
        // script is set up to close it.
        TMainFrm frm;
        QWidget *first = nullptr;
        {
            // The step records which window opened and closes it, so the modal open returns to the
            // test.
            ModalScript script({[&](QWidget *win) {
                first = qobject_cast<TManageAddressBookFrm *>(win);
                win->close();
            }});
            frm.windows()->open("PhonebookAction");
            // finished means every scripted step ran; unexpected lists windows that appeared with
            // no step left for them.
            QVERIFY(script.finished() && script.unexpected.isEmpty());
        }
        QVERIFY(first);
        // The host still holds the window after it closed, under the same action name.
        QCOMPARE(frm.windows()->window("PhonebookAction"), first);
        // Closes the window the second open shows, so open can return its result.
        ModalScript again({[&](QWidget *win) { win->close(); }});
        QCOMPARE(frm.windows()->open("PhonebookAction"), first);
    }

    // ---- Lists and counts ----

    void listsAndCounts()
    {
        // Four entries: a public one owned by other, a public and a personal one owned by me, and
        // a personal one owned by other. Only my personal entry may reach the personal page, while
        // both public ones reach the public page whatever their owner.
        const int pub1 = addEntry(other, 1, QStringLiteral("بهرام"), QStringLiteral("احمدی"), QStringLiteral("88001100"));
        addEntry(me, 1, QStringLiteral("آرش"));
        const int mine = addEntry(me, 0, QStringLiteral("ژاله"), QStringLiteral("کریمی"));
        addEntry(other, 0, QStringLiteral("دیگری"));
        // Baseline of action-2 log rows before the window is shown; showing adds exactly one, even
        // though both pages are read.
        const int shown = ProgramFixture::logEntries(me, 220, 2);

        TManageAddressBookFrm w;
        // Both pages are read at the showing; nothing is counted before.
        const QTableWidget *priv = w.grid(TManageAddressBookFrm::PrivatePage);
        const QTableWidget *pub = w.grid(TManageAddressBookFrm::PublicPage);
        // Before the first showing the count panel carries only its caption, with no number.
        QCOMPARE(w.countPanel(TManageAddressBookFrm::PublicPage)->text(), QStringLiteral("تعداد آدرسهای عمومی"));

        w.show();
        listsSettled(&w);
        // Column 9 holds the row's key and is hidden from the user.
        QCOMPARE(column(priv, 9), QStringList{QString::number(mine)});
        QCOMPARE(column(priv, 2), QStringList{QStringLiteral("کریمی")});
        QVERIFY(priv->isColumnHidden(9));
        QCOMPARE(w.countPanel(TManageAddressBookFrm::PrivatePage)->text(), QStringLiteral("تعداد آدرسهای خصوصی: 1"));
        QCOMPARE(ProgramFixture::logEntries(me, 220, 2), shown + 1);
        QCOMPARE(pub->rowCount(), 2);
        // The second inserted public entry comes first, so the expected order is not insertion
        // order.
        QCOMPARE(column(pub, 1), (QStringList{QStringLiteral("آرش"), QStringLiteral("بهرام")}));
        QCOMPARE(cell(pub, 1, 9), QString::number(pub1));
        QCOMPARE(cell(pub, 1, 4), QStringLiteral("88001100"));
        // Telephone cells are centred horizontally; only the horizontal bits of the alignment are
        // compared.
        QCOMPARE(pub->item(1, 4)->textAlignment() & Qt::AlignHorizontal_Mask, int(Qt::AlignHCenter));
        QCOMPARE(cell(pub, 1, 0), QString()); // the fixed first column stays empty
        QCOMPARE(w.countPanel(TManageAddressBookFrm::PublicPage)->text(), QStringLiteral("تعداد آدرسهای عمومی: 2"));
        // Hiding and showing again reloads both pages, which the next block depends on.
        w.hide();

        // An empty page: one empty row.
        TestDb::exec(QStringLiteral("DELETE FROM addressbook WHERE contacttype = 1"));
        // Public entries were deleted behind the window; the new showing reads the book again.
        w.show();
        listsSettled(&w);
        // An empty book still shows one blank row, with no key in column 9, so code reading the
        // key must allow an empty cell.
        QCOMPARE(pub->rowCount(), 1);
        QCOMPARE(cell(pub, 0, 9), QString());
        QCOMPARE(w.countPanel(TManageAddressBookFrm::PublicPage)->text(), QStringLiteral("تعداد آدرسهای عمومی: 0"));
    }

    // ---- New, edit, delete ----

    void newEditDeleteThroughTheEntryWindow()
    {
        TManageAddressBookFrm w;
        // Settled once before showing and again after, so the lists read at the showing are
        // complete before any action is triggered.
        listsSettled(&w);
        w.show();
        listsSettled(&w);
        const QTableWidget *priv = w.grid(TManageAddressBookFrm::PrivatePage);
        int heightNew = 0, heightEdit = 0;
        // Each flag starts opposite to its expected value, so the check proves the script step
        // actually set it.
        bool expandedNew = true, expandedEdit = false;

        {
            // Fills the new-entry window and accepts it. The values feed the log text and the
            // stored-row checks below.
            ModalScript add({[&](QWidget *win) {
                auto *e = qobject_cast<TDefAddressBookFrm *>(win);
                QVERIFY(e);
                expandedNew = e->expanded();
                heightNew = e->height();
                child<QLineEdit>(e, "FirstNameEdit")->setText(QStringLiteral("مینا"));
                child<QLineEdit>(e, "LastNameEdit")->setText(QStringLiteral("صالحی"));
                child<QLineEdit>(e, "CompanyNameEdit")->setText(QStringLiteral("پارس"));
                child<QLineEdit>(e, "MobilePhoneEdit")->setText(QStringLiteral("09120001111"));
                child<QLineEdit>(e, "BusinessTelEdit")->setText(QStringLiteral("88002200"));
                // The fifth business telephone lives in the expander's part of the window and is
                // checked in the database by tblkey.
                child<QLineEdit>(e, "BusinessTel5Edit")->setText(QStringLiteral("555"));
                child<QPushButton>(e, "OKBtn")->click();
            }});
            child<QAction>(&w, "NewPrivateAction")->trigger();
            QVERIFY(add.finished() && add.unexpected.isEmpty());
        }
        // A new entry opens with the expander closed, at height 275; an edit opens it, at 375.
        QVERIFY(!expandedNew);
        QCOMPARE(heightNew, 275);
        QCOMPARE(DlgResult, 1);
        QCOMPARE(column(priv, 1), QStringList{QStringLiteral("مینا")});
        QCOMPARE(w.countPanel(TManageAddressBookFrm::PrivatePage)->text(), QStringLiteral("تعداد آدرسهای خصوصی: 1"));
        // The add log joins name and surname, then company, mobile and business telephone,
        // separated by " - ".
        QCOMPARE(lastLog(3), QStringLiteral("افزودن اطلاعات به کتابچه آدرس: مینا صالحی - پارس - 09120001111 - 88002200"));
        // The new row's key is read from the hidden column 9.
        const int key = cell(priv, 0, 9).toInt();
        // An entry made on the personal page is stored with the current user's pid and kind 0.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT pid || '|' || contacttype || '|' || businesstel5 FROM addressbook "
                                               "WHERE tblkey = %1").arg(key)),
                 QStringLiteral("%1|0|555").arg(me));

        // Edit with nothing chosen does nothing.
        {
            // A script with no steps: any window that opens lands in unexpected.
            ModalScript none;
            auto *g = w.grid(TManageAddressBookFrm::PrivatePage);
            // (-1, -1) clears the current cell, so the edit action has nothing chosen.
            g->setCurrentCell(-1, -1);
            child<QAction>(&w, "EditPrivateAction")->trigger();
            QVERIFY(none.unexpected.isEmpty());
        }

        // Edit: the entry's fields, the expander open; a change keeps owner and kind.
        w.grid(TManageAddressBookFrm::PrivatePage)->setCurrentCell(0, 1);
        // Filled by the edit step with the expander field's loaded value, proving the edit window
        // reads every field back from the database.
        QString loaded;
        {
            ModalScript edit({[&](QWidget *win) {
                auto *e = qobject_cast<TDefAddressBookFrm *>(win);
                QVERIFY(e);
                loaded = child<QLineEdit>(e, "BusinessTel5Edit")->text();
                expandedEdit = e->expanded();
                heightEdit = e->height();
                // The edit window is bound to the chosen row's key.
                QCOMPARE(e->addressBookID(), key);
                child<QLineEdit>(e, "LastNameEdit")->setText(QStringLiteral("صالحی‌پور"));
                child<QPushButton>(e, "OKBtn")->click();
            }});
            child<QAction>(&w, "EditPrivateAction")->trigger();
            QVERIFY(edit.finished() && edit.unexpected.isEmpty());
        }
        QCOMPARE(loaded, QStringLiteral("555"));
        QVERIFY(expandedEdit);
        QCOMPARE(heightEdit, 375);
        // The list is refreshed after the change.
        QCOMPARE(column(priv, 2), QStringList{QStringLiteral("صالحی‌پور")});
        QCOMPARE(lastLog(4), QStringLiteral("اصلاح اطلاعات کتابچه آدرس: مینا صالحی‌پور - پارس - 09120001111 - 88002200"));
        // The change must not alter the owner or the kind.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT pid || '|' || contacttype FROM addressbook WHERE tblkey = %1").arg(key)),
                 QStringLiteral("%1|0").arg(me));

        // Delete: a cancelled question keeps it; the only entry leaves one empty row.
        w.grid(TManageAddressBookFrm::PrivatePage)->setCurrentCell(0, 1);
        {
            // The confirmation is answered with cancel, so the entry must remain.
            ModalScript no;
            no.add(no.cancel());
            child<QAction>(&w, "DeletePrivateAction")->trigger();
            QCOMPARE(no.messageTexts(), QStringList{QStringLiteral("مورد انتخاب شده حذف گردد؟")});
            // The message's icon and button values are compared as the raw numbers the program
            // passes.
            QCOMPARE(no.messages.first().icon, 4);
            QCOMPARE(no.messages.first().buttons, 0);
            QCOMPARE(cell(priv, 0, 9), QString::number(key));
        }
        {
            // This time the confirmation is accepted.
            ModalScript yes;
            yes.add(yes.ok());
            child<QAction>(&w, "DeletePrivateAction")->trigger();
        }
        // Removing the only entry leaves the single blank row, not an empty grid.
        QCOMPARE(priv->rowCount(), 1);
        QCOMPARE(cell(priv, 0, 9), QString());
        QCOMPARE(w.countPanel(TManageAddressBookFrm::PrivatePage)->text(), QStringLiteral("تعداد آدرسهای خصوصی: 0"));
        // The delete log carries the removed row's key.
        QCOMPARE(lastLog(5), QStringLiteral("كد: %1").arg(key));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM addressbook")), QStringLiteral("0"));
    }

    // Public entries sort as الف, ب, پ, so row 1 is b, owned by other. Editing it must keep
    // other's pid and kind 1. Deleting it must take exactly the middle row and recount.
    void deleteOneOfSeveralAndEditPublic()
    {
        addEntry(me, 1, QStringLiteral("الف"));
        const int b = addEntry(other, 1, QStringLiteral("ب"));
        addEntry(me, 1, QStringLiteral("پ"));
        TManageAddressBookFrm w;
        listsSettled(&w);
        w.show();
        listsSettled(&w);
        QTableWidget *pub = w.grid(TManageAddressBookFrm::PublicPage);
        // Row 1 is the middle entry, the one owned by other.
        pub->setCurrentCell(1, 1);
        {
            ModalScript edit({[&](QWidget *win) {
                child<QLineEdit>(win, "FirstNameEdit")->setText(QStringLiteral("ب۲"));
                child<QPushButton>(win, "OKBtn")->click();
            }});
            child<QAction>(&w, "EditPublicAction")->trigger();
            QVERIFY(edit.finished());
        }
        QCOMPARE(column(pub, 1), (QStringList{QStringLiteral("الف"), QStringLiteral("ب۲"), QStringLiteral("پ")}));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT pid || '|' || contacttype FROM addressbook WHERE tblkey = %1").arg(b)),
                 QStringLiteral("%1|1").arg(other));

        // The selection is set again after the edit's reload, so the delete targets the same
        // middle row.
        pub->setCurrentCell(1, 1);
        ModalScript yes;
        yes.add(yes.ok());
        child<QAction>(&w, "DeletePublicAction")->trigger();
        QCOMPARE(column(pub, 1), (QStringList{QStringLiteral("الف"), QStringLiteral("پ")}));
        QCOMPARE(w.countPanel(TManageAddressBookFrm::PublicPage)->text(), QStringLiteral("تعداد آدرسهای عمومی: 2"));
    }

    // With public rights "rwd", lacking modify, a double-click on a public row opens no window.
    void doubleClickNeedsTheChangeRight()
    {
        addEntry(me, 1, QStringLiteral("الف"));
        setRights(QStringLiteral("rwmdp"), QStringLiteral("rwd"));
        TManageAddressBookFrm w;
        listsSettled(&w);
        w.show();
        listsSettled(&w);
        QTableWidget *pub = w.grid(TManageAddressBookFrm::PublicPage);
        ModalScript none;
        // The centre of row 0, column 1 in viewport coordinates, where mouseDClick expects its
        // position.
        const QPoint at = pub->visualRect(pub->model()->index(0, 1)).center();
        QTest::mouseDClick(pub->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(none.unexpected.isEmpty());
    }

    // ---- The entry window ----

    void entryWindowTyping()
    {
        // Made on the heap because closing the window frees it; a stack object would be freed
        // twice.
        auto *e = new TDefAddressBookFrm;
        e->NewEntry();
        e->show();
        listsSettled(&*e);
        // Return moves the focus within the active window only.
        e->activateWindow();
        // Key clicks and focus moves need the window to be active first.
        QVERIFY(QTest::qWaitForWindowActive(e));
        auto *mobile = child<QLineEdit>(e, "MobilePhone2Edit");
        // Only digits survive: the letter and the dash are dropped, so "09a1-2" becomes "0912".
        QTest::keyClicks(mobile, QStringLiteral("09a1-2"));
        QCOMPARE(mobile->text(), QStringLiteral("0912"));
        auto *email = child<QLineEdit>(e, "EmailEdit");
        // The email field lowers its text as typed and runs left to right.
        QTest::keyClicks(email, QStringLiteral("Ali@Example.COM"));
        QCOMPARE(email->text(), QStringLiteral("ali@example.com"));
        QCOMPARE(email->layoutDirection(), Qt::LeftToRight);
        // Each telephone field has its own length limit; the fax field allows 30.
        QCOMPARE(child<QLineEdit>(e, "BusinessTelEdit")->maxLength(), 15);
        QCOMPARE(child<QLineEdit>(e, "BusinessFaxEdit")->maxLength(), 30);
        QCOMPARE(child<QLineEdit>(e, "HomeTel3Edit")->maxLength(), 15);
        auto *first = child<QLineEdit>(e, "FirstNameEdit");
        first->setFocus();
        // Return on a field passes the focus to another widget of the same window.
        QTest::keyClick(first, Qt::Key_Return);
        QVERIFY(!first->hasFocus());
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget() != first);
        e->close(); // frees itself
    }

    // The expander's arrow and its caption "موارد بیشتر" never share a pixel
    // column, closed or open: the arrow drawn alone and the caption drawn
    // alone, each at the button's own size and place, against the bare button.
    void expanderArrowBesideItsCaption()
    {
        auto *e = new TDefAddressBookFrm;
        e->NewEntry();
        e->show();
        listsSettled(&*e);
        // Grabbing pixels needs the window exposed.
        QVERIFY(QTest::qWaitForWindowExposed(e));
        auto *button = child<QToolButton>(e, "ExpanderBtn");
        QCOMPARE(button->text(), QStringLiteral("موارد بیشتر"));
        for (bool open : {false, true}) {
            // Both states are measured, since the arrow and the caption may sit differently when
            // open.
            e->SetExpanded(open);
            QCoreApplication::processEvents();
            // Fixing the size keeps later text and icon swaps from resizing the button, so every
            // grab has the same dimensions and pixel (x, y) means the same place.
            button->setFixedSize(button->size());
            // Hidden, each keeps its place: the caption as a blank, the arrow
            // as a clear icon of the same size.
            const QString caption = button->text();
            const QIcon icon = button->icon();
            const Qt::ArrowType arrow = button->arrowType();
            // The clear pixmap has the button's icon size, so removing the arrow keeps the icon's
            // room.
            QPixmap clearPixmap(button->iconSize());
            clearPixmap.fill(Qt::transparent);
            auto draw = [&](bool withCaption, bool withArrow) {
                button->setText(withCaption ? caption : QStringLiteral(" "));
                button->setIcon(withArrow ? icon : QIcon(clearPixmap));
                button->setArrowType(withArrow ? arrow : Qt::NoArrow);
                return button->grab().toImage();
            };
            // Reference picture with neither part drawn; ink is measured as a difference from it.
            const QImage bare = draw(false, false);
            // Columns where a picture differs from the bare button.
            auto inkColumns = [&bare](const QImage &img) {
                QList<int> columns;
                for (int x = 0; x < img.width(); ++x)
                    for (int y = 0; y < img.height(); ++y)
                        if (img.pixel(x, y) != bare.pixel(x, y)) {
                            columns << x;
                            break;
                        }
                return columns;
            };
            const QList<int> arrowInk = inkColumns(draw(false, true));
            const QList<int> captionInk = inkColumns(draw(true, false));
            // Restores caption and arrow after measuring.
            draw(true, true);
            const char *state = open ? "open" : "closed";
            QVERIFY2(!arrowInk.isEmpty() && !captionInk.isEmpty(), state);
            for (int x : arrowInk)
                QVERIFY2(!captionInk.contains(x), qPrintable(QStringLiteral("%1: column %2 of %3 holds both")
                                                                 .arg(QLatin1String(state)).arg(x).arg(button->width())));
            // The arrow leads, on the reading side: right of the caption.
            QVERIFY2(arrowInk.first() > captionInk.last(), state);
        }
        e->close();
    }

    // A store that fails (the server refuses the row) says so and keeps
    // everything typed for another try.
    void failedStoresKeepWhatWasTyped()
    {
        // on creates a plpgsql function and a BEFORE INSERT OR UPDATE trigger on the address book
        // that raises an exception, so every store fails. off drops both. It must be turned off
        // before the next store and before the test ends, or later tests could not write.
        const auto refuse = [](bool on) {
            TestDb::exec(on ? QStringLiteral(R"SQL(
                CREATE FUNCTION tirvanta.refuse_row() RETURNS trigger LANGUAGE plpgsql AS
                    $$ BEGIN RAISE EXCEPTION 'refused'; END $$;
                CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON tirvanta.addressbook
                    FOR EACH ROW EXECUTE FUNCTION tirvanta.refuse_row();
            )SQL")
                            : QStringLiteral("DROP TRIGGER refuse ON tirvanta.addressbook; DROP FUNCTION tirvanta.refuse_row()"));
        };
        const QString typed = QStringLiteral("نگار");
        TManageAddressBookFrm w;
        listsSettled(&w);
        w.show();
        listsSettled(&w);
        bool keptAfterAdd = false, openAfterAdd = false;
        {
            ModalScript script;
            // The first OK click runs with the trigger on, so its error message appears and is
            // answered by the next step. The checks then see the window after the failure, and the
            // second click, with the trigger gone, stores the row.
            script.add([&](QWidget *win) {
                auto *first = child<QLineEdit>(win, "FirstNameEdit");
                first->setText(typed);
                refuse(true);
                child<QPushButton>(win, "OKBtn")->click(); // the message below answers
                refuse(false);
                // Read after the failed click: the typed name must still be there.
                keptAfterAdd = first->text() == typed;
                // The window must still be open with OK usable, ready for another try.
                openAfterAdd = win->isVisible() && child<QPushButton>(win, "OKBtn")->isEnabled();
                child<QPushButton>(win, "OKBtn")->click();
            });
            // Answers the failure message raised inside the first step's click.
            script.add(script.ok());
            child<QAction>(&w, "NewPublicAction")->trigger();
            QVERIFY(script.finished() && script.unexpected.isEmpty());
            QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("خطا در ثبت اطلاعات.")});
            // The failure message uses the raw icon value 1.
            QCOMPARE(script.messages.first().icon, 1);
            QVERIFY(keptAfterAdd);
            QVERIFY(openAfterAdd);
        }
        // The retry stored the name typed before the failure.
        QCOMPARE(column(w.grid(TManageAddressBookFrm::PublicPage), 1), QStringList{typed});

        // The same for a change.
        w.grid(TManageAddressBookFrm::PublicPage)->setCurrentCell(0, 1);
        bool keptAfterEdit = false;
        const QString address = QStringLiteral("خیابان نخست، کوچه دوم");
        ModalScript change;
        // The same failure on a change, but the window is then cancelled rather than retried.
        change.add([&](QWidget *win) {
            auto *where = child<QLineEdit>(win, "BusinessAddressEdit");
            where->setText(address);
            refuse(true);
            child<QPushButton>(win, "OKBtn")->click();
            refuse(false);
            // After the failed update the typed address is kept and the window stays open.
            keptAfterEdit = where->text() == address && win->isVisible();
            child<QPushButton>(win, "CancelBtn")->click();
        });
        // Answers the failure message from the edit's OK click.
        change.add(change.ok());
        child<QAction>(&w, "EditPublicAction")->trigger();
        QVERIFY(change.finished() && change.unexpected.isEmpty());
        QCOMPARE(change.messageTexts(), QStringList{QStringLiteral("خطا در ثبت اطلاعات.")});
        QVERIFY(keptAfterEdit);
        // Cancel after a failed change leaves DlgResult at 0.
        QCOMPARE(DlgResult, 0);
    }

    // ---- Search ----

    void searchBar()
    {
        // Two surnames contain the searched text, rows 0 and 2 in name order, while row 1 doesn't.
        // The search matches a part of a cell, since the third surname only begins with it.
        addEntry(me, 1, QStringLiteral("الف"), QStringLiteral("رضایی"));
        addEntry(me, 1, QStringLiteral("ب"), QStringLiteral("کریمی"));
        addEntry(me, 1, QStringLiteral("پ"), QStringLiteral("رضایی‌نژاد"));
        TManageAddressBookFrm w;
        listsSettled(&w);
        w.show();
        listsSettled(&w);
        // The search bar's visibility can only be checked on an exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        child<QAction>(&w, "SearchAction")->trigger();
        // The search action shows the public page's bar, the one active at start.
        GridSearchBar *bar = w.searchBar(TManageAddressBookFrm::PublicPage);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->findChild<QLabel *>()->text() == QStringLiteral("جستجو"));
        QVERIFY(bar->findChild<QPushButton *>(QStringLiteral("FindNextBtn"))->text() == QStringLiteral("بعدی"));
        QVERIFY(bar->findChild<QPushButton *>(QStringLiteral("FindPreviousBtn"))->text() == QStringLiteral("قبلی"));
        QTableWidget *g = w.grid(TManageAddressBookFrm::PublicPage);
        bar->edit()->setText(QStringLiteral("رضایی"));
        // Clearing the current cell makes the first findNext start from the top.
        g->setCurrentCell(-1, -1);
        QVERIFY(bar->findNext());
        QCOMPARE(g->currentRow(), 0);
        QVERIFY(bar->findNext());
        QCOMPARE(g->currentRow(), 2);
        // From the last match, findNext wraps round to the first.
        QVERIFY(bar->findNext()); // round again
        QCOMPARE(g->currentRow(), 0);
        // findPrevious from the first match wraps back to the last.
        QVERIFY(bar->findPrevious());
        QCOMPARE(g->currentRow(), 2);
        bar->edit()->setText(QStringLiteral("نیست"));
        // Text found nowhere gives false.
        QVERIFY(!bar->findNext());
    }

    // ---- Import ----

    void importWindowAtFirst()
    {
        // Before any file, the grid shows the first 11 import headings and one blank row. Confirm
        // is off, no menu is attached, the count is 0, and the grid runs left to right with
        // movable columns.
        TImportAddressBookFrm imp;
        imp.show();
        listsSettled(&imp);
        QCOMPARE(headers(imp.grid()), TImportAddressBookFrm::ImportHeaders().mid(0, 11));
        QCOMPARE(imp.grid()->rowCount(), 1);
        QVERIFY(!child<QPushButton>(&imp, "ConfirmBtn")->isEnabled());
        QVERIFY(!imp.menuAttached());
        QCOMPARE(child<QLabel>(&imp, "Panel0")->text(), QStringLiteral("تعداد: 0"));
        QCOMPARE(imp.grid()->layoutDirection(), Qt::LeftToRight);
        QVERIFY(imp.grid()->horizontalHeader()->sectionsMovable());
        QVERIFY(imp.searchBar()->isVisible());
        // The note is read whole: clear of the window's edges.
        auto *note = child<QLabel>(&imp, "NoteLabel");
        // The note gets at least its preferred width, so its text isn't cut.
        QVERIFY(note->width() >= note->sizeHint().width());
        const QRect noteRect(note->mapTo(&imp, QPoint()), note->size());
        // The note's rectangle in window coordinates must sit at least 3 pixels inside each side
        // edge.
        QVERIFY2(imp.rect().adjusted(3, 0, -3, 0).contains(noteRect),
                 qPrintable(QStringLiteral("note at %1..%2 of %3").arg(noteRect.left()).arg(noteRect.right()).arg(imp.width())));
    }

    // The same contacts from .xls and .xlsx: the same grid. 21 columns by
    // position; the wholly empty row goes, the company-only row stays.
    void importFixturesGiveTheSameGrid()
    {
        // grids[0] comes from the .xls file and grids[1] from the .xlsx; each holds every cell of
        // every row.
        QList<QStringList> grids[2];
        int i = 0;
        for (const char *file : {"contacts.xls", "contacts.xlsx"}) {
            TImportAddressBookFrm imp;
            imp.show();
            listsSettled(&imp);
            QVERIFY(imp.LoadFile(XlsxFixture::dataDir() + QLatin1String(file)));
            QTableWidget *g = imp.grid();
            // The 19 import headings plus two extra columns, named col20 and col21 by position.
            QCOMPARE(g->columnCount(), 21);
            const QStringList expected = TImportAddressBookFrm::ImportHeaders() + QStringList{QStringLiteral("col20"), QStringLiteral("col21")};
            QCOMPARE(headers(g), expected);
            // The wholly empty row is dropped, leaving 5.
            QCOMPARE(g->rowCount(), 5);
            QCOMPARE(child<QLabel>(&imp, "Panel0")->text(), QStringLiteral("تعداد: 5"));
            // A loaded file turns on confirm and attaches the grid's menu.
            QVERIFY(child<QPushButton>(&imp, "ConfirmBtn")->isEnabled());
            QVERIFY(imp.menuAttached());
            for (int r = 0; r < g->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < g->columnCount(); ++c)
                    row << cell(g, r, c);
                grids[i] << row;
            }
            ++i;
        }
        QCOMPARE(grids[1], grids[0]);
        const QList<QStringList> &g = grids[0];
        // Numbers are shown as text without a decimal part, and long numbers keep every digit.
        QCOMPARE(g[0][2], QStringLiteral("9121234567"));
        QCOMPARE(g[0][7], QStringLiteral("982188541201"));
        QCOMPARE(g[0][10], QStringLiteral("2024/05/01"));
        // A row with only a company is kept, since one filled field is enough.
        QCOMPARE(g[1][6], QStringLiteral("شرکت بتا")); // company only: kept
        QCOMPARE(g[2][0], QStringLiteral("فقط نام"));
        QCOMPARE(g[4][11], QStringLiteral("98912123456789"));
    }

    // Each row gives a sheet, its header row first, and the expected grid headings and first data
    // row. Grid columns follow the field order that importConfirm checks: first name, last name,
    // mobile, email, home telephone, home address, company, business telephone, fax, business
    // address, description, then the extra phones.
    void importLayouts_data()
    {
        QTest::addColumn<QList<QStringList>>("sheet");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("firstRow");
        const QStringList names = TImportAddressBookFrm::ImportHeaders();
        // Unknown headings: the columns are taken by position and padded with blanks to the 19
        // import columns.
        QTest::newRow("five columns widen to 19")
            << QList<QStringList>{{"a", "b", "c", "d", "e"}, {"1", "2", "3", "4", "5"}} << names
            << (QStringList{"1", "2", "3", "4", "5"} + QStringList(14, QString()));
        // Three recognised headings in any letter case move their data to first name (0), last
        // name (1) and email (3). The unknown column is appended as a 20th column under its own
        // heading.
        QTest::newRow("known headers place their columns")
            << QList<QStringList>{{"Email", "whatever", "FIRSTNAME", "Lastname"}, {"e@x", "w", "f", "l"}}
            << names + QStringList{"whatever"}
            << (QStringList{"f", "l", "", "e@x"} + QStringList(15, QString()) + QStringList{"w"});
        // The grid's own headings are recognised as well; for example, the mobile heading in sheet
        // column 5 lands in grid column 2.
        QTest::newRow("the grid's own headings")
            << QList<QStringList>{{"نام", "نام خانوادگی", "نام سازمان/شركت", "تلفن", "نمابر", "تلفن همراه", "پست الكترونیکی", "آدرس محل كار"},
                                  {"n", "l", "c", "t", "f", "m", "e", "a"}}
            << names
            << QStringList{"n", "l", "m", "e", "", "", "c", "t", "f", "a", "", "", "", "", "", "", "", "", ""};
        // A single recognised heading doesn't trigger matching, so the sheet is taken by position,
        // though its header row is still dropped.
        QTest::newRow("one known header is not enough")
            << QList<QStringList>{{"x", "Email"}, {"1", "2"}} << names
            << (QStringList{"1", "2"} + QStringList(17, QString()));
    }
    void importLayouts()
    {
        QFETCH(QList<QStringList>, sheet);
        QFETCH(QStringList, header);
        QFETCH(QStringList, firstRow);
        // Every data row writes to the same path, and each load reads the file just written.
        const QString path = tmp.filePath(QStringLiteral("layout.xlsx"));
        QVERIFY(XlsxFixture::writeXlsx(path, XlsxFixture::sheet(XlsxFixture::rowsOf(sheet))));
        TImportAddressBookFrm imp;
        imp.show();
        listsSettled(&imp);
        QVERIFY(imp.LoadFile(path));
        QCOMPARE(headers(imp.grid()), header);
        QStringList row;
        for (int c = 0; c < imp.grid()->columnCount(); ++c)
            row << cell(imp.grid(), 0, c);
        QCOMPARE(row, firstRow);
    }

    // Moving a header section moves the data, not the headings. Delete column keeps 19 names, and
    // delete row takes the current row or every selected one.
    void importTidyCommands()
    {
        const QString path = tmp.filePath(QStringLiteral("tidy.xlsx"));
        QVERIFY(XlsxFixture::writeXlsx(path, XlsxFixture::sheet(XlsxFixture::rowsOf(
                                                   {{"h1", "h2", "h3"}, {"a1", "a2", "a3"}, {"b1", "b2", "b3"},
                                                    {"c1", "c2", "c3"}, {"d1", "d2", "d3"}}))));
        TImportAddressBookFrm imp;
        imp.show();
        listsSettled(&imp);
        QVERIFY(imp.LoadFile(path));
        QTableWidget *g = imp.grid();
        const QStringList names = TImportAddressBookFrm::ImportHeaders();

        // Dragging column 0 behind column 1 moves its data; the names stay.
        g->horizontalHeader()->moveSection(0, 1);
        // The section move is turned into a data move: headings stay in place and the visual order
        // returns to the logical one.
        QCOMPARE(headers(g), names);
        QCOMPARE(cell(g, 0, 0), QStringLiteral("a2"));
        QCOMPARE(cell(g, 0, 1), QStringLiteral("a1"));
        // The section is back at visual index 0, so visual and logical order agree again.
        QCOMPARE(g->horizontalHeader()->visualIndex(0), 0);

        // Delete column: the grid stays 19 wide under the same names.
        g->setCurrentCell(0, 0);
        // Column 0 held a2 after the move; removing it leaves a1 and a3, and the grid is padded
        // back to 19 columns.
        child<QAction>(&imp, "DeleteColumnAction")->trigger();
        QCOMPARE(g->columnCount(), 19);
        QCOMPARE(headers(g), names);
        QCOMPARE(cell(g, 0, 0), QStringLiteral("a1"));
        QCOMPARE(cell(g, 0, 1), QStringLiteral("a3"));

        // Delete row: the current one, or every selected one.
        g->setCurrentCell(0, 0);
        // Only the current row goes when nothing more is selected.
        child<QAction>(&imp, "DeleteRowAction")->trigger();
        QCOMPARE(column(g, 0), (QStringList{"b1", "c1", "d1"}));
        QCOMPARE(child<QLabel>(&imp, "Panel0")->text(), QStringLiteral("تعداد: 3"));
        g->clearSelection();
        // Rows 1 and 2 (c1 and d1) are selected, and both go.
        g->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
        child<QAction>(&imp, "DeleteRowAction")->trigger();
        QCOMPARE(column(g, 0), QStringList{"b1"});
        QCOMPARE(child<QLabel>(&imp, "Panel0")->text(), QStringLiteral("تعداد: 1"));

        // The edit-mode switch.
        QAction *editMode = child<QAction>(&imp, "EditModeAction");
        // Edit mode is checkable; on, the grid accepts edits and the second panel shows its
        // caption.
        editMode->trigger();
        QVERIFY(editMode->isChecked());
        QVERIFY(g->editTriggers() != QAbstractItemView::NoEditTriggers);
        QCOMPARE(child<QLabel>(&imp, "Panel1")->text(), QStringLiteral("حالت ویرایش"));
        // Off again, editing is disabled and the panel is cleared.
        editMode->trigger();
        QVERIFY(!editMode->isChecked());
        QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(child<QLabel>(&imp, "Panel1")->text(), QString());
    }

    // Every column feeds its field; a failing row is counted and the others stored.
    void importConfirm()
    {
        // Values v0 to v18 fill one row, one per field, so a misplaced column shows up as a wrong
        // value.
        QStringList values;
        for (int i = 0; i < 19; ++i)
            values << QStringLiteral("v%1").arg(i);
        const QString path = tmp.filePath(QStringLiteral("fields.xlsx"));
        // A header row of "h", the full row, a row with a 31-character first name, and a row with
        // only a last name. The expected message counts one error, from the long-name row, while
        // the last-name-only row is stored.
        QVERIFY(XlsxFixture::writeXlsx(path, XlsxFixture::sheet(XlsxFixture::rowsOf(
                                                   {QStringList(19, QStringLiteral("h")), values,
                                                    {QString(31, u'x'), QStringLiteral("too long")},
                                                    {QString(), QStringLiteral("only last")}}))));
        TImportAddressBookFrm imp;
        // ContactType is set before showing, and the stored rows take it.
        imp.ContactType = 1;
        imp.show();
        listsSettled(&imp);
        QVERIFY(imp.LoadFile(path));
        const int logs = ProgramFixture::logEntries(me, 220, 3);
        ModalScript script;
        script.add(script.ok());
        child<QPushButton>(&imp, "ConfirmBtn")->click();
        // Confirm hands the rows to a worker, so the test waits for the report message to be
        // answered.
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 120000); // the rows go on a worker
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("اطلاعات ثبت گردید. تعداد 1 خطا در ثبت اطلاعات.")});
        // After the report the window closes with DlgResult 1.
        QCOMPARE(DlgResult, 1);
        QVERIFY(!imp.isVisible());
        // The whole import writes a single action-3 log row, not one per stored row.
        QCOMPARE(ProgramFixture::logEntries(me, 220, 3), logs + 1);
        QCOMPARE(lastLog(3), QStringLiteral("افزودن اطلاعات به کتابچه آدرس از طریق فراخوانی فایل"));

        TAddressBook a;
        // The full row is found by its first value.
        a.TblKey = TestDb::scalar(QStringLiteral("SELECT tblkey FROM addressbook WHERE firstname = 'v0'")).toInt();
        QVERIFY(a.Load());
        const QStringList fields{a.FirstName,   a.LastName,     a.MobilePhone,  a.Email,        a.HomeTel,
                                 a.HomeAddress, a.CompanyName,  a.BusinessTel,  a.BusinessFax,  a.BusinessAddress,
                                 a.Description, a.MobilePhone2, a.MobilePhone3, a.HomeTel2,     a.HomeTel3,
                                 a.BusinessTel2, a.BusinessTel3, a.BusinessTel4, a.BusinessTel5};
        // Each of the 19 fields holds the value from its own sheet column.
        QCOMPARE(fields, values);
        QCOMPARE(a.ContactType, 1);
        // The pid comes from the current user.
        QCOMPARE(a.Pid, me);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM addressbook WHERE lastname = 'only last'")),
                 QStringLiteral("1"));
    }

    void importOfNothing()
    {
        const QString path = tmp.filePath(QStringLiteral("empty.xlsx"));
        // The only data row holds a space and an empty cell; it counts as empty and is dropped.
        QVERIFY(XlsxFixture::writeXlsx(path, XlsxFixture::sheet(XlsxFixture::rowsOf({{"h1", "h2"}, {" ", ""}}))));
        TImportAddressBookFrm imp;
        imp.show();
        listsSettled(&imp);
        QVERIFY(imp.LoadFile(path));
        // Nothing is left to import, yet confirm still reports success and logs once.
        QCOMPARE(imp.grid()->rowCount(), 0);
        const int logs = ProgramFixture::logEntries(me, 220, 3);
        ModalScript script;
        script.add(script.ok());
        child<QPushButton>(&imp, "ConfirmBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 120000); // the rows go on a worker
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("اطلاعات با موفقیت ثبت گردید.")});
        QCOMPARE(ProgramFixture::logEntries(me, 220, 3), logs + 1);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM addressbook")), QStringLiteral("0"));
    }

    void importOfABadFile()
    {
        const QString path = tmp.filePath(QStringLiteral("bad.xlsx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file with the workbook extension whose content is not a workbook.
        f.write("PK\x03\x04 this is not a workbook");
        f.close();
        TImportAddressBookFrm imp;
        imp.show();
        listsSettled(&imp);
        // A good file is loaded first, so the failed load is seen to put the window back to its
        // state before any file.
        QVERIFY(imp.LoadFile(XlsxFixture::dataDir() + QStringLiteral("contacts.xls")));
        ModalScript script;
        script.add(script.ok());
        // The failed load shows one message with the raw icon value 1.
        QVERIFY(!imp.LoadFile(path));
        QCOMPARE(script.messages.size(), 1);
        QCOMPARE(script.messages.first().icon, 1);
        QVERIFY(!child<QPushButton>(&imp, "ConfirmBtn")->isEnabled());
        QVERIFY(!imp.menuAttached());
        // The grid is back to the single blank row.
        QCOMPARE(imp.grid()->rowCount(), 1);
        QCOMPARE(cell(imp.grid(), 0, 0), QString());
    }

    // The file is read off the interface thread: the window answers
    // meanwhile and shows that it reads, its cancel stops the reading and
    // leaves the window as it was before any file, without a message.
    void importReadsWhileTheWindowAnswers()
    {
        // The static ReadSheet hook is saved and replaced with a reader that never finishes. It
        // calls budget.check every millisecond until check throws Exceeded, then records whether
        // the reason was a cancel and returns false with an error text.
        const auto realReader = TImportAddressBookFrm::ReadSheet;
        // A reader that reads until it is cancelled (a workbook too large to wait for).
        std::atomic_bool stopped{false};
        // Runs off the interface thread, so only the atomic flag and the error text cross back.
        TImportAddressBookFrm::ReadSheet = [&](const QString &, QVector<QStringList> &, QString &error,
                                               ReadBudget &budget) {
            for (;;) {
                try {
                    budget.check();
                } catch (const ReadBudget::Exceeded &over) {
                    stopped = over.reason == ReadBudget::Reason::Cancelled;
                    error = QStringLiteral("cancelled");
                    return false;
                }
                QThread::msleep(1);
            }
        };
        // No listsSettled here, so the timer below runs from the first turns of the event loop.
        TImportAddressBookFrm imp;
        imp.show();
        QStringList seen;
        QTimer poll;
        // The timer fires on the interface thread while LoadFile is still reading, which is only
        // possible if the window keeps handling events during the read. On the first tick with the
        // cancel button visible, it records the count panel and the get-file button, stops itself
        // and cancels.
        connect(&poll, &QTimer::timeout, &imp, [&] {
            auto *cancel = child<QPushButton>(&imp, "CancelReadBtn");
            if (!cancel->isVisible())
                return;
            poll.stop();
            seen << child<QLabel>(&imp, "Panel0")->text()
                 << (child<QPushButton>(&imp, "GetFileBtn")->isEnabled() ? "get file enabled" : "get file disabled");
            cancel->click();
        });
        // A 1 ms interval catches the cancel button soon after it appears.
        poll.start(1);
        ModalScript script;
        // The cancelled load returns false.
        QVERIFY(!imp.LoadFile(XlsxFixture::dataDir() + QStringLiteral("contacts.xlsx")));
        // The real reader is put back right after the load, before the checks.
        TImportAddressBookFrm::ReadSheet = realReader;
        // During the read the count panel shows a reading caption, and the get-file button is
        // disabled.
        QCOMPARE(seen, (QStringList{QStringLiteral("در حال خواندن فایل..."), QStringLiteral("get file disabled")}));
        QVERIFY(stopped);
        // A cancel raises no message.
        QVERIFY(script.messages.isEmpty());
        QVERIFY(!imp.reading());
        QVERIFY(!child<QPushButton>(&imp, "CancelReadBtn")->isVisible());
        QVERIFY(child<QPushButton>(&imp, "GetFileBtn")->isEnabled());
        QVERIFY(!child<QPushButton>(&imp, "ConfirmBtn")->isEnabled());
        // After the cancel the window is back to its state before any file.
        QCOMPARE(imp.grid()->rowCount(), 1);

        // A named pipe chosen as a workbook is refused at once.
        const QString pipe = tmp.filePath(QStringLiteral("pipe.xlsx"));
        // mkfifo creates a named pipe with a workbook name; exit code 0 means it was made.
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {pipe}), 0);
        script.add(script.ok());
        // A file that isn't a regular file is refused with a message.
        QVERIFY(!imp.LoadFile(pipe));
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("این نام یک فایل معمولی نیست و خوانده نمی‌شود.")});
        // After both refusals a real file still loads fully, so the window was left usable.
        QVERIFY(imp.LoadFile(XlsxFixture::dataDir() + QStringLiteral("contacts.xlsx")));
        QCOMPARE(imp.grid()->rowCount(), 5);
    }

    // The address-book window's import: the active page's kind, reloaded after.
    void importFromThePersonalPage()
    {
        // Page 1 is the personal page; the import window it opens must carry kind 0. The fixture's
        // five rows give one failure, the report says so, and the four stored rows appear after
        // the reload.
        TManageAddressBookFrm w;
        listsSettled(&w);
        w.show();
        listsSettled(&w);
        child<QTabWidget>(&w, "AdvOfficePager1")->setCurrentIndex(1);
        // The step loads the fixture, confirms, and waits for the import window to hide, which
        // happens only after the report step answers the message.
        ModalScript script({[&](QWidget *win) {
                                auto *imp = qobject_cast<TImportAddressBookFrm *>(win);
                                QVERIFY(imp);
                                QCOMPARE(imp->ContactType, 0);
                                QVERIFY(imp->LoadFile(XlsxFixture::dataDir() + QStringLiteral("contacts.xlsx")));
                                child<QPushButton>(imp, "ConfirmBtn")->click();
                                // The rows go on a worker; the report (the next
                                // step) closes the window.
                                QVERIFY(QTest::qWaitFor([imp] { return !imp->isVisible(); }, 120000));
                            }});
        script.add(script.ok());
        child<QAction>(&w, "ImportAction")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 120000); // the rows go on a worker
        // On failure the names of the unexpected windows are printed.
        QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("اطلاعات ثبت گردید. تعداد 1 خطا در ثبت اطلاعات.")});
        // The personal list is reloaded after the import and shows the four stored entries.
        QCOMPARE(w.grid(TManageAddressBookFrm::PrivatePage)->rowCount(), 4);
        QCOMPARE(w.countPanel(TManageAddressBookFrm::PrivatePage)->text(), QStringLiteral("تعداد آدرسهای خصوصی: 4"));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM addressbook WHERE contacttype = 0 AND pid = %1").arg(me)),
                 QStringLiteral("4"));
    }

    // The export's save dialog opens where the grid exports go, on a name of
    // the sheet and the day; the workbook reads from the right and keeps its
    // phone numbers as texts (a number would lose the leading zero).
    void exportStartsBesideTheGridExports()
    {
        // A temporary home with config/user-dirs.dirs that points the documents folder at
        // home/Documents. XDG_CONFIG_HOME is pointed at its config folder, so the standard
        // documents location resolves there. The old value is saved and restored after the export.
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("config"));
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(home.filePath(QStringLiteral("Documents"))) + "\"\n");
        dirs.close();
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        // Folder under the documents location where the export's dialog is expected to open.
        const QString folder = home.filePath(QStringLiteral("Documents/VelmoraTirvanta"));
        // One public and one personal entry, each with a phone number that starts with zero.
        addEntry(me, 1, QStringLiteral("مریم"), QStringLiteral("احمدی"), QStringLiteral("02188541201"));
        addEntry(me, 0, QStringLiteral("علی"), QStringLiteral("رضایی"), QStringLiteral("09121234567"));
        TManageAddressBookFrm w;
        listsSettled(&w);
        w.show();
        listsSettled(&w);

        // The program's own dialog, cancelled: nothing is written.
        QString shownFolder, shownName;
        {
            ModalScript script;
            // Records the dialog's folder and offered name, then rejects it.
            script.add([&](QWidget *d) {
                auto *dialog = qobject_cast<QFileDialog *>(d);
                QVERIFY(dialog);
                shownFolder = dialog->directory().absolutePath();
                shownName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
                dialog->reject();
            });
            child<QAction>(&w, "ExcelAction")->trigger();
            // A cancelled dialog shows no message.
            QVERIFY(script.finished() && script.messages.isEmpty());
        }
        QCOMPARE(shownFolder, folder);
        // The offered name is the public sheet's title and the fixed clock's day, with the xlsx
        // suffix.
        QCOMPARE(shownName, QStringLiteral("لیست كتابچه آدرس عمومی 1403-02-25.xlsx"));
        // Hidden files are listed too, so no partial or temporary file is left behind.
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // The personal page, its offered name taken as it is.
        child<QTabWidget>(&w, "AdvOfficePager1")->setCurrentIndex(TManageAddressBookFrm::PrivatePage);
        // The suggested full path handed to the chooser.
        QString offered;
        const auto saved = TManageAddressBookFrm::ChooseExportFile;
        // The replacement chooser accepts the suggestion unchanged, so the file is written at the
        // offered path.
        TManageAddressBookFrm::ChooseExportFile = [&](QWidget *, const QString &suggested) {
            offered = suggested;
            return suggested;
        };
        {
            ModalScript script;
            script.add(script.ok());
            child<QAction>(&w, "ExcelAction")->trigger();
            QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("فایل ایجاد گردید.")});
        }
        // Both the chooser hook and the environment are restored before the checks, which may
        // return early.
        TManageAddressBookFrm::ChooseExportFile = saved;
        qputenv("XDG_CONFIG_HOME", savedConfig);
        // On the personal page the offered name changes to the personal title, in the same folder.
        QCOMPARE(offered, folder + QStringLiteral("/لیست كتابچه آدرس شخصی 1403-02-25.xlsx"));
        const XlsxContent written = XlsxContent::read(offered);
        QVERIFY(written.ok);
        // The sheet is marked right to left.
        QVERIFY(written.rightToLeft);
        QCOMPARE(written.sheetName, QStringLiteral("لیست كتابچه آدرس شخصی"));
        // Row 1 holds the headings, so row 2 is the only personal entry.
        QCOMPARE(written.cell(2, 2).text, QStringLiteral("علی"));
        QCOMPARE(written.cell(2, 5).text, QStringLiteral("09121234567"));
        // The phone cell must not be stored as a number, so the leading zero survives.
        QVERIFY2(written.cell(2, 5).kind != u"n", qPrintable(written.cell(2, 5).kind));
    }

    // The public page written to a workbook reads back into the import by
    // its headings: the same entries, now personal.
    void exportImportRoundTrip()
    {
        // A public entry with every field the import can map, including a company name that looks
        // like a formula, and a second public entry owned by other.
        TAddressBook a;
        a.ContactType = 1;
        a.FirstName = QStringLiteral("مریم");
        a.LastName = QStringLiteral("احمدی");
        a.CompanyName = QStringLiteral("=SUM(A1)");
        a.BusinessTel = QStringLiteral("02188541201");
        a.BusinessFax = QStringLiteral("02188541209");
        a.MobilePhone = QStringLiteral("09121234567");
        a.Email = QStringLiteral("maryam@example.com");
        a.BusinessAddress = QStringLiteral("تهران، ونک");
        QVERIFY(a.Insert());
        addEntry(other, 1, QStringLiteral("علی"));
        TManageAddressBookFrm w;
        listsSettled(&w);
        w.show();
        listsSettled(&w);
        const QString path = tmp.filePath(QStringLiteral("export.xlsx"));
        const auto saved = TManageAddressBookFrm::ChooseExportFile;
        // The chooser is replaced so the export goes to a known path without a dialog.
        TManageAddressBookFrm::ChooseExportFile = [&](QWidget *, const QString &) { return path; };
        {
            ModalScript script;
            script.add(script.ok());
            child<QAction>(&w, "ExcelAction")->trigger();
            QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("فایل ایجاد گردید.")});
            // The success message uses the raw icon value 2.
            QCOMPARE(script.messages.first().icon, 2);
        }
        TManageAddressBookFrm::ChooseExportFile = saved;
        const XlsxContent written = XlsxContent::read(path);
        QVERIFY(written.ok);
        QCOMPARE(written.sheetName, QStringLiteral("لیست كتابچه آدرس عمومی"));
        // The sheet's header row is the grid's headings 1 to 8, after the empty first column.
        QCOMPARE(written.row(1).mid(1), headers(w.grid(TManageAddressBookFrm::PublicPage)).mid(1, 8));
        QCOMPARE(written.row(1).value(0), QString()); // the empty first column
        // The formula-looking company name is written as text, not as a formula.
        QVERIFY(!written.cell(3, 4).formula);

        TImportAddressBookFrm imp;
        // Kind 0, so the imported rows become personal copies of the public ones.
        imp.ContactType = 0;
        imp.show();
        listsSettled(&imp);
        QVERIFY(imp.LoadFile(path));
        // Both public entries come back through their headings.
        QCOMPARE(imp.grid()->rowCount(), 2);
        ModalScript script;
        script.add(script.ok());
        child<QPushButton>(&imp, "ConfirmBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 120000); // the rows go on a worker
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("اطلاعات با موفقیت ثبت گردید.")});
        // The compared fields joined into one text per row.
        const QString fields = QStringLiteral("firstname || '|' || lastname || '|' || companyname || '|' || businesstel || '|' || "
                                              "businessfax || '|' || mobilephone || '|' || email || '|' || businessaddress");
        // Personal and public rows, each sorted by first name, must be equal in every compared
        // field.
        QCOMPARE(TestDb::rows(QStringLiteral("SELECT %1 FROM addressbook WHERE contacttype = 0 ORDER BY firstname").arg(fields)),
                 TestDb::rows(QStringLiteral("SELECT %1 FROM addressbook WHERE contacttype = 1 ORDER BY firstname").arg(fields)));
    }

    // ---- Printout ----

    void printout()
    {
        // Forty-one public entries, too many for one page, so the printout has two pages.
        addEntry(me, 1, QStringLiteral("مریم"), QStringLiteral("احمدی"), QStringLiteral("88001100"));
        for (int i = 0; i < 40; ++i)
            addEntry(me, 1, QStringLiteral("نفر%1").arg(i, 2, 10, QChar(u'0')));
        TManageAddressBookFrm w;
        listsSettled(&w);
        w.show();
        listsSettled(&w);
        const QString pdf = tmp.filePath(QStringLiteral("addressbook.pdf"));
        // The printout goes to a PDF file instead of the preview, and the target is set back right
        // after.
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        // The print date must come from the moment of printing, not from when the window was made.
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0))); // printed later than the window was made
        const int logs = ProgramFixture::logEntries(me, 220, 6);
        child<QAction>(&w, "PrintAction")->trigger();
        PrintTarget::set(PrintTarget::Kind::Preview);
        Clock::setFixed(Now);
        // One action-6 log row for the printout.
        QCOMPARE(ProgramFixture::logEntries(me, 220, 6), logs + 1);
        QCOMPARE(lastLog(6), QStringLiteral("پیشنمایش لیست كتابچه آدرس"));
        QCOMPARE(w.printout()->pageCount(), 2);
        const QString text = Pdf::text(pdf);
        // The extracted text separates pages with form feeds.
        const QStringList pages = text.split(u'\f');
        // Title, print date, column headings, page number and office name repeat on both pages.
        for (int p = 0; p < 2; ++p) {
            QVERIFY2(Pdf::hasLine(pages[p], QStringLiteral("فهرست كتابچه آدرس")), qPrintable(pages[p]));
            QVERIFY(Pdf::hasLine(pages[p], QStringLiteral("تاریخ چاپ: 1403/02/31")));
            QVERIFY(Pdf::hasLine(pages[p], QStringLiteral("رديف نام و نام خانوادگي نام شركت/سازمان آدرس محل كار تلفن محل كار نمابر محل كار پست الكترونيكي")));
            QVERIFY(Pdf::hasLine(pages[p], QStringLiteral("صفحه: %1").arg(p + 1)));
            QVERIFY(Pdf::hasLine(pages[p], QStringLiteral("شرکت نمونه")));
        }
        // The first row is numbered 1 and shows name, surname, telephone and email on one line.
        QVERIFY(Pdf::hasLine(text, QStringLiteral("1 مریم احمدی 88001100 a@b.c")));
        QVERIFY2(text.contains(QStringLiteral("a@b.c")), qPrintable(pages[0])); // not "b.c@a"
        // The last entry is row 41, on the second page.
        QVERIFY(Pdf::hasLine(pages[1], QStringLiteral("41 نفر39")));
        // The page size is read from the PDF's information in points.
        QVERIFY(Pdf::info(pdf, "Page size").startsWith(QLatin1String("842 x 595"))); // A4 landscape
    }
};

TIRVANTA_TEST_MAIN(TstAddressBookWindows)
#include "tst_addressbookwindows.moc"
