// How long a search that finds 50,000 calls holds the window: the query and
// its totals on the server, the grid's fill, the column widths, the first
// paint, and a header-click sort, through the real search procedures on the
// private cluster (scripts/db start; eval "$(scripts/db env)";
// QT_QPA_PLATFORM=offscreen build/bench/bench_searchgrid).
#include "BenchDb.h"
#include "search/SearchCallsModel.h"
#include "search/SearchPage.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitCalls.h"
#include "UnitRelatedDBs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Rows = 50000;
constexpr int Runs = 5;
const QString Day = QStringLiteral("1403/02/24"); // 2024-05-13

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    TestDb::create(QStringLiteral("bench_searchgrid"));
    // A busy day: 150 named extensions, 16 trunks, every call type, costs,
    // recordings on some calls.
    TestDb::exec(QStringLiteral(R"SQL(
        INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
        INSERT INTO extension (extensionname, extensioncode, extensioncatid)
            SELECT 'داخلی واحد ' || g, 200 + g, 1 FROM generate_series(0, 149) g;
        INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
        INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid)
            SELECT 'خط ' || g, g, '021' || (44000000 + g), 1 FROM generate_series(1, 16) g;
        INSERT INTO calls (calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command,
                           recordingfile, surveyresult)
            SELECT timestamp '2024-05-13 00:00' + g * interval '1.7 seconds', 200 + g % 150,
                   CASE WHEN g % 3 = 2 THEN (200 + g * 7 % 150)::text ELSE '0912' || lpad((g * 7919 % 10000000)::text, 7, '0') END,
                   g % 900, CASE WHEN g % 3 = 1 THEN (g % 900) * 37.5 ELSE 0 END,
                   CASE WHEN g % 3 = 2 THEN 0 ELSE 1 + g % 16 END, g % 3,
                   CASE WHEN g % 11 = 0 THEN 'NA' ELSE '' END,
                   CASE WHEN g % 5 = 0 THEN 'rec-' || g || '.wav' ELSE '' END,
                   CASE WHEN g % 7 = 0 THEN 'راضی' ELSE '' END
            FROM generate_series(1, 50000) g;
        ANALYZE calls;
    )SQL"));

    SearchPage page;
    page.resize(1280, 760);
    page.show();
    page.findChild<QLineEdit *>(QStringLiteral("EditStartDate"))->setText(Day);
    page.findChild<QLineEdit *>(QStringLiteral("EditEndDate"))->setText(Day);
    QApplication::processEvents();
    const SearchCriteria c = page.BuildSearchCriteria();

    std::vector<double> widths, search, query, fill, take, totals, paint, sortText, sortNumber;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        // The whole search as the user starts it: query, fill, totals, widths.
        const auto finished = QObject::connect(&page, &SearchPage::searchFinished, [&] { search.push_back(ms(t)); });
        t.start();
        page.SearchAction->trigger();
        bench::runUntil([&] { return !page.searching(); });
        QObject::disconnect(finished);
        if (page.model()->callCount() != Rows) {
            std::fprintf(stderr, "expected %d rows, got %d\n", Rows, page.model()->callCount());
            return 1;
        }
        t.restart();
        page.grab();
        paint.push_back(ms(t));
        // What the grid's own measure of its cells would cost (up to 1,000
        // rows a column); the search sizes them on the model's longest texts.
        t.restart();
        page.grid()->resizeColumnsToContents();
        widths.push_back(ms(t));

        // Its parts on their own.
        TCalls calls;
        t.restart();
        auto rows = calls.GetBy(c.FromDate, c.ToDate, c.Criteria);
        query.push_back(ms(t));
        SearchCallsModel model;
        t.restart();
        SearchCallsModel::Loaded loaded = SearchCallsModel::read(*rows);
        fill.push_back(ms(t));
        t.restart();
        model.take(loaded);
        take.push_back(ms(t));
        t.restart();
        const TCallStats stats = calls.GetStatsBy(c.FromDate, c.ToDate, c.Criteria);
        totals.push_back(ms(t));
        if (stats.DayCalls != Rows) {
            std::fprintf(stderr, "totals count %d calls\n", stats.DayCalls);
            return 1;
        }

        // A header click on a text column and on a number column.
        t.restart();
        page.grid()->sortByColumn(SearchCallsModel::ColExtensionName, Qt::AscendingOrder);
        sortText.push_back(ms(t));
        t.restart();
        page.grid()->sortByColumn(SearchCallsModel::ColCost, Qt::DescendingOrder);
        sortNumber.push_back(ms(t));
    }
    std::printf("search grid, %d rows, median of %d runs:\n", Rows, Runs);
    std::printf("  whole search (query, fill, totals, widths)  %8.1f ms\n", median(search));
    std::printf("    query (server + transfer)                 %8.1f ms\n", median(query));
    std::printf("    fill (rows and texts, on the worker)      %8.1f ms\n", median(fill));
    std::printf("    rows taken by the grid (interface thread) %8.1f ms\n", median(take));
    std::printf("    totals (server)                           %8.1f ms\n", median(totals));
    std::printf("  Qt's own sizing of every column, for scale  %8.1f ms\n", median(widths));
    std::printf("  first paint                                 %8.1f ms\n", median(paint));
    std::printf("  sort by a text column                       %8.1f ms\n", median(sortText));
    std::printf("  sort by a number column                     %8.1f ms\n", median(sortNumber));
    return 0;
}
