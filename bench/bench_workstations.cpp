// Many workstations on one server: each simulated workstation runs what the
// program's live page runs, with the same functions, parameters and
// application name ("user@machine"), on a connection of its own: the
// new-call check every second, and every 4 seconds the live refresh (the
// stamp, then the calls after the newest one shown, or the whole day's list
// at the first refresh, after a change of the stamp and once a minute, then
// today's counters). Meanwhile a capture service stores about one call a
// second. Reported: the server's CPU over the measured window (every process
// of the cluster, from /proc) and the refresh times' p50 and p99, each beside
// the same schedule sent as plain SQL (the plain twin: the same rows written
// directly against the tables, without the stamp). The refresh times are
// given for all refreshes and apart for the grown and the full ones: each
// workstation reads in full once a minute, at its own moment.
//
//   eval "$(scripts/db env)"; build/bench/bench_calls --sizes 5000000    # the database, once
//   build/bench/bench_workstations [--size 5000000] [--workstations 50,200] [--seconds 60] [--warmup 10] [--who all,20] [--plain]
//
// 200 workstations need more than the cluster's usual 200 connections:
// TIRVANTA_PG_MAX_CONNECTIONS=300 scripts/db start.

#include "BenchDb.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::PgConn;
using bench::PlainRow;

QString ts(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

const char *PlainGrants =
    " AND c.extension IN (SELECT x.extensioncode FROM extensionpermissions p JOIN extension x ON x.extensionid = p.extensionid WHERE p.pid = $3)"
    " ORDER BY c.calldatetime DESC, c.id DESC";
const char *PlainCounters =
    "SELECT count(*), count(*) FILTER (WHERE calltype = 0), count(*) FILTER (WHERE calltype = 1),"
    " count(*) FILTER (WHERE calltype = 2), count(*) FILTER (WHERE missed)"
    " FROM calls WHERE calldatetime >= date_trunc('day', $1::timestamp) AND calldatetime < date_trunc('day', $1::timestamp) + interval '1 day'";
const char *PlainNewCalls =
    "SELECT c.id, c.dialednumber::text,"
    " coalesce((SELECT p.name FROM addressbook_phone p WHERE p.digits = c.dialeddigits ORDER BY p.tblkey LIMIT 1), ''),"
    " c.extension, coalesce((SELECT e.extensionname FROM extension e WHERE e.extensioncode = c.extension), ''),"
    " to_char(c.calldatetime, 'HH24:MI:SS')"
    " FROM calls c WHERE c.id > $1 AND c.calltype = 0 ORDER BY c.id";

struct Setup
{
    QString db;
    QDateTime dayStart, now; // the live list's range: the live day up to its end
    int pid = 0;
    bool plain = false;
    int seconds = 60;
    int warmup = 10; // seconds before the window opens
};

struct Result
{
    std::vector<double> refreshMs, fullMs, grownMs;
    std::vector<double> checkMs;
    int fullReads = 0, grownReads = 0;
    std::atomic<int> failures{0};
    std::mutex mutex;
};

// The highest "ID" (first column) of a list, or `known` when none is higher.
int lastId(const PGresult *r, int known)
{
    for (int row = 0; row < PQntuples(r); ++row)
        known = std::max(known, atoi(PQgetvalue(r, row, 0)));
    return known;
}

void workstation(const Setup &s, int n, Clock::time_point start, Result &result)
{
    const QString app = QStringLiteral("user%1@ws-%2").arg(n % 7).arg(n, 3, 10, QLatin1Char('0'));
    // The program's login for our side, the plain twins' reader for theirs.
    const QString info = (s.plain ? bench::plainInfo(s.db)
                                  : QStringLiteral("host=127.0.0.1 port=%1 user=%2 password=%3 dbname=%4 options='-c search_path=tirvanta'")
                                        .arg(qEnvironmentVariable("TIRVANTA_PG_PORT"),
                                             qEnvironmentVariable("TIRVANTA_DB_USER", QStringLiteral("tirvanta_app")),
                                             qEnvironmentVariable("TIRVANTA_DB_PASSWORD"), s.db))
        + QStringLiteral(" application_name=%1").arg(app);
    PgConn c(info);
    const QString from = ts(s.dayStart), to = ts(s.now), pid = QString::number(s.pid);
    std::mt19937 random(n);
    const auto end = start + std::chrono::seconds(s.warmup + s.seconds);
    const auto windowOpens = start + std::chrono::seconds(s.warmup);
    // Workstations start at different moments, spread over most of the warm-up
    // (all first full reads at once would be a burst no office makes).
    auto nextRefresh = start + std::chrono::milliseconds(random() % std::max(4000, s.warmup * 750));
    auto nextCheck = start + std::chrono::milliseconds(random() % 1000);
    auto lastFull = Clock::time_point();
    QString stamp;
    int shownId = 0, checkedId = 0;
    bool listed = false;
    std::vector<double> refreshMs, fullMs, grownMs, checkMs;
    int full = 0, grown = 0;
    // Workstations started at different moments reach their once-a-minute
    // full read at different moments too.
    const auto phase = std::chrono::milliseconds(random() % 60000);
    auto query = [&](const char *sql, const QStringList &params) {
        PGresult *r = c.run(QByteArray(sql), params);
        return r;
    };
    if (s.plain)
        checkedId = c.exec(QStringLiteral("SELECT max(id) FROM calls")).toInt();
    try {
        while (Clock::now() < end) {
            const auto wake = std::min(nextRefresh, nextCheck);
            std::this_thread::sleep_until(wake);
            const auto t0 = Clock::now();
            if (nextCheck <= t0) {
                if (s.plain) {
                    PGresult *r = query(PlainNewCalls, {QString::number(checkedId)});
                    checkedId = lastId(r, checkedId);
                    PQclear(r);
                } else {
                    PQclear(query("SELECT * FROM \"SP_Calls_CheckReceiveCall\"()", {}));
                }
                const auto t1 = Clock::now();
                if (t0 >= windowOpens && t1 < end)
                    checkMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                nextCheck = t1 + std::chrono::seconds(1); // one interval after the check ended
                continue;
            }
            bool readFull = !listed || t0 - lastFull >= std::chrono::seconds(60);
            PGresult *list = nullptr;
            if (s.plain) {
                list = readFull ? query((QByteArray(PlainRow) + "WHERE c.calldatetime >= $1 AND c.calldatetime <= $2" + PlainGrants).constData(),
                                        {from, to, pid})
                                : query((QByteArray(PlainRow) + "WHERE c.id > $4 AND c.calldatetime >= $1 AND c.calldatetime <= $2"
                                         + PlainGrants).constData(),
                                        {from, to, pid, QString::number(shownId)});
                PQclear(query(PlainCounters, {to}));
            } else {
                PGresult *st = query("SELECT * FROM \"SP_Calls_GetLiveStamp\"($1)", {pid});
                const QString now = QString::fromUtf8(PQgetvalue(st, 0, 0));
                PQclear(st);
                readFull = readFull || now != stamp;
                stamp = now;
                list = readFull ? query("SELECT * FROM \"SP_Calls_GetAll\"($1, $2, $3)", {from, to, pid})
                                : query("SELECT * FROM \"SP_Calls_GetAllAfter\"($1, $2, $3, $4)", {from, to, pid, QString::number(shownId)});
                PQclear(query("SELECT * FROM \"SP_Calls_GetStats\"($1)", {to}));
            }
            shownId = lastId(list, readFull ? 0 : shownId);
            PQclear(list);
            if (readFull) {
                lastFull = listed ? t0 : t0 - phase;
                listed = true;
            }
            const auto t1 = Clock::now();
            if (t0 >= windowOpens && t1 < end) {
                const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
                refreshMs.push_back(ms);
                (readFull ? fullMs : grownMs).push_back(ms);
                (readFull ? full : grown) += 1;
            }
            nextRefresh = t1 + std::chrono::seconds(4);
        }
    } catch (const std::exception &e) {
        if (result.failures++ == 0)
            std::fprintf(stderr, "  workstation %d: %s\n", n, e.what());
    }
    std::lock_guard lock(result.mutex);
    result.refreshMs.insert(result.refreshMs.end(), refreshMs.begin(), refreshMs.end());
    result.fullMs.insert(result.fullMs.end(), fullMs.begin(), fullMs.end());
    result.grownMs.insert(result.grownMs.end(), grownMs.begin(), grownMs.end());
    result.checkMs.insert(result.checkMs.end(), checkMs.begin(), checkMs.end());
    result.fullReads += full;
    result.grownReads += grown;
}

// CPU seconds used so far by every process of the cluster (the postmaster's children).
double serverCpuSeconds(int postmaster)
{
    double ticks = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // After the name: state, ppid, ... utime (14th field of the line), stime.
        if (f.size() > 12 && (f[1].toInt() == postmaster || entry.toInt() == postmaster))
            ticks += f[11].toDouble() + f[12].toDouble();
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

struct Figures
{
    double cores, p50, p99, grownP50, grownP99, fullP50, checkP50, checkP99;
    int refreshes, full, grown;
};

Figures run(const Setup &s, int count, const PgConn &su, int postmaster)
{
    Result result;
    std::atomic<bool> stop{false};
    const QString firstNew = su.exec(QStringLiteral("SELECT max(id) + 1 FROM calls"));
    const auto start = Clock::now() + std::chrono::milliseconds(500);
    // The capture service: about one call a second, within the list's day.
    std::thread capture([&] {
        PgConn c(bench::superuserInfo(s.db));
        std::mt19937 random(7);
        int k = 0;
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700 + random() % 600));
            c.exec(QStringLiteral("INSERT INTO calls (calldatetime, calltype, extension, trunk, dialednumber, secduration, cost)"
                                  " VALUES ('%1'::timestamp - interval '1 second' * %2, %3, %4, 3, '0218800%5', %6, %7)")
                       .arg(ts(s.now)).arg(random() % 60).arg(k % 3 == 2 ? 1 : k % 3).arg(1000 + random() % 1000)
                       .arg(random() % 10000, 4, 10, QLatin1Char('0')).arg(random() % 300).arg(k % 3 == 1 ? 600 : 0));
            ++k;
        }
    });
    std::vector<std::thread> threads;
    for (int n = 0; n < count; ++n)
        threads.emplace_back(workstation, std::cref(s), n, start, std::ref(result));
    std::this_thread::sleep_until(start + std::chrono::seconds(s.warmup));
    const double cpu0 = serverCpuSeconds(postmaster);
    const auto w0 = Clock::now();
    std::this_thread::sleep_until(start + std::chrono::seconds(s.warmup + s.seconds));
    const double cpu1 = serverCpuSeconds(postmaster);
    const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
    for (auto &t : threads)
        t.join();
    stop = true;
    capture.join();
    su.exec(QStringLiteral("DELETE FROM calls WHERE id >= %1").arg(firstNew));
    if (result.failures > 0)
        throw std::runtime_error(std::to_string(result.failures) + " workstations failed");
    return {(cpu1 - cpu0) / wall, percentile(result.refreshMs, 0.5), percentile(result.refreshMs, 0.99),
            percentile(result.grownMs, 0.5), percentile(result.grownMs, 0.99), percentile(result.fullMs, 0.5),
            percentile(result.checkMs, 0.5), percentile(result.checkMs, 0.99), int(result.refreshMs.size()),
            result.fullReads, result.grownReads};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 size = 5000000;
    QList<int> counts{50, 200};
    QStringList who{QStringLiteral("all"), QStringLiteral("20")};
    Setup s;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--size" && i + 1 < args.size())
            size = args[++i].toLongLong();
        else if (args[i] == u"--workstations" && i + 1 < args.size()) {
            counts.clear();
            for (const QString &c : args[++i].split(u','))
                counts << c.toInt();
        } else if (args[i] == u"--seconds" && i + 1 < args.size())
            s.seconds = std::max(5, args[++i].toInt());
        else if (args[i] == u"--warmup" && i + 1 < args.size())
            s.warmup = std::max(5, args[++i].toInt());
        else if (args[i] == u"--who" && i + 1 < args.size())
            who = args[++i].split(u',');
        else if (args[i] == u"--plain")
            s.plain = true;
    }
    if (qEnvironmentVariableIsEmpty("TIRVANTA_PG_SOCKET")) {
        std::fprintf(stderr, "run eval \"$(scripts/db env)\" first\n");
        return 2;
    }
    s.db = QStringLiteral("bench_calls_%1").arg(size);
    try {
        PgConn su(bench::superuserInfo(s.db));
        bench::liveSetup(su, 2000); // as bench_calllists and bench_timers measure
        QFile pidFile(su.exec(QStringLiteral("SHOW data_directory")) + QStringLiteral("/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the server's postmaster.pid");
        const int postmaster = pidFile.readLine().trimmed().toInt();
        const QDate busy = bench::liveDay(su);
        s.dayStart = QDateTime(busy, QTime(0, 0));
        s.now = QDateTime(busy, QTime(23, 59, 59));
        std::printf("%s: the live day %s (%s calls), %s address-book entries, %s connections allowed, load %s\n",
                    qPrintable(s.db), qPrintable(busy.toString(Qt::ISODate)),
                    qPrintable(su.exec(QStringLiteral("SELECT sum(cnt) FROM callsperday WHERE day = '%1'").arg(busy.toString(Qt::ISODate)))),
                    qPrintable(su.exec(QStringLiteral("SELECT count(*) FROM addressbook"))),
                    qPrintable(su.exec(QStringLiteral("SHOW max_connections"))),
                    [] { QFile f(QStringLiteral("/proc/loadavg")); f.open(QIODevice::ReadOnly); return f.readAll().trimmed(); }().constData());
        std::printf("| users | workstations | side | refreshes (full / grown) | server CPU | refresh p50 | refresh p99 |"
                    " grown p50 | grown p99 | full p50 | check p50 | check p99 |\n"
                    "|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        for (const QString &w : who) {
            s.pid = su.exec(QStringLiteral("SELECT pid FROM personnel WHERE userid = '%1'")
                                .arg(w == u"all" ? QStringLiteral("bench_all") : QStringLiteral("bench"))).toInt();
            for (int count : counts) {
                for (bool plain : s.plain ? QList<bool>{false, true} : QList<bool>{false}) {
                    Setup one = s;
                    one.plain = plain;
                    const Figures f = run(one, count, su, postmaster);
                    std::printf("| %s | %d | %s | %d (%d / %d) | %.2f cores | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f ms |"
                                " %.2f ms | %.2f ms |\n",
                                w == u"all" ? "every extension" : "20 extensions", count, plain ? "plain" : "ours", f.refreshes,
                                f.full, f.grown, f.cores, f.p50, f.p99, f.grownP50, f.grownP99, f.fullP50, f.checkP50, f.checkP99);
                    std::fflush(stdout);
                }
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
