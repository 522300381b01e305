// The search page against the real server: panel → query → grid and totals,
// refused inputs, presets and drill-downs, sorting, delete, failures, and the
// printed report rendered to PDF and read back.
#include "TestMain.h"
#include "Clock.h"
#include "shared/Application.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "calls/LiveCallsPage.h"
#include "shell/MainUnit.h"
#include "ModalScript.h"
#include "PdfText.h"
#include "search/PrintReport.h"
#include "PrintPreview.h"
#include "PrintTarget.h"
#include "shared/ReportPage.h"
#include "search/SearchCallsModel.h"
#include "search/SearchPage.h"
#include "TableLock.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"
#include "UnitSecurity.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAbstractScrollArea>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

namespace {

// Waits for the search the page runs on its worker to end.
void settled(SearchPage *page)
{
    // Polls the page's busy flag while the event loop runs, so results handed back by the worker
    // reach the grid before anything is read. A search still running after sixty seconds fails the
    // calling test here instead of leaving it waiting.
    QTRY_VERIFY_WITH_TIMEOUT(!page->searching(), 60000);
}

// Tuesday 1403/02/25; the fixture's main day is the day before.
const QDateTime Now(QDate(2024, 5, 14), QTime(10, 20, 30));
// Now's date in the Persian-calendar text the date inputs and the printed report use. Presets and
// drill-downs that move the range to the current day are checked against it, and so is every print
// date.
const QString Today = QStringLiteral("1403/02/25");
// One day before Today. Most tests search this single day, and their expected call ids (1 to 5)
// and totals assume the calls seeded on it.
const QString Day = QStringLiteral("1403/02/24");
// The month preset's range reaches this day but the week preset's does not, so its calls add to
// the month's count only. In printedReport the same calls fill two report pages.
const QString BulkDay = QStringLiteral("1403/02/05"); // 2024-04-24: in the month, not in the week
// The number of calls the seed places on BulkDay. The month preset expects the seven other calls
// plus these, and the printed all-calls report expects exactly 70 rows and a total of 70.
constexpr int BulkCalls = 70;

// Returns the directory where rendered pages and window grabs are saved for inspection. When the
// variable is unset the result is empty, and each test then skips its image output.
QString screenshotDir()
{
    return qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR");
}

} // namespace

// Drives one SearchPage, which initTestCase creates and every slot shares, so each test begins by
// resetting the panel through setPanel. Tests that add, delete or rename rows put them back before
// returning, because later tests compare exact id lists and counts on the same database. The slots
// run in the order declared, and several depend on what earlier ones leave behind.
class TstSearchPage : public QObject
{
    Q_OBJECT

    SearchPage *page = nullptr;
    // Holds the logo file and the PDF files the print tests write. It is removed together with the
    // test object.
    QTemporaryDir tmp;

    // Every helper below finds the page's controls by these object names, so renaming a control in
    // the page needs the same change here.
    template <class T> T *w(const QString &name) { return page->findChild<T *>(name); }
    // The panel's free-text inputs are numbered 1 to 7, each matching the check box of the same
    // number. Box 8 has a check box but uses the cbConnectionType combo box instead of an edit.
    QLineEdit *edit(int box) { return w<QLineEdit>(QStringLiteral("SearchEdit%1").arg(box)); }
    QCheckBox *check(int box) { return w<QCheckBox>(QStringLiteral("chkSearch%1").arg(box)); }
    QString label(const char *name) { return w<QLabel>(QLatin1String(name))->text(); }

    // ResetSearchCriteria runs first, so no box ticked by an earlier test carries over. Reset
    // keeps box 8 and the operator choice, so tests that tick box 8 untick it again themselves.
    // The radio number picks the call type as the data rows name it: 0 all, 1 incoming, 2
    // outgoing, 3 missed, 4 answered. The two dates are the inclusive range.
    void setPanel(int type, const QString &from, const QString &to)
    {
        page->ResetSearchCriteria();
        w<QRadioButton>(QStringLiteral("rbInOutType%1").arg(type))->setChecked(true);
        w<QLineEdit>(QStringLiteral("EditStartDate"))->setText(from);
        w<QLineEdit>(QStringLiteral("EditEndDate"))->setText(to);
    }
    // The call ids the grid shows, in grid order.
    QList<int> gridIds()
    {
        QList<int> ids;
        // Uses callCount rather than rowCount, because an empty result still keeps one blank row
        // that rowCount reports and that has no call id.
        for (int r = 0; r < page->model()->callCount(); ++r)
            ids << page->model()->callId(r);
        return ids;
    }
    QSet<int> gridIdSet()
    {
        // Used where the test does not fix the grid's order, such as the results of a drill-down.
        const QList<int> ids = gridIds();
        return QSet<int>(ids.begin(), ids.end());
    }
    // Runs the search; the messages and windows it raised (callers expect none).
    QStringList search()
    {
        // Created before the trigger, so it sees any message box or window the search opens. Both
        // the message texts and the unexpected windows are returned, and callers compare the
        // result against an empty list.
        ModalScript script;
        page->SearchAction->trigger();
        // The action only starts the query on a worker and returns, so the grid is read only after
        // the page reports that the search is over.
        settled(page);
        return script.messageTexts() + script.unexpected;
    }
    int rowOf(int id)
    {
        // Rows move when the grid is sorted or a row is deleted, so tests look a call up by its id
        // each time instead of keeping a row number. The result is -1 when the call is not shown.
        for (int r = 0; r < page->model()->callCount(); ++r)
            if (page->model()->callId(r) == id)
                return r;
        return -1;
    }
    // Makes the row current through the view, as a click would. The sort and delete tests rely on
    // the page following this current row.
    void select(int row) { page->grid()->setCurrentIndex(page->model()->index(row, 1)); }
    void doubleClick(const QModelIndex &cell)
    {
        // The point is the cell's centre in viewport coordinates, so the cell must already be
        // scrolled into view, as quoteInANameIsSearchedFor does before calling this.
        const QPoint at = page->grid()->visualRect(cell).center();
        // A press-and-release followed by a double-click is the sequence of events a real
        // double-click produces.
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(page->grid()->viewport(), Qt::LeftButton, {}, at);
        // A double-click that drills down starts a new search on the worker, so this waits for it
        // like search() does.
        settled(page);
    }
    // Deletes the selected call, confirming the question.
    void deleteSelected()
    {
        // The confirmation question is answered with OK. Nothing waits afterwards: callers read
        // the grid and the database right after the trigger returns.
        ModalScript script;
        script.add(script.ok());
        page->DeleteLogAction->trigger();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Makes the database for this test. Seeding comes later, after the globals, the logo path
        // and the current user are set up.
        TestDb::create(QStringLiteral("searchpage"));
        // Fixes the clock so the window's default range, the presets and the printed print date
        // all have known values.
        Clock::setFixed(Now);
        ImageModule = new TImageModule;
        SysParams = new TSysParams;
        // The report prints this office name on every page beside the page number, and
        // printedReport checks that line.
        SysParams->OfficeName = QStringLiteral("شرکت نمونه");
        CreateCurrentUser();
        // The office logo the first showing of the main window writes.
        QImage logo(120, 90, QImage::Format_RGB32);
        logo.fill(QColor(30, 90, 160));
        // LogoFileName is the global the report reads its logo from. It points into the temporary
        // directory, so the file goes away with it.
        LogoFileName = tmp.filePath(QStringLiteral("LogoOffice1.jpg"));
        QVERIFY(logo.save(LogoFileName));
        TestDb::seed(QStringLiteral("searchpage"));
        // The one page every slot shares. It has no parent and is deleted in cleanupTestCase.
        page = new SearchPage;
        page->resize(1280, 760);
        page->show();
        page->activateWindow();
        // The grid tests send real mouse clicks, which need the window shown and active.
        QVERIFY(QTest::qWaitForWindowActive(page));
    }

    void init()
    {
        // Restores the delete right before every test. deleteAsksAndNeedsTheRight clears it
        // partway through, and a failure there would otherwise leave it cleared for the tests that
        // follow.
        CurUser->UserUtils.TirvantaSys.pDelete = true;
        // printDateIsEachPrintsDate moves the clock three days forward. Setting it again here
        // keeps that from reaching later tests.
        Clock::setFixed(Now);
    }

    void startsAsTheWindowIsCreated()
    {
        // Created 72 hours back to today; nothing ticked, every input disabled.
        SearchPage fresh;
        QCOMPARE(fresh.findChild<QLineEdit *>(QStringLiteral("EditStartDate"))->text(), QStringLiteral("1403/02/22"));
        QCOMPARE(fresh.findChild<QLineEdit *>(QStringLiteral("EditEndDate"))->text(), Today);
        QCOMPARE(fresh.findChild<QTimeEdit *>(QStringLiteral("EditToTime"))->time(), QTime(23, 59));
        for (int box = 1; box <= 7; ++box)
            QVERIFY(!fresh.findChild<QLineEdit *>(QStringLiteral("SearchEdit%1").arg(box))->isEnabled());
        QCOMPARE(fresh.findChild<QLabel *>(QStringLiteral("LbTotalCalls"))->text(), QStringLiteral("0"));
        QCOMPARE(fresh.findChild<QLabel *>(QStringLiteral("LbTotalDuration"))->text(), QStringLiteral("-"));
        // With no search run yet, the model holds only its blank row.
        QCOMPARE(fresh.model()->rowCount(), 1);
        // The id and the recording file name are held as model columns that the grid hides.
        // rowsShowTheirCall still reads them through the model.
        QVERIFY(fresh.grid()->isColumnHidden(SearchCallsModel::ColId));
        QVERIFY(fresh.grid()->isColumnHidden(SearchCallsModel::ColRecordingFile));
    }

    void panelBuildsTheCondition()
    {
        // The worked example, through the widgets.
        setPanel(1, Day, Day);
        check(1)->click();
        edit(1)->setText(QStringLiteral("100-120"));
        check(2)->click();
        edit(2)->setText(QStringLiteral("x"));
        // Only builds the criteria without running a query, so the SQL text, the title and the
        // range can be compared exactly.
        const SearchCriteria c = page->BuildSearchCriteria();
        // Compared character for character, spacing included, so any change in how the page joins
        // clauses breaks this line. Type 1 becomes CallType = 0, the range "100-120" becomes
        // BETWEEN 100 AND 120, and the name becomes an N'' literal.
        QCOMPARE(c.Criteria, QStringLiteral("(C.CallType = 0) AND (C.Extension BETWEEN 100 AND 120)AND (E.ExtensionName = N'x')"));
        // The typed name is wrapped in U+2066 and U+2069, the first-strong isolate marks of the
        // Unicode bidirectional algorithm. A Latin or symbol name therefore keeps its own order
        // inside the right-to-left title.
        QCOMPARE(c.Title, QStringLiteral("تماسهای ورودی - شماره داخلی: 100-120 - نام داخلی: \u2066x\u2069"));
        // A single day's range runs from midnight to the last millisecond of that day, so a call
        // at 23:59:30 is still inside it.
        QCOMPARE(c.FromDate, QDateTime(QDate(2024, 5, 13), QTime(0, 0)));
        QCOMPARE(c.ToDate, QDateTime(QDate(2024, 5, 13), QTime(23, 59, 59, 999)));

        // Boxes 5 and 6 take their operator lists; box 8 its list.
        setPanel(0, Day, Day);
        // Type 0 adds no clause. Box 5 with the ">=" operator compares the duration, and box 8 at
        // connection index 2 becomes a pair of LIKE patterns on the dialled number.
        check(5)->click();
        w<QComboBox>(QStringLiteral("MathComBox1"))->setCurrentText(QStringLiteral(">="));
        edit(5)->setText(QStringLiteral("60"));
        check(8)->click();
        w<QComboBox>(QStringLiteral("cbConnectionType"))->setCurrentIndex(2);
        QCOMPARE(page->BuildSearchCriteria().Criteria,
                 QStringLiteral("(C.SecDuration >=60)AND (DialedNumber LIKE N'09%' OR DialedNumber LIKE N'9%')"));
        // Unticked again, because ResetSearchCriteria leaves box 8 as it is and later tests assume
        // it is off.
        check(8)->click();
    }

    void boxesEnableInputsAndInvoiceButtons()
    {
        setPanel(0, Day, Day);
        auto *internal = w<QPushButton>(QStringLiteral("InvoiceInternalBtn"));
        auto *external = w<QPushButton>(QStringLiteral("InvoiceExternalBtn"));
        // With no box ticked, neither invoice button shows.
        QVERIFY(!internal->isVisible() && !external->isVisible());
        // Where every criterion sits: a button that comes and goes moves none of them.
        const auto places = [this] {
            QStringList at;
            for (int box = 1; box <= 8; ++box) {
                QCoreApplication::processEvents();
                at << QStringLiteral("%1:%2,%3").arg(box).arg(check(box)->mapTo(page, QPoint()).x())
                          .arg(check(box)->mapTo(page, QPoint()).y());
            }
            return at;
        };
        // Without room to spare, as the main window gives the page at 1280 × 800.
        const QSize size = page->size();
        // At the minimum width there is no slack to absorb a button, so a layout that shifts when
        // a button shows would show the shift here.
        page->resize(page->minimumSizeHint().width(), size.height());
        const QStringList before = places();
        check(1)->click();
        QVERIFY(edit(1)->isEnabled());
        // Box 1 brings the internal invoice button. Ticking box 3 next swaps it for the external
        // one, and the two never show together.
        QVERIFY(internal->isVisible() && !external->isVisible());
        QCOMPARE(places(), before);
        check(3)->click(); // at most one of the two shows
        QVERIFY(!internal->isVisible() && external->isVisible());
        QCOMPARE(places(), before);
        // The size is restored before the remaining steps, so later tests use the normal width.
        page->resize(size);
        check(5)->click();
        QVERIFY(w<QComboBox>(QStringLiteral("MathComBox1"))->isEnabled());
        check(8)->click();
        w<QComboBox>(QStringLiteral("cbConnectionType"))->setCurrentIndex(1);
        // The operator and connection choices are set here so the test can check that reset keeps
        // them.
        w<QComboBox>(QStringLiteral("MathComBox1"))->setCurrentIndex(2);
        edit(3)->setText(QStringLiteral("7"));

        // Reset keeps the dates, the operators and box 8.
        w<QRadioButton>(QStringLiteral("rbInOutType2"))->setChecked(true);
        // Clears boxes 1 to 7: their ticks, their text and their enabled state. It also hides both
        // invoice buttons and returns the type to all calls. It keeps the dates, MathComBox1's
        // index, and box 8 with its choice, as the checks below show.
        page->ResetSearchCriteria();
        QVERIFY(!internal->isVisible() && !external->isVisible());
        for (int box = 1; box <= 7; ++box) {
            QVERIFY(!check(box)->isChecked());
            QVERIFY(!edit(box)->isEnabled());
            QVERIFY(edit(box)->text().isEmpty());
        }
        QVERIFY(!w<QComboBox>(QStringLiteral("MathComBox1"))->isEnabled());
        QCOMPARE(w<QComboBox>(QStringLiteral("MathComBox1"))->currentIndex(), 2);
        QVERIFY(check(8)->isChecked());
        QCOMPARE(w<QComboBox>(QStringLiteral("cbConnectionType"))->currentIndex(), 1);
        QVERIFY(w<QRadioButton>(QStringLiteral("rbInOutType0"))->isChecked());
        QCOMPARE(w<QLineEdit>(QStringLiteral("EditStartDate"))->text(), Day);
        // Box 8 is unticked again for the tests that follow.
        check(8)->click();
    }

    void searchFillsGridAndTotals_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QStringList>("totals"); // all, in, out, internal, missed

        // The last minute of the day counts (call 5 at 23:59:30).
        QTest::newRow("all") << 0 << QList<int>{1, 2, 3, 4, 5} << QStringList{"5", "2", "2", "1", "1"};
        QTest::newRow("incoming") << 1 << QList<int>{1, 3} << QStringList{"2", "2", "0", "0", "1"};
        QTest::newRow("outgoing") << 2 << QList<int>{2, 5} << QStringList{"2", "0", "2", "0", "0"};
        // The totals follow the condition, not the query: every incoming call.
        QTest::newRow("missed") << 3 << QList<int>{3} << QStringList{"2", "2", "0", "0", "1"};
        QTest::newRow("answered") << 4 << QList<int>{1} << QStringList{"5", "2", "2", "1", "1"};
    }

    void searchFillsGridAndTotals()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, totals);
        setPanel(type, Day, Day);
        // An empty list means the search raised no message box and no window.
        QCOMPARE(search(), QStringList());
        QCOMPARE(gridIds(), ids);
        QCOMPARE((QStringList{label("LbTotalCalls"), label("LbInCalls"), label("LbOutCalls"), label("LbInternalCalls"),
                              label("LbMissCalls")}),
                 totals);
    }

    // The totals against a count written here over the calls: talk time of
    // over an hour, a missed call with talk time ("NA") and one without, an
    // outgoing call without talk time (not missed); the missed and answered
    // lists total every call of their condition, not only the rows they show.
    void totalsMatchAnIndependentCount_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QString>("condition");
        QTest::newRow("every call") << 0 << QString() << QStringLiteral("true");
        QTest::newRow("incoming") << 1 << QString() << QStringLiteral("calltype = 0");
        QTest::newRow("outgoing") << 2 << QString() << QStringLiteral("calltype = 1");
        QTest::newRow("missed") << 3 << QString() << QStringLiteral("calltype = 0");
        QTest::newRow("answered") << 4 << QString() << QStringLiteral("true");
        QTest::newRow("two extensions") << 0 << QStringLiteral("101-102") << QStringLiteral("extension BETWEEN 101 AND 102");
    }

    void totalsMatchAnIndependentCount()
    {
        QFETCH(int, type);
        QFETCH(QString, extensions);
        QFETCH(QString, condition);
        // Six calls on a day that has no seeded calls, chosen to reach the edges of the count.
        // Call 900 is incoming with 5000 s, over an hour. Call 901 is incoming with 0 s. Call 902
        // is incoming 'NA' with talk time. Call 903 is outgoing with 3725 s. Call 904 is internal.
        // Call 905 is outgoing with 0 s, which is not missed.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command) VALUES
                (900, '2024-03-01 08:00', 101, '02188776655', 5000, 0, 1, 0, ''),
                (901, '2024-03-01 09:00', 101, '02133334444', 0, 0, 1, 0, ''),
                (902, '2024-03-01 10:00', 102, '09121112222', 75, 0, 1, 0, 'NA'),
                (903, '2024-03-01 11:00', 102, '09123334444', 3725, 900, 1, 1, ''),
                (904, '2024-03-01 12:00', 103, '101', 61, 0, 0, 2, ''),
                (905, '2024-03-01 13:00', 103, '02155556666', 0, 0, 2, 1, '');
        )SQL"));
        // The calls table stores Gregorian timestamps, while the panel takes the Persian text of
        // the same day.
        const QString day = QStringLiteral("1402/12/11"); // 2024-03-01
        setPanel(type, day, day);
        if (!extensions.isEmpty()) {
            check(1)->setChecked(true);
            edit(1)->setText(extensions);
        }
        // Everything is read before the DELETE, and the comparisons come after it. A failing
        // QCOMPARE returns from the test, and these rows must not be left behind for later tests.
        const QStringList messages = search();
        const QStringList shown{label("LbTotalCalls"), label("LbInCalls"), label("LbOutCalls"), label("LbInternalCalls"),
                                label("LbMissCalls"), label("LbTotalDuration"), label("LbInCallsDuration"),
                                label("LbOutCallsDuration"), label("LbInternalCallsDuration")};
        // The same figures computed in SQL, independently of the page. Missed means incoming with
        // zero seconds or command 'NA'. Durations are hours, then two-digit minutes and seconds.
        // Worked for "every call": 5000+0+75+3725+61+0 = 8861 s, giving 2h27m41s. The incoming
        // talk is 5075 s, giving 1h24m35s. The data row's condition is pasted in as %1.
        const QString counted = TestDb::scalar(QStringLiteral(R"SQL(
            WITH c AS (SELECT * FROM calls WHERE calldatetime >= '2024-03-01' AND calldatetime < '2024-03-02' AND %1),
            s AS (SELECT count(*) n, count(*) FILTER (WHERE calltype = 0) n_in, count(*) FILTER (WHERE calltype = 1) n_out,
                         count(*) FILTER (WHERE calltype = 2) n_int,
                         count(*) FILTER (WHERE calltype = 0 AND (secduration = 0 OR command = 'NA')) n_missed,
                         coalesce(sum(secduration), 0) t, coalesce(sum(secduration) FILTER (WHERE calltype = 0), 0) t_in,
                         coalesce(sum(secduration) FILTER (WHERE calltype = 1), 0) t_out,
                         coalesce(sum(secduration) FILTER (WHERE calltype = 2), 0) t_int FROM c)
            SELECT concat_ws(' ', n, n_in, n_out, n_int, n_missed,
                             format('%sh%sm%ss', t / 3600, to_char(t / 60 % 60, 'FM00'), to_char(t % 60, 'FM00')),
                             format('%sh%sm%ss', t_in / 3600, to_char(t_in / 60 % 60, 'FM00'), to_char(t_in % 60, 'FM00')),
                             format('%sh%sm%ss', t_out / 3600, to_char(t_out / 60 % 60, 'FM00'), to_char(t_out % 60, 'FM00')),
                             format('%sh%sm%ss', t_int / 3600, to_char(t_int / 60 % 60, 'FM00'), to_char(t_int % 60, 'FM00')))
            FROM s
        )SQL").arg(condition));
        TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id BETWEEN 900 AND 905"));
        QCOMPARE(messages, QStringList());
        // Joined with single spaces so the labels line up with the output of concat_ws.
        QCOMPARE(shown.join(u' '), counted);
    }

    void rowsShowTheirCall()
    {
        setPanel(0, Day, Day);
        QCOMPARE(search(), QStringList());
        const SearchCallsModel *m = page->model();
        // Call 2 is found by its id, since the grid's order is not fixed here.
        const int r = rowOf(2);
        QCOMPARE(m->cellText(r, SearchCallsModel::ColDate), Day);
        QCOMPARE(m->cellText(r, SearchCallsModel::ColExtensionName), QStringLiteral("فروش"));
        QCOMPARE(m->cellText(r, SearchCallsModel::ColTrunkTelNumber), QStringLiteral("02155550001"));
        // A row's duration is hh:mm:ss: call 2's 120 s shows as 00:02:00. The totals labels use
        // the 0h02m40s form instead.
        QCOMPARE(m->cellText(r, SearchCallsModel::ColDuration), QStringLiteral("00:02:00"));
        // The cost is shown with a thousands separator.
        QCOMPARE(m->cellText(r, SearchCallsModel::ColCost), QStringLiteral("1,501"));
        QCOMPARE(m->cellText(r, SearchCallsModel::ColSurvey), QStringLiteral("عالی"));
        QCOMPARE(m->cellText(r, SearchCallsModel::ColRecordingFile), QStringLiteral("rec-2.wav"));
        // The icon columns carry an image index in ImageIndexRole instead of text. -1 means no
        // image, as for call 1, which has no recording.
        const auto image = [&](int row, int column) {
            return m->data(m->index(row, column), SearchCallsModel::ImageIndexRole).toInt();
        };
        QCOMPARE(image(r, SearchCallsModel::ColRecordingIcon), SearchCallsModel::ImageRecording);
        QCOMPARE(image(r, SearchCallsModel::ColCallTypeIcon), SearchCallsModel::ImageOutgoing);
        QCOMPARE(image(rowOf(1), SearchCallsModel::ColRecordingIcon), -1);
        QCOMPARE(image(rowOf(4), SearchCallsModel::ColCallTypeIcon), SearchCallsModel::ImageInternal);
        // Outgoing talk is call 2's 120 s plus call 5's 40 s, which makes 160 s and reads
        // 0h02m40s.
        QCOMPARE(label("LbOutCallsDuration"), QStringLiteral("0h02m40s"));

        // Nothing found: one empty row and the empty totals.
        setPanel(0, QStringLiteral("1402/01/01"), QStringLiteral("1402/01/01"));
        QCOMPARE(search(), QStringList());
        // An empty result leaves one blank row, not zero rows, and the totals fall back to "0" for
        // counts and "-" for durations.
        QVERIFY(page->model()->isBlank());
        QCOMPARE(page->model()->rowCount(), 1);
        QCOMPARE(label("LbTotalCalls"), QStringLiteral("0"));
        QCOMPARE(label("LbInCallsDuration"), QStringLiteral("-"));
    }

    // The columns are as wide as their widest cell wherever it lies in a long
    // result: here one long number among 1,500 calls, at the far end.
    void columnsFitTheirWidestCell()
    {
        const QString longNumber = QStringLiteral("00982112345678901234");
        // 1500 calls on a day of their own, ten seconds apart. Only the last one, id 6500, has the
        // twenty-digit number, so widths measured from the first rows alone would be too narrow
        // for it.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype)
                SELECT 5000 + g, timestamp '2024-04-01 08:00' + g * interval '10 seconds', 101,
                       CASE WHEN g = 1500 THEN '%1' ELSE '0912' || lpad(g::text, 7, '0') END, 5, 0, 1, 1
                FROM generate_series(1, 1500) g;
        )SQL").arg(longNumber));
        setPanel(0, QStringLiteral("1403/01/13"), QStringLiteral("1403/01/13"));
        const QStringList messages = search();
        // Removed before the comparisons, so a failure does not leave 1500 rows behind for the
        // tests that follow.
        TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id > 5000"));
        QCOMPARE(messages, QStringList());
        QCOMPARE(page->model()->callCount(), 1500);
        const QTableView *grid = page->grid();
        // Strictly wider than the bare text, because the cell also needs room for padding.
        QVERIFY(grid->columnWidth(SearchCallsModel::ColDialedNumber) > grid->fontMetrics().horizontalAdvance(longNumber));
        // The row-number column must hold the largest row number, four digits here.
        QVERIFY(grid->columnWidth(SearchCallsModel::ColRowNo) > grid->fontMetrics().horizontalAdvance(QStringLiteral("1500")));
    }

    // A large result is read in slices on several threads: every call is in
    // the grid once, in call order, with its own texts, the totals count
    // every slice and the widest cell may lie in any of them.
    void largeResultIsReadWhole()
    {
        // 25001 calls, not a round number, two seconds apart from 06:00. That spans 50002 s, about
        // 13.9 hours, so every call stays inside the one day searched.
        constexpr int Calls = 25001;
        const QString longNumber = QStringLiteral("00982112345678901234");
        // The extension cycles through 101 to 103, the call type through 0 to 2, and every
        // eleventh call is 'NA'. Call 18345 (g = 12345) alone carries the long number, well inside
        // the result rather than at either end.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command)
                SELECT 6000 + g, timestamp '2024-04-02 06:00' + g * interval '2 seconds', 101 + g % 3,
                       CASE WHEN g = 12345 THEN '%1' ELSE '0912' || lpad(g::text, 7, '0') END,
                       g % 7, g % 5, 1, g % 3, CASE WHEN g % 11 = 0 THEN 'NA' ELSE '' END
                FROM generate_series(1, %2) g;
        )SQL").arg(longNumber).arg(Calls));
        setPanel(0, QStringLiteral("1403/01/14"), QStringLiteral("1403/01/14"));
        const QStringList messages = search();
        // The expected counts are taken from these rows alone, before they are deleted.
        const QString counted = TestDb::scalar(QStringLiteral(R"SQL(
            SELECT concat_ws(' ', count(*), count(*) FILTER (WHERE calltype = 0), count(*) FILTER (WHERE calltype = 1),
                             count(*) FILTER (WHERE calltype = 2),
                             count(*) FILTER (WHERE calltype = 0 AND (secduration = 0 OR command = 'NA')))
            FROM calls WHERE id > 6000
        )SQL"));
        TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id > 6000"));
        QCOMPARE(messages, QStringList());
        const SearchCallsModel *m = page->model();
        QCOMPARE(m->callCount(), Calls);
        // Each row is checked against the formula that made it: row r holds g = r+1, with id
        // 6000+g, row number g, extension 101+g%3, and the number padded to seven digits. For
        // example, r = 0 gives call 6001, extension 102, number 09120000001. QFAIL stops at the
        // first mismatch instead of logging thousands of failures.
        for (int r = 0; r < Calls; ++r) {
            const int g = r + 1;
            if (m->callId(r) != 6000 + g || m->cellText(r, SearchCallsModel::ColRowNo) != QString::number(g)
                || m->cellText(r, SearchCallsModel::ColExtension) != QString::number(101 + g % 3)
                || m->cellText(r, SearchCallsModel::ColDialedNumber)
                       != (g == 12345 ? longNumber : QStringLiteral("0912%1").arg(g, 7, 10, QLatin1Char('0'))))
                QFAIL(qPrintable(QStringLiteral("row %1 shows call %2").arg(r).arg(m->callId(r))));
        }
        QCOMPARE(QStringList({label("LbTotalCalls"), label("LbInCalls"), label("LbOutCalls"), label("LbInternalCalls"),
                              label("LbMissCalls")})
                     .join(u' '),
                 counted);
        const QTableView *grid = page->grid();
        QVERIFY(grid->columnWidth(SearchCallsModel::ColDialedNumber) > grid->fontMetrics().horizontalAdvance(longNumber));
        // Five digits this time, for row 25001.
        QVERIFY(grid->columnWidth(SearchCallsModel::ColRowNo) > grid->fontMetrics().horizontalAdvance(QStringLiteral("25001")));
    }

    // Text that reaches an input by typing, paste or drill-down is checked
    // before anything is sent: the user is told which field, and the grid
    // keeps what it showed.
    void refusedInputsSendNothing_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString numberSet = QStringLiteral("باید یک عدد، چند عدد جدا شده با «,» (مانند 100,105) یا یک بازه (مانند 100-120) باشد.");
        const QString digits = QStringLiteral("فقط باید شامل رقم باشد.");
        // Boxes 1 and 3 drop what cannot be typed there; what is left must still be a number set.
        QTest::newRow("extension") << 1 << QStringLiteral("100-") << QStringLiteral("«شماره داخلی» ") + numberSet;
        // A control character inside the name is refused before the text can reach the N''
        // literal.
        QTest::newRow("extension name, control character") << 2 << QStringLiteral("x\n') OR (1=1")
                                                            << QStringLiteral("«نام داخلی» نویسه غیرمجاز دارد.");
        QTest::newRow("trunk") << 3 << QStringLiteral("1,,2") << QStringLiteral("«پورت شهری» ") + numberSet;
        // Boxes 4 to 7 take digits only, so any quote, operator, bracket or space in them is
        // refused.
        QTest::newRow("trunk number") << 4 << QStringLiteral("%' OR '1'='1") << QStringLiteral("«شماره خط شهری» ") + digits;
        QTest::newRow("duration") << 5 << QStringLiteral("0 OR 1=1") << QStringLiteral("«مدت تماس» ") + digits;
        QTest::newRow("cost") << 6 << QStringLiteral("0)OR(1=1") << QStringLiteral("«هزینه مکالمه» ") + digits;
        QTest::newRow("contact number") << 7 << QStringLiteral("0912'--") << QStringLiteral("«شماره تلفن مخاطب» ") + digits;
        // A ticked box left empty has a message of its own instead of the format rule.
        QTest::newRow("ticked and empty") << 1 << QString() << QStringLiteral("مقدار «شماره داخلی» وارد نشده است.");
    }

    void refusedInputsSendNothing()
    {
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        setPanel(0, Day, Day);
        // A first search fills the grid, so the test can see that the refused search leaves it as
        // it was.
        QCOMPARE(search(), QStringList());
        const QList<int> before = gridIds();
        check(box)->click();
        edit(box)->setText(text);
        ModalScript script;
        // The refusal message box is answered with OK.
        script.add(script.ok());
        page->SearchAction->trigger();
        settled(page);
        QCOMPARE(script.messageTexts(), QStringList{message});
        QCOMPARE(gridIds(), before);
        // Focus is moved to the refused input, so the user can correct it.
        QCOMPARE(page->focusWidget(), edit(box));
    }

    void quoteInANameIsSearchedFor()
    {
        // Drill-down from the extension-name column: the name holds a quote.
        setPanel(0, Day, Day);
        QCOMPARE(search(), QStringList());
        // A drill-down from the search grid itself narrows the search in place and must not emit
        // showRequested. The spy counts any emission.
        QSignalSpy shown(page, &SearchPage::showRequested);
        // Call 3's extension name holds a single quote. The drill-down search must still find its
        // calls (3 and 4) instead of failing or refusing the text.
        const QModelIndex cell = page->model()->index(rowOf(3), SearchCallsModel::ColExtensionName);
        page->grid()->scrollTo(cell);
        doubleClick(cell);
        QVERIFY(check(2)->isChecked());
        QCOMPARE(edit(2)->text(), QStringLiteral("O'Neil"));
        QCOMPARE(w<QLineEdit>(QStringLiteral("EditStartDate"))->text(), Day); // the dates stay
        // The order of the new result is not fixed, so the ids are compared as a set.
        QCOMPARE(gridIdSet(), (QSet<int>{3, 4}));
        QCOMPARE(shown.count(), 0);

        // Other columns do nothing.
        const QModelIndex other = page->model()->index(0, SearchCallsModel::ColDuration);
        doubleClick(other);
        QCOMPARE(gridIdSet(), (QSet<int>{3, 4}));
    }

    void drillDownFromTheLiveGrid_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("box"); // 0: nothing happens
        QTest::addColumn<QList<int>>("ids");
        // Row and column address a cell of the live call grid, where row 0 is its header row. Box
        // is the panel box the cell's text should land in, and ids are the calls then expected.
        QTest::newRow("contact number") << 1 << 7 << QStringLiteral("09350000000") << 7 << QList<int>{6};
        QTest::newRow("extension") << 2 << 3 << QStringLiteral("101") << 1 << QList<int>{6};
        QTest::newRow("trunk number") << 1 << 6 << QStringLiteral("5555000") << 4 << QList<int>{6};
        QTest::newRow("header row") << 0 << 7 << QStringLiteral("شماره تلفن مخاطب") << 0 << QList<int>{};
        QTest::newRow("name column of a contact") << 1 << 8 << QStringLiteral("x") << 0 << QList<int>{};
        QTest::newRow("empty cell") << 1 << 4 << QString() << 0 << QList<int>{};
    }

    void drillDownFromTheLiveGrid()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, box);
        QFETCH(QList<int>, ids);
        setPanel(2, Day, Day);
        QCOMPARE(search(), QStringList());
        const QList<int> before = gridIds();
        QSignalSpy shown(page, &SearchPage::showRequested);
        // Called directly, the way the live page's signal reaches it, with that grid's row, column
        // and cell text.
        page->AdvGridCallsLogDblClickCell(row, column, text);
        settled(page);
        // For refused cells nothing is emitted and the grid keeps its earlier result.
        if (!box) {
            QCOMPARE(shown.count(), 0);
            QCOMPARE(gridIds(), before);
            return;
        }
        // An accepted drill-down asks to be shown once, returns the type to all calls, moves both
        // dates to Today and fills the matching box. Call 6 is the only call on Today.
        QCOMPARE(shown.count(), 1);
        QVERIFY(check(box)->isChecked() && edit(box)->isEnabled());
        QCOMPARE(edit(box)->text(), text);
        QCOMPARE(w<QLineEdit>(QStringLiteral("EditStartDate"))->text(), Today);
        QCOMPARE(w<QLineEdit>(QStringLiteral("EditEndDate"))->text(), Today);
        QVERIFY(w<QRadioButton>(QStringLiteral("rbInOutType0"))->isChecked());
        QCOMPARE(gridIds(), ids);
    }

    void presets_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("calls");
        // Worked counts: Today holds call 6 only, and Day calls 1 to 5. The week range holds six
        // of the seven calls outside BulkDay. The month range holds all seven plus the BulkCalls
        // on BulkDay.
        QTest::newRow("today") << "ReportCallsToday" << Today << Today << 1;
        QTest::newRow("yesterday") << "ReportCallsYesterday" << Day << Day << 5;
        QTest::newRow("week") << "ReportCallsWeek" << QStringLiteral("1403/02/18") << Today << 7 - 1;
        QTest::newRow("month") << "ReportCallsMonth" << QStringLiteral("1403/01/26") << Today << 7 + BulkCalls;
    }

    void presets()
    {
        QFETCH(QString, preset);
        QFETCH(int, calls);
        // Type 2 and a box-7 filter are set first, so the test can see that a preset clears them:
        // box 7 ends up unticked, and the counts include every call type.
        setPanel(2, Day, Day);
        check(7)->click();
        edit(7)->setText(QStringLiteral("0912"));
        QSignalSpy shown(page, &SearchPage::showRequested);
        // The preset is called by its name through the meta-object, so it must be a slot or an
        // invokable method. The call returns false when no method has that name.
        QVERIFY(QMetaObject::invokeMethod(page, preset.toLatin1().constData()));
        settled(page);
        QCOMPARE(shown.count(), 1);
        QVERIFY(!check(7)->isChecked());
        QTEST(w<QLineEdit>(QStringLiteral("EditStartDate"))->text(), "start");
        QTEST(w<QLineEdit>(QStringLiteral("EditEndDate"))->text(), "end");
        QCOMPARE(page->model()->callCount(), calls);
    }

    void sortingKeepsEachRowsKeys()
    {
        setPanel(0, Day, Day);
        QCOMPARE(search(), QStringList());
        // Each call's dialled number and recording file are recorded by id. After each sort, every
        // row is checked to show its own call's texts, not those of the call that stood in that
        // row before.
        QHash<int, QString> dialed, recording;
        for (int r = 0; r < page->model()->callCount(); ++r) {
            dialed[page->model()->callId(r)] = page->model()->cellText(r, SearchCallsModel::ColDialedNumber);
            recording[page->model()->callId(r)] = page->model()->cellText(r, SearchCallsModel::ColRecordingFile);
        }
        // Call 4 is made current, so each sort can check that the selection moves with it.
        select(rowOf(4));
        // The expected orders of the five calls of Day. By duration ascending, call 5 with 40 s
        // comes just before call 1, and call 2 with 120 s comes last. By cost descending, call 2
        // with 1,501 leads and call 5 with 300 follows.
        const struct { int column; Qt::SortOrder order; QList<int> ids; } sorts[] = {
            {SearchCallsModel::ColDialedNumber, Qt::AscendingOrder, {3, 5, 1, 2, 4}},
            {SearchCallsModel::ColCost, Qt::DescendingOrder, {2, 5, 1, 3, 4}},
            {SearchCallsModel::ColDuration, Qt::AscendingOrder, {3, 4, 5, 1, 2}},
            {SearchCallsModel::ColExtensionName, Qt::AscendingOrder, {5, 1, 2, 3, 4}}, // Persian before Latin
            {SearchCallsModel::ColRowNo, Qt::AscendingOrder, {1, 2, 3, 4, 5}},
        };
        for (const auto &s : sorts) {
            // Sorting through the view reaches the model's sort the same way a click on the header
            // does.
            page->grid()->sortByColumn(s.column, s.order); // as a header click does
            QCOMPARE(gridIds(), s.ids);
            for (int r = 0; r < page->model()->callCount(); ++r) {
                const int id = page->model()->callId(r);
                QCOMPARE(page->model()->cellText(r, SearchCallsModel::ColDialedNumber), dialed[id]);
                QCOMPARE(page->model()->cellText(r, SearchCallsModel::ColRecordingFile), recording[id]);
            }
            // selectedRow must map back to call 4 wherever the sort put it.
            QCOMPARE(page->model()->callId(page->selectedRow()), 4); // the selection follows its row
        }

        // Delete after sorting removes the selected call, not the one that
        // used to stand in its place.
        page->grid()->sortByColumn(SearchCallsModel::ColDialedNumber, Qt::DescendingOrder);
        select(rowOf(5));
        deleteSelected();
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM calls WHERE id < 10")),
                 QStringLiteral("1,2,3,4,6,7"));
        QCOMPARE(gridIdSet(), (QSet<int>{1, 2, 3, 4}));
        // Call 5 is inserted again with the values later tests expect: 23:59:30 on Day, outgoing,
        // 40 s, cost 300.
        TestDb::exec(QStringLiteral("INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, "
                                    "calltype) VALUES (5, '2024-05-13 23:59:30', 103, '021445566', 40, 300, 2, 1)"));
    }

    void deleteAsksAndNeedsTheRight()
    {
        // Two calls alone on their day give a short grid in a known order.
        TestDb::exec(QStringLiteral("INSERT INTO calls (id, calldatetime, extension, dialednumber, calltype) VALUES "
                                    "(50, '2023-01-01 10:00', 101, '0211', 0), (51, '2023-01-01 11:00', 101, '0212', 0)"));
        const QString day = QStringLiteral("1401/10/11"); // 2023-01-01
        setPanel(0, day, day);
        QCOMPARE(search(), QStringList());
        QCOMPARE(gridIds(), (QList<int>{50, 51}));

        // Without the delete right of the call records nothing is asked.
        CurUser->UserUtils.TirvantaSys.pDelete = false;
        {
            ModalScript messages;
            page->DeleteLogAction->trigger();
            QVERIFY(messages.messages.isEmpty());
        }
        // Restored for the rest of this test. init restores it again for the tests after this one.
        CurUser->UserUtils.TirvantaSys.pDelete = true;

        // Cancelled: nothing changes.
        select(0);
        {
            ModalScript messages;
            messages.add(messages.cancel());
            page->DeleteLogAction->trigger();
            QCOMPARE(messages.messageTexts(), QStringList{QStringLiteral("مورد انتخاب شده حذف گردد؟")});
        }
        QCOMPARE(gridIds(), (QList<int>{50, 51}));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM calls WHERE id IN (50, 51)")), QStringLiteral("2"));

        // One of several: the row goes.
        deleteSelected();
        QCOMPARE(gridIds(), (QList<int>{51}));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM calls WHERE id = 50")), QStringLiteral("0"));

        // A failed delete says so and leaves the row.
        TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id = 51"));
        select(0);
        {
            ModalScript messages;
            messages.add(messages.ok());
            page->DeleteLogAction->trigger();
            QCOMPARE(messages.messageTexts(), (QStringList{QStringLiteral("مورد انتخاب شده حذف گردد؟"), QStringLiteral("رکورد تماس حذف نشد.")}));
        }
        QCOMPARE(gridIds(), (QList<int>{51}));
        // Call 51 is put back, so the last step has a real row to delete.
        TestDb::exec(QStringLiteral("INSERT INTO calls (id, calldatetime, extension, dialednumber, calltype) VALUES "
                                    "(51, '2023-01-01 11:00', 101, '0212', 0)"));

        // The only row: it is emptied, and the grid keeps one row.
        deleteSelected();
        QVERIFY(page->model()->isBlank());
        QCOMPARE(page->model()->rowCount(), 1);
        // On the empty row the command asks nothing.
        ModalScript messages;
        page->DeleteLogAction->trigger();
        QVERIFY(messages.messages.isEmpty());
    }

    // A search the server is slow to answer (here: its table held locked)
    // runs on a worker: the page says it is busy and offers a cancel, which
    // has the server stop the query; the grid keeps the previous result and
    // nothing is said.
    void longSearchIsCancelled()
    {
        setPanel(0, Day, Day);
        QCOMPARE(search(), QStringList());
        const QList<int> before = gridIds();
        QVERIFY(!before.isEmpty());
        auto *busy = page->findChild<QFrame *>(QStringLiteral("SearchBusy"));
        QVERIFY(busy && busy->isHidden());
        ModalScript script;
        {
            // The lock holds the calls table until the end of the block. A search started inside
            // it blocks on the server until it is cancelled.
            TableLock lock(QStringLiteral("calls"));
            // Today's range differs from the first search, so a result that arrives later can be
            // told apart from the one already shown.
            setPanel(0, Today, Today);
            page->SearchAction->trigger();
            // The trigger returns at once, with the query left on the worker.
            QVERIFY(page->searching());
            // waiting() counts the sessions blocked on the lock, so reaching 1 shows that the
            // query has reached the server.
            QTRY_COMPARE_WITH_TIMEOUT(TableLock::waiting(), 1, 20000); // the query waits on the server
            // The busy frame appears only after a delay, so it is polled for rather than checked
            // once.
            QTRY_VERIFY(!busy->isHidden()); // after a moment
            QVERIFY(!page->SearchAction->isEnabled());
            const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                page->grab().save(dir + QStringLiteral("/SearchBusy.png"));
            page->findChild<QToolButton *>(QStringLiteral("CancelSearchBtn"))->click();
            // Cancel puts the page back to idle at once, without waiting for the server to confirm
            // that the query stopped.
            QVERIFY(!page->searching());
            QVERIFY(busy->isHidden());
            QVERIFY(page->SearchAction->isEnabled());
            // The blocked query must end while the lock is still held. That shows the server
            // stopped it, rather than it finishing once the table was free.
            QTRY_COMPARE_WITH_TIMEOUT(TableLock::waiting(), 0, 20000); // stopped while the lock stands
        }
        // The cancelled search left the previous rows in place.
        QCOMPARE(gridIds(), before);
        // With the lock gone, a new search of Today runs normally and fills a different grid.
        QCOMPARE(search(), QStringList()); // the next search runs as ever
        QVERIFY(gridIds() != before);
        // This script stayed alive through the whole test and saw no message at all.
        QCOMPARE(script.messageTexts(), QStringList());
    }

    void failedSearchSaysSo()
    {
        setPanel(0, Day, Day);
        QCOMPARE(search(), QStringList());
        // The connection text is swapped for one whose server cannot be reached, and it is
        // restored before the search ends. The page must therefore take the connection text when
        // the search starts.
        const QString saved = ConnStr[0];
        ConnStr[0] = ConnectionInfo::build(QStringLiteral("x"), QStringLiteral("tirvanta_app"), TestDb::name(),
                                           QStringLiteral("127.0.0.1,1"));
        ModalScript messages;
        page->SearchAction->trigger();
        ConnStr[0] = saved;
        settled(page);
        // Unlike a cancel, a failed search shows one message, blanks the grid and zeroes the
        // totals.
        QCOMPARE(messages.messageTexts(), QStringList{QStringLiteral("ارتباط با بانک اطلاعاتی برقرار نشد؛ جستجو انجام نشد.")});
        QVERIFY(page->model()->isBlank());
        QCOMPARE(label("LbTotalCalls"), QStringLiteral("0"));
    }

    void printedReport_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("summary");
        // Numbers that must appear on the first page, and numbers that must not.
        QTest::addColumn<QStringList>("dialled"); // numbers of the calls printed, and of calls left out
        QTest::addColumn<QStringList>("notDialled");
        const QString answeredIn = QStringLiteral("02188776655"), missedIn = QStringLiteral("02133334444"),
                      out = QStringLiteral("09121234567");
        // BulkDay's 70 calls fill two pages, with the summary on the second.
        QTest::newRow("all calls over two pages") << 0 << BulkDay << QStringLiteral("کل تماسها") << 2 << true
                                                  << QStringList{} << QStringList{};
        // The missed list prints no summary block on its last page.
        QTest::newRow("missed: no summary") << 3 << Day << QStringLiteral("تماسهای بی پاسخ") << 1 << false
                                            << QStringList{missedIn} << QStringList{answeredIn, out};
        QTest::newRow("answered") << 4 << Day << QStringLiteral("تماسهای پاسخ داده شده") << 1 << true
                                  << QStringList{answeredIn} << QStringList{missedIn, out};
        // A day with no calls still prints one page, with its summary.
        QTest::newRow("nothing found still prints") << 1 << QStringLiteral("1402/01/01") << QStringLiteral("تماسهای ورودی")
                                                    << 1 << true << QStringList{} << QStringList{};
    }

    void printedReport()
    {
        QFETCH(int, type);
        QFETCH(QString, day);
        QFETCH(QString, title);
        QFETCH(int, pages);
        QFETCH(bool, summary);
        QFETCH(QStringList, dialled);
        QFETCH(QStringList, notDialled);
        // Each data row writes its own file, named after its data tag.
        const QString pdf = tmp.filePath(QStringLiteral("report-%1.pdf").arg(QTest::currentDataTag()));
        // Sends the next print to a PDF file. The target is set back to Preview straight after the
        // trigger, before any comparison can return early.
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        setPanel(type, day, day);
        // Printing runs its own query from the panel as it stands; no search is run before it
        // here.
        page->PrintReportAction->trigger();
        PrintTarget::set(PrintTarget::Kind::Preview);
        QCOMPARE(Pdf::pages(pdf), pages);
        // Every page repeats the heading, the date range, the type title, the print date and the
        // office name with its page number, and carries exactly one image, the logo.
        for (int p = 1; p <= pages; ++p) {
            const QString text = Pdf::text(pdf, p);
            QVERIFY2(Pdf::hasLine(text, QStringLiteral("گزارش تماسها")), qPrintable(text));
            QVERIFY(Pdf::hasLine(text, QStringLiteral("از تاریخ ") + day + QStringLiteral(" تا تاریخ ") + day));
            QVERIFY(Pdf::hasLine(text, title));
            QVERIFY(Pdf::hasLine(text, QStringLiteral("تاریخ چاپ: ") + Today));
            QVERIFY(Pdf::hasLine(text, QStringLiteral("شرکت نمونه صفحه: ") + QString::number(p)));
            QCOMPARE(Pdf::images(pdf, p), 1); // the logo
            const bool last = p == pages;
            // The cost and count totals appear only on the last page, and only when the data row
            // expects a summary.
            QCOMPARE(text.contains(QStringLiteral("جمع کل هزینه")), summary && last);
            QCOMPARE(text.contains(QStringLiteral("تعداد کل تماسها")), summary && last);
        }
        const QString first = Pdf::text(pdf, 1);
        for (const QString &number : dialled)
            QVERIFY2(first.contains(number), qPrintable(number));
        for (const QString &number : notDialled)
            QVERIFY2(!first.contains(number), qPrintable(number));
        if (type == 0) {
            // Every call once, numbered, and the totals of the search.
            const QString all = Pdf::text(pdf, 1) + Pdf::text(pdf, 2);
            // Row 70 of BulkDay as extracted text. Its duration reads 0h01m10s, which is 70 s.
            QVERIFY(Pdf::hasLine(all, QStringLiteral("70 1403/02/05 13:50 103 انبار 2 02155550002 02160000070 0h01m10s خروجی 700")));
            QVERIFY(Pdf::hasLine(all, QStringLiteral("جمع کل هزینه: 24,850 ریال")));
            // 70 calls whose durations add up to 2485 s, which reads 0h41m25s (41 × 60 + 25).
            QVERIFY(Pdf::hasLine(all, QStringLiteral("تعداد کل تماسها: 70 مدت: 0h41m25s")));
            // Renders the pages to PNG at 70 dpi for inspection, but only when a screenshot
            // directory is set.
            if (!screenshotDir().isEmpty())
                QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("70"), QStringLiteral("-png"),
                                                               pdf, screenshotDir() + QStringLiteral("/CallReport")});
        }
    }

    // A long office or extension name is printed whole (smaller, or on
    // several lines), never cut with an ellipsis, and never smaller than 6 pt:
    // the longest Latin name the catalogue takes, of long words, wraps.
    void printedNamesWhole()
    {
        const QString office = QStringLiteral("شرکت بازرگانی و خدمات مهندسی ارتباطات نوین پارس آریا تهران شعبه مرکزی");
        const QString longName = QStringLiteral("واحد پشتیبانی فنی و خدمات مشترکین");
        const QString latinName = QStringLiteral("International Business Development and Partnership");
        const QString oneWord = QStringLiteral("Telecommunicationsheadquartersdepartment");
        // Three extensions coded 150 to 152 and four calls on one day, two of them on 151. Each
        // name lands in a narrow printed column.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extension (extensionname, extensioncode, extensioncatid)
                VALUES ('%1', 150, 1), ('%2', 151, 1), ('%3', 152, 1);
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype) VALUES
                (50, '2024-05-10 09:00', 150, '02188776655', 60, 100, 1, 1),
                (51, '2024-05-10 09:10', 151, '02188776655', 60, 100, 1, 1),
                (52, '2024-05-10 09:20', 151, '02188776655', 60, 100, 1, 1),
                (53, '2024-05-10 09:30', 152, '02188776655', 60, 100, 1, 1);
        )SQL").arg(longName, latinName, oneWord));
        const QString savedOffice = SysParams->OfficeName;
        SysParams->OfficeName = office;
        // On any exit, a failed check included, the guard restores the office name and removes the
        // added calls and extensions.
        const auto restore = qScopeGuard([&] {
            SysParams->OfficeName = savedOffice;
            TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id IN (50, 51, 52, 53); "
                                        "DELETE FROM extension WHERE extensioncode IN (150, 151, 152);"));
        });
        const QString pdf = tmp.filePath(QStringLiteral("names.pdf"));
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        setPanel(0, QStringLiteral("1403/02/21"), QStringLiteral("1403/02/21"));
        page->PrintReportAction->trigger();
        PrintTarget::set(PrintTarget::Kind::Preview);
        const QString text = Pdf::text(pdf, 1);
        if (!screenshotDir().isEmpty()) {
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-png"),
                                                           pdf, screenshotDir() + QStringLiteral("/CallReportNames")});
            QFile::remove(screenshotDir() + QStringLiteral("/CallReportNames.pdf"));
            QFile::copy(pdf, screenshotDir() + QStringLiteral("/CallReportNames.pdf"));
        }
        // U+2026 is the ellipsis character, and no part of the page may contain it.
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
        // Every word of each name must be in the text, whether the name fitted on one line or
        // wrapped onto several.
        for (const QString &name : {office, longName, latinName})
            for (const QString &word : name.split(u' '))
                QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" missing from ") + name));
        // Lists the given names wherever they are drawn in a font smaller than the 6 pt report
        // font.
        const QStringList small = Pdf::smallerThan(pdf, {longName, latinName}, ReportPage::font(6));
        QVERIFY2(small.isEmpty(), qPrintable(small.join(u'\n')));
        // A word too long for its column breaks inside itself, no piece smaller.
        const double least = Pdf::heightAt(ReportPage::font(6), oneWord) - 0.05;
        QStringList pieces;
        // Pieces of the unbreakable word are the extracted words of two or more characters found
        // inside it. Single letters are skipped because they match by chance. There must be at
        // least two pieces, and they must join back into the whole word.
        for (const Pdf::Word &w : Pdf::wordBoxes(pdf))
            if (w.text.size() >= 2 && oneWord.contains(w.text)) {
                pieces << w.text;
                QVERIFY2(w.box.height() >= least, qPrintable(QStringLiteral("%1: %2").arg(w.text).arg(w.box.height())));
            }
        QVERIFY2(pieces.size() >= 2, qPrintable(pieces.join(u' ')));
        QCOMPARE(pieces.join(QString()), oneWord);
        // Its row grows to hold its lines: nothing overprints.
        const QStringList over = Pdf::overprinted(pdf);
        QVERIFY2(over.isEmpty(), qPrintable(over.join(u'\n')));
    }

    // The searched name stands in the report's heading after a Persian
    // caption; a name of signs and digits keeps its own order there
    // (laid out with the caption it would read "2+1=").
    void printedHeadingKeepsTheNamesOrder()
    {
        // '=1+2' begins and ends with neutral signs and digits, so set next to the Persian caption
        // without isolation it would be reordered.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extension (extensionname, extensioncode, extensioncatid) VALUES ('=1+2', 154, 1);
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype)
                VALUES (54, '2024-05-13 09:00', 154, '02188776655', 60, 100, 1, 1);
        )SQL"));
        const auto restore = qScopeGuard([] {
            TestDb::exec(QStringLiteral("DELETE FROM calls WHERE id = 54; DELETE FROM extension WHERE extensioncode = 154;"));
        });
        const QString pdf = tmp.filePath(QStringLiteral("heading.pdf"));
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        setPanel(0, Day, Day);
        check(2)->click();
        edit(2)->setText(QStringLiteral("=1+2"));
        QVERIFY(search().isEmpty());
        QCOMPARE(gridIds(), QList<int>{54});
        page->PrintReportAction->trigger();
        PrintTarget::set(PrintTarget::Kind::Preview);
        if (!screenshotDir().isEmpty()) {
            QFile::remove(screenshotDir() + QStringLiteral("/CallReportHeading.pdf"));
            QFile::copy(pdf, screenshotDir() + QStringLiteral("/CallReportHeading.pdf"));
        }
        const QString text = Pdf::text(pdf, 1);
        const QStringList lines = text.split(u'\n');
        // The heading line is the one holding the extension-name caption.
        const auto heading = std::find_if(lines.begin(), lines.end(),
                                          [](const QString &line) { return line.contains(QStringLiteral("نام داخلی")); });
        QVERIFY2(heading != lines.end(), qPrintable(text));
        // The name must appear there in its own order.
        QVERIFY2(heading->contains(QStringLiteral("=1+2")), qPrintable(*heading));
    }

    void printDateIsEachPrintsDate()
    {
        // The report window lives on (for days, in the tray); each print takes its own date.
        Clock::setFixed(Now.addDays(3));
        const QString pdf = tmp.filePath(QStringLiteral("later.pdf"));
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        setPanel(2, Day, Day);
        page->PrintReportAction->trigger();
        PrintTarget::set(PrintTarget::Kind::Preview);
        // Today plus three days.
        QVERIFY(Pdf::hasLine(Pdf::text(pdf, 1), QStringLiteral("تاریخ چاپ: 1403/02/28")));
    }

    void previewOpensMaximisedAtPageWidth()
    {
        PrintTarget::set(PrintTarget::Kind::Preview);
        setPanel(2, Day, Day);
        // The preview is modal, so the trigger blocks until it closes. A 5 ms timer polls from
        // inside the preview's event loop, records the two facts, and rejects the dialog so the
        // trigger can return.
        bool maximised = false, pageWidth = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto *preview = qobject_cast<PrintPreview *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            // Also where no window manager acts on the state: the whole free screen.
            maximised = preview->windowState().testFlag(Qt::WindowMaximized)
                && preview->size() == preview->screen()->availableGeometry().size();
            // The A4 sheet across the view but for its margins.
            pageWidth = preview->zoomMode() == PrintPreview::FitToWidth
                && qAbs(preview->scale() * 210 + 24 - preview->view()->viewport()->width()) < 1;
            preview->reject();
        });
        poll.start(5);
        page->PrintReportAction->trigger();
        QVERIFY(maximised);
        QVERIFY(pageWidth);
    }

    // The preview records each page and plays it back on the screen; the
    // header must read there as it does on paper, where the page is painted
    // straight onto the printer. The first page is painted both ways at the
    // preview's resolution and the words of each header line (runs of ink
    // between gaps) compared: a word moved or a space lost shows.
    void previewShowsWhatIsPrinted()
    {
        const QString printed = tmp.filePath(QStringLiteral("printed.pdf"));
        PrintTarget::set(PrintTarget::Kind::PdfFile, printed);
        setPanel(0, Day, Day);
        page->PrintReportAction->trigger();
        PrintTarget::set(PrintTarget::Kind::Preview);
        QVERIFY(Pdf::hasLine(Pdf::text(printed, 1), QStringLiteral("تاریخ چاپ: ") + Today));

        // The report window left by the last print, whose painting is reused below.
        TPrintReportFrm *report = page->reportWindow();
        QVERIFY(report);
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                 QPageLayout::Millimeter);
        QPicture recorded;
        // The direct image takes the QPicture's logical resolution, converted to dots per metre by
        // dividing by 0.0254, so both ways paint at the same pixels per millimetre.
        QImage direct(layout.paintRectPixels(recorded.logicalDpiX()).size(), QImage::Format_RGB32);
        direct.setDotsPerMeterX(qRound(recorded.logicalDpiX() / 0.0254));
        direct.setDotsPerMeterY(qRound(recorded.logicalDpiY() / 0.0254));
        direct.fill(Qt::white);
        // Copied before any painting, so both images start white and the same size.
        QImage played = direct;
        // The same page is painted twice: into a QPicture, as the preview records it, and straight
        // into an image, as onto paper.
        for (QPaintDevice *device : {static_cast<QPaintDevice *>(&recorded), static_cast<QPaintDevice *>(&direct)}) {
            ReportPage onePage(device, layout);
            report->PaintReport(onePage);
        }
        {
            // Playing the recording back into the blank copy gives what the preview shows on
            // screen.
            QPainter painter(&played);
            painter.drawPicture(0, 0, recorded);
        }
        // The ink runs of a band of rows, from the left, as [start, end) pairs.
        auto words = [](const QImage &image, double topMm, double bottomMm) {
            const double pxPerMm = image.dotsPerMeterX() / 1000.0;
            QList<int> runs;
            bool inInk = false;
            int gap = 0;
            for (int x = 0; x < image.width(); ++x) {
                bool ink = false;
                for (int y = int(topMm * pxPerMm); y < int(bottomMm * pxPerMm) && !ink; ++y)
                    ink = qGray(image.pixel(x, y)) < 140;
                if (ink && !inInk)
                    runs << x;
                if (ink)
                    gap = 0;
                else if (inInk && ++gap > 2) { // a gap of three pixels ends a word
                    runs << x - 2;
                    inInk = false;
                    continue;
                }
                inInk = inInk || ink;
            }
            return runs;
        };
        // The title with the print date beside it, and the date line.
        for (auto [top, bottom] : {std::pair{0.5, 6.0}, std::pair{10.5, 16.5}}) {
            const QList<int> onPaper = words(direct, top, bottom), onScreen = words(played, top, bottom);
            // At least six edges, that is three words, so the comparison cannot pass on an empty
            // band.
            QVERIFY(onPaper.size() >= 6);
            QCOMPARE(onScreen.size(), onPaper.size());
            for (int i = 0; i < onPaper.size(); ++i)
                QVERIFY2(qAbs(onScreen[i] - onPaper[i]) <= 2, qPrintable(QStringLiteral("word edge %1").arg(i)));
        }
    }

    // The server failing on the report's totals prints nothing and hands the
    // error to the program's error handler.
    void serverFailurePrintsNothing()
    {
        const QString pdf = tmp.filePath(QStringLiteral("failed.pdf"));
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        setPanel(0, Day, Day);
        // Renaming the server function that supplies the report's totals makes that call fail with
        // a database error. The function is named back right after the trigger.
        const QString stats = QStringLiteral(
            "ALTER FUNCTION tirvanta.\"%1\"(timestamp, timestamp, text) RENAME TO \"%2\"");
        TestDb::exec(stats.arg(QStringLiteral("SP_Calls_GetStatsByCriteria"), QStringLiteral("SP_Gone")));
        QStringList handled;
        // Records the kind of exception that reaches the program's handler. A DbError is expected,
        // and anything else is recorded as "other".
        TApplication::setExceptionHandler([&handled](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const DbError &) {
                handled << QStringLiteral("database");
            } catch (...) {
                handled << QStringLiteral("other");
            }
        });
        ModalScript messages;
        page->PrintReportAction->trigger();
        // The handler is cleared and the function restored before the checks, so a failing check
        // leaves neither in place.
        TApplication::setExceptionHandler({});
        TestDb::exec(stats.arg(QStringLiteral("SP_Gone"), QStringLiteral("SP_Calls_GetStatsByCriteria")));
        PrintTarget::set(PrintTarget::Kind::Preview);
        // Exactly one database error reaches the handler, no message box appears, and no PDF file
        // is written.
        QCOMPARE(handled, QStringList{QStringLiteral("database")});
        QVERIFY(messages.messages.isEmpty());
        QVERIFY(!QFile::exists(pdf));
    }

    void refusedInputPrintsNothing()
    {
        const QString pdf = tmp.filePath(QStringLiteral("refused.pdf"));
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        setPanel(0, Day, Day);
        check(6)->click();
        // Box 6 takes digits only, so this text is refused before any query runs.
        edit(6)->setText(QStringLiteral("1 OR 1=1"));
        ModalScript messages;
        page->PrintReportAction->trigger();
        PrintTarget::set(PrintTarget::Kind::Preview);
        QCOMPARE(messages.messageTexts(), QStringList{QStringLiteral("«هزینه مکالمه» فقط باید شامل رقم باشد.")});
        // Refused before printing, so no file exists.
        QVERIFY(!QFile::exists(pdf));
    }

    void theFrameOpensThePage()
    {
        // A full main window with its own SearchPage inside the reports tab, apart from the shared
        // page.
        TMainFrm frm;
        auto *pager = frm.findChild<QTabWidget *>(QStringLiteral("AdvOfficePager1"));
        QWidget *reports = frm.findChild<QWidget *>(QStringLiteral("opReports"));
        auto *search = frm.findChild<SearchPage *>();
        QVERIFY(search && reports->isAncestorOf(search));
        const int tab = pager->indexOf(reports);
        // The reports tab stays hidden until a report command opens it.
        QVERIFY(!pager->isTabVisible(tab));

        frm.findChild<QAction *>(QStringLiteral("ReportCallsYesterdayAction"))->trigger();
        settled(search);
        QVERIFY(pager->isTabVisible(tab));
        QCOMPARE(pager->currentWidget(), reports);
        // The yesterday preset found the five calls of Day.
        QCOMPARE(search->model()->callCount(), 5);

        // A double-click in the live call grid narrows the search to its cell.
        pager->setCurrentIndex(0);
        // Emits the live page's signal as a double-click in its grid would. The frame routes it to
        // the search page and switches to the reports tab.
        Q_EMIT frm.findChild<LiveCallsPage *>()->AdvGridCallsLogDblClickCell(1, 7, QStringLiteral("09350000000"));
        settled(search);
        QCOMPARE(pager->currentWidget(), reports);
        QCOMPARE(search->model()->callCount(), 1);
        QCOMPARE(search->model()->callId(0), 6);

        // The frame's commands, with the rights the frame gives them, act here.
        QAction *print = frm.findChild<QAction *>(QStringLiteral("PrintReportAction"));
        QVERIFY(search->popupMenu()->actions().contains(print));
        QVERIFY(search->popupMenu()->actions().contains(frm.findChild<QAction *>(QStringLiteral("DeleteLogAction"))));
        // The play command is the frame's, last in the menu, off for call 6 (no recording).
        QAction *play = frm.findChild<QAction *>(QStringLiteral("PlayVoiceAction"));
        // The page uses the frame's own action object, not a copy of it.
        QCOMPARE(search->PlayVoiceAction, play);
        QCOMPARE(search->popupMenu()->actions().last(), play);
        // Call 6 has no recording, so the play command is hidden and disabled.
        QVERIFY(!play->isVisible() && !play->isEnabled());
        // The print button runs the frame's command alone, with no drop-down of the page's own.
        auto *printButton = search->findChild<QToolButton *>(QStringLiteral("PrintBtn"));
        QCOMPARE(printButton->actions(), QList<QAction *>{print});
        QVERIFY(!printButton->menu());
        // Hiding the frame's action hides the page's print button with it.
        print->setVisible(false);
        QVERIFY(printButton->isHidden());

        // A report whose database cannot be reached shows no preview; the
        // program's error handler says so.
        const QString server = TestDb::scalar(QStringLiteral("SELECT servername FROM relateddbs WHERE dbtype = 0"));
        TestDb::exec(QStringLiteral("UPDATE relateddbs SET servername = '%1' WHERE dbtype = 0")
                         .arg(EncryptText(QStringLiteral("127.0.0.1,1"))));
        const QString pdf = tmp.filePath(QStringLiteral("unreachable.pdf"));
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        {
            ModalScript messages;
            print->trigger();
            QCOMPARE(messages.messageTexts(), QStringList{QStringLiteral(
                "خطا در اتصال به بانک اطلاعاتی. لطفا پس از چک کردن تجهیزات ارتباطی مجددا عملیات خود را تکرار نموده و یا از برنامه خارج و مجددا وارد برنامه شوید.")});
        }
        PrintTarget::set(PrintTarget::Kind::Preview);
        TestDb::exec(QStringLiteral("UPDATE relateddbs SET servername = '%1' WHERE dbtype = 0").arg(server));
        QVERIFY(!QFile::exists(pdf));
    }

    // The common office screens: every caption of the panel shows whole
    // (also with the invoice button shown), and the result grid shows its
    // duration and cost columns without scrolling sideways.
    void fitsCommonScreens_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280 x 800") << QSize(1280, 800);
        QTest::newRow("1366 x 768") << QSize(1366, 768);
    }

    void fitsCommonScreens()
    {
        QFETCH(QSize, screen);
        TMainFrm frm;
        frm.setGeometry(QRect(QPoint(0, 0), screen));
        frm.show();
        frm.findChild<QAction *>(QStringLiteral("ReportCallsMonthAction"))->trigger();
        auto *search = frm.findChild<SearchPage *>();
        settled(search);
        // The month range includes BulkCalls plus others, so column widths are measured over more
        // than 70 rows.
        QVERIFY(search->model()->callCount() > 70);
        search->findChild<QCheckBox *>(QStringLiteral("chkSearch1"))->click(); // shows the invoice button
        QVERIFY(search->findChild<QPushButton *>(QStringLiteral("InvoiceInternalBtn"))->isVisibleTo(search));
        QCoreApplication::processEvents();

        QWidget *panel = search->findChild<QWidget *>(QStringLiteral("SearchPanel"));
        // For each visible panel button with text, the style's contents rectangle must be at least
        // as wide as the text.
        for (QAbstractButton *b : panel->findChildren<QAbstractButton *>()) {
            if (!b->isVisible() || b->text().isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(b);
            option.text = b->text();
            const QStyle::SubElement contents = qobject_cast<QCheckBox *>(b)      ? QStyle::SE_CheckBoxContents
                                                : qobject_cast<QRadioButton *>(b) ? QStyle::SE_RadioButtonContents
                                                                                  : QStyle::SE_PushButtonContents;
            const int room = b->style()->subElementRect(contents, &option, b).width();
            QVERIFY2(room >= b->fontMetrics().horizontalAdvance(b->text()), qPrintable(b->objectName()));
        }
        for (QLabel *l : panel->findChildren<QLabel *>())
            if (l->isVisible())
                QVERIFY2(l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(l->text()),
                         qPrintable(l->objectName()));

        QTableView *grid = search->grid();
        for (int column : {int(SearchCallsModel::ColDuration), int(SearchCallsModel::ColCost)}) {
            // sectionViewportPosition is negative for a column outside the view, so a column that
            // starts and ends inside the viewport shows whole without scrolling.
            const int at = grid->horizontalHeader()->sectionViewportPosition(column);
            QVERIFY2(at >= 0 && at + grid->columnWidth(column) <= grid->viewport()->width(),
                     qPrintable(QString::number(column)));
        }
        // No horizontal scrolling at all.
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
        // The free texts gave up width, the figures did not.
        for (int column : {int(SearchCallsModel::ColDuration), int(SearchCallsModel::ColCost)})
            for (int r = 0; r < search->model()->rowCount(); ++r)
                QVERIFY(grid->columnWidth(column)
                        > grid->fontMetrics().horizontalAdvance(search->model()->index(r, column).data().toString()));
        // Lets the frame be destroyed without raising its exit question.
        frm.ExitWithPrompt = false;
    }

    // A negative amount reads "-3" in the grid: the minus is drawn on the
    // number's left, where a Persian reader of Latin digits expects it.
    void negativeCostSignOnTheLeft()
    {
        // A one-cell model holding "-3", painted in an 80 × 24 right-to-left cell by the delegate
        // the grid uses for its cost column.
        QStandardItemModel costs(1, 1);
        costs.setItem(0, 0, new QStandardItem(QStringLiteral("-3")));
        QStyleOptionViewItem option;
        option.initFrom(page->grid());
        option.rect = QRect(0, 0, 80, 24);
        option.direction = Qt::RightToLeft;
        option.displayAlignment = Qt::AlignCenter;
        option.font = page->grid()->font();
        QImage cell(option.rect.size(), QImage::Format_RGB32);
        cell.fill(Qt::white);
        {
            QPainter painter(&cell);
            page->grid()->itemDelegateForColumn(SearchCallsModel::ColCost)->paint(&painter, option, costs.index(0, 0));
        }
        // The leftmost inked column belongs to the minus: a short stroke, not a digit's full height.
        for (int x = 0; x < cell.width(); ++x) {
            int ink = 0;
            for (int y = 0; y < cell.height(); ++y)
                ink += qGray(cell.pixel(x, y)) < 128;
            if (ink) {
                QVERIFY2(ink <= 3, qPrintable(QStringLiteral("column %1 has %2 inked pixels").arg(x).arg(ink)));
                return;
            }
        }
        // Reached only if nothing in the cell was inked.
        QFAIL("nothing drawn");
    }

    // Numbers in the printout are never cut (a row number of six digits, a
    // long amount), and a negative amount keeps its sign on the left.
    void printedNumbersWhole()
    {
        const QString pdf = tmp.filePath(QStringLiteral("numbers.pdf"));
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                 QPageLayout::Millimeter);
        {
            // Draws straight through ReportPage onto a PDF writer, with no search and no report
            // window involved.
            QPdfWriter writer(pdf);
            writer.setPageLayout(layout);
            ReportPage sheet(&writer, layout);
            const QFont cell = ReportPage::font(7.5);
            // Each box is narrow for its text, so a cell that clipped or elided its text would
            // lose characters from the extracted output.
            sheet.text(sheet.box(0, 0, 8, 5), QStringLiteral("999999"), Qt::AlignHCenter, cell);
            sheet.text(sheet.box(0, 10, 14, 5), QStringLiteral("-1,234,567"), Qt::AlignHCenter, cell);
            sheet.text(sheet.box(0, 20, 40, 5), QStringLiteral("جمع کل هزینه: -3 ریال"), Qt::AlignRight, cell);
            // An address or an international number stays one left-to-right piece.
            sheet.text(sheet.box(0, 30, 60, 5), QStringLiteral("رایانامه: ali_r@example.com"), Qt::AlignRight, cell);
            sheet.text(sheet.box(0, 40, 60, 5), QStringLiteral("تلفن: +98 21 8800"), Qt::AlignRight, cell);
        }
        // Each string must come out of text extraction whole and in order, with its sign still in
        // front.
        const QString text = Pdf::text(pdf, 1);
        QVERIFY2(text.contains(QStringLiteral("999999")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("-1,234,567")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("-3")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("ali_r@example.com")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("+98 21 8800")), qPrintable(text));
    }

    void cleanupTestCase()
    {
        // The page was created in initTestCase without a parent, so it is deleted here.
        delete page;
    }
};

// The slots run in the order they are declared, and several of them rely on the database state
// that earlier slots put back.
TIRVANTA_TEST_MAIN(TstSearchPage)
#include "tst_searchpage.moc"
