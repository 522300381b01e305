// Excel export through the main window's command, read back from the written
// file: the search grid's eleven columns, every column of the statistics and
// survey grids, row numbers as numbers and everything else as strings, and
// the paths that write nothing or fail.
#include "AppCursor.h"
#include "Clock.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "MainUnit.h"
#include "ModalScript.h"
#include "MsgKinds.h"
#include "Opener.h"
#include "PrivateDir.h"
#include "ProgramFixture.h"
#include "SearchCallsModel.h"
#include "SearchPage.h"
#include "StatsPage.h"
#include "TestDb.h"
#include "UnitSysParams.h"
#include "XlsxContent.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// Fixed moment that initTestCase pins the clock to. Searches below are built from it: one day back
// to now for the single call, and eight to nine days back for an empty result.
const QDateTime Now(QDate(2024, 5, 14), QTime(10, 20, 30));
// Expected first sheet row of the search export, in column order. Tests take a sheet column from
// it with indexOf plus one, because sheet columns count from 1.
const QStringList SearchHeadings = {"ردیف",      "تاریخ",      "ساعت",       "کد داخلی", "نام داخلی", "پورت شهری",
                                    "شماره خط", "شماره تلفن", "مدت مکالمه", "نوع",      "هزینه"};

} // namespace

// Every slot drives the one TMainFrm built in initTestCase, so grids and the current page carry
// over between tests. Each test therefore fills its grid and shows its page before triggering the
// command.
class TstExcelExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainFrm> frm;
    // URLs the export handed to the opener, recorded by the handler set in initTestCase. It is
    // cleared before each trigger so that its size counts one command's opens.
    QList<QUrl> opened;
    // Returned by the fake opener as its result. init resets it to true, and only openerFails sets
    // it to false.
    bool openerWorks = true;

    QTabWidget *pager() { return frm->findChild<QTabWidget *>(QStringLiteral("AdvOfficePager1")); }
    void show(const char *page) { pager()->setCurrentWidget(frm->findChild<QWidget *>(QLatin1String(page))); }
    QStringList exports()
    {
        // Gives names only, without the directory, so callers that read or remove a file prepend
        // PrivateDir::path() themselves.
        return QDir(PrivateDir::path()).entryList({QStringLiteral("export-*.xlsx")}, QDir::Files);
    }
    // Runs the command; the workbook it opened, read back.
    XlsxContent exportShown()
    {
        opened.clear();
        frm->findChild<QAction *>(QStringLiteral("ExportExcelAction"))->trigger();
        // Anything but exactly one opened URL gives a default XlsxContent, so the caller's checks
        // on ok or rowCount fail instead of reading some other file.
        if (opened.size() != 1)
            return {};
        return XlsxContent::read(opened.first().toLocalFile());
    }
    // Fills a plain grid: headings, then rows of "r,c" texts.
    static void fill(QTableWidget *g, const QStringList &headings, int rows)
    {
        // The same grid object is reused across tests, so headings and items left by an earlier
        // fill are dropped first.
        g->clear();
        g->setColumnCount(int(headings.size()));
        g->setHorizontalHeaderLabels(headings);
        g->setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            // Column 0 holds only the 1-based row number, which the export is expected to write as
            // a number. Other cells get "row,column": for example, index 2 and column 3 give
            // "3,3".
            g->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
            for (int c = 1; c < headings.size(); ++c)
                g->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1,%2").arg(r + 1).arg(c)));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        ProgramFixture::isolate();
        TestDb::create(QStringLiteral("excelexport"));
        // All three seeded calls are dated on this day, so the report of today's calls finds them.
        Clock::setFixed(Now);
        // These globals and the current user must exist before the window is built at the end of
        // this method.
        if (!ImageModule)
            ImageModule = new TImageModule;
        SysParams = new TSysParams;
        CreateCurrentUser();
        // Extension 101's name "=1+1" checks that formula-like text is written as a string. Call
        // 1's cost 12500 checks grouping. Call 2 is the only row with call type 0.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
            INSERT INTO extension (extensionname, extensioncode, extensioncatid) VALUES ('=1+1', 101, 1), ('فروش', 102, 1);
            INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
            INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES ('خط یک', 1, '02155550001', 1);
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command) VALUES
                (1, '2024-05-14 08:00:05', 101, '02188776655', 125, 12500, 1, 1, ''),
                (2, '2024-05-14 09:00:00', 102, '09121234567', 60, 0, 1, 0, ''),
                (3, '2024-05-14 10:00:00', 101, '102', 30, 0, 0, 2, '');
        )SQL"));
        // Stands in for opening the workbook in another program: it records the URL and reports
        // openerWorks as its success.
        Opener::setHandler([this](const QUrl &url) {
            opened.append(url);
            return openerWorks;
        });
        frm = std::make_unique<TMainFrm>();
    }

    void cleanupTestCase()
    {
        // Teardown runs in reverse of setup: the window goes first, while the handler and clock it
        // may use still stand.
        frm.reset();
        Opener::setHandler({});
        Clock::reset();
    }

    void init()
    {
        openerWorks = true;
        // Removes workbooks left by earlier tests, so exports() sees only this test's file.
        for (const QString &f : exports())
            QFile::remove(PrivateDir::path() + f);
    }

    void searchGridKeepsElevenColumns()
    {
        frm->findChild<QAction *>(QStringLiteral("ReportCallsTodayAction"))->trigger();
        auto *search = frm->findChild<SearchPage *>();
        QCOMPARE(search->model()->callCount(), 3);
        const XlsxContent sheet = exportShown();
        QVERIFY(sheet.ok);
        QVERIFY(opened.first().toLocalFile().startsWith(PrivateDir::path()));
        // One heading row plus the three seeded calls.
        QCOMPARE(sheet.rowCount, 4);
        QCOMPARE(sheet.columnCount, 11);
        QCOMPARE(sheet.row(1), SearchHeadings);
        const int costs = int(SearchHeadings.indexOf(QStringLiteral("هزینه"))) + 1;
        const int names = int(SearchHeadings.indexOf(QStringLiteral("نام داخلی"))) + 1;
        for (int r = 2; r <= 4; ++r) {
            // The row-number column is written with the numeric kind "n"; sheet row 2 holds 1.
            QCOMPARE(sheet.cell(r, 1).kind, QStringLiteral("n"));
            QCOMPARE(sheet.cell(r, 1).text, QString::number(r - 1));
            // Each cell as the grid shows it, in the grid column the heading names.
            const int grid[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 12};
            for (int c = 2; c <= 11; ++c) {
                const QString shown = search->model()->cellText(r - 2, grid[c - 2]);
                QCOMPARE(sheet.cell(r, c).text, shown);
                // Only cells with text must be strings; the kind of an empty cell is not checked.
                if (!shown.isEmpty())
                    QCOMPARE(sheet.cell(r, c).kind, QStringLiteral("s"));
            }
        }
        const int first = search->model()->callId(0) == 1 ? 2 : 3; // the first call's row, whatever the order
        // The cost appears grouped, as the grid shows it, and not as the raw 12500.
        QCOMPARE(sheet.cell(first, costs).text, QStringLiteral("12,500"));
        QCOMPARE(sheet.cell(first, names).text, QStringLiteral("=1+1"));
        // The name text "=1+1" is stored as a plain string, not a formula.
        QVERIFY(!sheet.cell(first, names).formula);
        // The export must give back the busy cursor it takes.
        QVERIFY(!AppCursor::isBusy());
    }

    // A result of one call is exported (the blank row of an empty result is not).
    void oneRowIsExported()
    {
        auto *search = frm->findChild<SearchPage *>();
        // The call type 0 filter over the last day selects only call 2, extension 102.
        QVERIFY(search->LoadSearchResults(Now.addDays(-1), Now, QStringLiteral("(C.CallType = 0)")));
        QCOMPARE(search->model()->callCount(), 1);
        show("opReports");
        const XlsxContent sheet = exportShown();
        // A heading row plus one call. Sheet column 4 is the extension code heading, so it reads
        // 102.
        QCOMPARE(sheet.rowCount, 2);
        QCOMPARE(sheet.cell(2, 4).text, QStringLiteral("102"));
    }

    // Modes 2 and 3: every column, the first holding the row numbers under the grid's first heading.
    void everyColumnOfStatsAndSurvey_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("statistics") << QStringLiteral("opStatsReports");
        QTest::newRow("survey") << QStringLiteral("opSurveyReports");
    }
    void everyColumnOfStatsAndSurvey()
    {
        QFETCH(QString, page);
        QWidget *tab = frm->findChild<QWidget *>(page);
        // The statistics grid comes from its page object. The survey grid is looked up by the
        // object name that the export also uses.
        QTableWidget *g = page == u"opStatsReports" ? frm->findChild<StatsPage *>()->grid()
                                                    : tab->findChild<QTableWidget *>(QStringLiteral("AdvGridReportSurvey"));
        if (!g) { // the traffic page's grid, as it will stand there
            g = new QTableWidget(tab);
            g->setObjectName(QStringLiteral("AdvGridReportSurvey"));
        }
        // The fourth heading looks like a formula; the check below that reads sheet row 1, column
        // 4 asserts it stays text.
        const QStringList headings = {"شماره", "نام داخلی", "هزینه مکالمه", "=SUM(A1:A2)", "مدت"};
        fill(g, headings, 10);
        pager()->setCurrentWidget(tab);
        const XlsxContent sheet = exportShown();
        QVERIFY(sheet.ok);
        // Ten filled rows plus the heading row.
        QCOMPARE(sheet.rowCount, 11);
        QCOMPARE(sheet.columnCount, 5);
        QCOMPARE(sheet.row(1), headings);
        QVERIFY(!sheet.cell(1, 4).formula);
        for (int r = 2; r <= 11; ++r) {
            QCOMPARE(sheet.cell(r, 1).kind, QStringLiteral("n"));
            QCOMPARE(sheet.cell(r, 1).text, QString::number(r - 1));
            QCOMPARE(sheet.cell(r, 3).kind, QStringLiteral("s"));
            // Sheet row r, column 3 holds grid cell "r-1,2"; row 2 gives "1,2".
            QCOMPARE(sheet.cell(r, 3).text, QStringLiteral("%1,2").arg(r - 1));
        }
    }

    // Nothing to export: the message, no file, nothing opened.
    void nothingToExport_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("empty search") << QStringLiteral("opReports");
        QTest::newRow("empty statistics") << QStringLiteral("opStatsReports");
    }
    void nothingToExport()
    {
        QFETCH(QString, page);
        // No seeded call falls eight to nine days back, so the result is empty.
        if (page == u"opReports")
            QVERIFY(frm->findChild<SearchPage *>()->LoadSearchResults(Now.addDays(-9), Now.addDays(-8), QString()));
        else
            fill(frm->findChild<StatsPage *>()->grid(), {"", "الف"}, 1), frm->findChild<StatsPage *>()->grid()->clearContents();
        pager()->setCurrentWidget(frm->findChild<QWidget *>(page));
        // Answers OK to the one message the command shows and records it for the checks below.
        ModalScript modal;
        modal.add(modal.ok());
        opened.clear();
        frm->findChild<QAction *>(QStringLiteral("ExportExcelAction"))->trigger();
        QCOMPARE(modal.messages.size(), 1);
        QCOMPARE(modal.messages[0].text, QStringLiteral("اطلاعاتی جهت تهیه فایل اکسل وجود ندارد."));
        QCOMPARE(modal.messages[0].icon, IconStop);
        QCOMPARE(modal.messages[0].buttons, MsgOkOnly);
        QVERIFY(opened.isEmpty());
        QVERIFY(exports().isEmpty());
    }

    void openerFails()
    {
        fill(frm->findChild<StatsPage *>()->grid(), {"", "الف"}, 2);
        show("opStatsReports");
        // The fake opener now reports failure, while the workbook is still written.
        openerWorks = false;
        ModalScript modal;
        modal.add(modal.ok());
        exportShown();
        QCOMPARE(modal.messages.size(), 1);
        QCOMPARE(modal.messages[0].icon, IconError);
        QVERIFY(!AppCursor::isBusy());
        // The workbook is complete and the message tells where it is.
        QCOMPARE(exports().size(), 1);
        QVERIFY(modal.messages[0].text.contains(exports().first()));
        // A heading row plus the two filled rows: the file was written in full before the open
        // failed.
        QCOMPARE(XlsxContent::read(PrivateDir::path() + exports().first()).rowCount, 3);
    }

    void writeFails()
    {
        QTableWidget *g = frm->findChild<StatsPage *>()->grid();
        fill(g, {"", "الف"}, 2);
        g->item(1, 1)->setText(QString(40000, QLatin1Char('x'))); // more than a cell holds
        show("opStatsReports");
        ModalScript modal;
        modal.add(modal.ok());
        opened.clear();
        frm->findChild<QAction *>(QStringLiteral("ExportExcelAction"))->trigger();
        QCOMPARE(modal.messages.size(), 1);
        QCOMPARE(modal.messages[0].icon, IconError);
        QVERIFY(opened.isEmpty());
        QVERIFY(exports().isEmpty());
        // Hidden files are checked too, so no partial or temporary export file may be left behind.
        QVERIFY(QDir(PrivateDir::path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("export")).isEmpty());
        QVERIFY(!AppCursor::isBusy());
    }

    void otherPagesExportNothing()
    {
        // The export command is triggered on a page not covered by any export test above.
        show("opCallsList");
        ModalScript modal;
        opened.clear();
        frm->findChild<QAction *>(QStringLiteral("ExportExcelAction"))->trigger();
        // No message was shown, and no dialog appeared that the script did not expect.
        QVERIFY(modal.messages.isEmpty() && modal.unexpected.isEmpty());
        QVERIFY(opened.isEmpty());
    }

    // The statistics and survey grids share one menu with the export in it.
    void statsMenuHoldsTheExport()
    {
        QMenu *menu = frm->findChild<QMenu *>(QStringLiteral("PopupMenuSurvey"));
        QVERIFY(menu);
        // value(0) gives null on an empty menu, so a missing entry fails the comparison instead of
        // crashing.
        QCOMPARE(menu->actions().value(0), frm->findChild<QAction *>(QStringLiteral("ExportExcelAction")));
    }
};

QTEST_MAIN(TstExcelExport)
#include "tst_excelexport.moc"
