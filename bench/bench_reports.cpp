// Year-long and month-long reports at scale: every statistics report type,
// the single-line and cost reports, the invoice and the invoice list, and
// the traffic charts, over a year of calls for 1,000 extensions and 50
// trunks (5,000,000 calls by default), each through the program's command
// class (TCalls / StoredProc) and, beside it, as a plain query over the calls
// that computes the same rows. Every run of both sides is checked to return
// the same rows (a checksum of the normalised values). Parallel workers stay
// at the server's default, which is printed.
//
// Cold: the server is restarted (scripts/db stop && scripts/db start) before
// each query, so shared buffers start empty; the plain query runs first (it
// reads the calls), then ours (it reads the per-day sums). The operating
// system's file cache is not dropped: that would need the whole machine.
// Warm: the median of --runs runs in turns after one warm-up run.
//
//   eval "$(scripts/db env)"; build/bench/bench_reports [--size 5000000] [--runs 11] [--no-cold] [--regenerate]
//                                                     [--only REGEX]
//
// A database "bench_reports_<size>" is generated once and kept for later runs.
// Figures go to bench/README.md; this is not a test.

#include "StoredProc.h"
#include "UnitCalls.h"
#include "UnitRelatedDBs.h"

#include "BenchDb.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using bench::PlainInvoiceList;

using bench::BenchRole;
using bench::BenchPassword;

using bench::Rows;
using bench::rowsOf;

// A PgConn that can also return a whole result as rows of text, which the timed plain queries use
// so that their rows can be hashed the same way as the program's rows.
struct Conn : bench::PgConn
{
    using PgConn::PgConn;
    // Sends the SQL with its text parameters through run(), copies every field of every row into a
    // QStringList in the server's row and column order, then clears the result before returning.
    // The caller gets only the copied strings, never the PGresult.
    Rows query(const QString &sql, const QStringList &params) const
    {
        PGresult *r = run(sql.toUtf8(), params);
        Rows rows;
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList row;
            for (int j = 0; j < PQnfields(r); ++j)
                row << QString::fromUtf8(PQgetvalue(r, i, j));
            rows.push_back(row);
        }
        PQclear(r);
        return rows;
    }
};

using bench::plainInfo;
using bench::superuserInfo;

QString ts(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// ---- the plain queries over the calls ($1, $2: the range; $3: a line) ------------

#define MONEY(x) "to_char(round(" x "), 'FM999,999,999,999,999,990')"

const char *PlainReports[8] = {
    "SELECT c.extension, coalesce(max(e.extensionname), ''), count(*) FILTER (WHERE c.calltype = 0), count(*) FILTER (WHERE c.calltype = 1),"
    " count(*) FILTER (WHERE c.calltype = 2), count(*) FILTER (WHERE c.missed), count(*)"
    " FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension WHERE c.calldatetime >= $1 AND c.calldatetime < $2"
    " GROUP BY c.extension ORDER BY c.extension",
    "SELECT c.trunk, coalesce(max(t.trunktelnumber), ''), count(*) FILTER (WHERE c.calltype = 0), count(*) FILTER (WHERE c.calltype = 1),"
    " count(*) FILTER (WHERE c.missed), count(*)"
    " FROM calls c LEFT JOIN trunks t ON t.trunkcode = c.trunk WHERE c.calldatetime >= $1 AND c.calldatetime < $2 AND c.calltype <> 2"
    " GROUP BY c.trunk ORDER BY c.trunk",
    "SELECT c.extension, coalesce(max(e.extensionname), ''), count(*) FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension"
    " WHERE c.calldatetime >= $1 AND c.calldatetime < $2 GROUP BY c.extension ORDER BY count(*) DESC, c.extension",
    "SELECT c.trunk, coalesce(max(t.trunktelnumber), ''), count(*) FROM calls c LEFT JOIN trunks t ON t.trunkcode = c.trunk"
    " WHERE c.calldatetime >= $1 AND c.calldatetime < $2 AND c.calltype <> 2 GROUP BY c.trunk ORDER BY count(*) DESC, c.trunk",
    "SELECT c.extension, coalesce(max(e.extensionname), ''), count(*) FILTER (WHERE c.calltype = 1), " MONEY("sum(c.cost)")
    " FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension"
    " WHERE c.calldatetime >= $1 AND c.calldatetime < $2 GROUP BY c.extension ORDER BY sum(c.cost) DESC, c.extension",
    "SELECT c.trunk, coalesce(max(t.trunktelnumber), ''), count(*) FILTER (WHERE c.calltype = 1), " MONEY("sum(c.cost)")
    " FROM calls c LEFT JOIN trunks t ON t.trunkcode = c.trunk"
    " WHERE c.calldatetime >= $1 AND c.calldatetime < $2 AND c.calltype <> 2 GROUP BY c.trunk ORDER BY sum(c.cost) DESC, c.trunk",
    "SELECT c.extension, coalesce(max(e.extensionname), ''), count(*), " DURATION("sum(c.secduration)")
    " FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension"
    " WHERE c.calldatetime >= $1 AND c.calldatetime < $2 GROUP BY c.extension ORDER BY sum(c.secduration) DESC, c.extension",
    "SELECT c.trunk, coalesce(max(t.trunktelnumber), ''), count(*), " DURATION("sum(c.secduration)")
    " FROM calls c LEFT JOIN trunks t ON t.trunkcode = c.trunk"
    " WHERE c.calldatetime >= $1 AND c.calldatetime < $2 AND c.calltype <> 2 GROUP BY c.trunk ORDER BY sum(c.secduration) DESC, c.trunk",
};
// Per-day figures for one line given as $3. The line's column name is pasted into the WHERE
// clause, and `filter` adds further conditions. Only the extension query below is built from it.
#define LINE_STATS(line, filter)                                                                                          \
    "SELECT c.calldate, count(*) FILTER (WHERE c.calltype = 0), count(*) FILTER (WHERE c.calltype = 1),"                  \
    " count(*) FILTER (WHERE c.calltype = 2), count(*) FILTER (WHERE c.missed), count(*), " DURATION("sum(c.secduration)") \
    ", " MONEY("sum(c.cost)") " FROM calls c WHERE c." line " = $3" filter                                                  \
    " AND c.calldatetime >= $1 AND c.calldatetime < $2 GROUP BY c.calldate ORDER BY c.calldate"
// With an empty filter, every call type of the extension is counted, internal calls included.
const char *PlainExtensionStats = LINE_STATS("extension", "");
// Spelled out rather than built from LINE_STATS because it has no column for calltype 2 and also
// drops those calls in its WHERE clause.
const char *PlainTrunkStats =
    "SELECT c.calldate, count(*) FILTER (WHERE c.calltype = 0), count(*) FILTER (WHERE c.calltype = 1),"
    " count(*) FILTER (WHERE c.missed), count(*), " DURATION("sum(c.secduration)") ", " MONEY("sum(c.cost)")
    " FROM calls c WHERE c.trunk = $3 AND c.calltype <> 2"
    " AND c.calldatetime >= $1 AND c.calldatetime < $2 GROUP BY c.calldate ORDER BY c.calldate";
const char *PlainCosts =
    "SELECT a.extension, coalesce(e.extensionname, ''), a.n, " DURATION("a.s") ", " MONEY("a.cost")
    " FROM (SELECT extension, count(*) n, sum(secduration) s, sum(cost) cost FROM calls"
    " WHERE calltype = 1 AND calldatetime >= $1 AND calldatetime < $2 GROUP BY extension) a"
    " LEFT JOIN extension e ON e.extensioncode = a.extension ORDER BY a.cost %1, a.extension LIMIT 10";
// Always three rows, one per call type. The VALUES list is left-joined to the calls, so a type
// with no calls in the range still gets a row: count(c.id) gives 0 for it, and coalesce turns its
// null sums into 0.
const char *PlainPerType =
    "SELECT CASE t.ct WHEN 0 THEN 'ورودی' WHEN 1 THEN 'خروجی' ELSE 'داخلی' END, count(c.id), count(c.id) FILTER (WHERE c.missed), "
    DURATION("coalesce(sum(c.secduration), 0)") ", " MONEY("coalesce(sum(c.cost), 0)")
    " FROM (VALUES (0), (1), (2)) t(ct) LEFT JOIN calls c ON c.calltype = t.ct AND c.calldatetime >= $1 AND c.calldatetime < $2"
    " GROUP BY t.ct ORDER BY t.ct";
// Twelve values: the total count, duration and cost, then the same three for callclass 1, 2 and 3.
// They follow the order in which rowsOf(TCallInvoice) lists the invoice's fields, so the two sides
// compare column by column.
#define INVOICE_FIGURES                                                                                                        \
    "count(*), " DURATION("coalesce(sum(c.secduration), 0)") ", coalesce(sum(c.cost), 0),"                                \
    " count(*) FILTER (WHERE c.callclass = 1), " DURATION("coalesce(sum(c.secduration) FILTER (WHERE c.callclass = 1), 0)") "," \
    " coalesce(sum(c.cost) FILTER (WHERE c.callclass = 1), 0),"                                                              \
    " count(*) FILTER (WHERE c.callclass = 2), " DURATION("coalesce(sum(c.secduration) FILTER (WHERE c.callclass = 2), 0)") "," \
    " coalesce(sum(c.cost) FILTER (WHERE c.callclass = 2), 0),"                                                              \
    " count(*) FILTER (WHERE c.callclass = 3), " DURATION("coalesce(sum(c.secduration) FILTER (WHERE c.callclass = 3), 0)") "," \
    " coalesce(sum(c.cost) FILTER (WHERE c.callclass = 3), 0)"
const char *PlainInvoice = "SELECT " INVOICE_FIGURES " FROM calls c WHERE c.calltype = 1 AND c.calldatetime >= $1 AND c.calldatetime < $2";
// Traffic: the chart's slots ($1 the date, $2 the type), incoming and outgoing
// calls of each counted from the calls; %1 narrows to a line.
const char *PlainTraffic =
    "SELECT s.caption, k.ct, count(c.id) FROM calls_traffic_slots($1, $2::integer) s CROSS JOIN (VALUES (0), (1)) k(ct)"
    " LEFT JOIN calls c ON c.calltype = k.ct AND c.calldatetime >= s.s_from AND c.calldatetime < s.s_until%1"
    " GROUP BY s.n, s.caption, k.ct ORDER BY s.n, k.ct";

// ---- rows and checksums ------------------------------------------------------------

QByteArray checksum(const Rows &rows)
{
    // Every run hashes both its sides through this one function, so they are always reduced in the
    // same way.
    return bench::checksum(rows, QCryptographicHash::Md5, 12);
}

// The invoice as a single row of twelve strings. Counts become decimal numbers, durations are
// taken as they are, and each cost goes through its own toString().
Rows rowsOf(const TCallInvoice &i)
{
    auto n = [](int v) { return QString::number(v); };
    return {{n(i.TotalCnt), i.TotalDuration, i.TotalCost.toString(), n(i.CntCity), i.DurationCity, i.CostCity.toString(),
             n(i.CntOutCity), i.DurationOutCity, i.CostOutCity.toString(), n(i.CntMobile), i.DurationMobile, i.CostMobile.toString()}};
}

// ---- timing ---------------------------------------------------------------------

double elapsedMs(const std::function<void()> &f)
{
    // Uses nanoseconds so that short warm runs keep their fractions. For example, 1,234,567 ns
    // gives 1.234567 ms.
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Sorts a copy and takes the element at size/2. That is the true middle for an odd count; for an
// even count it is the upper of the two middle values (4 values give index 2). The warm vectors
// are never empty, because --runs is at least 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One measured pair. `ours` runs the program's command and returns its rows; `plainSql` and
// `params` give the plain query. The parameters are text and bind to $1, $2 and, where one line is
// involved, $3.
struct Query
{
    QString name;
    std::function<Rows()> ours;
    QString plainSql;
    QStringList params;
};

// The cold figures stay 0 when --no-cold is given. `checked` counts every compared run: with cold
// runs and --runs 11 it reaches 13 (one cold, one warm-up, eleven timed). `equal` counts the runs
// whose checksums matched.
struct Result
{
    QString name;
    int rows = 0;
    double coldOurs = 0, coldPlain = 0, warmOurs = 0, warmPlain = 0;
    int checked = 0, equal = 0;
};

// ---- the database ---------------------------------------------------------------

void generate(const QString &db, qint64 size, const QDateTime &now)
{
    {
        // Connects to the postgres database, since the bench database is dropped and created from
        // there. The connection is scoped to this block, so it is destroyed before the connection
        // to the new database is made.
        Conn admin(superuserInfo(QStringLiteral("postgres")));
        // WITH (FORCE) also ends any sessions still connected to an older copy of the database,
        // which a plain DROP would refuse.
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db));
        admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE tirvanta_template OWNER tirvanta_owner").arg(db));
        admin.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(db));
        // CREATE ROLE has no IF NOT EXISTS, so the DO block checks pg_roles first. Regenerating a
        // second database then keeps the existing role.
        admin.exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                                  "CREATE ROLE %1 LOGIN PASSWORD '%2'; END IF; END $$").arg(QLatin1String(BenchRole), QLatin1String(BenchPassword)));
        admin.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO tirvanta_app, %2").arg(db, QLatin1String(BenchRole)));
    }
    Conn su(superuserInfo(db));
    // Read access to every table in the schema for the role that the plain queries connect with.
    su.exec(QStringLiteral("GRANT USAGE ON SCHEMA tirvanta TO %1; GRANT SELECT ON ALL TABLES IN SCHEMA tirvanta TO %1;")
                .arg(QLatin1String(BenchRole)));
    su.exec(QStringLiteral(R"SQL(
        INSERT INTO extensioncategory (extensioncatname) SELECT 'گروه ' || g FROM generate_series(1, 10) g;
        INSERT INTO extension (extensionname, extensioncode, extensioncatid)
            SELECT 'داخلی ' || (1000 + g), 1000 + g, (SELECT min(extensioncatid) FROM extensioncategory) + g % 10
            FROM generate_series(0, 999) g;
        INSERT INTO trunkscategory (trunkcatname) VALUES ('خطوط شهری');
        INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid)
            SELECT 'خط ' || g, g, '0218854' || lpad(g::text, 4, '0'), (SELECT min(trunkcatid) FROM trunkscategory)
            FROM generate_series(1, 50) g;
        INSERT INTO callcost (callcostprecode, callcostname, timeduration, price, extratime, extraprice, extensioncatid)
            SELECT v.p, v.n, 60, v.price, v.extra, v.price / 2, c.extensioncatid
            FROM (VALUES ('021', 'شهری', 58, 60), ('031', 'اصفهان', 290, 60), ('051', 'مشهد', 290, 60),
                         ('0912', 'همراه اول', 720, 30), ('0935', 'ایرانسل', 720, 30), ('00', 'بین‌الملل', 9500, 60))
                 v(p, n, price, extra)
            CROSS JOIN extensioncategory c;
    )SQL"));
    QFile generator(QStringLiteral(TIRVANTA_SOURCE_DIR "/db/demo/generator.sql"));
    if (!generator.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read db/demo/generator.sql");
    su.exec(QString::fromUtf8(generator.readAll()));
    su.exec(QStringLiteral(R"SQL(
        CREATE TEMP TABLE bench_indexes AS SELECT indexname, indexdef FROM pg_indexes
            WHERE schemaname = 'tirvanta' AND tablename IN ('calls', 'callslog') AND indexname NOT LIKE '%pkey';
        DO $$ DECLARE r record; BEGIN
            FOR r IN SELECT * FROM bench_indexes LOOP EXECUTE 'DROP INDEX tirvanta.' || quote_ident(r.indexname); END LOOP;
        END $$;
    )SQL"));
    // Calls per day from the wanted total. For example, 5,000,000 / 287.3 ≈ 17,403.4 rounds to
    // 17,403. qMax keeps it at least 1 for very small sizes.
    const qint64 perDay = qMax<qint64>(1, qRound64(double(size) / 287.3));
    QElapsedTimer t;
    t.start();
    // Generates from one year before `now` up to `now`, and returns the count of calls it made,
    // which is printed as it is.
    const QString made = su.exec(QStringLiteral("SELECT pg_temp.demo_generate('%1'::timestamp - interval '1 year', '%1', %2)")
                                     .arg(ts(now)).arg(perDay));
    std::printf("  generated %s calls in %.0f s\n", qPrintable(made), double(t.elapsed()) / 1000);
    // Rebuilds the dropped indexes with a larger maintenance_work_mem. The SET and the DO block go
    // in one exec, so the setting is in force for the rebuilds.
    su.exec(QStringLiteral("SET maintenance_work_mem = '1GB'; DO $$ DECLARE r record; BEGIN "
                           "FOR r IN SELECT * FROM bench_indexes LOOP EXECUTE r.indexdef; END LOOP; END $$"));
    // One statement a call: the server runs statements sent together in one
    // transaction, and VACUUM refuses to run inside one.
    for (const char *table : {"calls", "callslog", "callsextday", "callstrunkday", "callsextmonth", "callstrunkmonth"})
        su.exec(QStringLiteral("VACUUM ANALYZE tirvanta.%1").arg(QLatin1String(table)));
}

// The first three fields of /proc/loadavg (the 1-, 5- and 15-minute load averages), printed beside
// each figure. It is empty where that file cannot be opened.
QString uptime()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

void restartServer()
{
    // Lets go of the program's idle connections before the server is stopped.
    StoredProc::releaseIdleConnections();
    QProcess p;
    p.setWorkingDirectory(QStringLiteral(TIRVANTA_SOURCE_DIR));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Stop, then start, only if the stop succeeded. The start's standard output is discarded, and
    // standard error is passed through to this process.
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("scripts/db stop && scripts/db start >/dev/null")});
    // Waits at most 300,000 ms (five minutes). A timeout or a nonzero exit code from either script
    // throws, and main reports it as an error.
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        throw std::runtime_error("server restart failed");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 size = 5000000;
    int runs = 11;
    bool cold = true, regenerate = false;
    QRegularExpression only; // the queries whose names match (all by default)
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option that needs a value is ignored when it is the last argument. Unknown arguments
        // are skipped, and --runs is raised to at least 1.
        if (args[i] == u"--size" && i + 1 < args.size())
            size = args[++i].toLongLong();
        else if (args[i] == u"--runs" && i + 1 < args.size())
            runs = qMax(1, args[++i].toInt());
        else if (args[i] == u"--no-cold")
            cold = false;
        else if (args[i] == u"--regenerate")
            regenerate = true;
        else if (args[i] == u"--only" && i + 1 < args.size())
            only = QRegularExpression(args[++i]);
    }
    // Every connection goes through the private cluster's socket, so the bench exits with 2 before
    // connecting when the environment has not been set up.
    if (qEnvironmentVariableIsEmpty("TIRVANTA_PG_SOCKET")) {
        std::fprintf(stderr, "run eval \"$(scripts/db env)\" first\n");
        return 2;
    }
    // The database name carries the size, so each size keeps its own generated copy between runs.
    const QString db = QStringLiteral("bench_reports_%1").arg(size);
    try {
        bool present = false;
        {
            Conn admin(superuserInfo(QStringLiteral("postgres")));
            // count(*) comes back as text, so the existence test compares it with "1".
            present = admin.exec(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(db)) == u"1";
        }
        // The current time is the end of the generated year. The periods below, however, are taken
        // from the newest call actually stored, so a kept database still works on a later day.
        if (!present || regenerate)
            generate(db, size, QDateTime::currentDateTime());
        {
            // The plain traffic query names the chart's slots as the program does.
            Conn su(superuserInfo(db));
            bench::seedRelatedDb(su, db);
            su.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION calls_traffic_slots(timestamp, integer), persian_date(date), "
                                   "persian_to_date(integer, integer, integer), persian_month_days(integer, integer) TO %1")
                        .arg(QLatin1String(BenchRole)));
        }
        qputenv("TIRVANTA_DB_NAME", db.toUtf8());
        ConnStr[0] = TRelatedDBs().builtInConnectionString();
        StoredProc::setApplicationName(QStringLiteral("bench-workstation"));

        auto su = std::make_unique<Conn>(superuserInfo(db));
        std::printf("%s calls in %s; max_parallel_workers_per_gather = %s, max_parallel_workers = %s; load %s\n",
                    qPrintable(su->exec(QStringLiteral("SELECT count(*) FROM calls"))), qPrintable(db),
                    qPrintable(su->exec(QStringLiteral("SHOW max_parallel_workers_per_gather"))),
                    qPrintable(su->exec(QStringLiteral("SHOW max_parallel_workers"))), qPrintable(uptime()));
        const QDateTime last = QDateTime::fromString(su->exec(QStringLiteral("SELECT to_char(max(calldatetime), 'YYYY-MM-DD HH24:MI:SS') FROM calls")),
                                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Midnight of the newest call's day. Both periods end here or earlier, so the partly
        // filled last day is never measured.
        const QDateTime today(last.date(), QTime(0, 0));
        // The first day of the newest call's month, used as an exclusive end. Together with
        // monthStart one month earlier, the month period is the last complete calendar month.
        const QDateTime monthEnd(QDate(today.date().year(), today.date().month(), 1), QTime(0, 0));
        const QDateTime monthStart = monthEnd.addMonths(-1);
        const QDateTime yearStart = today.addYears(-1);
        // The 101st busiest extension of that month by call count (OFFSET 100), used by the
        // one-extension report and chart.
        const int busyExtension = su->exec(QStringLiteral("SELECT extension FROM calls WHERE calldatetime >= '%1' AND calldatetime < '%2' "
                                                          "GROUP BY 1 ORDER BY count(*) DESC OFFSET 100 LIMIT 1").arg(ts(monthStart), ts(monthEnd))).toInt();
        // A fixed trunk code. The generated data has trunk codes 1 to 50.
        const int trunk = 17;
        su.reset();

        struct Period
        {
            const char *name;
            QDateTime from, to;
            TCalls::TrafficType chart;
        };
        // The year runs from a year before `today` up to `today`, exclusive. The month runs over
        // the last complete calendar month.
        const Period periods[] = {{"year", yearStart, today, TCalls::TrafficYear}, {"month", monthStart, monthEnd, TCalls::TrafficMonth}};
        std::vector<Query> queries;
        for (const Period &p : periods) {
            const QString from = ts(p.from), to = ts(p.to);
            // For the year, `to` is midnight of `today`, so invoiceTo is 23:59 of the day before.
            const QDateTime invoiceTo = p.to.addSecs(-60); // the search page's "to 23:59"
            const QString suffix = QStringLiteral(", a %1").arg(QLatin1String(p.name));
            // Copies for the lambdas. The queries are stored and run after this loop, so they
            // capture values rather than the loop's references.
            const QDateTime f = p.from, t = p.to;
            // Report types 0 to 7, each paired with the plain query at the same index of
            // PlainReports.
            for (int type = 0; type < 8; ++type)
                queries.push_back({QStringLiteral("report type %1").arg(type) + suffix,
                                   [f, t, type] { return rowsOf(*TCalls().GetReports(f, t, ushort(type))); },
                                   QString::fromUtf8(PlainReports[type]), {from, to}});
            queries.push_back({QStringLiteral("one extension per day") + suffix,
                               [f, t, busyExtension] { TCalls c; c.Extension = busyExtension; return rowsOf(*c.GetExtensionStatsReport(f, t)); },
                               QString::fromUtf8(PlainExtensionStats), {from, to, QString::number(busyExtension)}});
            queries.push_back({QStringLiteral("one trunk per day") + suffix,
                               [f, t, trunk] { TCalls c; c.Trunk = trunk; return rowsOf(*c.GetTrunkStatsReport(f, t)); },
                               QString::fromUtf8(PlainTrunkStats), {from, to, QString::number(trunk)}});
            // Type 1 is paired with ASC and type 2 with DESC in PlainCosts.
            for (int type = 1; type <= 2; ++type)
                queries.push_back({QStringLiteral("%1 costly extensions").arg(type == 1 ? QStringLiteral("least") : QStringLiteral("most")) + suffix,
                                   [f, t, type] { return rowsOf(*TCalls().GetStatsCosts(f, t, ushort(type))); },
                                   QString::fromUtf8(PlainCosts).arg(type == 1 ? QStringLiteral("ASC") : QStringLiteral("DESC")), {from, to}});
            queries.push_back({QStringLiteral("per call type") + suffix, [f, t] { return rowsOf(*TCalls().GetStatsReport(f, t)); },
                               QString::fromUtf8(PlainPerType), {from, to}});
            queries.push_back({QStringLiteral("invoice, all extensions") + suffix,
                               [f, invoiceTo] { return rowsOf(TCalls().GetInvoice(f, invoiceTo, 0, 0)); },
                               QString::fromUtf8(PlainInvoice), {from, to}});
            // Calls the stored procedure directly with an empty @Extension, giving every
            // extension's line over the invoice bounds.
            queries.push_back({QStringLiteral("invoice list, all extensions") + suffix,
                               [f, invoiceTo] {
                                   StoredProc sp(ConnStr[0]);
                                   sp.setProcName(QStringLiteral("SP_Calls_GetInvoiceList;1"));
                                   sp.addParam(QStringLiteral("@FromDate"), FieldType::DateTime, ParamDir::In, 0, f);
                                   sp.addParam(QStringLiteral("@ToDate"), FieldType::DateTime, ParamDir::In, 0, invoiceTo);
                                   sp.addParam(QStringLiteral("@Extension"), FieldType::WideString, ParamDir::In, 50, QString());
                                   sp.open();
                                   return rowsOf(sp);
                               },
                               QString::fromUtf8(PlainInvoiceList), {from, to}});
            const ushort chart = p.chart;
            // The year chart is dated `today` and the month chart the first day of the measured
            // month.
            const QString chartDate = ts(p.chart == TCalls::TrafficYear ? today : monthStart);
            // Parsed back from the same text given to the plain query, so both sides receive
            // exactly the same instant.
            const QDateTime chartAt = QDateTime::fromString(chartDate, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            queries.push_back({QStringLiteral("traffic, all lines") + suffix,
                               [chartAt, chart] { return rowsOf(*TCalls().GetTrafficReport(chartAt, chart)); },
                               QString::fromUtf8(PlainTraffic).arg(QString()), {chartDate, QString::number(chart)}});
            queries.push_back({QStringLiteral("traffic, one extension") + suffix,
                               [chartAt, chart, busyExtension] {
                                   TCalls c;
                                   c.Extension = busyExtension;
                                   return rowsOf(*c.GetExtensionTrafficReport(chartAt, chart));
                               },
                               QString::fromUtf8(PlainTraffic).arg(QStringLiteral(" AND c.extension = $3")),
                               {chartDate, QString::number(chart), QString::number(busyExtension)}});
            queries.push_back({QStringLiteral("traffic, one trunk") + suffix,
                               [chartAt, chart, trunk] {
                                   TCalls c;
                                   c.Trunk = trunk;
                                   return rowsOf(*c.GetTrunkTrafficReport(chartAt, chart));
                               },
                               QString::fromUtf8(PlainTraffic).arg(QStringLiteral(" AND c.trunk = $3")),
                               {chartDate, QString::number(chart), QString::number(trunk)}});
        }

        std::vector<Result> results;
        // Each call makes a fresh plain connection and touches the program's connection. After a
        // restart, both sides start with their connections made and nothing read.
        auto connectBoth = [&] {
            auto plain = std::make_unique<Conn>(plainInfo(db));
            TCalls().GetStats(today); // the program's connection made, nothing of the calls read
            return plain;
        };
        // Queries run one at a time in the order built above: the year, then the month.
        for (const Query &q : queries) {
            if (!q.name.contains(only))
                continue;
            Result r;
            r.name = q.name;
            // Counts each compared run and how many of them matched. `rows` ends up as the size of
            // the last run's own result.
            auto compareRun = [&](const Rows &ours, const Rows &plain) {
                ++r.checked;
                if (checksum(ours) == checksum(plain))
                    ++r.equal;
                r.rows = int(ours.size());
            };
            Rows ours, plainRows;
            // One cold sample per query: the server is restarted before each one, so no query
            // inherits another's buffers.
            if (cold) {
                // The plain query first: it reads the calls, ours the per-day
                // sums, so neither finds its data in shared buffers.
                restartServer();
                auto plain = connectBoth();
                r.coldPlain = elapsedMs([&] { plainRows = plain->query(q.plainSql, q.params); });
                r.coldOurs = elapsedMs([&] { ours = q.ours(); });
                compareRun(ours, plainRows);
            }
            // A new plain connection for the warm phase, whether or not a cold run came before.
            auto plain = connectBoth();
            ours = q.ours(); // warm-up: plans, caches
            plainRows = plain->query(q.plainSql, q.params);
            compareRun(ours, plainRows);
            std::vector<double> a, b;
            // The two sides alternate within each run, so slow drift on the machine falls on both
            // of them.
            for (int i = 0; i < runs; ++i) {
                a.push_back(elapsedMs([&] { ours = q.ours(); }));
                b.push_back(elapsedMs([&] { plainRows = plain->query(q.plainSql, q.params); }));
                compareRun(ours, plainRows);
            }
            r.warmOurs = median(a);
            r.warmPlain = median(b);
            // The ratio is ours divided by plain: below 1 the program was faster.
            std::printf("  %-40s cold %8.1f / %8.1f ms  warm %8.2f / %8.2f ms  %5.2fx  %5d rows  same rows %d/%d  load %s\n",
                        qPrintable(r.name), r.coldOurs, r.coldPlain, r.warmOurs, r.warmPlain, r.warmOurs / r.warmPlain, r.rows, r.equal,
                        r.checked, qPrintable(uptime()));
            std::fflush(stdout);
            results.push_back(r);
        }
        // Lets go of the program's idle connections before the summary table is printed.
        StoredProc::releaseIdleConnections();

        std::printf("\n| query | rows | cold ours | cold plain | warm ours | warm plain | ratio | same rows |\n"
                    "|---|---:|---:|---:|---:|---:|---:|---:|\n");
        bool allEqual = true;
        // The summary repeats each line in table form. allEqual stays true only if every checked
        // run of every query matched.
        for (const Result &r : results) {
            std::printf("| %s | %d | %.0f ms | %.0f ms | %.2f ms | %.2f ms | %.2f | %d/%d |\n", qPrintable(r.name), r.rows, r.coldOurs,
                        r.coldPlain, r.warmOurs, r.warmPlain, r.warmOurs / r.warmPlain, r.equal, r.checked);
            allEqual = allEqual && r.equal == r.checked;
        }
        std::printf("\nload at the end: %s\n", qPrintable(uptime()));
        // 3 means at least one run returned different rows. 1 means an exception, 2 means a
        // missing environment, and 0 means every run agreed.
        return allEqual ? 0 : 3;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
}
