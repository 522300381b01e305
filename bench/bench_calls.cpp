// Call queries at scale: a year of calls for about 1,000 extensions and 50
// trunks, at 1,000,000 and at 5,000,000 calls, each in a database of the
// bench's own. Every query runs through the program's command class (TCalls /
// StoredProc) and, beside it, as a plain SQL query written directly against
// the tables that computes the same result; the table gives the median times
// and their ratio. Figures go to bench/README.md; this is not a test.
//
//   eval "$(scripts/db env)"; build/bench/bench_calls [--sizes 1000000,5000000] [--runs 51] [--regenerate]
//                                                 [--addressbook N]
//
// A database "bench_calls_<size>" is generated once and kept for later runs
// (--regenerate makes it again).

#include "StoredProc.h"
#include "UnitCalls.h"
#include "UnitRelatedDBs.h"

#include "BenchDb.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using bench::PlainInvoiceList;

using bench::BenchRole;
using bench::BenchPassword;

// PgConn plus one helper that runs a parameterised query and keeps only its row count, so the
// plain side pays for fetching the result but nothing is read from it.
struct Conn : bench::PgConn
{
    using PgConn::PgConn;
    // A plain query; returns the row count.
    int query(const QByteArray &sql, const QStringList &params) const
    {
        // The result is cleared right after counting, so no PGresult outlives the call.
        PGresult *r = run(sql, params);
        const int n = PQntuples(r);
        PQclear(r);
        return n;
    }
};

using bench::plainInfo;
using bench::superuserInfo;

// Both sides get times in this form, to the second, as text parameters.
QString ts(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// ---- the plain queries ----------------------------------------------------------

#define CALL_ROW QByteArray(bench::PlainRow) +

// Appended after bench::PlainRow, so it begins at the WHERE clause. It lists calls in [$1, $2] on
// the extensions that personnel $3 may see, through extensionpermissions, newest first, with id
// breaking ties.
const QByteArray PlainLive = CALL_ROW
    "WHERE c.calldatetime >= $1 AND c.calldatetime <= $2 AND c.extension IN"
    " (SELECT x.extensioncode FROM extensionpermissions p JOIN extension x ON x.extensionid = p.extensionid WHERE p.pid = $3)"
    " ORDER BY c.calldatetime DESC, c.id DESC";
// Counts for the whole calendar day that holds $1, split by calltype 0, 1 and 2 and by missed. The
// day bounds come from date_trunc, so any time of day in $1 gives the same day; measure passes
// 23:59:59.
const char *PlainCounters =
    "SELECT count(*), count(*) FILTER (WHERE calltype = 0), count(*) FILTER (WHERE calltype = 1),"
    " count(*) FILTER (WHERE calltype = 2), count(*) FILTER (WHERE missed)"
    " FROM calls WHERE calldatetime >= date_trunc('day', $1::timestamp) AND calldatetime < date_trunc('day', $1::timestamp) + interval '1 day'";
// Incoming calls (calltype 0) with ids above $1, up to the newest id at the time of the query.
// Each takes the first address-book name by tblkey whose digits match, or '' when none matches.
const char *PlainNewCalls =
    "SELECT c.id, c.dialednumber,"
    " coalesce((SELECT p.name FROM addressbook_phone p WHERE p.digits = c.dialeddigits ORDER BY p.tblkey LIMIT 1), ''),"
    " c.extension, coalesce(e.extensionname, ''), to_char(c.calldatetime, 'HH24:MI:SS')"
    " FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension"
    " WHERE c.id > $1 AND c.id <= (SELECT max(id) FROM calls) AND c.calltype = 0 ORDER BY c.id";
// The upper bound $2 is exclusive here, and the order is oldest first.
const QByteArray PlainSearchByExtension = CALL_ROW
    "WHERE c.calldatetime >= $1 AND c.calldatetime < $2 AND c.extension = $3 ORDER BY c.calldatetime, c.id";
const QByteArray PlainSearchByNumber = CALL_ROW
    "WHERE c.calldatetime >= $1 AND c.calldatetime < $2 AND c.dialednumber LIKE $3 ORDER BY c.calldatetime, c.id";
// Totals for one extension over [$1, $2): counts per type and missed, then duration sums through
// DURATION. The per-type sums are coalesced to 0 so a type with no calls gives zero; the overall
// sum is not coalesced.
const char *PlainSearchTotals =
    "SELECT count(*), count(*) FILTER (WHERE calltype = 0), count(*) FILTER (WHERE calltype = 1), count(*) FILTER (WHERE calltype = 2),"
    " count(*) FILTER (WHERE missed), " DURATION("sum(secduration)") ", " DURATION("coalesce(sum(secduration) FILTER (WHERE calltype = 0), 0)") ","
    DURATION("coalesce(sum(secduration) FILTER (WHERE calltype = 1), 0)") ", " DURATION("coalesce(sum(secduration) FILTER (WHERE calltype = 2), 0)")
    " FROM calls WHERE calldatetime >= $1 AND calldatetime < $2 AND extension = $3";

// Indexed by report type 0 to 7, the same number measure passes to GetReports. Even entries group
// by extension and odd ones by trunk: counts per type, ranking by count, by cost of calltype 1, by
// duration. The trunk queries leave out calltype 2, and the line code breaks ties in every
// ranking.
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
    "SELECT c.extension, coalesce(max(e.extensionname), ''), count(*) FILTER (WHERE c.calltype = 1),"
    " to_char(round(sum(c.cost)), 'FM999,999,999,999,999,990') FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension"
    " WHERE c.calldatetime >= $1 AND c.calldatetime < $2 GROUP BY c.extension ORDER BY sum(c.cost) DESC, c.extension",
    "SELECT c.trunk, coalesce(max(t.trunktelnumber), ''), count(*) FILTER (WHERE c.calltype = 1),"
    " to_char(round(sum(c.cost)), 'FM999,999,999,999,999,990') FROM calls c LEFT JOIN trunks t ON t.trunkcode = c.trunk"
    " WHERE c.calldatetime >= $1 AND c.calldatetime < $2 AND c.calltype <> 2 GROUP BY c.trunk ORDER BY sum(c.cost) DESC, c.trunk",
    "SELECT c.extension, coalesce(max(e.extensionname), ''), count(*), " DURATION("sum(c.secduration)")
    " FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension"
    " WHERE c.calldatetime >= $1 AND c.calldatetime < $2 GROUP BY c.extension ORDER BY sum(c.secduration) DESC, c.extension",
    "SELECT c.trunk, coalesce(max(t.trunktelnumber), ''), count(*), " DURATION("sum(c.secduration)")
    " FROM calls c LEFT JOIN trunks t ON t.trunkcode = c.trunk"
    " WHERE c.calldatetime >= $1 AND c.calldatetime < $2 AND c.calltype <> 2 GROUP BY c.trunk ORDER BY sum(c.secduration) DESC, c.trunk",
};
// One row per calldate for a single line ($3) over [$1, $2). line is pasted in as the column name
// and filter as extra SQL ahead of the date range.
#define LINE_STATS(line, filter)                                                                                          \
    "SELECT c.calldate, count(*) FILTER (WHERE c.calltype = 0), count(*) FILTER (WHERE c.calltype = 1),"                  \
    " count(*) FILTER (WHERE c.calltype = 2), count(*) FILTER (WHERE c.missed), count(*), " DURATION("sum(c.secduration)") \
    ", to_char(round(sum(c.cost)), 'FM999,999,999,999,999,990') FROM calls c WHERE c." line " = $3" filter                \
    " AND c.calldatetime >= $1 AND c.calldatetime < $2 GROUP BY c.calldate ORDER BY c.calldate"
const char *PlainExtensionStats = LINE_STATS("extension", "");
// The trunk variant leaves out calltype 2, as the trunk reports above do.
const char *PlainTrunkStats = LINE_STATS("trunk", " AND c.calltype <> 2");
// Ten extensions ranked by the cost of their calltype 1 calls. %1 is not a parameter: measure puts
// ASC or DESC in its place before sending the text. Aggregating in the subquery first means the
// name join touches only one row per extension.
const char *PlainCosts =
    "SELECT a.extension, coalesce(e.extensionname, ''), a.n, " DURATION("a.s") ", to_char(round(a.cost), 'FM999,999,999,999,999,990')"
    " FROM (SELECT extension, count(*) n, sum(secduration) s, sum(cost) cost FROM calls"
    " WHERE calltype = 1 AND calldatetime >= $1 AND calldatetime < $2 GROUP BY extension) a"
    " LEFT JOIN extension e ON e.extensioncode = a.extension ORDER BY a.cost %1, a.extension LIMIT 10";
// m holds the twelve months of Persian year $2 as [f, u). Month 12 ends at day 1 of the next year.
// per counts calls of types 0 and 1 per day from $1 to the last month's end. The cross join with
// (0), (1) gives every month both types, so the result always has 24 rows, with 0 for a month
// without calls.
const char *PlainTrafficYear =
    "WITH m AS (SELECT k, persian_to_date($2::integer, k, 1)::timestamp AS f,"
    " CASE WHEN k = 12 THEN persian_to_date($2::integer + 1, 1, 1) ELSE persian_to_date($2::integer, k + 1, 1) END::timestamp AS u"
    " FROM generate_series(1, 12) k),"
    " per AS (SELECT date_trunc('day', calldatetime) AS d, calltype, count(*) AS n FROM calls"
    " WHERE calldatetime >= $1 AND calldatetime < (SELECT max(u) FROM m) AND calltype IN (0, 1) GROUP BY 1, 2)"
    " SELECT m.k, t.ct, coalesce(sum(per.n), 0) FROM m CROSS JOIN (VALUES (0), (1)) t(ct)"
    " LEFT JOIN per ON per.calltype = t.ct AND per.d >= m.f AND per.d < m.u GROUP BY m.k, t.ct ORDER BY m.k, t.ct";

// ---- timing ---------------------------------------------------------------------

double elapsedMs(const std::function<void()> &f)
{
    // Wall-clock time of one call of f, in milliseconds with nanosecond resolution.
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    // Sorts a copy. For an odd count this is the exact middle; for 51 runs it is element 25. For
    // an even count it is the upper of the two middle values.
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Medians of both, run in turns so that the load of the machine falls on both alike.
std::pair<double, double> medians(int runs, const std::function<void()> &a, const std::function<void()> &b)
{
    // These two runs are not timed.
    a(); // warm up: plans, caches
    b();
    std::vector<double> ta, tb;
    // a and b alternate in every round, so a slow spell of the machine hits both series rather
    // than one.
    for (int i = 0; i < runs; ++i) {
        ta.push_back(elapsedMs(a));
        tb.push_back(elapsedMs(b));
    }
    return {median(ta), median(tb)};
}

// A line of the result table. ours and plain are median milliseconds, and rows is the row count
// from the last timed run of the command-class side.
struct Row
{
    QString name;
    double ours;
    double plain;
    int rows;
};

// Throws when the command did not open its result, adding the last error's message when there is
// one; otherwise it hands the set back unchanged.
TCalls::ResultSet checked(TCalls::ResultSet set, const char *what)
{
    if (!set->isOpen())
        throw std::runtime_error(std::string(what) + ": " + (set->lastError() ? set->lastError()->message().toStdString() : ""));
    return set;
}

// ---- the database ---------------------------------------------------------------

void generate(const QString &db, qint64 size, const QDateTime &now)
{
    {
        // The braces limit this connection to the postgres database to the steps that create the
        // bench database. DROP with FORCE also ends any sessions still using an old copy.
        Conn admin(superuserInfo(QStringLiteral("postgres")));
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db));
        // The schema comes from tirvanta_template; only the rows below are added.
        admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE tirvanta_template OWNER tirvanta_owner").arg(db));
        // After the revoke, only the roles granted CONNECT below can open the database.
        admin.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(db));
        // Serial plans on both sides: on a shared machine parallel workers
        // make the figures depend on the neighbours' load more than on the query.
        admin.exec(QStringLiteral("ALTER DATABASE %1 SET max_parallel_workers_per_gather = 0").arg(db));
        // The role is cluster-wide and is created only when it is missing, so generating a second
        // size, or regenerating, does not fail on it.
        admin.exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                                  "CREATE ROLE %1 LOGIN PASSWORD '%2'; END IF; END $$").arg(QLatin1String(BenchRole), QLatin1String(BenchPassword)));
        admin.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO tirvanta_app, %2").arg(db, QLatin1String(BenchRole)));
    }
    // Everything from here runs in this one session. The pg_temp.demo_generate function and the
    // temp table bench_indexes live only in it.
    Conn su(superuserInfo(db));
    su.exec(QStringLiteral("GRANT USAGE ON SCHEMA tirvanta TO %1; GRANT SELECT ON ALL TABLES IN SCHEMA tirvanta TO %1;"
                           "GRANT EXECUTE ON FUNCTION persian_to_date(integer, integer, integer) TO %1")
                .arg(QLatin1String(BenchRole)));
    // The fixed reference data: 10 categories, extensions 1000 to 1999 spread over them by g % 10,
    // trunks 1 to 50, and six cost prefixes for each category (60 rows). One user 'bench' is
    // added. Codes with code % 50 = 7 are 1007, 1057, …, 1957, which gives the 20 permitted
    // extensions.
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
        INSERT INTO personnel (userid, passwordhash) VALUES ('bench', 'x');
        -- The user of the live list may see 20 of the 1,000 extensions.
        INSERT INTO extensionpermissions (pid, extensionid)
            SELECT p.pid, e.extensionid FROM personnel p, extension e WHERE p.userid = 'bench' AND e.extensioncode % 50 = 7;
    )SQL"));
    // The script must define pg_temp.demo_generate in su's session, because it is called below on
    // the same connection.
    QFile generator(QStringLiteral(TIRVANTA_SOURCE_DIR "/db/demo/generator.sql"));
    if (!generator.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read db/demo/generator.sql");
    su.exec(QString::fromUtf8(generator.readAll()));
    // Indexes are built once after the load rather than row by row.
    su.exec(QStringLiteral(R"SQL(
        CREATE TEMP TABLE bench_indexes AS SELECT indexname, indexdef FROM pg_indexes
            WHERE schemaname = 'tirvanta' AND tablename IN ('calls', 'callslog') AND indexname NOT LIKE '%pkey';
        DO $$ DECLARE r record; BEGIN
            FOR r IN SELECT * FROM bench_indexes LOOP EXECUTE 'DROP INDEX tirvanta.' || quote_ident(r.indexname); END LOOP;
        END $$;
    )SQL"));
    // Working days carry about 287 days' worth of the yearly volume.
    const qint64 perDay = qMax<qint64>(1, qRound64(double(size) / 287.3));
    QElapsedTimer t;
    t.start();
    // perDay spreads size over the year. For 1,000,000 it is 1,000,000 / 287.3 ≈ 3480.7, which
    // rounds to 3481; for 5,000,000 it is 17403. The function fills the year ending at now and
    // returns its count as text.
    const QString made = su.exec(QStringLiteral("SELECT pg_temp.demo_generate('%1'::timestamp - interval '1 year', '%1', %2)")
                                     .arg(ts(now)).arg(perDay));
    std::printf("  generated %s calls in %.0f s\n", qPrintable(made), double(t.elapsed()) / 1000);
    t.restart();
    // The saved definitions from bench_indexes rebuild every dropped index. The larger
    // maintenance_work_mem applies only to this session's index builds.
    su.exec(QStringLiteral("SET maintenance_work_mem = '1GB'; DO $$ DECLARE r record; BEGIN "
                           "FOR r IN SELECT * FROM bench_indexes LOOP EXECUTE r.indexdef; END LOOP; END $$"));
    // Each VACUUM is sent alone, because PostgreSQL refuses VACUUM inside a multi-statement
    // string. ANALYZE gives the planner statistics for the freshly loaded rows.
    su.exec(QStringLiteral("VACUUM ANALYZE tirvanta.calls"));
    su.exec(QStringLiteral("VACUUM ANALYZE tirvanta.callslog"));
    std::printf("  indexed and analysed in %.0f s\n", double(t.elapsed()) / 1000);
}

// --addressbook N: the measures run with N public address-book entries, half
// of them holding numbers that the calls dialled, so the call rows name them.
int addressBookEntries = 0;

// Times every query pair on database db and returns one Row per pair, in a fixed order that main
// relies on to line up the sizes.
std::vector<Row> measure(const QString &db, int runs)
{
    Conn su(superuserInfo(db));
    bench::seedRelatedDb(su, db); // also in a database generated before the recipe did it
    // Given at every start: "scripts/db upgrade" makes the functions of a
    // kept database anew, without the grants given outside db/.
    su.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION persian_to_date(integer, integer, integer) TO %1")
                .arg(QLatin1String(BenchRole)));
    // The connection that every plain query runs on.
    Conn plain(plainInfo(db));
    bench::liveSetup(su, addressBookEntries);
    std::printf("  with %s address-book entries\n", qPrintable(su.exec(QStringLiteral("SELECT count(*) FROM addressbook"))));
    // The database name must be in the environment before the connection string is built. The
    // StoredProc created for the invoice list takes ConnStr[0].
    qputenv("TIRVANTA_DB_NAME", db.toUtf8());
    ConnStr[0] = TRelatedDBs().builtInConnectionString();
    StoredProc::setApplicationName(QStringLiteral("bench-workstation"));

    // "Today" is the live day the live benches read (bench::liveDay), at its
    // end: the newest calls, stored after every other.
    const QDate live = bench::liveDay(su);
    // today and now bound the live day: 00:00:00 to 23:59:59.
    const QDateTime today(live, QTime(0, 0));
    const QDateTime now(live, QTime(23, 59, 59));
    // The user seeded by generate, whose 20 permitted extensions make up the live list.
    const int pid = su.exec(QStringLiteral("SELECT pid FROM personnel WHERE userid = 'bench'")).toInt();
    // The last full month before today, and the Persian year that holds today.
    const QDateTime monthEnd(QDate(today.date().year(), today.date().month(), 1), QTime(0, 0));
    const QDateTime monthStart = monthEnd.addMonths(-1);
    const QDateTime monthTo = monthEnd.addSecs(-60); // as the search page's "to 23:59"
    // The first four characters of persian_date are taken as the Persian year. Its first day,
    // parsed as an ISO date, is yearStart.
    const QString faYear = su.exec(QStringLiteral("SELECT substr(persian_date(date '%1'), 1, 4)").arg(today.date().toString(Qt::ISODate)));
    const QDateTime yearStart(QDate::fromString(su.exec(QStringLiteral("SELECT persian_to_date(%1, 1, 1)").arg(faYear)), Qt::ISODate), QTime(0, 0));
    // The 101st busiest extension of the month (OFFSET 100), not the busiest one.
    const int busyExtension = su.exec(QStringLiteral("SELECT extension FROM calls WHERE calldatetime >= '%1' AND calldatetime < '%2' "
                                                     "GROUP BY 1 ORDER BY count(*) DESC OFFSET 100 LIMIT 1").arg(ts(monthStart), ts(monthEnd))).toInt();
    // Six characters from the fourth on of the dialled number of the 1,001st callclass 3 call by
    // id, used as a LIKE fragment.
    const QString fragment = su.exec(QStringLiteral("SELECT substr(dialednumber, 4, 6) FROM calls WHERE callclass = 3 ORDER BY id OFFSET 1000 LIMIT 1"));
    // Any of the trunk codes 1 to 50 exists; 17 is fixed so every size measures the same line.
    const int trunk = 17;

    std::vector<Row> out;
    // rows is written by every run of ours, so the last timed run's count is kept. The printed
    // ratio above 1 means the command class was slower than the plain query.
    auto add = [&](const QString &name, const std::function<int()> &ours, const std::function<void()> &plainQuery) {
        int rows = 0;
        const auto [a, b] = medians(runs, [&] { rows = ours(); }, plainQuery);
        out.push_back({name, a, b, rows});
        std::printf("  %-48s %8.2f ms %8.2f ms  %5.2fx  %7d rows\n", qPrintable(name), a, b, a / b, rows);
        std::fflush(stdout);
    };
    TCalls calls;

    add(QStringLiteral("live refresh (today's list for a user + counters)"),
        [&] {
            auto set = checked(calls.GetAll(today, now, pid), "live list");
            calls.GetStats(now);
            return set->recordCount();
        },
        [&] {
            plain.query(PlainLive, {ts(today), ts(now), QString::number(pid)});
            plain.query(PlainCounters, {ts(now)});
        });

    // Each check finds the one incoming call stored since the last.
    calls.CheckReceiveCall();
    int mark = su.exec(QStringLiteral("SELECT max(id) FROM calls")).toInt();
    // Inserts one incoming call at now. mark becomes its id minus one, so PlainNewCalls (id >
    // mark) returns exactly that row.
    auto newCall = [&] {
        mark = su.exec(QStringLiteral("INSERT INTO calls (calldatetime, calltype, extension, trunk, dialednumber, secduration) "
                                      "VALUES ('%1', 0, 1007, 3, '09121234567', 30) RETURNING id").arg(ts(now))).toInt() - 1;
    };
    {
        int rows = 0;
        std::vector<double> a, b;
        // This runs runs + 1 rounds, because medians cannot be used when every round needs a fresh
        // row inserted first. Round 0 is the warm-up and is dropped.
        for (int i = 0; i <= runs; ++i) {
            newCall();
            const double ours = elapsedMs([&] { rows = checked(calls.CheckReceiveCall(), "new-call check")->recordCount(); });
            const double direct = elapsedMs([&] { plain.query(PlainNewCalls, {QString::number(mark)}); });
            if (i > 0) { // the first one warms up
                a.push_back(ours);
                b.push_back(direct);
            }
        }
        out.push_back({QStringLiteral("new-call check (one new call each time)"), median(a), median(b), rows});
        std::printf("  %-48s %8.2f ms %8.2f ms  %5.2fx  %7d rows\n", "new-call check", median(a), median(b), median(a) / median(b), rows);
    }
    // The rows inserted above are removed, so a kept database carries no bench calls into later
    // runs. They are found by their fixed time, extension and number.
    su.exec(QStringLiteral("DELETE FROM calls WHERE calldatetime = '%1' AND extension = 1007 AND dialednumber = '09121234567'").arg(ts(now)));

    // The filter is passed as SQL text, the same for the list and its totals.
    const QString byExtension = QStringLiteral("(C.Extension = %1)").arg(busyExtension);
    add(QStringLiteral("one-month search by extension (list + totals)"),
        [&] {
            auto set = checked(calls.GetBy(monthStart, monthTo, byExtension), "search");
            calls.GetStatsBy(monthStart, monthTo, byExtension);
            return set->recordCount();
        },
        [&] {
            plain.query(PlainSearchByExtension, {ts(monthStart), ts(monthEnd), QString::number(busyExtension)});
            plain.query(PlainSearchTotals, {ts(monthStart), ts(monthEnd), QString::number(busyExtension)});
        });
    const QDateTime yearAgo = today.addYears(-1);
    add(QStringLiteral("one-year search by dialled-number fragment"),
        [&] { return checked(calls.GetBy(yearAgo, now, QStringLiteral("(C.DialedNumber LIKE N'%%1%')").arg(fragment)), "fragment")->recordCount(); },
        [&] { plain.query(PlainSearchByNumber, {ts(yearAgo), ts(now.addSecs(60)), QStringLiteral("%") + fragment + u'%'}); });

    // Built once, so the plain lambdas format no times inside the timed region.
    const QString range[2] = {ts(monthStart), ts(monthEnd)};
    // The lambdas capture type by reference. That holds because add runs them all before the loop
    // moves on.
    for (int type = 0; type < 8; ++type)
        add(QStringLiteral("statistics report type %1, one month").arg(type),
            [&] { return checked(calls.GetReports(monthStart, monthEnd, ushort(type)), "report")->recordCount(); },
            [&] { plain.query(PlainReports[type], {range[0], range[1]}); });
    // Set on the object before the two single-line reports run.
    calls.Extension = busyExtension;
    calls.Trunk = trunk;
    add(QStringLiteral("statistics: one extension, one month"),
        [&] { return checked(calls.GetExtensionStatsReport(monthStart, monthEnd), "extension report")->recordCount(); },
        [&] { plain.query(PlainExtensionStats, {range[0], range[1], QString::number(busyExtension)}); });
    add(QStringLiteral("statistics: one trunk, one month"),
        [&] { return checked(calls.GetTrunkStatsReport(monthStart, monthEnd), "trunk report")->recordCount(); },
        [&] { plain.query(PlainTrunkStats, {range[0], range[1], QString::number(trunk)}); });
    // Type 1 pairs with ASC (least costly) and type 2 with DESC (most costly). A copy of
    // PlainCosts is edited, so the constant keeps its %1.
    for (int type = 1; type <= 2; ++type)
        add(QStringLiteral("statistics: %1 costly extensions, one month").arg(type == 1 ? QStringLiteral("least") : QStringLiteral("most")),
            [&] { return checked(calls.GetStatsCosts(monthStart, monthEnd, ushort(type)), "costs")->recordCount(); },
            [&] { plain.query(QByteArray(PlainCosts).replace("%1", type == 1 ? "ASC" : "DESC").constData(), {range[0], range[1]}); });
    add(QStringLiteral("traffic chart for a year"),
        [&] { return checked(calls.GetTrafficReport(yearStart, TCalls::TrafficYear), "traffic")->recordCount(); },
        [&] { plain.query(PlainTrafficYear, {ts(yearStart), faYear}); });
    // A new StoredProc is built on every run, so the timing includes its setup. The empty
    // @Extension asks for all extensions.
    add(QStringLiteral("invoice list, all extensions, one month"),
        [&] {
            auto sp = std::make_unique<StoredProc>(ConnStr[0]);
            sp->setProcName(QStringLiteral("SP_Calls_GetInvoiceList;1"));
            sp->addParam(QStringLiteral("@FromDate"), FieldType::DateTime, ParamDir::In, 0, monthStart);
            sp->addParam(QStringLiteral("@ToDate"), FieldType::DateTime, ParamDir::In, 0, monthTo);
            sp->addParam(QStringLiteral("@Extension"), FieldType::WideString, ParamDir::In, 50, QString());
            sp->open();
            return sp->recordCount();
        },
        [&] { plain.query(PlainInvoiceList, {range[0], range[1]}); });
    // Frees the pooled connections to this database before main moves on to the next size.
    StoredProc::releaseIdleConnections();
    return out;
}

} // namespace

// Reads the options, makes or reuses one database per size, measures each, and prints one markdown
// table with a column group per size.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<qint64> sizes{1000000, 5000000};
    int runs = 51;
    bool regenerate = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // A value that is not a number becomes 0, which names a database bench_calls_0.
        if (args[i] == u"--sizes" && i + 1 < args.size()) {
            sizes.clear();
            for (const QString &s : args[++i].split(u','))
                sizes << s.toLongLong();
        } else if (args[i] == u"--runs" && i + 1 < args.size()) {
            // runs is not checked. With 0 runs, median would index an empty vector.
            runs = args[++i].toInt();
        } else if (args[i] == u"--addressbook" && i + 1 < args.size()) {
            addressBookEntries = args[++i].toInt();
        } else if (args[i] == u"--regenerate") {
            regenerate = true;
        }
    }
    // This variable is the sign that the db environment has been loaded.
    if (qEnvironmentVariableIsEmpty("TIRVANTA_PG_SOCKET")) {
        std::fprintf(stderr, "run eval \"$(scripts/db env)\" first\n");
        return 2;
    }
    try {
        std::vector<std::vector<Row>> all;
        for (qint64 size : sizes) {
            const QString db = QStringLiteral("bench_calls_%1").arg(size);
            std::printf("%lld calls (%s)\n", size, qPrintable(db));
            bool present = false;
            {
                Conn admin(superuserInfo(QStringLiteral("postgres")));
                // exec returns text, so the count is compared with "1".
                present = admin.exec(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(db)) == u"1";
            }
            if (present && !regenerate) {
                Conn su(superuserInfo(db));
                // A database that exists but has no tirvanta.calls counts as absent and is
                // generated again.
                present = su.exec(QStringLiteral("SELECT to_regclass('tirvanta.calls') IS NOT NULL")) == u"t";
            }
            // The year of calls ends at the moment of generation. Later runs read the live day
            // from the data through bench::liveDay, not from the clock.
            if (!present || regenerate)
                generate(db, size, QDateTime::currentDateTime());
            all.push_back(measure(db, runs));
        }
        // The table for bench/README.md.
        std::printf("\n| query |");
        for (qint64 size : sizes)
            std::printf(" %lldM ours | plain | ratio |", size / 1000000);
        std::printf("\n|---|");
        for (qsizetype i = 0; i < sizes.size(); ++i)
            std::printf("---:|---:|---:|");
        std::printf("\n");
        // Row names come from the first size. Every measure call adds the same list in the same
        // order, so index r lines up across sizes.
        for (size_t r = 0; r < all.front().size(); ++r) {
            std::printf("| %s |", qPrintable(all.front()[r].name));
            for (const auto &set : all)
                std::printf(" %.2f ms | %.2f ms | %.2f |", set[r].ours, set[r].plain, set[r].ours / set[r].plain);
            std::printf("\n");
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
