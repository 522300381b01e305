// The main window: its frame, the rights that show and enable its commands,
// the themes, the first showing, the exit flow, the capture-service commands,
// the error handler, help and web site.
#include "TestMain.h"
#include "AppCursor.h"
#include "shared/CallRows.h"
#include "shared/Application.h"
#include "Clock.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "KeyboardSwitcher.h"
#include "shell/LoginUnit.h"
#include "shell/MainUnit.h"
#include "ModalScript.h"
#include "shell/NavBar.h"
#include "Opener.h"
#include "ProgramFixture.h"
#include "ServiceController.h"
#include "ServiceSetup.h"
#include "Settings.h"
#include "stats/StatsPage.h"
#include "StoredProc.h"
#include "stats/SurveyPage.h"
#include "TestDb.h"
#include "Widgets.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Every command in these tests is found by its object name through child, so renaming an action in
// the window breaks every lookup that uses the old name.
QAction *action(QObject *frm, const QString &name) { return child<QAction>(frm, name); }

// Rights granted to a test user: facility code and flag (r, w, m, d, p).
using Grants = QList<QPair<int, QString>>;

// Stands in for the live calls page. Each ILivePage hook only counts its calls, and the list load
// also keeps its arguments, so a test can check how often the window asked for each thing and with
// which range and user.
struct FakeLivePage : ILivePage
{
    // Each test makes its own instance, so every count starts at zero for that window.
    int loads = 0, starts = 0, noticesOff = 0;
    // Each load overwrites these, so they hold the first range only while loads is 1; firstShowing
    // checks that count.
    QDateTime from, to; // the range of the first list
    int pid = 0;
    void LoadFirstCallsList(const QDateTime &f, const QDateTime &t, int p) override
    {
        ++loads;
        from = f;
        to = t;
        pid = p;
    }
    void StartTimers() override { ++starts; }
    void HideCallNotify() override { ++noticesOff; }
};

// The clerk's password: signIn validates with it, and exitFlow types it at the exit password.
const QString Password = QStringLiteral("Clerk#2024");
// Valid credentials that belong to another account, so exitFlow can show that they do not pass the
// exit check for the signed-in clerk.
const QString OtherPassword = QStringLiteral("Other#2024");

} // namespace

// Runs the main window against the test database. init signs the clerk in before every test, and
// cleanup undoes any fixed clock, including one left by a test that failed before its own reset.
class TstMainWindow : public QObject
{
    Q_OBJECT

    int m_pid = 0;      // the signed-in test user
    // Only its credentials matter to the tests; the id is kept alongside the clerk's.
    int m_otherPid = 0; // another account
    // Created with the test object and removed with it. Its path is handed to the service setup in
    // initTestCase, before any window exists.
    QTemporaryDir m_units;

    // Signs the test user in, as the login window leaves things.
    void signIn()
    {
        // Builds the session in the order the login window leaves it: the globals reset, fresh
        // parameters checked for a recorded error, parameters loaded, and only then the user
        // validated.
        ProgramFixture::resetGlobals();
        SysParams = new TSysParams;
        // A parameters object that records an error on construction would make every later check
        // meaningless, so the test stops here.
        QCOMPARE(SysParams->ErrHandler.ErrType > 0, false);
        SysParams->Load();
        CurUser = new TUsers;
        // 1 is the success result. Any other value fails init, so the test body never runs on a
        // half-built session.
        QCOMPARE(CurUser->Validate(QStringLiteral("clerk"), Password, true), 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Unit files written by the install command go to the temporary folder. serviceCommands
        // reads the unit from there and expects it gone after uninstalling.
        qputenv("TIRVANTA_SYSTEMD_UNIT_DIR", m_units.path().toUtf8());
        TestDb::create(QStringLiteral("mainwindow"));
        // One image module serves the whole process and is created only if none exists yet.
        if (!ImageModule)
            ImageModule = new TImageModule;
        // The clerk's id is kept so log entries, the live page user and CurUser can be compared
        // with it.
        m_pid = ProgramFixture::addUser(QStringLiteral("clerk"), Password, QStringLiteral("مریم"), QStringLiteral("کاظمی"));
        m_otherPid = ProgramFixture::addUser(QStringLiteral("other"), OtherPassword, QStringLiteral("رضا"), QStringLiteral("نوری"));
    }

    // Every test starts from a fresh sign-in, so rights or names changed by one test do not leak
    // into the next.
    void init() { signIn(); }
    void cleanup() { Clock::reset(); }

    void frameLayout()
    {
        // The window is only constructed, never shown, so everything below is the state
        // construction alone sets up.
        TMainFrm frm;
        auto *pager = child<QTabWidget>(&frm, QStringLiteral("AdvOfficePager1"));
        // The calls list is the page in front when the window opens.
        QCOMPARE(pager->currentWidget(), child(&frm, QStringLiteral("opCallsList")));
        // The live pages show; the others wait for the command that opens them.
        const QList<QPair<QString, bool>> tabs = {
            {"opCallsList", true}, {"opLogs", true}, {"opReports", false},
            {"opStatsReports", false}, {"opChartReports", false}, {"opSurveyReports", false}};
        // Each page is looked up by its widget and its tab's visibility checked; report pages stay
        // hidden until their command opens them.
        for (const auto &[page, shown] : tabs)
            QCOMPARE(pager->isTabVisible(pager->indexOf(child(&frm, page))), shown);

        QStringList panels;
        for (QWidget *p : frm.navBar()->panels())
            panels << p->objectName();
        // The panels in the order the bar holds them.
        QCOMPARE(panels, QStringList({"NavBarSettings", "NavBarUsers", "NavBarReports", "NavBarBaseData", "NavBarEntryData"}));
        // The last panel, the entry data panel, is the one open at start.
        QCOMPARE(frm.navBar()->activePanel()->objectName(), QStringLiteral("NavBarEntryData"));

        // Status panel 3 shows the service state. With no service started, it reads as
        // disconnected.
        QCOMPARE(frm.panelText(3), QStringLiteral("وضعیت: قطع ارتباط"));
        // The stop command is off because nothing is running.
        QVERIFY(!action(&frm, QStringLiteral("EndAction"))->isEnabled());
        QVERIFY(!action(&frm, QStringLiteral("HideCallNotifyAction"))->isVisible());
        // The window may not shrink below 1000 × 600.
        QVERIFY(frm.minimumSize().width() >= 1000 && frm.minimumSize().height() >= 600);
        // Before any showing, closing the window would not ask the exit question.
        QVERIFY(!frm.ExitWithPrompt);
    }

    void hintsAndNavigationButtons()
    {
        // The two arguments make this a command-line sign-in, which closes without the exit
        // question (see exitFlow), so the shown window can be destroyed with no message to answer.
        TMainFrm frm({QStringLiteral("a"), QStringLiteral("b")});
        frm.show();
        // A status tip delivered to the window lands in panel 7. Here it is the tip of the About
        // command.
        QStatusTipEvent tip(action(&frm, QStringLiteral("AboutAction"))->statusTip());
        QApplication::sendEvent(&frm, &tip);
        QCOMPARE(frm.panelText(7), QStringLiteral("درباره سیستم"));
        // Panel 5 still starts with the user caption, so the hint changed only its own panel.
        QVERIFY(frm.panelText(5).startsWith(QStringLiteral("کاربر: "))); // the other panels keep their texts

        // The navigation button mirrors its action: hidden with it, disabled with it.
        QWidget *button = child(frm.navBar(), QStringLiteral("BackupActionButton"));
        QAction *backup = action(&frm, QStringLiteral("BackupAction"));
        // The settings panel is opened first, because a button on a closed panel is never visible.
        frm.navBar()->setActivePanel(frm.navBar()->panel(QStringLiteral("NavBarSettings")));
        QVERIFY(button->isVisible());
        backup->setVisible(false);
        QVERIFY(!button->isVisible());
        backup->setVisible(true);
        backup->setEnabled(false);
        // A disabled action keeps its button shown but unusable.
        QVERIFY(button->isVisible() && !button->isEnabled());
        // Hiding the open panel opens the last one still shown.
        frm.navBar()->setPanelShown(frm.navBar()->panel(QStringLiteral("NavBarSettings")), false);
        // With the settings panel hidden, the entry data panel, the last one still shown, becomes
        // active.
        QCOMPARE(frm.navBar()->activePanel()->objectName(), QStringLiteral("NavBarEntryData"));
    }

    // Rights → which commands and navigation panels show and work. Every gated
    // item not listed as "on" for a row must be off.
    void rights_data()
    {
        // Pairs of facility code and flag letter, applied to a cleared rights set.
        QTest::addColumn<Grants>("grants");
        // The AsteriskSrv flag, which some items require besides the right.
        QTest::addColumn<bool>("asteriskServer");
        // Gated items expected on; every other gated item must be off.
        QTest::addColumn<QStringList>("on");
        using G = Grants;
        // The server flag alone turns nothing on.
        QTest::newRow("no rights") << G{} << true << QStringList{};
        // Read on code 100 enables four commands but not the settings panel.
        QTest::newRow("system read") << G{{100, "r"}} << false
                                     << QStringList{"PortInfosAction", "CentralPhoneModelAction", "OptionsAction", "BackupAction"};
        // The settings panel needs write or modify on 100, not read.
        QTest::newRow("system write") << G{{100, "w"}} << false << QStringList{"NavBarSettings"};
        QTest::newRow("system modify") << G{{100, "m"}} << false << QStringList{"NavBarSettings"};
        // Delete on the call code 200 alone does not turn on deleting logs.
        QTest::newRow("delete needs both") << G{{200, "d"}} << false << QStringList{};
        // Deleting logs needs delete on both 200 and 100.
        QTest::newRow("call and system delete") << G{{200, "d"}, {100, "d"}} << false << QStringList{"DeleteLogAction"};
        QTest::newRow("base tables") << G{{115, "r"}} << false
                                     << QStringList{"TelephoneLinesAction", "InternalLinesAction", "CallCostsAction", "NavBarBaseData"};
        QTest::newRow("address book") << G{{220, "r"}} << false << QStringList{"PhonebookAction", "NavBarBaseData"};
        QTest::newRow("users") << G{{101, "r"}} << false << QStringList{"DefUsersAction"};
        QTest::newRow("group members") << G{{104, "r"}} << false << QStringList{"DefGroupsAction"};
        // Rights on 102 and 103 turn nothing on; group members are gated by 104 alone.
        QTest::newRow("groups gate nothing") << G{{102, "r"}, {103, "r"}} << false << QStringList{};
        // Print on 210 turns on the two print commands and the two invoice commands.
        QTest::newRow("reports print") << G{{210, "p"}} << false
                                       << QStringList{"PrintReportAction", "PrintChartAction", "InvoiceInternalAction", "InvoiceExternalAction"};
        QTest::newRow("reports write") << G{{210, "w"}} << false << QStringList{"ExportExcelAction"};
        QTest::newRow("reports read") << G{{210, "r"}} << false << QStringList{"NavBarReports"};
        QTest::newRow("asterisk without server") << G{{240, "m"}} << false << QStringList{};
        // The server setting command needs the modify right on 240 and the server flag together.
        QTest::newRow("asterisk with server") << G{{240, "m"}} << true << QStringList{"AsteriskSettingAction"};
        QTest::newRow("survey") << G{{245, "r"}} << false << QStringList{"ReportSurveyAction"};
    }

    void rights()
    {
        QFETCH(Grants, grants);
        QFETCH(bool, asteriskServer);
        QFETCH(QStringList, on);

        // A fresh facility set drops the rights the clerk got at sign-in, so only this row's
        // grants count.
        CurUser->UserUtils = TFacility();
        for (const auto &[code, flag] : grants) {
            // A null permission means the row names a code the facility set does not know, which
            // fails the row.
            TPermission *p = CurUser->UserUtils.byCode(code);
            QVERIFY(p);
            (flag == "r" ? p->pRead : flag == "w" ? p->pWrite : flag == "m" ? p->pModify : flag == "d" ? p->pDelete : p->pPrint) = true;
        }
        SysParams->AsteriskSrv = asteriskServer;

        // What each gated item has set: visibility, enabled state or both.
        enum { V = 1, E = 2, VE = 3 };
        const QList<QPair<QString, int>> gated = {
            {"DeleteLogAction", VE}, {"PortInfosAction", VE}, {"CentralPhoneModelAction", VE}, {"OptionsAction", VE},
            {"BackupAction", VE}, {"TelephoneLinesAction", V}, {"InternalLinesAction", V}, {"CallCostsAction", V},
            {"PhonebookAction", V}, {"DefUsersAction", V}, {"DefGroupsAction", V}, {"PrintReportAction", VE},
            {"PrintChartAction", VE}, {"ExportExcelAction", VE}, {"InvoiceInternalAction", E},
            {"InvoiceExternalAction", E}, {"AsteriskSettingAction", VE}, {"ReportSurveyAction", VE},
            {"NavBarBaseData", V}, {"NavBarReports", V}, {"NavBarSettings", V}};

        TMainFrm frm;
        // Rights are applied when the window shows, not when it is built, so the checks need the
        // showing.
        frm.show(); // every showing applies the rights
        for (const auto &[name, sets] : gated) {
            const bool expected = on.contains(name);
            // Navigation panels are judged only by being hidden; their rows carry V alone.
            if (name.startsWith(QLatin1String("NavBar"))) {
                QVERIFY2(frm.navBar()->panel(name)->isHidden() == !expected, qPrintable(name));
                continue;
            }
            QAction *a = action(&frm, name);
            // Items that only set enabled state are not checked for visibility, and the other way
            // round. For example, the invoice commands stay visible whatever the rights.
            if (sets & V)
                QVERIFY2(a->isVisible() == expected, qPrintable(name));
            if (sets & E)
                QVERIFY2(a->isEnabled() == expected, qPrintable(name));
        }
        // Never gated.
        QVERIFY(!frm.navBar()->panel(QStringLiteral("NavBarUsers"))->isHidden());
        // The entry data panel and the password command show for every user, whatever the rights.
        QVERIFY(!frm.navBar()->panel(QStringLiteral("NavBarEntryData"))->isHidden());
        QVERIFY(action(&frm, QStringLiteral("ChangePassAction"))->isVisible());
    }

    void themes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("storedAfter");
        // A missing value is written back as 1 and gives the 2007 Luna style.
        QTest::newRow("missing") << QString() << int(tsOffice2007Luna) << QStringLiteral("1");
        // Values out of range (21, 0, -3) fall back to Luna but stay stored as they were.
        QTest::newRow("21") << QStringLiteral("21") << int(tsOffice2007Luna) << QStringLiteral("21");
        QTest::newRow("0") << QStringLiteral("0") << int(tsOffice2007Luna) << QStringLiteral("0");
        QTest::newRow("-3") << QStringLiteral("-3") << int(tsOffice2007Luna) << QStringLiteral("-3");
        QTest::newRow("12") << QStringLiteral("12") << int(tsOffice2010Black) << QStringLiteral("12");
        QTest::newRow("20") << QStringLiteral("20") << int(tsOffice2016Black) << QStringLiteral("20");
        // Text that is no number also gives Luna for the window and stays stored.
        QTest::newRow("not a number") << QStringLiteral("abc") << int(tsOffice2007Luna) << QStringLiteral("abc");
    }

    void themes()
    {
        QFETCH(QString, stored);
        QFETCH(int, style);
        QFETCH(QString, storedAfter);
        // A style that no row expects is set first, so the test can tell whether building the
        // window changed the application style.
        ImageModule->AdvAppStyler1.Style = tsOffice2003Classic;
        WriteRegString(QStringLiteral("Theme"), stored);
        TMainFrm frm;
        QCOMPARE(int(*frm.AdvFormStyler1.Style()), style);
        QCOMPARE(ReadRegString(QStringLiteral("Theme")), storedAfter);
        // The application style follows, except for a text that is no number.
        QCOMPARE(int(ImageModule->AdvAppStyler1.Style), stored == QLatin1String("abc") ? int(tsOffice2003Classic) : style);
        // Applying theme 3 sets the window and the application together.
        frm.ApplyTheme(3);
        QCOMPARE(int(*frm.AdvFormStyler1.Style()), int(tsOffice2007Silver));
        QCOMPARE(int(ImageModule->AdvAppStyler1.Style), int(tsOffice2007Silver));
    }

    void firstShowing()
    {
        // Earlier tests left log rows behind; clearing them makes the count of one below exact.
        TestDb::exec(QStringLiteral("DELETE FROM logging"));
        // A fixed clock makes the list range exact: 2 August 10:00 gives 1 August 10:00 to 2
        // August 10:00.
        Clock::setFixed(QDateTime(QDate(2024, 8, 2), QTime(10, 0)));
        // The bytes written here must come back unchanged as the logo file's contents, checked
        // below.
        TestDb::exec(QStringLiteral(R"SQL(UPDATE sysparams SET officelogo = '\xffd8ffe06c6f676f';)SQL"));
        SysParams->OfficeAddress = QStringLiteral("تهران");
        FakeLivePage live;
        TMainFrm frm;
        // The fake is set before the first showing, so the list load and timer start of that
        // showing land in it.
        frm.setLivePage(&live);
        frm.show();
        // One log entry of the kind logEntries counts with these arguments; exitFlow counts the
        // sign-out with the last argument 1.
        QCOMPARE(ProgramFixture::logEntries(m_pid, 400, 0), 1);
        QCOMPARE(frm.panelText(5), QStringLiteral("کاربر: مریم کاظمی"));
        // Panel 1 shows the date the parameters hold.
        QCOMPARE(frm.panelText(1), SysParams->CurDate);
        QVERIFY(!SysParams->CurDate.isEmpty());
        QCOMPARE(child<QLabel>(&frm, QStringLiteral("LbOfficeAddress"))->text(), QStringLiteral("تهران"));
        QCOMPARE(live.loads, 1);
        // The last 24 hours, for the signed-in user (the live page reads them).
        QCOMPARE(live.from, QDateTime(QDate(2024, 8, 1), QTime(10, 0)));
        QCOMPARE(live.to, QDateTime(QDate(2024, 8, 2), QTime(10, 0)));
        QCOMPARE(live.pid, m_pid);
        // The office logo for the printouts, in the private folder.
        QCOMPARE(LogoFileName, TempPath + QStringLiteral("LogoOffice1.jpg"));
        QVERIFY(!TempPath.isEmpty());
        QFile logo(LogoFileName);
        QVERIFY(logo.open(QIODevice::ReadOnly));
        QCOMPARE(logo.readAll(), QByteArray("\xff\xd8\xff\xe0logo", 8));
        // Timers start once, after the first list is loaded.
        QCOMPARE(live.starts, 1);
        QVERIFY(frm.started());
        // The first showing asks for the Persian keyboard.
        QCOMPARE(KeyboardSwitcher::lastRequest(), KeyboardSwitcher::Persian);
        QCOMPARE(frm.windowTitle(), QStringLiteral("نرم افزار گزارشگیری و کنترل تماس تلفن های سانترال ولمورا"));

        // Showing it again (back from the notification area) only refreshes.
        frm.hide();
        // A new name after hiding shows whether the second showing refreshes the user panel.
        CurUser->FLName = QStringLiteral("نام تازه");
        frm.show();
        QCOMPARE(frm.panelText(5), QStringLiteral("کاربر: نام تازه"));
        // A second showing adds no log entry, loads no list and starts no timers.
        QCOMPARE(ProgramFixture::logEntries(m_pid, 400, 0), 1);
        QCOMPARE(live.loads, 1);
        QCOMPARE(live.starts, 1);
        Clock::reset();
    }

    // Closing: the question, the optional exit password and the sign-out entry.
    // At the common office screens the live grid shows its cost column
    // without scrolling sideways, long names and all; its row numbers are a
    // column of their own that no sideways scroll takes away.
    void fitsCommonScreens_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280 x 800") << QSize(1280, 800);
        QTest::newRow("1366 x 768") << QSize(1366, 768);
    }

    void fitsCommonScreens()
    {
        QFETCH(QSize, screen);
        Clock::setFixed(QDateTime(QDate(2024, 8, 2), QTime(10, 0)));
        // Each insert is guarded by NOT EXISTS, so the second data row runs it again without
        // duplicate keys. The long extension name, the long dialled number, the large cost and the
        // extension right for the clerk (%1) make the widest row the grid can show to this user.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extensioncategory (extensioncatid, extensioncatname)
                SELECT 9, 'پشتیبانی' WHERE NOT EXISTS (SELECT 1 FROM extensioncategory WHERE extensioncatid = 9);
            INSERT INTO extension (extensionid, extensionname, extensioncode, extensioncatid)
                SELECT 11, 'واحد پشتیبانی فنی و خدمات پس از فروش', 701, 9
                WHERE NOT EXISTS (SELECT 1 FROM extension WHERE extensionid = 11);
            INSERT INTO extensionpermissions (extensionid, pid)
                SELECT 11, %1 WHERE NOT EXISTS (SELECT 1 FROM extensionpermissions WHERE extensionid = 11 AND pid = %1);
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command)
                SELECT 1001, '2024-08-02 09:30', 701, '00982188776655443', 3725, 123456789, 0, 1, ''
                WHERE NOT EXISTS (SELECT 1 FROM calls WHERE id = 1001);
        )SQL").arg(m_pid));
        TMainFrm frm;
        // The window takes the whole screen size of the row.
        frm.setGeometry(QRect(QPoint(0, 0), screen));
        frm.show();
        auto *grid = child<QTableView>(&frm, QStringLiteral("AdvGridCallsLog"));
        // The calls are read on a worker, so the test polls until the cost cell has text or
        // QTRY_VERIFY's timeout ends it.
        QTRY_VERIFY(!grid->model()->index(0, CallRows::ColCost).data().toString().isEmpty()); // read on a worker
        // One more pass of events lets the columns resize to the loaded row before they are
        // measured.
        QCoreApplication::processEvents();
        // The cost column must start inside the viewport and end within its width. A negative
        // position would mean it is scrolled off.
        const int at = grid->horizontalHeader()->sectionViewportPosition(CallRows::ColCost);
        QVERIFY2(at >= 0 && at + grid->columnWidth(CallRows::ColCost) <= grid->viewport()->width(),
                 qPrintable(QStringLiteral("cost at %1, viewport %2").arg(at).arg(grid->viewport()->width())));
        // A scroll range of zero means the grid never scrolls sideways.
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
        QVERIFY(grid->verticalHeader()->isVisible());
        // Row numbers are a vertical header starting at 1, so no sideways scroll can move them.
        QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));

        // The longest navigation panel keeps its buttons at the height their
        // icon and caption need (captions with deep strokes under the line
        // included): a screen too short for all of them scrolls the panel.
        frm.navBar()->setActivePanel(frm.navBar()->panel(QStringLiteral("NavBarReports")));
        QCoreApplication::processEvents();
        // The pattern matches any object name that contains Action.
        const QList<QToolButton *> buttons = frm.navBar()->panel(QStringLiteral("NavBarReports"))
                                                 ->findChildren<QToolButton *>(QRegularExpression(QStringLiteral("Action")));
        // The reports panel holds eight command buttons, hidden ones included.
        QCOMPARE(buttons.size(), 8);
        for (QToolButton *b : buttons) {
            // Buttons hidden by rights take no room and are not measured.
            if (b->isHidden())
                continue;
            // The bounding rectangle covers the ink above and below the line, which plain line
            // height can miss.
            const QRect ink = b->fontMetrics().boundingRect(b->text());
            QVERIFY2(b->height() >= b->sizeHint().height()
                         && b->height() >= b->iconSize().height() + ink.height(),
                     qPrintable(b->text()));
        }
        // Cleared so that the window's end at scope exit raises no exit question, as atOfficeSize
        // does before its showing.
        frm.ExitWithPrompt = false;
        Clock::reset();
    }

    // The main window as an office's screen of 1280 × 800 shows it.
    std::unique_ptr<TMainFrm> atOfficeSize()
    {
        // Returned by pointer so each test owns one window that ends with the test.
        auto frm = std::make_unique<TMainFrm>();
        // Cleared before the showing, so closing or destroying this window asks nothing.
        frm->ExitWithPrompt = false;
        frm->setGeometry(QRect(0, 0, 1280, 800));
        frm->show();
        // A window never exposed within qWaitForWindowExposed's wait gives null, which callers
        // check with QVERIFY.
        if (!QTest::qWaitForWindowExposed(frm.get()))
            return nullptr;
        return frm;
    }

    // A month of survey answers: every column of the survey grid in view
    // without a sideways scroll, the row numbers in a column as wide as
    // their digits.
    void surveyGridAt1280x800()
    {
        // The clock is 30 August, so the whole month of rows below lies in the past.
        Clock::setFixed(QDateTime(QDate(2024, 8, 30), QTime(10, 0)));
        // 140 calls, one every 5 hours from 1 August 08:00. The last, n = 139, is 695 hours later,
        // at 30 August 07:00, inside the range set below. The userfield cycles through answers 1
        // to 4 and the destinations through 100 to 159.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO asterisk_survey_answer VALUES ('1', 'عالی'), ('2', 'خوب'), ('3', 'متوسط'), ('4', 'ضعیف')
                ON CONFLICT DO NOTHING;
            DELETE FROM asterisk_cdr;
            INSERT INTO asterisk_cdr (calldate, src, dst, billsec, userfield)
                SELECT timestamp '2024-08-01 08:00' + n * interval '5 hours', '0912' || (1234567 + n)::text,
                       (100 + n % 60)::text, 30 + n * 7 % 600, (n % 4 + 1)::text
                FROM generate_series(0, 139) n;
        )SQL"));
        const auto frm = atOfficeSize();
        QVERIFY(frm);
        auto *survey = child<SurveyPage>(frm.get(), QStringLiteral("SurveyPage"));
        // Opens the survey page before its date boxes are filled.
        survey->ReportSurvey();
        survey->EditStartDate3()->setText(QStringLiteral("1403/05/11")); // 2024-08-01
        survey->EditEndDate3()->setText(QStringLiteral("1403/06/09"));   // 2024-08-30
        // The load runs from the action, as a user's click would.
        survey->LoadSurveyReportAction->trigger();
        QCoreApplication::processEvents();
        QTableWidget *answers = survey->AdvGridReportSurvey();
        // All 140 calls are in range, so each gives a row.
        QCOMPARE(answers->rowCount(), 140);
        // The sum of all column widths must fit the viewport, which leaves no part of any column
        // off screen.
        int columns = 0;
        for (int c = 0; c < answers->columnCount(); ++c)
            columns += answers->columnWidth(c);
        QVERIFY2(columns <= answers->viewport()->width(),
                 qPrintable(QStringLiteral("columns %1, viewport %2").arg(columns).arg(answers->viewport()->width())));
        QCOMPARE(answers->horizontalScrollBar()->maximum(), 0);
        // The row-number column may be at most 24 px wider than the text "140", the widest row
        // number here.
        const int digits = answers->fontMetrics().horizontalAdvance(QStringLiteral("140"));
        QVERIFY2(answers->columnWidth(0) <= digits + 24, qPrintable(QString::number(answers->columnWidth(0))));
        Clock::reset();
    }

    // The statistics grid has room for at least 18 rows, each as high as its text.
    void statsGridAt1280x800()
    {
        const auto frm = atOfficeSize();
        QVERIFY(frm);
        auto *stats = child<StatsPage>(frm.get(), QStringLiteral("StatsPage"));
        stats->ShowStatsReports();
        QCoreApplication::processEvents();
        QTableWidget *table = stats->grid();
        // Whole rows the viewport can hold, by integer division: for example 450 px with 24 px
        // rows gives 18.
        const int rows = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
        QVERIFY2(rows >= 18, qPrintable(QString::number(rows)));
        // Each row is at least 4 px taller than the font, so its text is not clipped.
        QVERIFY(table->verticalHeader()->defaultSectionSize() >= table->fontMetrics().height() + 4);
    }

    // Every caption of the statistics panel shows whole at 1280 × 800, in
    // every state of the page: the line box and the date or month box shown,
    // alone and together.
    void statsCaptionsWholeAt1280x800()
    {
        const auto frm = atOfficeSize();
        QVERIFY(frm);
        auto *stats = child<StatsPage>(frm.get(), QStringLiteral("StatsPage"));
        stats->ShowStatsReports();
        // Declared before the clicks, so any message a half-set report raises is caught and
        // answered here rather than blocking the test.
        ModalScript answers; // a report asked for without its line or dates says so
        // Events are processed after each click, so boxes that appear or vanish with the choice
        // are laid out before the captions are measured.
        const auto click = [stats](const char *name) {
            child<QRadioButton>(stats, QLatin1String(name))->click();
            QCoreApplication::processEvents();
        };
        // Each state is a report type and a period to click, plus a name for failure messages and
        // screenshot files.
        const struct
        {
            const char *type, *period, *state;
        } states[] = {
            {"rbStatsReportType0", "rbStatsReportDuration0", "as opened"},
            {"rbStatsReportType8", "rbStatsReportDuration0", "an extension's line"},
            {"rbStatsReportType9", "rbStatsReportDuration5", "a trunk's line, a chosen period"},
            {"rbStatsReportType8", "rbStatsReportDuration4", "an extension's line, a month"},
            {"rbStatsReportType0", "rbStatsReportDuration5", "a chosen period"},
            {"rbStatsReportType11", "rbStatsReportDuration4", "a month"},
        };
        // Screenshots are saved only when this variable names a folder.
        const QString shots = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR");
        for (const auto &state : states) {
            click(state.type);
            click(state.period);
            auto *panel = child<QWidget>(stats, QStringLiteral("StatsPanel"));
            if (!shots.isEmpty())
                frm->grab().save(shots + QStringLiteral("/Stats-%1.png").arg(QLatin1String(state.state)).replace(u' ', u'-'));
            int checked = 0;
            for (QWidget *caption : panel->findChildren<QWidget *>()) {
                // Only visible radio buttons and labels are measured; other widgets in the panel
                // carry no caption.
                if (!caption->isVisible() || !(qobject_cast<QRadioButton *>(caption) || qobject_cast<QLabel *>(caption)))
                    continue;
                ++checked;
                // A caption is whole when it has at least the width it asks for.
                QVERIFY2(caption->sizeHint().width() <= caption->width(),
                         qPrintable(QStringLiteral("%1: %2 (%3 wide in %4)")
                                        .arg(QLatin1String(state.state), caption->objectName())
                                        .arg(caption->sizeHint().width())
                                        .arg(caption->width())));
            }
            // Fewer than 18 measured captions would mean the panel lost captions, not that they
            // fit.
            QVERIFY(checked >= 18);
        }
        // The grid keeps its room below the panel.
        QTableWidget *table = stats->grid();
        // After all the states the panel may have grown, yet the grid must still hold 18 rows.
        QVERIFY(table->viewport()->height() / table->verticalHeader()->defaultSectionSize() >= 18);
    }

    // Every navigation caption fits the bar, on two lines where it must.
    void navigationCaptionsFit()
    {
        const auto frm = atOfficeSize();
        QVERIFY(frm);
        frm->navBar()->setActivePanel(frm->navBar()->panel(QStringLiteral("NavBarSettings")));
        // Forced visible, so its long caption is measured even though the clerk's rights would
        // hide it.
        action(frm.get(), QStringLiteral("AsteriskSettingAction"))->setVisible(true);
        QCoreApplication::processEvents();
        int checked = 0;
        // The pattern takes only the navigation buttons, whose names end in ActionButton.
        for (QToolButton *b : frm->navBar()->findChildren<QToolButton *>(QRegularExpression(QStringLiteral("ActionButton$")))) {
            if (!b->isVisible())
                continue;
            ++checked;
            // Inside the bar, not cut off by its edge ...
            const QRect at(b->mapTo(frm->navBar(), QPoint()), b->size());
            QVERIFY2(frm->navBar()->rect().contains(at), qPrintable(b->text()));
            // ... and every line inside the button.
            for (const QString &line : b->text().split(u'\n'))
                QVERIFY2(b->fontMetrics().horizontalAdvance(line) <= b->width() - 6,
                         qPrintable(QStringLiteral("%1: %2 in %3").arg(line).arg(b->fontMetrics().horizontalAdvance(line)).arg(b->width())));
        }
        // At least five buttons must have been measured, so an empty panel cannot pass.
        QVERIFY(checked >= 5);
        // The command keeps its one-line caption for menus.
        QCOMPARE(action(frm.get(), QStringLiteral("AsteriskSettingAction"))->text(), QStringLiteral("تنظیمات ارتباط با Asterisk"));
    }

    void exitFlow_data()
    {
        QTest::addColumn<bool>("commandLine");   // signed in from the command line
        QTest::addColumn<bool>("exitPassword"); // "EnterPassInExit"
        // Steps are separated by commas: ok, cancel, login-cancel, or user/password typed into the
        // exit password window.
        QTest::addColumn<QString>("script");    // what the user does, step by step
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("noticesOff");
        const QString question = QStringLiteral("آیا میخواهید خارج شوید؟");
        const QString wrong = QStringLiteral("كلمه رمز و یا شناسه كاربری صحیح نمی باشد.");
        // A command-line sign-in closes at once, with no question, no notice hidden and no
        // sign-out entry.
        QTest::newRow("command line: no question") << true << true << "" << true << QStringList{} << 0;
        QTest::newRow("question cancelled") << false << false << "cancel" << false << QStringList{question} << 0;
        // Confirming the question hides the call notice once, before any exit password is asked.
        QTest::newRow("question confirmed") << false << false << "ok" << true << QStringList{question} << 1;
        QTest::newRow("password window cancelled") << false << true << "ok,login-cancel" << false << QStringList{question} << 1;
        // A wrong password brings the credential message, which the trailing ok dismisses; then
        // the exit window is cancelled and the main window stays open.
        QTest::newRow("wrong password") << false << true << "ok,clerk/nope,ok" << false << QStringList{question, wrong} << 1;
        QTest::newRow("another user's password")
            << false << true << "ok,other/" + OtherPassword + ",ok" << false << QStringList{question, wrong} << 1;
        // No trailing ok: the right password closes the exit window without a message.
        QTest::newRow("own password") << false << true << "ok,clerk/" + Password << true << QStringList{question} << 1;
    }

    void exitFlow()
    {
        QFETCH(bool, commandLine);
        QFETCH(bool, exitPassword);
        QFETCH(QString, script);
        QFETCH(bool, closed);
        QFETCH(QStringList, messages);
        QFETCH(int, noticesOff);

        // Cleared so the sign-out count below is 0 or 1 for this row alone.
        TestDb::exec(QStringLiteral("DELETE FROM logging"));
        // Whether closing asks for the exit password after the question.
        WriteRegBool(QStringLiteral("EnterPassInExit"), exitPassword);
        ModalScript modal;
        // Empty parts are skipped, so the command-line row's empty script adds no step.
        for (const QString &step : script.split(u',', Qt::SkipEmptyParts)) {
            if (step == QLatin1String("ok")) {
                modal.add(modal.ok());
            } else if (step == QLatin1String("cancel")) {
                modal.add(modal.cancel());
            } else if (step == QLatin1String("login-cancel")) {
                modal.add([](QWidget *w) { static_cast<TLoginFrm *>(w)->CancelBtnClick(); });
            } else { // "user/password": type, try, and close the window if it stays open
                // The user is the text before the first slash and the password all the rest, so a
                // password holding a slash stays whole.
                const QString user = step.section(u'/', 0, 0), password = step.section(u'/', 1);
                modal.add([user, password](QWidget *w) {
                    child<QLineEdit>(w, QStringLiteral("EditUserID"))->setText(user);
                    child<QLineEdit>(w, QStringLiteral("EditPassword"))->setText(password);
                    child<QPushButton>(w, QStringLiteral("OKBtn"))->click();
                    // A wrong entry leaves the window open after its message has been answered by
                    // the next step, so it is cancelled here and the flow can end.
                    if (w->isVisible())
                        static_cast<TLoginFrm *>(w)->CancelBtnClick();
                });
            }
        }

        FakeLivePage live;
        const QStringList arguments = commandLine ? QStringList{QStringLiteral("clerk"), QStringLiteral("x")} : QStringList{};
        TMainFrm frm(arguments);
        frm.setLivePage(&live);
        frm.show();
        // close returns false when the question or the exit password stops the closing.
        QVERIFY(frm.close() == closed);
        QVERIFY(modal.finished());
        QVERIFY2(modal.unexpected.isEmpty(), qPrintable(modal.unexpected.join(u',')));
        QCOMPARE(modal.messageTexts(), messages);
        QCOMPARE(live.noticesOff, noticesOff);
        // A sign-out entry is logged only for a real closing after an interactive sign-in.
        QCOMPARE(ProgramFixture::logEntries(m_pid, 400, 1), closed && !commandLine ? 1 : 0);
        // Whatever was typed at the exit password, the session keeps its user.
        QCOMPARE(CurUser->Pid, m_pid);
        QCOMPARE(CurUser->UserID, QStringLiteral("clerk"));
        // Leaving asks for the English keyboard.
        if (closed && !commandLine)
            QCOMPARE(KeyboardSwitcher::lastRequest(), KeyboardSwitcher::EnglishUS);
    }

    // The capture-service commands against a replaceable systemctl.
    void serviceCommands()
    {
        // Every systemctl call except the state query, in order, as its arguments joined with
        // spaces.
        QStringList calls;
        // What the state query answers, changed by the test to follow the service.
        QString activeState = QStringLiteral("inactive");
        int failing = -1; // the call (by position) that fails, -1 none
        ServiceController::setRunner([&](const QStringList &args) {
            ServiceController::Result r;
            r.finished = true;
            // State queries are not recorded and always succeed, so recorded positions count only
            // commands.
            if (args.value(0) == QLatin1String("show")) { // the state query
                r.exitCode = 0;
                r.output = "LoadState=loaded\nActiveState=" + activeState.toUtf8() + "\n";
                return r;
            }
            calls << args.join(u' ');
            // A command fails when its position equals failing: with failing 1, daemon-reload at 0
            // succeeds and enable at 1 fails.
            r.exitCode = calls.size() - 1 == failing ? 1 : 0;
            r.errorOutput = r.exitCode ? "Access denied" : "";
            return r;
        });
        // The service program is expected in the test binary's own folder.
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(TMainFrm::ServiceProgram);
        // Removed first, so the first install finds no program.
        QFile::remove(program);
        // No recorded state, so the window offers install and not uninstall.
        Settings::writeString(Settings::Scope::System, QStringLiteral("ServiceStatus"), QString());

        TMainFrm frm;
        QAction *install = action(&frm, QStringLiteral("InstallServiceAction"));
        QAction *remove = action(&frm, QStringLiteral("UnInstallServiceAction"));
        QAction *start = action(&frm, QStringLiteral("StartAction"));
        QAction *stop = action(&frm, QStringLiteral("EndAction"));
        QVERIFY(install->isVisible() && !remove->isVisible()); // no recorded state

        const QString installFailed = QStringLiteral("نصب سرویس انجام نشد.");
        {   // No service program beside this one: nothing is registered.
            ModalScript modal;
            modal.add(modal.ok());
            install->trigger();
            QCOMPARE(modal.messageTexts(), QStringList{installFailed});
            QVERIFY(calls.isEmpty());
            QVERIFY(install->isVisible());
            QCOMPARE(ReadServiceRegString(QStringLiteral("ServiceStatus")), QString());
        }
        QFile service(program);
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.close();
        // An empty file with owner execute permission is enough for install to go on.
        service.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {   // systemctl refuses to enable it: reported, not recorded.
            // The calls are still empty, so position 1 is the enable after daemon-reload.
            failing = 1;
            ModalScript modal;
            modal.add(modal.ok());
            install->trigger();
            QCOMPARE(modal.messageTexts(), QStringList{installFailed});
            QCOMPARE(ReadServiceRegString(QStringLiteral("ServiceStatus")), QString());
            QVERIFY(install->isVisible());
        }
        calls.clear();
        failing = -1;
        install->trigger();
        // A successful install reloads systemd before enabling the unit, and records Installed.
        QCOMPARE(calls, QStringList({"daemon-reload", "enable -- VelmoraTirvantaService.service"}));
        QCOMPARE(ReadServiceRegString(QStringLiteral("ServiceStatus")), QStringLiteral("Installed"));
        QVERIFY(!install->isVisible() && remove->isVisible());
        QFile unit(ServiceSetup::unitFilePath(TMainFrm::ServiceName));
        QVERIFY(unit.open(QIODevice::ReadOnly));
        // The unit starts the program by its path in quotes.
        QVERIFY(QString::fromUtf8(unit.readAll()).contains(QStringLiteral("ExecStart=\"") + program + u'"'));
        unit.close();

        // Start: the state shown is what systemd says afterwards.
        calls.clear();
        // Set before the command, because the status panel shows what the state query answers
        // after the call, not what was asked for.
        activeState = QStringLiteral("active");
        start->trigger();
        QCOMPARE(calls, QStringList{"start -- VelmoraTirvantaService.service"});
        QCOMPARE(frm.panelText(3), QStringLiteral("وضعیت: ارتباط با دستگاه"));
        QVERIFY(!start->isEnabled() && stop->isEnabled());
        {   // A stop that is refused is reported; the service still runs.
            calls.clear();
            // Stop is the first recorded call, so it is the one that fails.
            failing = 0;
            ModalScript modal;
            modal.add(modal.ok());
            stop->trigger();
            QCOMPARE(modal.messageTexts(), QStringList{QStringLiteral("قطع سرویس انجام نشد.")});
            // The state stays active, so the panel and the commands still show a running service.
            QCOMPARE(frm.panelText(3), QStringLiteral("وضعیت: ارتباط با دستگاه"));
            QVERIFY(!start->isEnabled() && stop->isEnabled());
        }
        calls.clear();
        failing = -1;
        activeState = QStringLiteral("inactive");
        stop->trigger();
        QCOMPARE(calls, QStringList{"stop -- VelmoraTirvantaService.service"});
        QCOMPARE(frm.panelText(3), QStringLiteral("وضعیت: قطع ارتباط"));
        QVERIFY(start->isEnabled() && !stop->isEnabled());

        calls.clear();
        remove->trigger();
        // Uninstall disables before reloading, deletes the unit file and records UnInstalled.
        QCOMPARE(calls, QStringList({"disable -- VelmoraTirvantaService.service", "daemon-reload"}));
        QVERIFY(!unit.exists());
        QCOMPARE(ReadServiceRegString(QStringLiteral("ServiceStatus")), QStringLiteral("UnInstalled"));
        QVERIFY(install->isVisible() && !remove->isVisible());

        // A window created later takes the recorded state.
        Settings::writeString(Settings::Scope::System, QStringLiteral("ServiceStatus"), QStringLiteral("Installed"));
        // The recorded state is read when a window is built: Installed shows uninstall and hides
        // install.
        TMainFrm later;
        QVERIFY(!action(&later, QStringLiteral("InstallServiceAction"))->isVisible());
        QVERIFY(action(&later, QStringLiteral("UnInstallServiceAction"))->isVisible());

        QFile::remove(program);
        // An empty runner stops using the lambda, which refers to this test's locals.
        ServiceController::setRunner({});
    }

    // Errors that reach the event loop: two connection failures get their
    // Persian messages, anything else the standard error box.
    void errorHandler_data()
    {
        // The kind chooses what the queued callback throws.
        QTest::addColumn<int>("kind"); // 0 cannot connect, 1 connection broken, 2 database error, 3 other
        QTest::addColumn<QString>("message");
        QTest::newRow("cannot connect") << 0
            << QStringLiteral("خطا در اتصال به بانک اطلاعاتی. لطفا پس از چک کردن تجهیزات ارتباطی مجددا عملیات خود را تکرار نموده و یا از برنامه خارج و مجددا وارد برنامه شوید.");
        QTest::newRow("connection broken") << 1 << QStringLiteral("ارتباط با سرور مختل گردید. تجهیزات ارتباطی خود را چک نمایید.");
        // A database error shows its own text as the message.
        QTest::newRow("database error") << 2 << QStringLiteral("relation does not exist");
        QTest::newRow("other error") << 3 << QStringLiteral("something else");
    }

    // An exception thrown from a queued callback reaches the application's error handling, which
    // must show the message and clear the busy cursor set just before.
    void errorHandler()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        TMainFrm frm;
        ModalScript modal;
            modal.add(modal.ok());
        // Set so the test can check the handler puts the cursor back.
        BusyCursor();
        // Runs on the next pass of the event loop, which QTRY_VERIFY spins below.
        QTimer::singleShot(0, &frm, [kind, message] {
            switch (kind) {
            case 0: throw DbError(DbError::Kind::Connection, QStringLiteral("could not connect"), QStringLiteral("08001"));
            case 1: throw DbError(DbError::Kind::Connection, QStringLiteral("server closed the connection"), QStringLiteral("08006"));
            case 2: throw DbError(DbError::Kind::Database, message, QStringLiteral("42P01"));
            default: throw std::runtime_error(message.toStdString());
            }
        });
        QTRY_VERIFY(modal.finished());
        QCOMPARE(modal.messageTexts(), QStringList{message});
        // The two connection failures use the stop icon; other errors are not checked for theirs.
        if (kind < 2)
            QCOMPARE(modal.messages.first().icon, 3); // stop icon
        QVERIFY(!AppCursor::isBusy());
    }

    void helpAndWebSite()
    {
        QList<QUrl> opened;
        // URLs are recorded and reported as opened, so no browser or viewer starts.
        Opener::setHandler([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QTemporaryDir dir;
        const QString start = QDir::currentPath();
        // The start-up folder is read when the window is built, so it is changed just for the
        // construction and restored at once.
        QDir::setCurrent(dir.path()); // the start-up folder holds the help file
        TMainFrm frm;
        QDir::setCurrent(start);
        QCOMPARE(AppDir, dir.path());
        action(&frm, QStringLiteral("HelpAction"))->trigger();
        // With no help file present, the help command opens nothing and shows nothing.
        QVERIFY(opened.isEmpty()); // no help file: nothing happens
        QFile help(dir.filePath(TMainFrm::HelpFileName));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        action(&frm, QStringLiteral("HelpAction"))->trigger();
        action(&frm, QStringLiteral("ViewSiteAction"))->trigger();
        // Help opens the local file, and the site command opens the fixed web address, in that
        // order.
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(help.fileName()), QUrl(TMainFrm::WebSiteAddress)}));
        Opener::setHandler({});
    }

    void hideWithoutNotificationArea()
    {
        // The two arguments make this a command-line sign-in, so the window ends with no exit
        // question.
        TMainFrm frm({QStringLiteral("a"), QStringLiteral("b")});
        frm.show();
        // No notification area here: hiding would leave no way back, so it minimises.
        action(&frm, QStringLiteral("HideAppAction"))->trigger();
        // The window stays visible but minimised, and the show command restores it.
        QVERIFY(frm.isVisible());
        QVERIFY(frm.isMinimized());
        action(&frm, QStringLiteral("ShowAppAction"))->trigger();
        QVERIFY(!frm.isMinimized());
    }
};

int main(int argc, char *argv[])
{
    // The environment is isolated before the application object exists, and modal watching starts
    // only after it does.
    TestEnvironment::isolate();
    TApplication app(argc, argv);
    TestEnvironment::watchModals();
    TstMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
