// Traffic charts and the survey report over a database with demo data (a year
// of calls, scripts/db demo): the page's whole load (query, series walk,
// drawing), the query alone, the drawing alone and the first paint; and the
// survey page's load. With --screens DIR it also saves both pages as shown.
//
//     scripts/db demo && eval "$(scripts/db env)"
//     QT_QPA_PLATFORM=offscreen build/bench/bench_traffic [--db NAME] [--runs N] [--screens DIR]
#include "stats/ChartModel.h"
#include "Clock.h"
#include "General.h"
#include "stats/SelectMonth.h"
#include "StoredProc.h"
#include "stats/SurveyPage.h"
#include "stats/TrafficChartPage.h"
#include "UnitCalls.h"
#include "UnitRelatedDBs.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()> &f, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QString db = QStringLiteral("TirvantaDB"), screens;
    int runs = 7;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--db")
            db = args[++i];
        else if (args[i] == u"--runs")
            runs = args[++i].toInt();
        else if (args[i] == u"--screens")
            screens = args[++i];
    }
    if (qEnvironmentVariableIsEmpty("TIRVANTA_PG_SOCKET")) {
        std::fprintf(stderr, "run eval \"$(scripts/db env)\" first\n");
        return 2;
    }
    qputenv("TIRVANTA_DB_NAME", db.toUtf8());
    ConnStr[0] = TRelatedDBs().builtInConnectionString();

    const QDate today = Clock::today();
    const QString persianToday = GregorianToPersian(Clock::now());
    const QDateTime yearStart = PersianToGregorian(persianToday.left(4) + QStringLiteral("/01/01"));
    const QDateTime monthStart = PersianToGregorian(persianToday.left(8) + QStringLiteral("01"));

    TrafficChartPage page;
    page.resize(1100, 700);
    page.show();
    QCoreApplication::processEvents();

    struct Case { const char *name; unsigned short type; QDateTime date; };
    const Case cases[] = {{"year (12 months)", TCalls::TrafficYear, yearStart},
                          {"month (days)", TCalls::TrafficMonth, monthStart},
                          {"week (7 days)", TCalls::TrafficWeek, QDateTime(today.addDays(-6), QTime(0, 0))},
                          {"day (24 hours)", TCalls::TrafficDay, QDateTime(today, QTime(0, 0))}};
    std::printf("| chart | whole load | query | walk and drawing | first paint |\n|---|---:|---:|---:|---:|\n");
    for (const Case &c : cases) {
        const double whole = timeMs([&] { page.LoadTrafficChart(c.type, c.date); }, runs);
        const double query = timeMs([&] {
            TCalls calls;
            auto rows = calls.GetTrafficReport(c.date, c.type);
            if (rows->lastError())
                std::fprintf(stderr, "query failed: %s\n", qPrintable(rows->lastError()->message()));
        }, runs);
        const ChartModel model = page.chartModel();
        const double draw = timeMs([&] { drawChart(page.ReportChart()->chart(), model); }, runs);
        const double paint = timeMs([&] { page.ReportChart()->grab(); }, runs);
        std::printf("| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms |\n", c.name, whole, query, draw, paint);
    }

    // The yearly chart of one busy extension reads the calls, not the daily counts.
    {
        const double year = timeMs([&] {
            TCalls calls;
            calls.Extension = 101;
            auto rows = calls.GetExtensionTrafficReport(yearStart, TCalls::TrafficYear);
        }, runs);
        std::printf("| year, one extension (query) | | %.1f ms | | |\n", year);
    }

    SurveyPage survey;
    survey.resize(1100, 700);
    survey.show();
    const double surveyMonth = timeMs([&] { survey.LoadSurveyReport(monthStart, Clock::now()); }, runs);
    const double surveyYear = timeMs([&] { survey.LoadSurveyReport(Clock::now().addYears(-1), Clock::now()); }, runs);
    std::printf("| survey report, this month (grid and pie) | %.1f ms | | | |\n", surveyMonth);
    std::printf("| survey report, a year (grid and pie) | %.1f ms | | | |\n", surveyYear);

    if (!screens.isEmpty()) {
        page.resize(1100, 640);
        // The yearly chart as the user asks for it: the picker confirmed with the current year.
        QTimer::singleShot(0, [] {
            if (auto *picker = qobject_cast<TSelectMonthFrm *>(QApplication::activeModalWidget()))
                picker->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });
        page.ShowTrafficChart(6);
        // No event loop runs here: the chart's replaced axes wait for it to be deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        page.grab().save(screens + QStringLiteral("/TrafficPage.png"));
        survey.resize(1100, 640);
        survey.EditStartDate3()->setText(GregorianToPersian(QDateTime(monthStart)));
        survey.EditEndDate3()->setText(persianToday);
        survey.LoadSurvey();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        survey.grab().save(screens + QStringLiteral("/SurveyPage.png"));
    }
    return 0;
}
