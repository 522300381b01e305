// The survey page against the real server: today's report from the frame's
// command, the grid built from the result's own columns, the pie, a range,
// an empty result and a failed query.
#include "Clock.h"
#include "General.h"
#include "ModalScript.h"
#include "StoredProc.h"
#include "SurveyPage.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace {

// The fixed moment falls mid-morning on the seeded day, so the report for "today" has to widen it
// to the whole day. The calls at exactly midnight and at 23:59:59.5 show that both ends of the day
// are included.
const QDateTime Now(QDate(2024, 5, 1), QTime(10, 20, 30)); // 1403/02/12

// Keeps the test database's credentials and name but points the connection at an endpoint that the
// test expects to be closed. The report's query therefore fails to connect, rather than failing on
// bad SQL.
QString closedServer()
{
    return ConnectionInfo::build(qEnvironmentVariable("TIRVANTA_DB_PASSWORD"), QStringLiteral("tirvanta_app"),
                                 TestDb::name(), QStringLiteral("127.0.0.1,1"));
}

// Returns one text per column, with an empty string where a column has no header item. Joining the
// list gives an empty string exactly when every header is blank or missing, as the cleared-grid
// checks need.
QStringList headers(QTableWidget *grid)
{
    QStringList h;
    for (int c = 0; c < grid->columnCount(); ++c)
        h << (grid->horizontalHeaderItem(c) ? grid->horizontalHeaderItem(c)->text() : QString());
    return h;
}

// Returns one text per column for a single row, with an empty string where a cell has no item. A
// row of blank placeholders therefore joins to an empty string.
QStringList row(QTableWidget *grid, int r)
{
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return cells;
}

// Renders each slice as "label=value" in the series' own order. QString::number prints a count of
// 2.0 as "2", which lets the expected lists say "عالی=2".
QStringList slices(QPieSeries *pie)
{
    QStringList s;
    for (QPieSlice *slice : pie->slices())
        s << slice->label() + u'=' + QString::number(slice->value());
    return s;
}

} // namespace

// Each test builds its own SurveyPage against a database that initTestCase seeds once. init points
// the page's connection at that database and fixes the clock before every test.
class TstSurveyPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Six calls are seeded. On 2024-05-01 three calls have an answer (00:00:00, 09:30 and
    // 23:59:59.5) and a fourth, at 11:00, has an empty userfield and never counts. One answered
    // call falls on the day before and one on the day after, so a single day yields 3 rows and the
    // three-day range yields 5.
    void initTestCase()
    {
        TestDb::create(QStringLiteral("surveypage"));
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO asterisk_survey_answer VALUES ('1', 'عالی'), ('2', 'خوب'), ('4', 'ضعیف');
            INSERT INTO asterisk_cdr (calldate, src, dst, billsec, userfield) VALUES
                ('2024-05-01 00:00:00', '02188776655', '101', 65, '1'),
                ('2024-05-01 09:30:00', '09121234567', '102', 125, '2'),
                ('2024-05-01 23:59:59.5', '02133334444', '101', 10, '1'),
                ('2024-05-01 11:00:00', '02133334444', '101', 10, ''),
                ('2024-05-02 00:00:00', '02155550000', '103', 30, '4'),
                ('2024-04-30 12:00:00', '02155550001', '103', 30, '4');
        )SQL"));
    }

    // Restoring the connection string here is needed because failedQuerySaysSo overwrites slot 0
    // with an unreachable server. Without this, any test run after it would fail to connect.
    void init()
    {
        ConnStr[0] = TestDb::appConnectionString();
        Clock::setFixed(Now);
    }

    // Drops the fixed clock so that the frozen time does not carry into later tests.
    void cleanup() { Clock::reset(); }

    // The frame's command alone must fill both date edits with today and load the report. It must
    // emit showRequested exactly once and show no message box.
    void todayFromTheFrameCommand()
    {
        SurveyPage page;
        QAction frameCommand;
        page.useFrameAction(&frameCommand);
        QSignalSpy shown(&page, &SurveyPage::showRequested);
        ModalScript messages;
        frameCommand.trigger();
        QVERIFY(messages.messageTexts().isEmpty());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(page.EditStartDate3()->text(), QStringLiteral("1403/02/12"));
        QCOMPARE(page.EditEndDate3()->text(), QStringLiteral("1403/02/12"));

        QTableWidget *grid = page.AdvGridReportSurvey();
        // The first header is empty because the first column holds running row numbers. The other
        // headers come from the result's own column names.
        QCOMPARE(headers(grid), (QStringList{QString(), QStringLiteral("تاریخ"), QStringLiteral("ساعت"),
                                             QStringLiteral("شماره تماس گیرنده"), QStringLiteral("شماره مقصد"),
                                             QStringLiteral("مدت مکالمه"), QStringLiteral("نتیجه نظرسنجی")}));
        QCOMPARE(grid->rowCount(), 3); // the whole day, from its first to its last moment
        // The midnight call comes first. Its billsec of 65 is shown as 00:01:05 and its userfield
        // '1' is shown as the answer text.
        QCOMPARE(row(grid, 0), (QStringList{QStringLiteral("1"), QStringLiteral("1403/02/12"), QStringLiteral("00:00:00"),
                                            QStringLiteral("02188776655"), QStringLiteral("101"),
                                            QStringLiteral("00:01:05"), QStringLiteral("عالی")}));
        // Row 2 is the 23:59:59.5 call. Its first cell "3" is the running number and its answer is
        // again the text for '1'.
        QCOMPARE(row(grid, 2).first(), QStringLiteral("3"));
        QCOMPARE(row(grid, 2).last(), QStringLiteral("عالی"));
        // Cells are centred, checked here on the caller-number column of the second row.
        QCOMPARE(grid->item(1, 3)->textAlignment(), int(Qt::AlignCenter));

        QCOMPARE(page.SurveyReportChart()->chart()->title(), QStringLiteral("نمودار نظرسنجی"));
        QCOMPARE(page.pie()->name(), QStringLiteral("خط"));
        // Only the answered calls of the day count. Two calls with '1' and one with '2' give two
        // slices, and the call with the empty userfield gives no slice.
        QCOMPARE(slices(page.pie()), (QStringList{QStringLiteral("عالی=2"), QStringLiteral("خوب=1")}));
    }

    // The range 1403/02/11 to 1403/02/13 takes in the calls of the previous and the next day, so 3
    // + 1 + 1 = 5 rows. The '4' slice gets 2 from those two calls.
    void rangeAndEmptyResult()
    {
        SurveyPage page;
        page.EditStartDate3()->setText(QStringLiteral("1403/02/11"));
        page.EditEndDate3()->setText(QStringLiteral("1403/02/13"));
        page.LoadSurveyReportAction->trigger();
        QCOMPARE(page.AdvGridReportSurvey()->rowCount(), 5);
        QCOMPARE(slices(page.pie()), (QStringList{QStringLiteral("عالی=2"), QStringLiteral("خوب=1"),
                                                  QStringLiteral("ضعیف=2")}));

        // A day without answers: one empty row, headers cleared, column count kept, no slices.
        const int columns = page.AdvGridReportSurvey()->columnCount();
        // No seeded call falls on this day, so the query returns no rows.
        page.EditStartDate3()->setText(QStringLiteral("1403/02/20"));
        page.EditEndDate3()->setText(QStringLiteral("1403/02/20"));
        page.LoadSurveyReportAction->trigger();
        QTableWidget *grid = page.AdvGridReportSurvey();
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->columnCount(), columns);
        // Every cell of the single remaining row is blank.
        QCOMPARE(row(grid, 0).join(QString()), QString());
        QCOMPARE(headers(grid).join(QString()), QString());
        QVERIFY(page.pie()->slices().isEmpty());
    }

    // The first, successful load fills the pie, so the later check that it is empty proves that a
    // failed query clears the old result.
    void failedQuerySaysSo()
    {
        SurveyPage page;
        page.LoadSurveyReport(Now, Now);
        QVERIFY(!page.pie()->slices().isEmpty());
        ConnStr[0] = closedServer();
        ModalScript messages;
        // LoadSurveyReport reports failure through its return value and shows exactly one message
        // box.
        QVERIFY(!page.LoadSurveyReport(Now, Now));
        QCOMPARE(messages.messageTexts(),
                 QStringList{QStringLiteral("ارتباط با بانک اطلاعاتی برقرار نشد؛ گزارش نظرسنجی تهیه نشد.")});
        // A failed query leaves the grid in the same state as an empty result: one row and blank
        // headers.
        QCOMPARE(page.AdvGridReportSurvey()->rowCount(), 1);
        QCOMPARE(headers(page.AdvGridReportSurvey()).join(QString()), QString());
        QVERIFY(page.pie()->slices().isEmpty());
    }
};

QTEST_MAIN(TstSurveyPage)
#include "tst_surveypage.moc"
