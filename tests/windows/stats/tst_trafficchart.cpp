// The traffic page against the real server: the series walk, periods and
// titles under a pinned clock, the month and year picker, the line choice,
// bar / line / aggregation, a failed query, and the chart printed to PDF.
#include "TestMain.h"
#include "stats/ChartModel.h"
#include "Clock.h"
#include "DateChoose.h"
#include "General.h"
#include "ModalScript.h"
#include "PdfText.h"
#include "PrintTarget.h"
#include "shared/SelectFromList.h"
#include "stats/SelectMonth.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "stats/TrafficChartPage.h"
#include "UnitRelatedDBs.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The clock is pinned to this moment before every test, and all five fixture calls fall on this
// date, so the "today" charts have data and the week, month and year periods are worked out from
// it.
const QDateTime Wednesday(QDate(2024, 5, 1), QTime(10, 20, 30)); // 1403/02/12
// Every chart title starts with this caption, and the period rows below append the period's own
// wording to it.
const QString Prefix = QStringLiteral("نمودار ترافیک تماسها - ");

using Points = QVector<ChartPoint>;

// Builds a connection string with the same password, user and database as the test database but
// with the server set to the local host at port 1; failedQuerySaysSo swaps it in and expects the
// query to fail.
QString closedServer()
{
    return ConnectionInfo::build(qEnvironmentVariable("TIRVANTA_DB_PASSWORD"), QStringLiteral("tirvanta_app"),
                                 TestDb::name(), QStringLiteral("127.0.0.1,1"));
}

// Legends of what the chart draws, and the drawn values per legend.
struct Drawn
{
    // Set when any series is a bar series. Each bar set and each line series adds one legend and
    // one list of values, in the order the chart holds its series.
    bool bars = false;
    QStringList legends;
    QVector<QVector<double>> values;
    // Taken from the horizontal category axis in the axis's own order, so a right-to-left chart
    // lists its latest slot first.
    QStringList categories;
};

// Reads back what the chart actually shows. Bar sets give values in category-index order, and line
// series are rearranged by x to match, so kindsAndAggregation can compare lines.values with
// bars.values directly.
Drawn drawn(QChart *chart)
{
    Drawn d;
    for (QAbstractSeries *s : chart->series()) {
        if (auto *bars = qobject_cast<QBarSeries *>(s)) {
            d.bars = true;
            for (QBarSet *set : bars->barSets()) {
                d.legends << set->label();
                QVector<double> v;
                for (int i = 0; i < set->count(); ++i)
                    v << set->at(i);
                d.values << v;
            }
        } else if (auto *line = qobject_cast<QLineSeries *>(s)) {
            d.legends << line->name();
            QVector<double> v;
            for (const QPointF &p : line->points())
                v << p.y();
            // Points stand at their category's position; read them right to left like the bars.
            QVector<double> byPosition(v.size());
            // Each point's x is its category index, so the points land in slots 0..n-1 whatever
            // order they come in. For example, a point at x = 10 fills byPosition[10], the same
            // slot that set->at(10) reads for bars.
            for (const QPointF &p : line->points())
                byPosition[int(p.x())] = p.y();
            d.values << byPosition;
        }
    }
    // Only a category axis supplies captions. If several horizontal ones exist, the last one read
    // stays.
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal))
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            d.categories = categories->categories();
    return d;
}

// A step for the month and year picker.
ModalScript::Step choose(int year, int month)
{
    // Index 0 of the month list is its prompt item and index m is month m (13 items, the last
    // being the twelfth month). So choose(1403, 0) leaves the prompt selected, which only the year
    // picker accepts.
    return [year, month](QWidget *window) {
        auto *picker = qobject_cast<TSelectMonthFrm *>(window);
        // On failure QVERIFY returns from the lambda, so a window of the wrong type stops the step
        // before any child is touched.
        QVERIFY(picker);
        picker->spYear()->setValue(year);
        picker->cbMonth()->setCurrentIndex(month);
        picker->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    };
}

ModalScript::Step cancelPicker()
{
    return [](QWidget *window) {
        QVERIFY(qobject_cast<TSelectMonthFrm *>(window));
        // Escape dismisses the picker without OK. periods then expects the current month or year
        // to be charted.
        QTest::keyClick(window, Qt::Key_Escape);
    };
}

} // namespace

// QTest data columns and QFETCH need these types registered as metatypes.
Q_DECLARE_METATYPE(QVector<TrafficRow>)
Q_DECLARE_METATYPE(Points)

class TstTrafficChart : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    // Picks the row whose title holds `text` in the pick-one list, or cancels it.
    static ModalScript::Step pickRow(const QString &text)
    {
        // An empty text stands for a cancelled pick. Otherwise each row whose title contains the
        // text becomes current in turn, so the last match wins, and OK is pressed even when no row
        // matched.
        return [text](QWidget *window) {
            auto *list = qobject_cast<TSelectFromListFrm *>(window);
            QVERIFY(list);
            if (text.isEmpty()) {
                list->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
                return;
            }
            QTableWidget *grid = list->AdvGridList();
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, TSelectFromListFrm::TitleColumn)->text().contains(text))
                    grid->setCurrentCell(r, TSelectFromListFrm::TitleColumn);
            list->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once and creates a fresh database with two extensions (101, 102), two trunks (1, 2)
        // and five calls on the pinned Wednesday. In the tests below, calltype 0 counts as
        // incoming and 1 as outgoing. That gives one incoming and one outgoing call at 09:00, and
        // two incoming and one outgoing at 10:00.
        TestDb::create(QStringLiteral("trafficchart"));
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
            INSERT INTO extension (extensionname, extensioncode, extensioncatid)
                VALUES ('فروش', 101, 1), ('انبار', 102, 1);
            INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
            INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid)
                VALUES ('خط یک', 1, '02155550001', 1), ('خط دو', 2, '02155550002', 1);
            INSERT INTO calls (calldatetime, extension, dialednumber, secduration, trunk, calltype) VALUES
                ('2024-05-01 09:10', 101, '02188776655', 65, 1, 0),
                ('2024-05-01 09:20', 102, '02133334444', 30, 2, 1),
                ('2024-05-01 10:05', 101, '09121234567', 90, 1, 1),
                ('2024-05-01 10:40', 101, '02188776655', 20, 1, 0),
                ('2024-05-01 10:50', 102, '02188776600', 40, 2, 0);
        )SQL"));
    }

    void init()
    {
        // Restored before every test because failedQuerySaysSo points ConnStr[0] at a closed
        // server. The clock is pinned again because periods moves it to other days.
        ConnStr[0] = TestDb::appConnectionString();
        Clock::setFixed(Wednesday);
    }

    void cleanup()
    {
        // Unpins the clock and sends later prints back to preview, since the printing tests
        // redirect PrintTarget to a PDF file.
        Clock::reset();
        PrintTarget::set(PrintTarget::Kind::Preview);
    }

    void seriesWalk_data()
    {
        QTest::addColumn<QVector<TrafficRow>>("rows");
        QTest::addColumn<Points>("in");
        QTest::addColumn<Points>("out");
        QTest::addColumn<Points>("all");
        // Rows are (caption, type, count), with type 0 incoming and 1 outgoing. Caption 10 has
        // both kinds, giving in 5, out 3 and all 8. Caption 11 has only outgoing, so in gets 0
        // there, and caption 12 has only incoming, so out gets 0. Each caption yields one point in
        // each of the three series.
        QTest::newRow("worked example")
            << QVector<TrafficRow>{{"10", 0, 5}, {"10", 1, 3}, {"11", 1, 2}, {"12", 0, 4}}
            << Points{{"10", 5}, {"11", 0}, {"12", 4}} << Points{{"10", 3}, {"11", 2}, {"12", 0}}
            << Points{{"10", 8}, {"11", 2}, {"12", 4}};
        // A final incoming row with no outgoing partner still closes its point, so b gets out 0
        // and total 7.
        QTest::newRow("lone last incoming")
            << QVector<TrafficRow>{{"a", 0, 1}, {"a", 1, 1}, {"b", 0, 7}}
            << Points{{"a", 1}, {"b", 7}} << Points{{"a", 1}, {"b", 0}} << Points{{"a", 2}, {"b", 7}};
        // A row with another caption ends the previous point, so a and b each get one point, with
        // a zero on the missing side.
        QTest::newRow("outgoing after another caption")
            << QVector<TrafficRow>{{"a", 0, 2}, {"b", 1, 3}}
            << Points{{"a", 2}, {"b", 0}} << Points{{"a", 0}, {"b", 3}} << Points{{"a", 2}, {"b", 3}};
        // Two incoming rows with the same caption make two separate points, not one sum. Across
        // these rows, only an outgoing row right after an incoming row of the same caption joins
        // that row's point.
        QTest::newRow("two incoming in a row")
            << QVector<TrafficRow>{{"a", 0, 2}, {"a", 0, 3}}
            << Points{{"a", 2}, {"a", 3}} << Points{{"a", 0}, {"a", 0}} << Points{{"a", 2}, {"a", 3}};
        // No rows gives three empty series.
        QTest::newRow("nothing") << QVector<TrafficRow>{} << Points{} << Points{} << Points{};
    }

    void seriesWalk()
    {
        QFETCH(QVector<TrafficRow>, rows);
        QFETCH(Points, in);
        QFETCH(Points, out);
        QFETCH(Points, all);
        ChartModel model;
        // The comparisons read model.series in a fixed order: index 0 incoming, 1 outgoing, 2
        // their sum.
        walkTrafficRows(rows, model);
        QCOMPARE(model.series[0].points, in);
        QCOMPARE(model.series[1].points, out);
        QCOMPARE(model.series[2].points, all);
    }

    void periods_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("kind");
        // kind is the argument passed to ShowTrafficChart; date is the expected report start,
        // checked at midnight.
        QTest::addColumn<int>("pickYear");  // month / year picker: 0 cancels
        QTest::addColumn<int>("pickMonth");
        QTest::addColumn<QDate>("date");
        // The expected reportType as an int: 0 for the day kinds, 1 for weeks, 2 for months and 3
        // for years.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        // Days around the pinned Wednesday: Saturday 27 April opens its week, and Friday 3 May
        // still belongs to that same week.
        const QDateTime saturday(QDate(2024, 4, 27), QTime(8, 0)), sunday(QDate(2024, 4, 28), QTime(8, 0)),
            friday(QDate(2024, 5, 3), QTime(8, 0));
        QTest::newRow("0 today") << Wednesday << 0 << 0 << 0 << QDate(2024, 5, 1) << 0 << Prefix + "روز جاری";
        QTest::newRow("1 today") << Wednesday << 1 << 0 << 0 << QDate(2024, 5, 1) << 0 << Prefix + "روز جاری";
        QTest::newRow("2 yesterday") << Wednesday << 2 << 0 << 0 << QDate(2024, 4, 30) << 0 << Prefix + "دیروز";
        // A week starts on Saturday. On Wednesday 1 May the current week begins on 27 April and
        // the last one on 20 April, and the Saturday, Sunday and Friday rows below land on the
        // same dates.
        QTest::newRow("3 on Wednesday") << Wednesday << 3 << 0 << 0 << QDate(2024, 4, 27) << 1 << Prefix + "هفته جاری";
        QTest::newRow("4 on Wednesday") << Wednesday << 4 << 0 << 0 << QDate(2024, 4, 20) << 1 << Prefix + "هفته گذشته";
        QTest::newRow("3 on Saturday") << saturday << 3 << 0 << 0 << QDate(2024, 4, 27) << 1 << Prefix + "هفته جاری";
        QTest::newRow("4 on Saturday") << saturday << 4 << 0 << 0 << QDate(2024, 4, 20) << 1 << Prefix + "هفته گذشته";
        QTest::newRow("3 on Sunday") << sunday << 3 << 0 << 0 << QDate(2024, 4, 27) << 1 << Prefix + "هفته جاری";
        QTest::newRow("3 on Friday") << friday << 3 << 0 << 0 << QDate(2024, 4, 27) << 1 << Prefix + "هفته جاری";
        QTest::newRow("4 on Friday") << friday << 4 << 0 << 0 << QDate(2024, 4, 20) << 1 << Prefix + "هفته گذشته";
        // The start of the picked month: Farvardin 1403 begins on 20 March 2024, and Esfand 1400
        // begins on 20 February 2022.
        QTest::newRow("5 Farvardin 1403") << Wednesday << 5 << 1403 << 1 << QDate(2024, 3, 20) << 2
                                          << Prefix + "ماه فروردین 1403";
        QTest::newRow("5 Esfand 1400") << Wednesday << 5 << 1400 << 12 << QDate(2022, 2, 20) << 2
                                       << Prefix + "ماه اسفند 1400";
        // A cancelled month picker charts the month of the pinned date, which starts on 20 April
        // 2024.
        QTest::newRow("5 cancelled") << Wednesday << 5 << 0 << 0 << QDate(2024, 4, 20) << 2
                                     << Prefix + "ماه اردیبهشت 1403";
        // Year 1402 starts on 21 March 2023. A cancelled year picker charts 1403, which starts on
        // 20 March 2024.
        QTest::newRow("6 year 1402") << Wednesday << 6 << 1402 << 0 << QDate(2023, 3, 21) << 3 << Prefix + "سال 1402";
        QTest::newRow("6 cancelled") << Wednesday << 6 << 0 << 0 << QDate(2024, 3, 20) << 3 << Prefix + "سال 1403";
        // Kind 7 asks for a day. The dialog's OK keeps the day it shows, which is the pinned date,
        // and the title carries that date in its Jalali form.
        QTest::newRow("7 picked") << Wednesday << 7 << 0 << 0 << QDate(2024, 5, 1) << 0 << Prefix + "تاریخ 1403/02/12";
        // Kind 8 (its command is hidden) charts today under the title it found.
        QTest::newRow("8 keeps the title") << Wednesday << 8 << 0 << 0 << QDate(2024, 5, 1) << 0 << Prefix + "دیروز";
    }

    void periods()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, kind);
        QFETCH(int, pickYear);
        QFETCH(int, pickMonth);
        QFETCH(QDate, date);
        QFETCH(int, type);
        QFETCH(QString, title);
        Clock::setFixed(now);
        TrafficChartPage page;
        page.ShowTrafficChart(2); // something else first

        ModalScript script;
        // Only kinds 5 and 6 get a picker step and only kind 7 gets a date step. Afterwards
        // script.finished() and an empty script.unexpected confirm that the windows met their
        // steps.
        if (kind == 5 || kind == 6)
            script.add(pickYear ? choose(pickYear, pickMonth) : cancelPicker());
        if (kind == 7)
            script.add([](QWidget *) { QTest::keyClick(DateChooseFrm->OKBtn(), Qt::Key_Enter); }); // the day shown: today
        page.ShowTrafficChart(kind);
        QVERIFY(script.finished());
        QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));

        // The period start is checked at midnight, and the title is checked both in the model and
        // on the drawn chart.
        QCOMPARE(page.reportDate(), QDateTime(date, QTime(0, 0)));
        QCOMPARE(int(page.reportType()), type);
        QCOMPARE(page.chartModel().title, QStringList{title});
        QCOMPARE(page.ReportChart()->chart()->title(), title);
    }

    void cancelledDayChangesNothing()
    {
        TrafficChartPage page;
        // Starts from yesterday's chart so that any change of date, title or values after the
        // cancelled dialog would show.
        page.ShowTrafficChart(2);
        const Drawn before = drawn(page.ReportChart()->chart());
        ModalScript script({[](QWidget *) { QTest::keyClick(DateChooseFrm->OKBtn(), Qt::Key_Escape); }});
        // TrafficItem is indexed by kind minus one, so item 6 is the command for kind 7, the day
        // choice.
        page.TrafficItem[6]->trigger();
        QVERIFY(script.finished() && script.unexpected.isEmpty());
        QCOMPARE(page.reportDate(), QDateTime(QDate(2024, 4, 30), QTime(0, 0)));
        QCOMPARE(page.chartModel().title, QStringList{Prefix + "دیروز"});
        // Compares only the drawn values; the date and title checks above cover the rest.
        QCOMPARE(drawn(page.ReportChart()->chart()).values, before.values);
    }

    void commandsCarryTheirKinds()
    {
        TrafficChartPage page;
        QStringList captions;
        // For each kind from 1 to 7, the button's tag, the button's text and the menu item's text
        // and data agree, so both routes reach ShowTrafficChart with the same kind.
        for (int tag = 1; tag <= 7; ++tag) {
            QCOMPARE(page.periodButton(tag)->property("tag").toInt(), tag);
            QCOMPARE(page.periodButton(tag)->text(), page.TrafficItem[tag - 1]->text());
            QCOMPARE(page.TrafficItem[tag - 1]->data().toInt(), tag);
        }
        // Item 7 holds kind 8, whose command stays hidden, while item 6 (kind 7) is shown.
        QVERIFY(!page.TrafficItem[7]->isVisible());
        QVERIFY(page.TrafficItem[6]->isVisible());
        // The kind 2 button and the kind 3 menu item each redraw the chart with their own title.
        page.periodButton(2)->click();
        QCOMPARE(page.chartModel().title, QStringList{Prefix + "دیروز"});
        page.TrafficItem[2]->trigger();
        QCOMPARE(page.chartModel().title, QStringList{Prefix + "هفته جاری"});
    }

    void monthPicker()
    {
        TrafficChartPage page;
        // The first step only records what it sees into these locals. The checks run at the end,
        // after all three uses of the picker have finished.
        bool frameless = false, kept = false;
        QSize size;
        int minimum = 0, maximum = 0, afterTyping = 0, afterUp = 0, afterDowns = 0;
        QStringList items;
        ModalScript script;
        script.add([&](QWidget *window) {
            auto *picker = qobject_cast<TSelectMonthFrm *>(window);
            QVERIFY(picker);
            frameless = picker->windowFlags().testFlag(Qt::FramelessWindowHint);
            size = picker->size();
            QSpinBox *year = picker->spYear();
            // Checked later: the range runs from 1393 to 1403, with the pinned year as the upper
            // limit.
            minimum = year->minimum();
            maximum = year->maximum();
            QCOMPARE(year->value(), 1403);
            for (int i = 0; i < picker->cbMonth()->count(); ++i)
                items << picker->cbMonth()->itemText(i);
            year->setFocus();
            // Typing over a spin box already at its maximum leaves 1403. Up stays at the maximum,
            // and twelve Downs clamp at the minimum, 1393 (1403 − 10).
            QTest::keyClicks(year, QStringLiteral("1399"));
            afterTyping = year->value();
            QTest::keyClick(year, Qt::Key_Up);
            afterUp = year->value();
            for (int i = 0; i < 12; ++i)
                QTest::keyClick(year, Qt::Key_Down);
            afterDowns = year->value();
            // With the month list at its first item a month is demanded, and the picker stays.
            picker->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            QVERIFY(picker->isVisible());
            QCOMPARE(picker->focusWidget(), picker->cbMonth());
            // Index 7 is the seventh month, which is the month named in the expected title for
            // 1393.
            picker->cbMonth()->setCurrentIndex(7);
            picker->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });
        // script.ok() answers the warning box raised by the first OK with no month chosen. That
        // box is recorded in script.messages.
        script.add(script.ok());
        // The next use shows the year and month chosen before; Esc cancels.
        script.add([&](QWidget *window) {
            auto *picker = qobject_cast<TSelectMonthFrm *>(window);
            // The second use starts from year 1393 and month 7, the values accepted the time
            // before.
            kept = picker->spYear()->value() == 1393 && picker->cbMonth()->currentIndex() == 7;
            QTest::keyClick(picker->cbMonth(), Qt::Key_Escape);
        });
        // The year picker demands no month.
        script.add([&](QWidget *window) {
            auto *picker = qobject_cast<TSelectMonthFrm *>(window);
            // For the year picker the month list is disabled, and OK is accepted with the prompt
            // item left selected.
            QVERIFY(!picker->cbMonth()->isEnabled());
            picker->cbMonth()->setCurrentIndex(0);
            picker->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });

        page.ShowTrafficChart(5);
        QCOMPARE(page.chartModel().title, QStringList{Prefix + "ماه مهر 1393"});
        page.ShowTrafficChart(5);
        // DlgResult holds the outcome of the last picker: 0 after the Esc, and 1 after the year
        // picker's OK.
        QCOMPARE(DlgResult, 0);
        page.ShowTrafficChart(6);
        QCOMPARE(page.chartModel().title, QStringList{Prefix + "سال 1393"});
        QCOMPARE(DlgResult, 1);

        QVERIFY(script.finished());
        QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
        // Exactly one message is expected, the month warning; its icon and buttons are checked as
        // the codes the page passes.
        QCOMPARE(script.messages.size(), 1);
        QCOMPARE(script.messages[0].text, QStringLiteral("لطفا ًماه مورد نظر را انتخاب نمایید."));
        QCOMPARE(script.messages[0].icon, 3);
        QCOMPARE(script.messages[0].buttons, 1);
        QVERIFY(frameless);
        QCOMPARE(size, QSize(350, 135));
        QCOMPARE(minimum, 1393);
        QCOMPARE(maximum, 1403);
        QCOMPARE(afterTyping, 1403);
        QCOMPARE(afterUp, 1403);
        QCOMPARE(afterDowns, 1393);
        // 13 items: the prompt followed by the twelve months, numbered 1 to 12.
        QCOMPARE(items.size(), 13);
        QCOMPARE(items.first(), QStringLiteral("انتخاب نمایید"));
        QCOMPARE(items.last(), QStringLiteral("12 - اسفند"));
        QVERIFY(kept);
    }

    void lineChoice()
    {
        TrafficChartPage page;
        QAction open;
        // The page takes its open action from the frame, and triggering it resets both line
        // choices to -1, meaning no line.
        page.useFrameActions({&open, nullptr});
        open.trigger();
        QCOMPARE(page.SelRepTrunk, -1);
        QCOMPARE(page.SelRepExten, -1);
        page.ShowTrafficChart(2); // a pick returns the chart to today

        QString header;
        // Three steps for the three uses of the list in turn: pick extension 101, pick trunk 2,
        // then cancel.
        ModalScript script({[&](QWidget *w) {
                                // Header column 1 names the kind of line the list offers; it is
                                // captured on each pick and checked afterwards.
                                header = qobject_cast<TSelectFromListFrm *>(w)->AdvGridList()->horizontalHeaderItem(1)->text();
                                pickRow(QStringLiteral("فروش"))(w);
                            },
                            [&](QWidget *w) {
                                header = qobject_cast<TSelectFromListFrm *>(w)->AdvGridList()->horizontalHeaderItem(1)->text();
                                pickRow(QStringLiteral("خط دو"))(w);
                            },
                            pickRow(QString())});
        page.SelectExtensionItem->trigger();
        QCOMPARE(header, QStringLiteral("عنوان خط داخلی"));
        // Picking an extension sets SelRepExten to its code and clears the trunk, and the title
        // gains a second line naming the extension.
        QCOMPARE(page.SelRepExten, 101);
        QCOMPARE(page.SelRepTrunk, -1);
        QCOMPARE(page.chartModel().title.size(), 2);
        QVERIFY(page.chartModel().title[1].startsWith(QStringLiteral("خط داخلی ")));
        // Extension 101: one incoming call at 09:00 and two at 10:00 (one outgoing).
        QCOMPARE(page.chartModel().series[2].points[10].value, 2.0);

        page.SelectTrunkItem->trigger();
        QCOMPARE(header, QStringLiteral("عنوان خط شهری"));
        // Picking a trunk clears the extension, and the chart goes back to the pinned day even
        // though yesterday was shown before.
        QCOMPARE(page.SelRepTrunk, 2);
        QCOMPARE(page.SelRepExten, -1);
        // SearchValue is shared state into which the list writes the picked row's description. The
        // title keeps its own copy, as the checks further down show.
        const QString trunkDesc = SearchValue.DescVal;
        QCOMPARE(trunkDesc, QStringLiteral("2 - خط دو"));
        QCOMPARE(page.reportDate(), QDateTime(Wednesday.date(), QTime(0, 0)));
        QCOMPARE(page.chartModel().title,
                 (QStringList{Prefix + "روز جاری", QStringLiteral("خط شهری ") + trunkDesc}));
        // Trunk 2: an outgoing call at 09:00 and an incoming one at 10:00.
        QCOMPARE(page.chartModel().series[1].points[9].value, 1.0);
        // The incoming call at 10:00 is the 10:50 call on trunk 2, and it is also the whole 10:00
        // total.
        QCOMPARE(page.chartModel().series[0].points[10].value, 1.0);
        QCOMPARE(page.chartModel().series[2].points[10].value, 1.0);

        // A cancelled pick changes nothing; nor does another use of the list elsewhere.
        page.SelectExtensionItem->trigger();
        QCOMPARE(page.SelRepTrunk, 2);
        // Overwritten here as another use of the list would do it. The next period's title still
        // names the trunk picked before.
        SearchValue.DescVal = QStringLiteral("something else");
        page.ShowTrafficChart(3);
        QCOMPARE(page.chartModel().title[1], QStringLiteral("خط شهری ") + trunkDesc);
        QVERIFY(script.finished());
        QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));

        // Reopening the page drops the line.
        open.trigger();
        QCOMPARE(page.SelRepTrunk, -1);
        QCOMPARE(page.SelRepExten, -1);
        QCOMPARE(page.chartModel().title, QStringList{Prefix + "روز جاری"});
        // With no line chosen, the 10:00 total counts all three calls: 10:05, 10:40 and 10:50.
        QCOMPARE(page.chartModel().series[2].points[10].value, 3.0);
    }

    void dayChartOfAllLines()
    {
        TrafficChartPage page;
        page.ShowTrafficChart(0);
        const ChartModel &m = page.chartModel();
        // A day chart has one point per hour, 24 in all, each captioned "HH:00".
        QCOMPARE(m.series[0].points.size(), 24);
        // The 09:10 incoming and 09:20 outgoing calls give one each at index 9. Index 10 holds
        // three calls, one of them outgoing (10:05).
        QCOMPARE(m.series[0].points[9], (ChartPoint{QStringLiteral("09:00"), 1}));
        QCOMPARE(m.series[1].points[9], (ChartPoint{QStringLiteral("09:00"), 1}));
        QCOMPARE(m.series[2].points[10], (ChartPoint{QStringLiteral("10:00"), 3}));
        QCOMPARE(m.series[1].points[10].value, 1.0);
    }

    // The look changes keep the points and legends: bars → lines → bars, and
    // aggregation shows the total alone in either kind.
    void kindsAndAggregation()
    {
        TrafficChartPage page;
        page.ShowTrafficChart(0);
        QChart *chart = page.ReportChart()->chart();
        const QStringList both{QStringLiteral("تماسهای ورودی"), QStringLiteral("تماسهای خروجی")};

        Drawn bars = drawn(chart);
        QVERIFY(bars.bars);
        QCOMPARE(bars.legends, both);
        QCOMPARE(bars.categories.first(), QStringLiteral("23:00")); // right to left: the first slot at the right
        QCOMPARE(bars.categories.last(), QStringLiteral("00:00"));
        // Bar set 0 is incoming, and at 10:00 it holds the 10:40 and 10:50 calls.
        QCOMPARE(bars.values[0][bars.categories.indexOf(QStringLiteral("10:00"))], 2.0);
        // Bars without aggregation are the starting look.
        QVERIFY(page.BarChartAction->isChecked() && !page.AggregationAction->isChecked());

        page.LinearChartAction->trigger();
        // Each redraw replaces the axes, never adds to them.
        QCOMPARE(chart->axes(Qt::Horizontal).size(), 1);
        QCOMPARE(chart->axes(Qt::Vertical).size(), 1);
        Drawn lines = drawn(chart);
        QVERIFY(!lines.bars);
        QVERIFY(page.LinearChartAction->isChecked() && !page.BarChartAction->isChecked());
        QCOMPARE(lines.legends, both);
        // Because drawn() reads line values by x position, equal lists prove that no point moved
        // in the switch to lines.
        QCOMPARE(lines.values, bars.values);

        // Aggregation replaces both series with the total alone, which is 3 at 10:00.
        page.AggregationAction->trigger();
        Drawn total = drawn(chart);
        QVERIFY(!total.bars);
        QCOMPARE(total.legends, QStringList{QStringLiteral("کلیه تماسها")});
        QCOMPARE(total.values[0][total.categories.indexOf(QStringLiteral("10:00"))], 3.0);

        page.BarChartAction->trigger();
        QVERIFY(drawn(chart).bars);
        QCOMPARE(drawn(chart).legends, QStringList{QStringLiteral("کلیه تماسها")});
        // A new period keeps the look.
        page.ShowTrafficChart(2);
        QCOMPARE(drawn(chart).legends, QStringList{QStringLiteral("کلیه تماسها")});
        page.ShowTrafficChart(0);
        // Turning aggregation off again brings back both legends, with the values first drawn as
        // bars.
        page.AggregationAction->trigger();
        QCOMPARE(drawn(chart).legends, both);
        QCOMPARE(drawn(chart).values, bars.values);
    }

    void failedQuerySaysSo()
    {
        TrafficChartPage page;
        // Draws once over the working connection, so the failure has an existing chart to clear.
        page.ShowTrafficChart(0);
        // init() restores the working connection string before the next test.
        ConnStr[0] = closedServer();
        ModalScript messages;
        page.ShowTrafficChart(2);
        QCOMPARE(messages.messageTexts(), QStringList{QStringLiteral("ارتباط با بانک اطلاعاتی برقرار نشد؛ نمودار رسم نشد.")});
        // Every series is emptied and the axis loses its categories, so nothing of the earlier day
        // remains.
        for (const auto &s : page.chartModel().series)
            QVERIFY(s.points.isEmpty());
        QVERIFY(drawn(page.ReportChart()->chart()).categories.isEmpty());
    }

    // A month of busy days at 1280 × 800: neighbouring bars' value labels
    // stay apart, and no line runs through a line chart's label.
    void monthLabelsStayApart()
    {
        // 1403/03 (2024-05-21 … 2024-06-20), 240 to 251 calls each way a day.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO calls (calldatetime, extension, dialednumber, secduration, trunk, calltype)
            SELECT d + interval '9 hours' + n * interval '10 seconds', 101, '02100000000', 30, 1, t
            FROM generate_series(timestamp '2024-05-21', timestamp '2024-06-20', interval '1 day') d,
                 generate_series(0, 1) t,
                 LATERAL generate_series(1, 240 + (extract(day from d)::int * 7 + t * 5) % 12) n;
        )SQL"));
        // The guard deletes the inserted calls on every exit, including a QVERIFY return, so later
        // tests see only the fixture's calls.
        const auto cleanup = qScopeGuard(
            [] { TestDb::exec(QStringLiteral("DELETE FROM calls WHERE dialednumber = '02100000000'")); });
        TrafficChartPage page;
        // Sized and shown so that the scene has real geometry for the label boxes.
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ModalScript picker;
        // Month 3 of 1403 runs from 21 May to 20 June 2024: 31 days, one point each.
        picker.add(choose(1403, 3));
        page.ShowTrafficChart(5);
        QCOMPARE(page.chartModel().series[0].points.size(), 31);
        QChart *chart = page.ReportChart()->chart();
        // Screenshots are saved only when this variable names a directory.
        const QString shots = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR");
        // Lets pending layout and paint events run before label positions are read.
        QCoreApplication::processEvents();
        if (!shots.isEmpty())
            QVERIFY(page.grab().save(shots + QStringLiteral("/ChartMonthBars.png")));
        // The page drew an empty chart first (0 to 1): none of its tick labels
        // may stand beside the month's scale.
        int zeros = 0;
        for (QGraphicsItem *item : chart->scene()->items())
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible()
                && text->toPlainText() == QStringLiteral("0"))
                ++zeros;
        QCOMPARE(zeros, 1);

        // Every value once, each label over its own bar, no two touching: the
        // counts the fixture inserted for each day of the month, each way.
        QStringList values;
        // Recomputes the fixture's counts. For 21 May, incoming is (21·7 + 0) % 12 = 3, so 243,
        // and outgoing is (147 + 5) % 12 = 8, so 248. The 31 days × 2 ways give 62 texts.
        for (QDate d(2024, 5, 21); d <= QDate(2024, 6, 20); d = d.addDays(1))
            for (int t = 0; t < 2; ++t)
                values << QString::number(240 + (d.day() * 7 + t * 5) % 12);
        values.sort();
        // The sorted label texts must equal the sorted counts, each label must lie within four of
        // its own heights of its mark, and no two label boxes may intersect. For example, a
        // 12-pixel-high label may stand at most 48 pixels from its mark.
        const auto check = [&values](const QVector<ValueLabel> &labels) {
            QStringList texts;
            for (const ValueLabel &l : labels)
                texts << l.text;
            texts.sort();
            QCOMPARE(texts, values);
            for (int i = 0; i < labels.size(); ++i) {
                QVERIFY2(QLineF(labels[i].box.center(), labels[i].mark).length() < 4 * labels[i].box.height(),
                         qPrintable(labels[i].text + QStringLiteral(" stands far from its mark")));
                for (int j = i + 1; j < labels.size(); ++j)
                    QVERIFY2(!labels[i].box.intersects(labels[j].box),
                             qPrintable(labels[i].text + QStringLiteral(" overprints ") + labels[j].text));
            }
        };
        // valueLabels reports each label's text, its box and the point it marks.
        const QVector<ValueLabel> bars = valueLabels(chart);
        check(bars);
        // A failed check only returns from the lambda, so the test stops here itself.
        if (QTest::currentTestFailed())
            return;
        for (const ValueLabel &l : bars)
            QVERIFY(l.box.left() < l.mark.x() && l.mark.x() < l.box.right() && l.box.bottom() <= l.mark.y());

        page.LinearChartAction->trigger();
        QCoreApplication::processEvents();
        if (!shots.isEmpty())
            QVERIFY(page.grab().save(shots + QStringLiteral("/ChartMonthLines.png")));
        const QVector<ValueLabel> lines = valueLabels(chart);
        check(lines);
        if (QTest::currentTestFailed())
            return;
        // No line passes through a label: each segment walked in half-pixel steps.
        for (QAbstractSeries *s : chart->series()) {
            // After the switch to lines, each series is read as a line series.
            const QList<QPointF> points = qobject_cast<QLineSeries *>(s)->points();
            for (qsizetype i = 1; i < points.size(); ++i) {
                const QPointF a = chart->mapToPosition(points[i - 1], s), b = chart->mapToPosition(points[i], s);
                // Keeps samples at most half a pixel apart: a 10-pixel segment gives 21 steps,
                // which is 22 sampled points from a to b inclusive.
                const int steps = int(QLineF(a, b).length() * 2) + 1;
                for (int k = 0; k <= steps; ++k) {
                    const QPointF at = a + (b - a) * k / steps;
                    for (const ValueLabel &l : lines)
                        QVERIFY2(!l.box.contains(at), qPrintable(l.text + QStringLiteral(" is struck through")));
                }
            }
        }
    }

    // Line charts of a day, a week and a year, most of whose points lie on
    // zero for both lines: every value label stays inside the plot area and
    // off every caption (hours, weekdays, month names, the value axis, the
    // legend and the title).
    void lineLabelsOffTheCaptions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("day") << 0;
        QTest::newRow("week") << 3;
        QTest::newRow("year") << 6;
    }

    void lineLabelsOffTheCaptions()
    {
        QFETCH(int, kind);
        TrafficChartPage page;
        page.resize(1100, 620); // as the main window gives it at 1280 × 800
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ModalScript picker;
        // The year picker accepts month 0, so the year 1403 is charted.
        if (kind == 6)
            picker.add(choose(1403, 0));
        page.ShowTrafficChart(kind);
        page.LinearChartAction->trigger();
        QCoreApplication::processEvents();
        QChart *chart = page.ReportChart()->chart();
        if (const QString shots = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR"); !shots.isEmpty())
            QVERIFY(page.grab().save(shots + QStringLiteral("/ChartLines-%1.png").arg(QLatin1String(QTest::currentDataTag()))));
        QVector<QPair<QString, QRectF>> captions;
        // Gathers every visible, non-blank text item, rich or simple, mapped into chart
        // coordinates: the axis captions, the legend and the title.
        for (QGraphicsItem *item : chart->scene()->items()) {
            QString text;
            if (auto *t = dynamic_cast<QGraphicsTextItem *>(item))
                text = t->toPlainText();
            else if (auto *t = dynamic_cast<QGraphicsSimpleTextItem *>(item))
                text = t->text();
            if (item->isVisible() && !text.trimmed().isEmpty())
                captions.append({text, chart->mapRectFromScene(item->sceneBoundingRect())});
        }
        // More than 12 captions shows that the scan found axis labels and not only the title and
        // legend.
        QVERIFY(captions.size() > 12);
        const QRectF plot = chart->plotArea();
        const QVector<ValueLabel> labels = valueLabels(chart);
        // Both lines label every point, zeros included, so the count is twice the number of
        // points.
        QCOMPARE(labels.size(), 2 * page.chartModel().series[0].points.size());
        for (const ValueLabel &l : labels) {
            // Each label box must lie inside the plot area and cross no caption.
            QVERIFY2(plot.contains(l.box), qPrintable(QStringLiteral("%1 at %2,%3 outside the plot area")
                                                           .arg(l.text).arg(l.box.x()).arg(l.box.y())));
            for (const auto &[text, box] : captions)
                QVERIFY2(!l.box.intersects(box), qPrintable(l.text + QStringLiteral(" over ") + text));
        }
    }

    // Esfand 1402 has 29 days: the chart of 1402 ends with it, and the
    // calls of 1 Farvardin 1403 (20 March 2024) count in no month of it.
    void yearEndsWithAShortEsfand()
    {
        // Inserts one incoming call on 1 Farvardin 1402, one incoming call in the last minute of
        // 29 Esfand 1402, and two calls on 1 Farvardin 1403 that must fall outside the year.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO calls (calldatetime, extension, dialednumber, secduration, trunk, calltype) VALUES
                ('2023-03-21 08:00', 101, '02177770000', 10, 1, 0),
                ('2024-03-19 23:59', 101, '02177770000', 10, 1, 0),
                ('2024-03-20 00:00', 101, '02177770000', 10, 1, 1),
                ('2024-03-20 09:00', 101, '02177770000', 10, 1, 0);
        )SQL"));
        // Removes these calls on every exit so that other tests keep their counts.
        const auto cleanup = qScopeGuard(
            [] { TestDb::exec(QStringLiteral("DELETE FROM calls WHERE dialednumber = '02177770000'")); });
        TrafficChartPage page;
        ModalScript picker;
        picker.add(choose(1402, 0));
        page.ShowTrafficChart(6);
        QVERIFY(picker.finished() && picker.unexpected.isEmpty());
        const ChartModel &m = page.chartModel();
        // Twelve monthly points, the first and last each holding one incoming call. The calls of
        // 20 March add nothing, so outgoing for Esfand stays 0 and its total is 1.
        QCOMPARE(m.series[0].points.size(), 12);
        QCOMPARE(m.series[0].points[0], (ChartPoint{QStringLiteral("فروردين"), 1}));
        QCOMPARE(m.series[0].points[11], (ChartPoint{QStringLiteral("اسفند"), 1}));
        QCOMPARE(m.series[1].points[11].value, 0.0);
        QCOMPARE(m.series[2].points[11].value, 1.0);
    }

    void printsLandscapeWithTitle()
    {
        TrafficChartPage page;
        // A fixed size gives the grab and the print a stable layout.
        page.resize(1000, 600);
        page.ShowTrafficChart(0);
        // The screen grab is kept only for copying to the screenshot directory below.
        QVERIFY(page.ReportChart()->grab().save(tmp.filePath(QStringLiteral("chart.png"))));
        const QString pdf = tmp.filePath(QStringLiteral("chart.pdf"));
        // Printing goes to this PDF file instead of a preview, and cleanup() restores the preview.
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        ModalScript messages;
        // Collects any message box shown while printing, and none may appear.
        page.PrintChartAction->trigger();
        QVERIFY(messages.messageTexts().isEmpty());
        if (const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QFile::copy(tmp.filePath(QStringLiteral("chart.png")), dir + QStringLiteral("/TrafficChart.png"));
            QFile::copy(pdf, dir + QStringLiteral("/TrafficChart.pdf"));
        }
        const QSizeF size = Pdf::pageSize(pdf);
        // Landscape means the page is wider than it is tall.
        QVERIFY2(size.width() > size.height(), "the page is not landscape");
        const QString text = Pdf::text(pdf, 0, Pdf::Order::Reading);
        // Each word is brought to NFKC form before the search. On failure the first 400 characters
        // of the extracted text are shown.
        for (const QString &word : {QStringLiteral("نمودار"), QStringLiteral("ترافیک"), QStringLiteral("جاری")})
            QVERIFY2(text.contains(word.normalized(QString::NormalizationForm_KC)), qPrintable(text.left(400)));
    }

    // The chart of a chosen day names its document without the date's
    // slashes: the print dialog offers the name for a PDF file.
    void chosenDayPrintsUnderAFileName()
    {
        TrafficChartPage page;
        // Enter accepts the pinned date in the day dialog.
        ModalScript day({[](QWidget *) { QTest::keyClick(DateChooseFrm->OKBtn(), Qt::Key_Enter); }});
        page.ShowTrafficChart(7);
        QVERIFY(day.finished() && day.unexpected.isEmpty());
        const QString pdf = tmp.filePath(QStringLiteral("day.pdf"));
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        ModalScript messages;
        page.PrintChartAction->trigger();
        QVERIFY(messages.messageTexts().isEmpty());
        // The PDF's Title entry holds the chart title with slashes turned into dashes, so
        // 1403/02/12 becomes 1403-02-12.
        QCOMPARE(Pdf::info(pdf, "Title"), (Prefix + QStringLiteral("تاریخ 1403-02-12")));
    }

    // The chosen line follows a Persian caption in the chart's title: a
    // name without Persian letters keeps its own order there on paper.
    void printedTitleKeepsTheLinesOrder()
    {
        // An extension whose name has no Persian letters. Code 141 keeps it apart from the
        // fixture's 101 and 102.
        TestDb::exec(QStringLiteral("INSERT INTO extension (extensionname, extensioncode, extensioncatid) "
                                    "VALUES ('=1+2', 141, 1);"));
        // Deletes the extension on every exit so that the other tests' lists keep only the
        // fixture's rows.
        const auto restore = qScopeGuard([] { TestDb::exec(QStringLiteral("DELETE FROM extension WHERE extensioncode = 141;")); });
        TrafficChartPage page;
        page.resize(1000, 600);
        QAction open;
        page.useFrameActions({&open, nullptr});
        // Clears any earlier line choice before the pick.
        open.trigger();
        ModalScript pick({pickRow(QStringLiteral("=1+2"))});
        page.SelectExtensionItem->trigger();
        QVERIFY(pick.finished() && pick.unexpected.isEmpty());
        QCOMPARE(page.SelRepExten, 141);
        const QString pdf = tmp.filePath(QStringLiteral("line.pdf"));
        PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
        ModalScript messages;
        page.PrintChartAction->trigger();
        QVERIFY(messages.messageTexts().isEmpty());
        if (const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR"); !dir.isEmpty()) {
            // Removes an older copy first, since QFile::copy does not overwrite an existing file.
            QFile::remove(dir + QStringLiteral("/TrafficChartLine.pdf"));
            QFile::copy(pdf, dir + QStringLiteral("/TrafficChartLine.pdf"));
        }
        // Checks that the name's characters run left to right on the page, and shows the model's
        // title lines on failure.
        QVERIFY2(Pdf::printedLeftToRight(pdf, QStringLiteral("=1+2")), qPrintable(page.chartModel().title.join(u'|')));
    }
};

TIRVANTA_TEST_MAIN(TstTrafficChart)
#include "tst_trafficchart.moc"
