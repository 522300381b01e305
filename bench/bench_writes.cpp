// The write path: calls stored as the capture service stores them, one
// "SP_Calls_Insert" a call with its raw line (parsed, priced, the call and
// the line stored, the per-day and per-month sums kept by the call
// triggers), beside a plain insert of the same call and line into the same
// tables with the triggers off (a session in replica mode), both over
// loopback TCP with a prepared statement, each call its own transaction.
//
// - one call at a time: the two sides in turns, call by call; the median
//   of each;
// - a backlog of 50,000 calls (--backlog) sent one after another as fast as
//   the server takes them, in turns of 500 calls a side.
//
// Afterwards every sum row of the days and months the stored calls fall on
// is checked against a GROUP BY over the calls; then both sides' calls are
// removed (ours through the triggers, which must bring the sums back).
// Ours go to the far-future year 2100, the plain side's to 2101, so that the
// check reads only ours; the calls are the demo generator's.
//
//   eval "$(scripts/db env)"; build/bench/bench_calls --sizes 5000000   # once: makes bench_calls_5000000
//   build/bench/bench_writes [--size 5000000] [--single 501] [--backlog 50000]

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

using bench::PgConn;
using bench::superuserInfo;

const char *WriterRole = "tirvanta_bench_writer";

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

// One side: a connection and its prepared statement, run with the values of a call.
struct Side
{
    PgConn conn;
    Side(const QString &info, const char *sql, int params) : conn(info)
    {
        PGresult *r = PQprepare(conn.c, "store", sql, params, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            const std::string m = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error("prepare: " + m);
        }
        PQclear(r);
    }
    void store(const std::vector<QByteArray> &values) const
    {
        std::vector<const char *> p;
        for (const QByteArray &v : values)
            p.push_back(v.constData());
        PGresult *r = PQexecPrepared(conn.c, "store", int(p.size()), p.data(), nullptr, nullptr, 0);
        const auto status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const std::string m = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error("store: " + m);
        }
        PQclear(r);
    }
};

struct Call
{
    std::vector<QByteArray> ours, plain;
};

// The sums of the days and months of the year 2100 that differ from a recount
// of the calls (each sum table and the daily counts); 0 when they all agree.
const char *SumsDiffer = R"SQL(
    WITH c AS (SELECT * FROM calls WHERE calldatetime >= '2100-01-01' AND calldatetime < '2101-01-01'),
    fig AS (
        SELECT c.calldatetime::date AS day, date_trunc('month', c.calldatetime)::date AS month, c.extension, c.trunk,
               (c.calltype = 0)::int AS in_cnt, (c.calltype = 1)::int AS out_cnt, (c.calltype = 2)::int AS int_cnt,
               c.missed::int AS missed,
               CASE WHEN c.calltype = 0 THEN c.secduration ELSE 0 END AS in_sec,
               CASE WHEN c.calltype = 1 THEN c.secduration ELSE 0 END AS out_sec,
               CASE WHEN c.calltype = 2 THEN c.secduration ELSE 0 END AS int_sec,
               CASE WHEN c.calltype = 0 THEN c.cost ELSE 0 END AS in_cost,
               CASE WHEN c.calltype = 1 THEN c.cost ELSE 0 END AS out_cost,
               CASE WHEN c.calltype = 2 THEN c.cost ELSE 0 END AS int_cost,
               (c.calltype = 1 AND c.callclass = 1)::int AS city_cnt,
               CASE WHEN c.calltype = 1 AND c.callclass = 1 THEN c.secduration ELSE 0 END AS city_sec,
               CASE WHEN c.calltype = 1 AND c.callclass = 1 THEN c.cost ELSE 0 END AS city_cost,
               (c.calltype = 1 AND c.callclass = 2)::int AS intercity_cnt,
               CASE WHEN c.calltype = 1 AND c.callclass = 2 THEN c.secduration ELSE 0 END AS intercity_sec,
               CASE WHEN c.calltype = 1 AND c.callclass = 2 THEN c.cost ELSE 0 END AS intercity_cost,
               (c.calltype = 1 AND c.callclass = 3)::int AS mobile_cnt,
               CASE WHEN c.calltype = 1 AND c.callclass = 3 THEN c.secduration ELSE 0 END AS mobile_sec,
               CASE WHEN c.calltype = 1 AND c.callclass = 3 THEN c.cost ELSE 0 END AS mobile_cost
        FROM c),
    counted AS (
        SELECT 'extday' AS tab, day AS d, extension AS line, sum(in_cnt) a, sum(out_cnt) b, sum(int_cnt) cc, sum(missed) m,
               sum(in_sec) s0, sum(out_sec) s1, sum(int_sec) s2, sum(in_cost) k0, sum(out_cost) k1, sum(int_cost) k2,
               sum(city_cnt) n1, sum(city_sec) t1, sum(city_cost) p1, sum(intercity_cnt) n2, sum(intercity_sec) t2,
               sum(intercity_cost) p2, sum(mobile_cnt) n3, sum(mobile_sec) t3, sum(mobile_cost) p3 FROM fig GROUP BY 2, 3
        UNION ALL
        SELECT 'trunkday', day, trunk, sum(in_cnt), sum(out_cnt), sum(int_cnt), sum(missed), sum(in_sec), sum(out_sec),
               sum(int_sec), sum(in_cost), sum(out_cost), sum(int_cost), sum(city_cnt), sum(city_sec), sum(city_cost),
               sum(intercity_cnt), sum(intercity_sec), sum(intercity_cost), sum(mobile_cnt), sum(mobile_sec), sum(mobile_cost)
        FROM fig GROUP BY 2, 3
        UNION ALL
        SELECT 'extmonth', month, extension, sum(in_cnt), sum(out_cnt), sum(int_cnt), sum(missed), sum(in_sec), sum(out_sec),
               sum(int_sec), sum(in_cost), sum(out_cost), sum(int_cost), sum(city_cnt), sum(city_sec), sum(city_cost),
               sum(intercity_cnt), sum(intercity_sec), sum(intercity_cost), sum(mobile_cnt), sum(mobile_sec), sum(mobile_cost)
        FROM fig GROUP BY 2, 3
        UNION ALL
        SELECT 'trunkmonth', month, trunk, sum(in_cnt), sum(out_cnt), sum(int_cnt), sum(missed), sum(in_sec), sum(out_sec),
               sum(int_sec), sum(in_cost), sum(out_cost), sum(int_cost), sum(city_cnt), sum(city_sec), sum(city_cost),
               sum(intercity_cnt), sum(intercity_sec), sum(intercity_cost), sum(mobile_cnt), sum(mobile_sec), sum(mobile_cost)
        FROM fig GROUP BY 2, 3),
    kept AS (
        SELECT 'extday' AS tab, day AS d, extension AS line, in_cnt a, out_cnt b, int_cnt cc, missed m, in_sec s0, out_sec s1,
               int_sec s2, in_cost k0, out_cost k1, int_cost k2, city_cnt n1, city_sec t1, city_cost p1, intercity_cnt n2,
               intercity_sec t2, intercity_cost p2, mobile_cnt n3, mobile_sec t3, mobile_cost p3
        FROM callsextday WHERE day >= '2100-01-01' AND day < '2101-01-01'
        UNION ALL
        SELECT 'trunkday', day, trunk, in_cnt, out_cnt, int_cnt, missed, in_sec, out_sec, int_sec, in_cost, out_cost, int_cost,
               city_cnt, city_sec, city_cost, intercity_cnt, intercity_sec, intercity_cost, mobile_cnt, mobile_sec, mobile_cost
        FROM callstrunkday WHERE day >= '2100-01-01' AND day < '2101-01-01'
        UNION ALL
        SELECT 'extmonth', day, extension, in_cnt, out_cnt, int_cnt, missed, in_sec, out_sec, int_sec, in_cost, out_cost, int_cost,
               city_cnt, city_sec, city_cost, intercity_cnt, intercity_sec, intercity_cost, mobile_cnt, mobile_sec, mobile_cost
        FROM callsextmonth WHERE day >= '2100-01-01' AND day < '2101-01-01'
        UNION ALL
        SELECT 'trunkmonth', day, trunk, in_cnt, out_cnt, int_cnt, missed, in_sec, out_sec, int_sec, in_cost, out_cost, int_cost,
               city_cnt, city_sec, city_cost, intercity_cnt, intercity_sec, intercity_cost, mobile_cnt, mobile_sec, mobile_cost
        FROM callstrunkmonth WHERE day >= '2100-01-01' AND day < '2101-01-01'),
    perday AS (
        SELECT calldatetime::date AS day, calltype, count(*) AS cnt, count(*) FILTER (WHERE missed) AS missed FROM c GROUP BY 1, 2)
    SELECT (SELECT count(*) FROM ((SELECT * FROM counted EXCEPT ALL SELECT * FROM kept)
                                  UNION ALL (SELECT * FROM kept EXCEPT ALL SELECT * FROM counted)) x)
         + (SELECT count(*) FROM ((SELECT * FROM perday EXCEPT ALL
                                   SELECT day, calltype, cnt, missed FROM callsperday WHERE day >= '2100-01-01' AND day < '2101-01-01')
                                  UNION ALL
                                  (SELECT day, calltype, cnt, missed FROM callsperday WHERE day >= '2100-01-01' AND day < '2101-01-01'
                                   EXCEPT ALL SELECT * FROM perday)) y)
)SQL";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 size = 5000000;
    int single = 501, backlog = 50000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--size")
            size = args[++i].toLongLong();
        else if (args[i] == u"--single")
            single = std::max(2, args[++i].toInt());
        else if (args[i] == u"--backlog")
            backlog = std::max(0, args[++i].toInt());
    }
    if (qEnvironmentVariableIsEmpty("TIRVANTA_PG_SOCKET")) {
        std::fprintf(stderr, "run eval \"$(scripts/db env)\" first\n");
        return 2;
    }
    const QString db = QStringLiteral("bench_calls_%1").arg(size);
    try {
        {
            PgConn admin(superuserInfo(QStringLiteral("postgres")));
            if (admin.exec(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(db)) != u"1") {
                std::fprintf(stderr, "no database %s: run build/bench/bench_calls --sizes %lld first\n", qPrintable(db), size);
                return 2;
            }
            // The plain side: a login that may write the tables as their owner
            // does, whose sessions run in replica mode, where the tables'
            // triggers do not fire.
            admin.exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                                      "CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE tirvanta_owner; END IF; END $$")
                           .arg(QLatin1String(WriterRole), QLatin1String(bench::BenchPassword)));
            admin.exec(QStringLiteral("ALTER ROLE %1 SET session_replication_role = replica").arg(QLatin1String(WriterRole)));
            admin.exec(QStringLiteral("ALTER ROLE %1 SET search_path = tirvanta").arg(QLatin1String(WriterRole)));
            admin.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(db, QLatin1String(WriterRole)));
        }
        PgConn su(superuserInfo(db));
        const QString firstLog = su.exec(QStringLiteral("SELECT coalesce(max(id), 0) FROM callslog"));

        // The calls: the demo generator's over three working days of 2100,
        // each with its raw line and its price as the capture service would
        // have worked it out.
        const int total = single + backlog;
        QFile generator(QStringLiteral(TIRVANTA_SOURCE_DIR "/db/demo/generator.sql"));
        if (!generator.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read db/demo/generator.sql");
        su.exec(QString::fromUtf8(generator.readAll()));
        su.exec(QStringLiteral(R"SQL(
            DROP TABLE IF EXISTS pg_temp.w;
            CREATE TEMP TABLE w AS
            SELECT row_number() OVER (ORDER BY r.calldatetime) AS n, r.*,
                   CASE WHEN r.calltype = 1 THEN call_cost(r.extension, r.trunk, r.dialednumber, r.secduration) ELSE 0 END AS cost,
                   pg_temp.demo_line(r.calldatetime, r.calltype, r.extension, r.trunk, r.dialednumber, r.secduration, r.command) AS line
            FROM pg_temp.demo_rows((SELECT array_agg(t ORDER BY t) FROM (
                     SELECT date_trunc('second', '2100-01-02'::timestamp + (g % 3) * interval '1 day' + interval '7 hours'
                                                 + (g / 3) * (interval '30 hours' / %2)) AS t
                     FROM generate_series(0, %2 - 1) g) s)) r
            LIMIT %1;
        )SQL").arg(total).arg(total + total / 5 + 10));
        std::vector<Call> calls;
        {
            PGresult *r = PQexec(su.c, "SELECT line, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command "
                                       "FROM w ORDER BY n");
            if (PQresultStatus(r) != PGRES_TUPLES_OK)
                throw std::runtime_error(PQresultErrorMessage(r));
            for (int i = 0; i < PQntuples(r); ++i) {
                Call c;
                c.ours = {QByteArray(PQgetvalue(r, i, 0))};
                c.plain = {QByteArray(PQgetvalue(r, i, 0)).replace("2100/", "2101/")};
                for (int k = 1; k < 9; ++k)
                    c.plain.push_back(QByteArray(PQgetvalue(r, i, k)));
                c.plain[1].replace("2100-", "2101-");
                calls.push_back(c);
            }
            PQclear(r);
        }
        if (int(calls.size()) < total)
            throw std::runtime_error("the generator made fewer calls than asked");

        const QString port = qEnvironmentVariable("TIRVANTA_PG_PORT");
        const Side ours(QStringLiteral("host=127.0.0.1 port=%1 user=tirvanta_app password=%2 dbname=%3")
                            .arg(port, qEnvironmentVariable("TIRVANTA_DB_PASSWORD", QStringLiteral("Tv-App-2026")), db),
                        "SELECT \"@ID\" FROM tirvanta.\"SP_Calls_Insert\"($1)", 1);
        // The plain insert: the raw line and the call, as given.
        const Side plain(QStringLiteral("host=127.0.0.1 port=%1 user=%2 password=%3 dbname=%4")
                             .arg(port, QLatin1String(WriterRole), QLatin1String(bench::BenchPassword), db),
                         "WITH l AS (INSERT INTO callslog (calllog) VALUES ($1))"
                         " INSERT INTO calls (calldatetime, extension, dialednumber, originalnumber, secduration, cost, trunk, calltype, command)"
                         " VALUES ($2, $3, $4, $4, $5, $6, $7, $8, $9) RETURNING id",
                         9);
        if (plain.conn.exec(QStringLiteral("SHOW session_replication_role")) != u"replica")
            throw std::runtime_error("the plain side's session is not in replica mode");
        // Leftovers of a run that was stopped half-way: the plain side's calls
        // without the triggers (they never had sums), ours through them.
        plain.conn.exec(QStringLiteral("DELETE FROM calls WHERE calldatetime >= '2101-01-01'"));
        su.exec(QStringLiteral("DELETE FROM calls WHERE calldatetime >= '2100-01-01'"));
        su.exec(QStringLiteral("DELETE FROM callslog WHERE calllog LIKE '2100/%' OR calllog LIKE '2101/%'"));
        std::printf("%s: %s calls; load %s; %s\n", qPrintable(db), qPrintable(su.exec(QStringLiteral("SELECT count(*) FROM calls"))),
                    qPrintable(loadAverage()),
                    qPrintable(su.exec(QStringLiteral("SELECT 'fsync ' || current_setting('fsync') || ', synchronous_commit ' "
                                                      "|| current_setting('synchronous_commit')"))));

        auto timed = [](const std::function<void()> &f) {
            QElapsedTimer t;
            t.start();
            f();
            return double(t.nsecsElapsed()) / 1e6;
        };
        int next = 0;
        // One call at a time, in turns call by call; the first pair warms plans and caches.
        std::vector<double> a, b;
        for (int i = 0; i < single; ++i, ++next) {
            const double x = timed([&] { ours.store(calls[next].ours); });
            const double y = timed([&] { plain.store(calls[next].plain); });
            if (i > 0) {
                a.push_back(x);
                b.push_back(y);
            }
        }
        std::printf("\n| at %lldM calls | ours | plain | ratio |\n|---|---:|---:|---:|\n", size / 1000000);
        std::printf("| one call (median of %d) | %.2f ms | %.2f ms | %.2f |\n", single - 1, median(a), median(b), median(a) / median(b));
        std::fflush(stdout);

        // The backlog, in turns of 500 calls a side.
        double ta = 0, tb = 0;
        const QString loadBefore = loadAverage();
        for (int done = 0; done < backlog;) {
            const int n = std::min(500, backlog - done);
            ta += timed([&] { for (int k = 0; k < n; ++k) ours.store(calls[next + k].ours); });
            tb += timed([&] { for (int k = 0; k < n; ++k) plain.store(calls[next + k].plain); });
            next += n;
            done += n;
        }
        if (backlog > 0)
            std::printf("| backlog of %d calls, one after another | %.1f s (%.2f ms a call) | %.1f s (%.2f ms a call) | %.2f |\n",
                        backlog, ta / 1000, ta / backlog, tb / 1000, tb / backlog, ta / tb);
        std::printf("\nload %s before the backlog, %s after\n", qPrintable(loadBefore), qPrintable(loadAverage()));

        const QString stored = su.exec(QStringLiteral("SELECT count(*) FROM calls WHERE calldatetime >= '2100-01-01' AND calldatetime < '2101-01-01'"));
        const QString storedPlain = su.exec(QStringLiteral("SELECT count(*) FROM calls WHERE calldatetime >= '2101-01-01'"));
        if (stored.toInt() != next || storedPlain.toInt() != next)
            throw std::runtime_error(QStringLiteral("stored %1 and %2 calls, not %3").arg(stored, storedPlain).arg(next).toStdString());
        const QString differ = su.exec(QString::fromUtf8(SumsDiffer));
        std::printf("sums of the %s calls stored against a GROUP BY of them: %s rows differ\n", qPrintable(stored), qPrintable(differ));

        // Away again: ours through the triggers, which must leave no sums behind.
        su.exec(QStringLiteral("DELETE FROM calls WHERE calldatetime >= '2100-01-01' AND calldatetime < '2101-01-01'"));
        plain.conn.exec(QStringLiteral("DELETE FROM calls WHERE calldatetime >= '2101-01-01'"));
        su.exec(QStringLiteral("DELETE FROM callslog WHERE id > %1").arg(firstLog));
        const QString left = su.exec(QStringLiteral(
            "SELECT (SELECT count(*) FROM callsextday WHERE day >= '2100-01-01') + (SELECT count(*) FROM callstrunkday WHERE day >= '2100-01-01')"
            " + (SELECT count(*) FROM callsextmonth WHERE day >= '2100-01-01') + (SELECT count(*) FROM callstrunkmonth WHERE day >= '2100-01-01')"
            " + (SELECT count(*) FROM callsperday WHERE day >= '2100-01-01' AND cnt <> 0)"));
        std::printf("sum rows left after the calls were deleted: %s\n", qPrintable(left));
        su.exec(QStringLiteral("VACUUM ANALYZE calls, callslog, callsperday, callsextday, callstrunkday, callsextmonth, callstrunkmonth"));
        if (differ != u"0" || left != u"0")
            throw std::runtime_error("the sums do not match the calls");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
