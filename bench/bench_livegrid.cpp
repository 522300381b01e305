// How long the live call grid takes to show a day of 20,000 calls: the
// program's live-list query for a user who sees every extension, the fill
// (rows read from the result set, texts formatted, columns fitted) and the
// first paint afterwards, on the private cluster (scripts/db start; eval
// "$(scripts/db env)"; QT_QPA_PLATFORM=offscreen build/bench/bench_livegrid).
#include "calls/LiveCallsModel.h"
#include "calls/LiveCallsPage.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitCalls.h"
#include "UnitRelatedDBs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Rows = 20000;
constexpr int Runs = 7;

const QDateTime Day(QDate(2024, 8, 3), QTime(0, 0));
int everyExtension = 0; // the person who may see every extension

std::unique_ptr<StoredProc> dayOfCalls()
{
    return TCalls().GetAll(Day, Day.addSecs(86399), everyExtension);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    TestDb::create(QStringLiteral("bench_livegrid"));
    // A day of calls over 150 extensions and 16 trunks, every call type, a
    // third of the outside numbers named by public address-book entries.
    TestDb::seed(QStringLiteral("office150"));
    TestDb::exec(QStringLiteral(R"SQL(
        INSERT INTO calls (calldatetime, calltype, extension, trunk, dialednumber, secduration, cost, command)
            SELECT '2024-08-03'::timestamp + g * interval '4 seconds', g % 3, 200 + g % 150,
                   CASE WHEN g % 3 = 2 THEN 0 ELSE g % 16 END,
                   CASE WHEN g % 3 = 2 THEN (200 + g * 7 % 150)::text ELSE '0912' || lpad((g * 7919 % 10000000)::text, 7, '0') END,
                   g % 900, CASE WHEN g % 3 = 1 THEN (g % 900) * 37.5 ELSE 0 END, CASE WHEN g % 11 = 0 THEN 'NA' ELSE '' END
            FROM generate_series(1, %1) g;
        INSERT INTO addressbook (contacttype, firstname, lastname, mobilephone)
            SELECT 1, 'مخاطب', 'شماره ' || g, '0912' || lpad((g * 7919 % 10000000)::text, 7, '0')
            FROM generate_series(1, %1) g WHERE g % 9 = 0;
        INSERT INTO personnel (userid, passwordhash) VALUES ('everything', 'x');
        INSERT INTO extensionpermissions (pid, extensionid)
            SELECT p.pid, e.extensionid FROM personnel p, extension e WHERE p.userid = 'everything';
        ANALYZE;
    )SQL").arg(Rows));
    everyExtension = TestDb::scalar(QStringLiteral("SELECT pid FROM personnel WHERE userid = 'everything'")).toInt();

    LiveCallsPage page;
    page.resize(1280, 700);
    page.show();
    QApplication::processEvents();

    std::vector<double> query, fill, paint;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        auto calls = dayOfCalls();
        query.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        page.LoadCallsList(std::move(calls));
        fill.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        page.grab();
        paint.push_back(t.nsecsElapsed() / 1e6);
        if (page.model()->callCount() != Rows) {
            std::fprintf(stderr, "expected %d rows, got %d\n", Rows, page.model()->callCount());
            return 1;
        }
    }
    std::printf("live grid, %d rows, median of %d runs:\n", Rows, Runs);
    std::printf("  query (server + transfer)   %8.1f ms\n", median(query));
    std::printf("  fill (rows, texts, widths)  %8.1f ms\n", median(fill));
    std::printf("  first paint                 %8.1f ms\n", median(paint));
    return 0;
}
