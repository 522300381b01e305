// How long the live call grid takes to show a day of 20,000 calls: the fill
// (rows read from the result set, texts formatted, columns fitted) and the
// first paint afterwards, on the private cluster (scripts/db start; eval
// "$(scripts/db env)"; QT_QPA_PLATFORM=offscreen build/bench/bench_livegrid).
#include "LiveCallsModel.h"
#include "LiveCallsPage.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Rows = 20000;
constexpr int Runs = 7;

std::unique_ptr<StoredProc> dayOfCalls()
{
    auto sp = std::make_unique<StoredProc>(ConnStr[0]);
    sp->setProcName(QStringLiteral("SP_Bench_DayOfCalls"));
    sp->addParam(QStringLiteral("@N"), FieldType::Integer, ParamDir::In, 0, Rows);
    sp->open();
    return sp;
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
    // The columns of the live call list, with realistic widths and a mix of
    // call types, names and costs.
    TestDb::exec(QStringLiteral(R"SQL(
        CREATE FUNCTION "SP_Bench_DayOfCalls"("@N" integer)
        RETURNS TABLE ("ID" integer, "CallDateFa" text, "CallTime" text, "Extension" text, "ExtensionName" text,
                       "Trunk" text, "TrunkTelNumber" text, "DialedNumber" text, "DialedName" text,
                       "SecDuration" integer, "CallTypeDesc" text, "CallType" integer, "Command" text, "Cost" numeric(19,4))
        LANGUAGE sql AS $$
            SELECT g, '1403/05/12', to_char(time '00:00' + g * interval '4 seconds', 'HH24:MI:SS'),
                   (200 + g % 150)::text, 'داخلی واحد ' || (g % 150),
                   (g % 16)::text, '021' || (44000000 + g % 16)::text, '0912' || lpad((g * 7919 % 10000000)::text, 7, '0'),
                   CASE WHEN g % 3 = 0 THEN 'مخاطب شماره ' || g ELSE '' END,
                   g % 900, CASE g % 3 WHEN 0 THEN 'ورودی' WHEN 1 THEN 'خروجی' ELSE 'داخلی' END,
                   g % 3, CASE WHEN g % 11 = 0 THEN 'NA' ELSE '' END, (g % 900) * 37.5
            FROM generate_series(1, "@N") g
        $$;
        GRANT EXECUTE ON FUNCTION "SP_Bench_DayOfCalls"(integer) TO tirvanta_app;
    )SQL"));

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
