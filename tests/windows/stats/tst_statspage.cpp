// The statistics page against the real server. The report procedures are
// wrapped in the test database by functions that log what reached the server
// (procedure, bounds, line key) and, for a few report types, answer with
// tables of their own: columns with Persian headers, columns without rows, a
// failure. Periods are checked as the server saw them, with the clock pinned.
#include "TestMain.h"
#include "Clock.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "ModalScript.h"
#include "MsgKinds.h"
#include "ProgramFixture.h"
#include "stats/StatsPage.h"
#include "TestDb.h"
#include "AppCursor.h"
#include "UnitSysParams.h"

#include <QAction>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Tuesday 1403/02/25.
const QDate Tuesday(2024, 5, 14);

// Report types of the wrapped "SP_Calls_GetReports" that answer the test's own tables.
constexpr int BoundsReport = 0;   // one row per call so far: "از", "تا", "شماره"
constexpr int FailingReport = 1;  // raises an error
constexpr int NoRowsReport = 2;   // two columns, no rows

// Renders a date as midnight in the same text form that served() gets from to_char, so bounds
// compare as exact strings; for example, Tuesday gives "2024-05-14 00:00:00".
QString ts(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

} // namespace

// Every test except startsAsDesigned and showCommandBringsThePageAndLoads drives the single page
// built in initTestCase. Selections therefore carry over from test to test, and each test sets the
// report type and period it needs before it loads.
class TstStatsPage : public QObject
{
    Q_OBJECT

    StatsPage *page = nullptr;

    // Looks the button up by object name, so the index is also the report type the wrapped
    // procedure receives for types 0 to 2; a missing name gives null and the first use crashes.
    QRadioButton *type(int i) { return page->findChild<QRadioButton *>(QStringLiteral("rbStatsReportType%1").arg(i)); }
    QRadioButton *period(int i)
    {
        return page->findChild<QRadioButton *>(QStringLiteral("rbStatsReportDuration%1").arg(i));
    }
    // Month item 0 is the empty choice, and items 1 to 12 are the months (startsAsDesigned expects
    // 13 items).
    QComboBox *month() { return page->findChild<QComboBox *>(QStringLiteral("cbMonth")); }
    QLineEdit *edit(const char *name) { return page->findChild<QLineEdit *>(QLatin1String(name)); }
    // Reads the box's own hidden flag, so the answer does not depend on how its parents are shown.
    bool boxShown(const char *name) { return !page->findChild<QGroupBox *>(QLatin1String(name))->isHidden(); }
    // Selects an item without its click (no load).
    void choose(QRadioButton *r)
    {
        // While the blocker lives, the group reports no change; it re-enables the group's signals
        // when b goes out of scope at the end of the method.
        QSignalBlocker b(r->group());
        r->setChecked(true);
    }

    // What reached the server since the last call: "proc|start|end|key".
    QStringList served()
    {
        // Rows come back in call order; coalesce turns a null key (as in the row inserted by
        // gridFromTheResultsColumns) into an empty last field.
        const QStringList rows = TestDb::rows(QStringLiteral(
            "SELECT proc, to_char(s, 'YYYY-MM-DD HH24:MI:SS'), to_char(e, 'YYYY-MM-DD HH24:MI:SS'), coalesce(k::text, '') "
            "FROM served ORDER BY n"));
        // Clearing the log makes each call return only what happened since the previous call.
        // RESTART IDENTITY sets n back to 1, which the "شماره" column of the bounds report depends
        // on.
        TestDb::exec(QStringLiteral("TRUNCATE served RESTART IDENTITY"));
        return rows;
    }
    QStringList headers()
    {
        QStringList h;
        QTableWidget *g = page->grid();
        for (int c = 0; c < g->columnCount(); ++c)
            h << (g->horizontalHeaderItem(c) ? g->horizontalHeaderItem(c)->text() : QString());
        return h;
    }
    QStringList row(int r)
    {
        QStringList cells;
        QTableWidget *g = page->grid();
        for (int c = 0; c < g->columnCount(); ++c)
            cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
        return cells;
    }
    bool gridEmpty()
    {
        // The empty state the page is expected to show: exactly one row, with all its cells and
        // all headers blank. The column count is not checked here; callers compare it themselves.
        return page->grid()->rowCount() == 1 && row(0).join(QString()).isEmpty()
            && headers().join(QString()).isEmpty();
    }
    // Answers the pick-one list with the row whose title is `title` (or cancels).
    ModalScript::Step pick(const QString &title, const QString &header = {})
    {
        // Captures title and header by value, because the step runs later, when the modal list
        // opens, after pick has returned.
        return [title, header](QWidget *w) {
            auto *list = w->findChild<QTableWidget *>(QStringLiteral("AdvGridList"));
            // A failed QVERIFY or QCOMPARE here leaves only the lambda. The failure is still
            // recorded against the running test.
            QVERIFY(list);
            if (!header.isEmpty())
                QCOMPARE(list->horizontalHeaderItem(1)->text(), header);
            if (title.isEmpty()) {
                w->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
                return;
            }
            // Needs an exact match of the whole "code - name" text. When several cells match, the
            // first one decides the row.
            const auto found = list->findItems(title, Qt::MatchExactly);
            QVERIFY2(!found.isEmpty(), qPrintable(title));
            list->setCurrentCell(found.first()->row(), 1);
            w->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        };
    }

private Q_SLOTS:
    // Runs once. It builds the database, pins the clock, sets the globals and the seed data, wraps
    // the report procedures, and builds the page last.
    void initTestCase()
    {
        TestDb::create(QStringLiteral("statspage"));
        Clock::setFixed(QDateTime(Tuesday, QTime(10, 20, 30)));
        // The image module is kept when it already exists. SysParams is always replaced, with the
        // current year that monthly periods read.
        if (!ImageModule)
            ImageModule = new TImageModule;
        SysParams = new TSysParams;
        SysParams->CurYear = QStringLiteral("1403");
        // Sets up two extensions (101, 102), one trunk (code 1) and two calls costing 500 and
        // 9000. Each wrapper first logs its call into served. Report type 0 then selects served
        // itself, including the row just logged, and other types fall through to the renamed real
        // procedure. SECURITY DEFINER with a fixed search_path lets the application login write to
        // served.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
            INSERT INTO extension (extensionname, extensioncode, extensioncatid)
                VALUES ('فروش', 101, 1), ('انبار', 102, 1);
            INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
            INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES ('خط یک', 1, '02155550001', 1);
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype) VALUES
                (1, '2024-05-14 08:00', 101, '02188776655', 60, 500, 1, 1),
                (2, '2024-05-14 09:00', 102, '02188776656', 60, 9000, 1, 1);

            CREATE TABLE served (n serial, proc text, s timestamp, e timestamp, k integer);
            ALTER FUNCTION "SP_Calls_GetReports"(timestamp, timestamp, integer) RENAME TO real_get_reports;
            CREATE FUNCTION "SP_Calls_GetReports"("@StartDate" timestamp, "@EndDate" timestamp, "@ReportType" integer)
            RETURNS refcursor LANGUAGE plpgsql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
            DECLARE cur refcursor;
            BEGIN
                INSERT INTO served (proc, s, e, k) VALUES ('reports', "@StartDate", "@EndDate", "@ReportType");
                IF "@ReportType" = 0 THEN
                    OPEN cur FOR SELECT to_char(s, 'YYYY-MM-DD HH24:MI:SS') AS "از", to_char(e, 'YYYY-MM-DD HH24:MI:SS') AS "تا",
                                        n AS "شماره" FROM served ORDER BY n;
                    RETURN cur;
                ELSIF "@ReportType" = 1 THEN
                    RAISE EXCEPTION 'report failed';
                ELSIF "@ReportType" = 2 THEN
                    OPEN cur FOR SELECT 1 AS "الف", 2 AS "ب" WHERE false;
                    RETURN cur;
                END IF;
                RETURN real_get_reports("@StartDate", "@EndDate", "@ReportType");
            END $$;
            ALTER FUNCTION "SP_Calls_GetStatsReport_ByExtension"(timestamp, timestamp, integer) RENAME TO real_by_extension;
            CREATE FUNCTION "SP_Calls_GetStatsReport_ByExtension"("@StartDate" timestamp, "@EndDate" timestamp, "@Extension" integer)
            RETURNS TABLE ("کلید" integer) LANGUAGE plpgsql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
            BEGIN
                INSERT INTO served (proc, s, e, k) VALUES ('extension', "@StartDate", "@EndDate", "@Extension");
                RETURN QUERY SELECT "@Extension";
            END $$;
            ALTER FUNCTION "SP_Calls_GetStatsReport_ByTrunk"(timestamp, timestamp, integer) RENAME TO real_by_trunk;
            CREATE FUNCTION "SP_Calls_GetStatsReport_ByTrunk"("@StartDate" timestamp, "@EndDate" timestamp, "@Trunk" integer)
            RETURNS TABLE ("کلید" integer) LANGUAGE plpgsql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
            BEGIN
                INSERT INTO served (proc, s, e, k) VALUES ('trunk', "@StartDate", "@EndDate", "@Trunk");
                RETURN QUERY SELECT "@Trunk";
            END $$;
            GRANT EXECUTE ON FUNCTION "SP_Calls_GetReports"(timestamp, timestamp, integer),
                "SP_Calls_GetStatsReport_ByExtension"(timestamp, timestamp, integer),
                "SP_Calls_GetStatsReport_ByTrunk"(timestamp, timestamp, integer) TO PUBLIC;
        )SQL"));
        // The 1280-pixel width gives longLineNameShowsItsStart room to show a long line name
        // whole.
        page = new StatsPage;
        page->resize(1280, 700);
        page->show();
    }

    void cleanupTestCase()
    {
        delete page;
        Clock::reset();
    }

    void init()
    {
        // Puts the clock back to Tuesday morning, because periodBoundsAtTheServer moves it. The
        // call to served() drops whatever the previous test left in the log.
        Clock::setFixed(QDateTime(Tuesday, QTime(10, 20, 30)));
        served();
    }

    void startsAsDesigned()
    {
        // A separate page that is never shown, so its defaults are checked apart from the shared
        // page.
        StatsPage fresh;
        QCOMPARE(fresh.reportType(), 0);
        QCOMPARE(fresh.period(), 0);
        // 13 items: the empty choice at index 0, then the twelve months, so index 12 is the last
        // month.
        QCOMPARE(fresh.findChild<QComboBox *>(QStringLiteral("cbMonth"))->count(), 13);
        QCOMPARE(fresh.findChild<QComboBox *>(QStringLiteral("cbMonth"))->itemText(12), QStringLiteral("12 - اسفند"));
        for (const char *box : {"gbStatsDuration", "gbStatsMonth", "gbLineSelection"})
            QVERIFY(fresh.findChild<QGroupBox *>(QLatin1String(box))->isHidden());
        QCOMPARE(fresh.grid()->rowCount(), 1);
        QStringList menu;
        // A separator is recorded as "-" and any other action by its object name, so the order of
        // the whole menu is checked.
        for (QAction *a : fresh.popupMenu()->actions())
            menu << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(menu, (QStringList {"-", "GroupingAction"})); // the export comes from the frame
        QVERIFY(!fresh.GroupingAction->isVisible());
    }

    // Every period as the server receives it: [start, end).
    void periodBoundsAtTheServer_data()
    {
        // Each row fixes the clock's day, the period item, the month index, the custom dates and
        // the current year, and gives the expected server range [start, end).
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("year"); // the program's current year, which "monthly" reads
        const QString y1403 = QStringLiteral("1403");
        // The week starts on Saturday. On Friday 2024-05-17, "this week" is [2024-05-11,
        // 2024-05-18), and "last week" is [2024-05-04, 2024-05-11) on every day.
        const QDate saturday(2024, 5, 11);
        const char *days[] = {"Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
        for (int i = 0; i < 7; ++i) {
            const QDate today = saturday.addDays(i);
            QTest::addRow("this week on %s", days[i]) << today << 2 << 0 << QString() << QString() << saturday
                                                      << today.addDays(1) << y1403;
            QTest::addRow("last week on %s", days[i]) << today << 3 << 0 << QString() << QString()
                                                      << saturday.addDays(-7) << saturday << y1403;
        }
        // Item 0 is today: [Tuesday, Wednesday). Item 1 is yesterday: [Monday, Tuesday).
        QTest::newRow("today") << Tuesday << 0 << 0 << QString() << QString() << Tuesday << Tuesday.addDays(1) << y1403;
        QTest::newRow("yesterday") << Tuesday << 1 << 0 << QString() << QString() << Tuesday.addDays(-1) << Tuesday << y1403;
        // Month 1 of 1403 runs from 2024-03-20 to 2024-04-20, which is 31 days. Month 7 runs from
        // 2024-09-22 to 2024-10-22, which is 30 days.
        QTest::newRow("month 1") << Tuesday << 4 << 1 << QString() << QString() << QDate(2024, 3, 20) << QDate(2024, 4, 20)
                                 << y1403;
        QTest::newRow("month 7") << Tuesday << 4 << 7 << QString() << QString() << QDate(2024, 9, 22) << QDate(2024, 10, 22)
                                 << y1403;
        // Month 12 ends at the next year's first day: 30 days in 1403, and 29 days in the 1404 row
        // below, where the clock and current year are both moved.
        QTest::newRow("month 12 ends at the new year") << Tuesday << 4 << 12 << QString() << QString()
                                                       << QDate(2025, 2, 19) << QDate(2025, 3, 21) << y1403;
        QTest::newRow("month 12 of 29 days ends at the new year") << QDate(2025, 6, 10) << 4 << 12 << QString() << QString()
                                                                  << QDate(2026, 2, 20) << QDate(2026, 3, 21) << QStringLiteral("1404");
        // A custom range ends at midnight after its last day, so a one-day range from 1403/02/25
        // to 1403/02/25 becomes [2024-05-14, 2024-05-15).
        QTest::newRow("custom, one day, includes it") << Tuesday << 5 << 0 << QStringLiteral("1403/02/25")
                                                      << QStringLiteral("1403/02/25") << Tuesday << Tuesday.addDays(1)
                                                      << y1403;
        // 1402/12/29 is 2024-03-19 and 1403/01/01 is 2024-03-20, so the end bound is 2024-03-21.
        QTest::newRow("custom over a year end") << Tuesday << 5 << 0 << QStringLiteral("1402/12/29")
                                                << QStringLiteral("1403/01/01") << QDate(2024, 3, 19) << QDate(2024, 3, 21)
                                                << y1403;
    }
    void periodBoundsAtTheServer()
    {
        QFETCH(QDate, today);
        QFETCH(int, item);
        QFETCH(int, month);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, year);
        // The clock is set to the day's last second, so any bound that took the time of day would
        // show up as a non-midnight timestamp.
        Clock::setFixed(QDateTime(today, QTime(23, 59, 59)));
        SysParams->CurYear = year;
        // Sets CurYear back to 1403 even when a QCOMPARE below returns early.
        const auto restore = qScopeGuard([] { SysParams->CurYear = QStringLiteral("1403"); });
        // Sets every input, including ones the chosen period ignores, without loading, so
        // LoadStatsReport below makes the only call.
        choose(type(BoundsReport));
        choose(period(item));
        this->month()->setCurrentIndex(month);
        edit("EditStartDate2")->setText(from);
        edit("EditEndDate2")->setText(to);
        QVERIFY(page->LoadStatsReport());
        // Exactly one call, with report type 0 as the key.
        QCOMPARE(served(), QStringList {QStringLiteral("reports|%1|%2|0").arg(ts(start), ts(end))});
    }

    // The grid is the result's own: its headers, numbered rows, centred cells.
    void gridFromTheResultsColumns()
    {
        // The log was cleared in init, so the row inserted below gets n = 1 and a null key, and
        // the load's own row gets n = 2.
        choose(period(0));
        choose(type(BoundsReport));
        TestDb::exec(QStringLiteral("INSERT INTO served (proc, s, e) VALUES ('x', '2024-01-01', '2024-01-02')"));
        QVERIFY(page->LoadStatsReport());
        // Column 0 is the page's row-number column with an empty header; the others are the
        // result's column names, in order.
        QCOMPARE(headers(), (QStringList {QString(), "از", "تا", "شماره"}));
        QTableWidget *g = page->grid();
        // Two rows: the inserted one and the one the wrapper logged for this very call.
        QCOMPARE(g->rowCount(), 2);
        QCOMPARE(row(0), (QStringList {"1", "2024-01-01 00:00:00", "2024-01-02 00:00:00", "1"}));
        QCOMPARE(row(1)[0], QStringLiteral("2"));
        // textAlignment returns an int, so the flag is converted to match it.
        QCOMPARE(g->item(1, 2)->textAlignment(), int(Qt::AlignCenter));
        // Fitted: no cell is cut.
        for (int c = 1; c < g->columnCount(); ++c)
            QVERIFY(g->columnWidth(c) >= g->fontMetrics().horizontalAdvance(g->item(0, c)->text()));

        // Columns but no rows: one empty row, every cell cleared, the columns kept.
        choose(type(NoRowsReport));
        // The no-rows result has two columns, but the grid keeps the four it had before (the row
        // number plus three).
        QVERIFY(page->LoadStatsReport());
        QCOMPARE(g->columnCount(), 4);
        QVERIFY(gridEmpty());
    }

    void failedQuerySaysSo()
    {
        // A successful load first gives the grid content, which the failed load must then clear.
        choose(period(0));
        choose(type(BoundsReport));
        QVERIFY(page->LoadStatsReport());
        // One scripted OK answers the single message box that the failure raises.
        ModalScript modal;
        modal.add(modal.ok());
        // Clicking a report type loads it; choose() would not.
        type(FailingReport)->click();
        QCOMPARE(modal.messages.size(), 1);
        QCOMPARE(modal.messages[0].text, QStringLiteral("تهیه گزارش با خطا روبرو شد و نتیجه ای در دست نیست."));
        QCOMPARE(modal.messages[0].icon, IconError);
        QVERIFY(gridEmpty());
        // The busy cursor must be released on the error path as well.
        QVERIFY(!AppCursor::isBusy());
    }

    // Monthly without a month and custom without dates: a message on every
    // load path, nothing sent, the grid as it was.
    void missingChoices_data()
    {
        // Each row leaves one required choice empty and gives the message expected for it.
        // "custom, no end" fills in only the start date.
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("message");
        const QString noMonth = QStringLiteral("لطفا ماه مورد نظر برای گزارش را انتخاب نمایید.");
        const QString noDate = QStringLiteral("لطفا تاریخ مورد نظر برای گزارش را انتخاب نمایید.");
        QTest::newRow("month") << 4 << QString() << noMonth;
        QTest::newRow("custom, no dates") << 5 << QString() << noDate;
        QTest::newRow("custom, no end") << 5 << QStringLiteral("1403/02/01") << noDate;
    }
    void missingChoices()
    {
        QFETCH(int, item);
        QFETCH(QString, from);
        QFETCH(QString, message);
        // Loads a valid report as a baseline, keeps its first row and clears the log, so any later
        // call or grid change shows up.
        choose(period(0));
        choose(type(BoundsReport));
        QVERIFY(page->LoadStatsReport());
        const QStringList before = row(0);
        served();

        // Picking a period that needs further input only shows its box.
        period(item)->click(); // choosing the period loads nothing
        QVERIFY(served().isEmpty());
        // Index 0 is the empty month, so monthly is left without a month.
        month()->setCurrentIndex(0);
        edit("EditStartDate2")->setText(from);
        edit("EditEndDate2")->clear();

        // Three OK answers, one for each load path tried below: the search action, clicking
        // another report type (3), and clicking back to type 0.
        ModalScript modal;
        for (int i = 0; i < 3; ++i)
            modal.add(modal.ok());
        page->SearchStatsAction->trigger();
        type(3)->click();
        type(BoundsReport)->click();
        // Each path warns once with the same stop icon and a single OK button, and none of them
        // reaches the server or changes the grid.
        QCOMPARE(modal.messages.size(), 3);
        for (const ModalScript::Message &m : modal.messages) {
            QCOMPARE(m.text, message);
            QCOMPARE(m.icon, IconStop);
            QCOMPARE(m.buttons, MsgOkOnly);
        }
        QVERIFY(served().isEmpty());
        QCOMPARE(row(0), before);
        QVERIFY(!AppCursor::isBusy());
    }

    // Items 4 and 5 each show only their own box and load nothing; item 1 hides both boxes and
    // loads once.
    void periodBoxesAndLoads()
    {
        choose(type(BoundsReport));
        period(4)->click();
        QVERIFY(boxShown("gbStatsMonth") && !boxShown("gbStatsDuration"));
        period(5)->click();
        QVERIFY(!boxShown("gbStatsMonth") && boxShown("gbStatsDuration"));
        QVERIFY(served().isEmpty());
        period(1)->click();
        QVERIFY(!boxShown("gbStatsMonth") && !boxShown("gbStatsDuration"));
        QCOMPARE(served().size(), 1);
    }

    // Each kind keeps its own line; with none, an empty grid and nothing sent.
    void linePickPerKind()
    {
        // Type 8 is the extension report. With no line chosen yet, it sends nothing and shows the
        // empty grid.
        choose(period(0));
        type(8)->click();
        QVERIFY(boxShown("gbLineSelection"));
        QVERIFY(served().isEmpty());
        QVERIFY(gridEmpty());
        QCOMPARE(edit("EditSelectedLine")->text(), QString());

        {
            // An empty title cancels the list. The header check confirms the extension list
            // opened.
            ModalScript modal({pick(QString(), QStringLiteral("عنوان خط داخلی"))}); // cancelled
            page->SelectLineAction->trigger();
            QVERIFY(modal.finished());
        }
        QVERIFY(served().isEmpty());
        {
            // Picking a line loads straight away with that line's code as the key.
            ModalScript modal({pick(QStringLiteral("102 - انبار"))});
            page->SelectLineAction->trigger();
            QVERIFY(modal.finished());
        }
        QCOMPARE(edit("EditSelectedLine")->text(), QStringLiteral("102 - انبار"));
        QCOMPARE(served(), QStringList {QStringLiteral("extension|%1|%2|102").arg(ts(Tuesday), ts(Tuesday.addDays(1)))});
        // The extension wrapper answers with one column holding its key, so the row is the row
        // number and 102.
        QCOMPARE(row(0), (QStringList {"1", "102"}));

        // The trunk report does not take the extension's key.
        type(9)->click();
        // Type 9 (trunks) starts without a line even though an extension was picked, and so it
        // loads nothing.
        QCOMPARE(edit("EditSelectedLine")->text(), QString());
        QVERIFY(served().isEmpty());
        QVERIFY(gridEmpty());
        {
            // The trunk list has its own header; the trunk with code 1 is sent as key 1.
            ModalScript modal({pick(QStringLiteral("1 - خط یک"), QStringLiteral("عنوان خط شهری"))});
            page->SelectLineAction->trigger();
            QVERIFY(modal.finished());
        }
        QCOMPARE(served(), QStringList {QStringLiteral("trunk|%1|%2|1").arg(ts(Tuesday), ts(Tuesday.addDays(1)))});

        // Back to the extension report: its own line again.
        type(8)->click();
        QCOMPARE(edit("EditSelectedLine")->text(), QStringLiteral("102 - انبار"));
        // Going back reloads with the remembered extension 102, not the trunk's 1.
        QCOMPARE(served().value(0).section(u'|', 3), QStringLiteral("102"));

        // Other report types hide the box; the pick does nothing there.
        type(10)->click();
        QVERIFY(!boxShown("gbLineSelection"));
        served();
        // A script with no steps collects any dialog that opens; the test expects none.
        ModalScript none;
        page->SelectLineAction->trigger();
        QVERIFY(none.unexpected.isEmpty());
    }

    // A long line name: the box shows it whole where the row has room, at
    // least its start (the code), and the whole name in its tooltip.
    void longLineNameShowsItsStart()
    {
        const QString name = QStringLiteral("واحد توسعه کسب و کار و روابط عمومی شعبه مرکزی");
        // Adds code 150 with a long name. The name holds no apostrophe, so putting it into the SQL
        // with arg is enough.
        TestDb::exec(QStringLiteral("INSERT INTO extension (extensionname, extensioncode, extensioncatid) VALUES ('%1', 150, 1)").arg(name));
        choose(period(0));
        type(8)->click();
        // The list and the box show lines as "code - name".
        const QString line = QStringLiteral("150 - ") + name;
        {
            ModalScript modal({pick(line)});
            page->SelectLineAction->trigger();
            QVERIFY(modal.finished());
        }
        QLineEdit *box = edit("EditSelectedLine");
        QCOMPARE(box->text(), line);
        // 160 pixels is the design width given in the comment; the text is wider than that.
        QVERIFY(box->fontMetrics().horizontalAdvance(line) > 160); // past the box's design width
        QCOMPARE(box->toolTip(), line);
        // The screenshot is only saved when the directory variable is set.
        if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
            page->grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR") + QStringLiteral("/StatsLongLine.png"));
        // The text positions drawn across the box: both ends of the code, and
        // here (the page is wide enough) the end of the name too.
        QApplication::processEvents();
        QSet<int> shown;
        // Probes every pixel column at mid height and collects the cursor positions drawn there.
        // Positions 0 and 3 are the ends of "150", and line.size() is the end of the name.
        for (int x = 2; x < box->width() - 2; ++x)
            shown << box->cursorPositionAt(QPoint(x, box->height() / 2));
        QVERIFY2(shown.contains(0) && shown.contains(3), qPrintable(QString::number(shown.size())));
        QVERIFY(shown.contains(int(line.size())));
        // Switches away, drains the log and deletes code 150, so the other tests' lists and
        // reports don't see it.
        type(10)->click();
        served();
        TestDb::exec(QStringLiteral("DELETE FROM extension WHERE extensioncode = 150"));
    }

    // The real cost report through the page: the ten most costly extensions.
    void realCostReport()
    {
        choose(period(0));
        // Type 11 goes to the real procedure.
        type(11)->click();
        QCOMPARE(headers(), (QStringList {QString(), "شماره داخلی", "نام داخلی", "تعداد تماس خروجی", "مدت مکالمه",
                                          "هزینه مکالمه"}));
        QCOMPARE(page->grid()->rowCount(), 2);
        // Extension 102 (cost 9000) comes before 101 (cost 500).
        QCOMPARE(row(0).mid(0, 3), (QStringList {"1", "102", "انبار"}));
        QCOMPARE(row(1).mid(0, 3), (QStringList {"2", "101", "فروش"}));
    }

    void showCommandBringsThePageAndLoads()
    {
        // A second page bound to an action of its own. The shared page's type 0 is set, but only
        // this page hears the action, and its default type is 0 too.
        QAction show;
        StatsPage other;
        // The first entry is the show command; the second is left null.
        other.useFrameActions({&show, nullptr});
        QSignalSpy shown(&other, &StatsPage::showRequested);
        choose(type(BoundsReport));
        served();
        show.trigger();
        // One trigger must both ask for the page to be shown and load once; the log records
        // exactly one call.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(served().size(), 1);
    }
};

TIRVANTA_TEST_MAIN(TstStatsPage)
#include "tst_statspage.moc"
