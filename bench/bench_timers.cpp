// The live page's two timers as the program runs them, at 5,000,000 calls
// (the database of bench_calls: run it once first to make it; --sizes takes
// others it made). Each tick goes through the live monitor itself: the work
// handed to the live pages' kept threads, the data class, the command and the
// process's connection pool, then the hand-over to the interface thread (the
// new-call notice, or the page filled and today's counters set). Beside
// each, the same rows as plain SQL over a kept libpq connection; the two run
// in turns, and every run checks that both returned the same rows. The bench
// makes what it measures (users, address book, the live day) itself, so its
// figures do not depend on what ran before it.
//
//   eval "$(scripts/db env)"; QT_QPA_PLATFORM=offscreen build/bench/bench_timers [--sizes 5000000] [--runs 51] [--addressbook 2000]
//
// Also timed: the same work handed over bare (no page, no notice), the check on
// the interface thread, and the check as it ran before connections outlived
// their worker (a new connection each time).

#include "Clock.h"
#include "calls/LiveCallsModel.h"
#include "calls/LiveCallsPage.h"
#include "calls/LiveMonitor.h"
#include "Notifier.h"
#include "StoredProc.h"
#include "Timer.h"
#include "UnitCalls.h"
#include "UnitRelatedDBs.h"

#include "BenchDb.h"

#include <libpq-fe.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSemaphore>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

struct Conn : bench::PgConn
{
    using PgConn::PgConn;
    // A plain query; returns the row count.
    int query(const QByteArray &sql, const QStringList &params) const
    {
        PGresult *r = run(sql, params);
        const int n = PQntuples(r);
        PQclear(r);
        return n;
    }
};

using bench::plainInfo;
using bench::superuserInfo;

QString ts(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The same results as plain queries (bench::PlainRow: the names joined on
// the keys the calls table stores, the address book's name included).
const QByteArray PlainLive = QByteArray(bench::PlainRow)
    + "WHERE c.calldatetime >= $1 AND c.calldatetime <= $2 AND c.extension IN"
      " (SELECT x.extensioncode FROM extensionpermissions p JOIN extension x ON x.extensionid = p.extensionid WHERE p.pid = $3)"
      " ORDER BY c.calldatetime DESC, c.id DESC";
// The calls after the newest one shown ($4), as the refresh between full reads asks.
const QByteArray PlainLiveAfter = QByteArray(PlainLive).replace("WHERE c.calldatetime", "WHERE c.id > $4 AND c.calldatetime");
const char *PlainCounters =
    "SELECT count(*), count(*) FILTER (WHERE calltype = 0), count(*) FILTER (WHERE calltype = 1),"
    " count(*) FILTER (WHERE calltype = 2), count(*) FILTER (WHERE missed)"
    " FROM calls WHERE calldatetime >= date_trunc('day', $1::timestamp) AND calldatetime < date_trunc('day', $1::timestamp) + interval '1 day'";
using bench::PlainNewCalls;

// The live page's rows as the plain list's columns name them: the key and
// every text the page shows as the server sent it.
const int ModelColumns[] = {CallRows::ColDate, CallRows::ColTime, CallRows::ColExtension, CallRows::ColExtensionName,
                            CallRows::ColTrunk, CallRows::ColTrunkTelNumber, CallRows::ColDialedNumber,
                            CallRows::ColDialedName, CallRows::ColCallTypeDesc};
const int PlainColumns[] = {1, 2, 4, 5, 6, 7, 8, 9, 12};

bench::Rows pageRows(const LiveCallsModel &m)
{
    bench::Rows rows;
    for (int r = 0; r < m.callCount(); ++r) {
        QStringList row{m.data(m.index(r, LiveCallsModel::ColId)).toString()};
        for (int c : ModelColumns)
            row << m.data(m.index(r, c)).toString();
        rows.push_back(row);
    }
    return rows;
}

bench::Rows plainRows(PGresult *r)
{
    bench::Rows rows;
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList row{QString::fromUtf8(PQgetvalue(r, i, 0))};
        for (int c : PlainColumns)
            row << QString::fromUtf8(PQgetvalue(r, i, c));
        rows.push_back(row);
    }
    PQclear(r);
    return rows;
}

bench::Rows allRows(PGresult *r)
{
    bench::Rows rows;
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList row;
        for (int c = 0; c < PQnfields(r); ++c)
            row << QString::fromUtf8(PQgetvalue(r, i, c));
        rows.push_back(row);
    }
    PQclear(r);
    return rows;
}

void same(const bench::Rows &ours, const bench::Rows &theirs, const char *what)
{
    if (ours != theirs)
        throw std::runtime_error(QStringLiteral("%1: the plain query returned other rows (%2 against %3)")
                                     .arg(QLatin1String(what)).arg(ours.size()).arg(theirs.size()).toStdString());
}

class QuietNotifier : public Notifier
{
public:
    int notices = 0;
    void showNotification(const QString &, const QString &) override { ++notices; }
    void showBalloon(const QString &, const QString &) override { ++notices; }
};

double elapsedMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the work as the live monitor hands it over, and waits for it.
void runOnWorker(const std::function<void()> &job)
{
    QSemaphore done;
    TWorkerThread::start([&] {
        job();
        done.release();
    });
    done.acquire();
}

struct Row
{
    const char *name;
    double ours, plain;
    int rows;
};

int addressBookEntries = 2000;

std::vector<Row> measure(const QString &db, int runs)
{
    Conn su(superuserInfo(db));
    Conn plain(plainInfo(db));
    qputenv("TIRVANTA_DB_NAME", db.toUtf8());
    ConnStr[0] = TRelatedDBs().builtInConnectionString();
    StoredProc::setApplicationName(QStringLiteral("bench-timers"));
    StoredProc::releaseIdleConnections();

    // What it measures, made here whatever ran before: the users and the
    // address book of the live benches, and "today", the live day (a copy of
    // the busiest day stored after every other call), up to its end.
    bench::liveSetup(su, addressBookEntries);
    const QDateTime now(bench::liveDay(su), QTime(23, 59, 59));
    std::printf("  today: %s, %s address-book entries\n", qPrintable(ts(now)),
                qPrintable(su.exec(QStringLiteral("SELECT count(*) FROM addressbook"))));
    Clock::setFixed(now);
    const QDateTime today(now.date(), QTime(0, 0));
    const int pid = su.exec(QStringLiteral("SELECT pid FROM personnel WHERE userid = 'bench'")).toInt();
    // The new calls dial a number the address book names.
    const QString numbered = su.exec(QStringLiteral("SELECT digits FROM addressbook_phone ORDER BY tblkey LIMIT 1"));
    su.exec(QStringLiteral("DELETE FROM calls WHERE calldatetime = '%1' AND extension = 1007").arg(ts(now)));

    // The main window's parts that the live monitor fills.
    QTabWidget pager;
    auto *opCallsList = new QWidget, *opLogs = new QWidget;
    pager.addTab(opCallsList, QStringLiteral("calls"));
    pager.addTab(opLogs, QStringLiteral("logs"));
    pager.resize(1280, 700);
    QLabel counters[5];
    QAction show(QStringLiteral("show")), hide(QStringLiteral("hide"));
    QuietNotifier notifier;
    LiveMonitor::Parts parts;
    parts.pager = &pager;
    parts.opCallsList = opCallsList;
    parts.opLogs = opLogs;
    parts.LbCurrentDayCalls = &counters[0];
    parts.LbCurrentDayInCalls = &counters[1];
    parts.LbCurrentDayOutCalls = &counters[2];
    parts.LbCurrentDayInternalCalls = &counters[3];
    parts.LbCurrentDayMissCalls = &counters[4];
    parts.ShowCallNotifyAction = &show;
    parts.HideCallNotifyAction = &hide;
    LiveMonitor monitor(parts, &notifier, [pid] { return pid; });
    pager.setCurrentWidget(opCallsList);
    monitor.StartReadData();

    std::vector<Row> out;
    auto report = [&](const char *name, const std::vector<double> &a, const std::vector<double> &b, int rows) {
        out.push_back({name, median(a), median(b), rows});
        std::printf("  %-58s %8.2f ms %8.2f ms  %5.2fx  %6d rows\n", name, median(a), median(b), median(a) / median(b), rows);
        std::fflush(stdout);
    };
    // The plain twin of a refresh: the whole day's list, or only the calls
    // after the newest one shown (afterId), and the counters counted from the calls.
    auto plainRefresh = [&](int afterId = -1) {
        const QDateTime at = Clock::now();
        PGresult *list = afterId < 0 ? plain.run(PlainLive, {ts(today), ts(at), QString::number(pid)})
                                     : plain.run(PlainLiveAfter, {ts(today), ts(at), QString::number(pid), QString::number(afterId)});
        plain.query(PlainCounters, {ts(at)});
        return list;
    };
    auto newCall = [&] {
        return su.exec(QStringLiteral("INSERT INTO calls (calldatetime, calltype, extension, trunk, dialednumber, secduration) "
                                      "VALUES ('%1', 0, 1007, 3, '%2', 30) RETURNING id").arg(ts(now), numbered)).toInt();
    };
    auto timerRefresh = [&] {
        monitor.LoadTimerTimer();
        bench::runUntil([&] { return monitor.LoadTimer()->isEnabled(); });
    };

    // The refresh as the load timer runs it (list and counters on a worker,
    // the page filled), both ways it reads the list: in full (the first read
    // of a day and once a minute after; the clock is moved a minute between
    // runs so that every run is one), and grown by the calls after the newest
    // one shown (every other refresh; one new call stored before each run).
    // The plain twin reads the same rows each way.
    {
        std::vector<double> a, b;
        int rows = 0;
        for (int i = 0; i <= runs; ++i) {
            Clock::setFixed(now.addSecs(i % 2 ? -61 : 0));
            const double ours = elapsedMs(timerRefresh);
            PGresult *list = nullptr;
            const double direct = elapsedMs([&] { list = plainRefresh(); });
            const bench::Rows theirs = plainRows(list);
            same(pageRows(*monitor.callsPage()->model()), theirs, "live refresh in full");
            rows = int(theirs.size());
            if (i > 0) { // the first warms plans and caches
                a.push_back(ours);
                b.push_back(direct);
            }
        }
        report("live refresh in full, timer's path (worker, pool, page filled)", a, b, counters[0].text().isEmpty() ? -1 : rows);
    }
    Clock::setFixed(now);
    timerRefresh(); // read in full: the next ones grow the list
    {
        std::vector<double> a, b;
        int grownRows = 0, shownBefore = 0, grown = 0;
        for (int i = 0; i <= runs; ++i) {
            const int id = newCall();
            shownBefore = monitor.callsPage()->model()->callCount();
            const double ours = elapsedMs(timerRefresh);
            grown = monitor.callsPage()->model()->callCount() - shownBefore;
            PGresult *list = nullptr;
            const double direct = elapsedMs([&] { list = plainRefresh(id - 1); });
            grownRows = PQntuples(list);
            PQclear(list);
            if (grown != grownRows)
                throw std::runtime_error("live refresh grown: the page grew by other calls than the plain query found");
            if (i > 0) {
                a.push_back(ours);
                b.push_back(direct);
            }
        }
        // The grown page holds what a full read gives.
        same(pageRows(*monitor.callsPage()->model()), plainRows(plainRefresh()), "live refresh grown");
        report("live refresh grown by one call, timer's path", a, b, grownRows);
    }
    // The same query work on a bare worker thread: what the page fill adds is the difference.
    {
        std::vector<double> a, b;
        int rows = 0;
        for (int i = 0; i <= runs; ++i) {
            const double ours = elapsedMs([&] {
                runOnWorker([&] {
                    auto list = TCalls().GetAll(today, now, pid);
                    TCalls().GetStats(now);
                    rows = list->isOpen() ? list->recordCount() : -1;
                });
            });
            const double direct = elapsedMs([&] { PQclear(plainRefresh()); });
            if (i > 0) {
                a.push_back(ours);
                b.push_back(direct);
            }
        }
        report("live refresh, worker and pool only (no page)", a, b, rows);
    }

    // The new-call check: one new incoming call each time, found and told.
    auto check = [&] {
        monitor.TimerCheckTimer();
        bench::runUntil([&] { return monitor.TimerCheck()->isEnabled(); });
    };
    check(); // the first check marks where this workstation stands
    {
        std::vector<double> a, b;
        for (int i = 0; i <= runs; ++i) {
            const double ours = elapsedMs([&] { runOnWorker([] {}); });
            const double direct = elapsedMs([&] { plain.query("SELECT 1", {}); });
            if (i > 0) {
                a.push_back(ours);
                b.push_back(direct);
            }
        }
        report("an empty piece of work handed over and ended (plain: SELECT 1)", a, b, 0);
    }
    {
        // The same check on the interface thread and on a bare worker: what the thread and the hand-over add.
        for (bool onWorker : {false, true}) {
            std::vector<double> a, b;
            int rows = 0;
            for (int i = 0; i <= runs; ++i) {
                const int id = newCall();
                bench::Rows ours;
                const double mine = elapsedMs([&] {
                    auto job = [&] { ours = bench::rowsOf(*TCalls().CheckReceiveCall()); };
                    if (onWorker)
                        runOnWorker(job);
                    else
                        job();
                });
                PGresult *r = nullptr;
                const double direct = elapsedMs([&] { r = plain.run(PlainNewCalls, {QString::number(id - 1), QString::number(id)}); });
                same(ours, allRows(r), "new-call check");
                rows = int(ours.size());
                if (i > 0) {
                    a.push_back(mine);
                    b.push_back(direct);
                }
            }
            report(onWorker ? "new-call check, worker and pool only (no notice)" : "new-call check, interface thread and pool",
                   a, b, rows);
        }
    }
    for (bool freshConnection : {false, true}) {
        std::vector<double> a, b;
        const int before = notifier.notices;
        for (int i = 0; i <= runs; ++i) {
            const int id = newCall();
            if (freshConnection)
                StoredProc::releaseIdleConnections();
            const double ours = elapsedMs(check);
            const double direct = elapsedMs([&] { plain.query(PlainNewCalls, {QString::number(id - 1), QString::number(id)}); });
            if (i > 0) {
                a.push_back(ours);
                b.push_back(direct);
            }
        }
        const int told = notifier.notices - before;
        report(freshConnection ? "new-call check, a new connection each time (as before)"
                               : "new-call check, timer's path (worker, pool, notice)",
               a, b, told == runs + 1 ? 1 : -told);
    }
    su.exec(QStringLiteral("DELETE FROM calls WHERE calldatetime = '%1' AND extension = 1007").arg(ts(now)));
    Clock::reset();
    StoredProc::releaseIdleConnections();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<qint64> sizes{5000000};
    int runs = 51;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--sizes") {
            sizes.clear();
            for (const QString &s : args[++i].split(u','))
                sizes << s.toLongLong();
        } else if (args[i] == u"--runs") {
            runs = args[++i].toInt();
        } else if (args[i] == u"--addressbook") {
            addressBookEntries = args[++i].toInt();
        }
    }
    if (qEnvironmentVariableIsEmpty("TIRVANTA_PG_SOCKET")) {
        std::fprintf(stderr, "run eval \"$(scripts/db env)\" first\n");
        return 2;
    }
    try {
        for (qint64 size : sizes) {
            const QString db = QStringLiteral("bench_calls_%1").arg(size);
            {
                Conn admin(superuserInfo(QStringLiteral("postgres")));
                if (admin.exec(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(db)) != u"1") {
                    std::printf("%s is missing: run build/bench/bench_calls --sizes %lld once to make it\n", qPrintable(db), size);
                    continue;
                }
            }
            std::printf("%lld calls (%s), medians of %d runs: ours, plain, ratio\n", size, qPrintable(db), runs);
            measure(db, runs);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
