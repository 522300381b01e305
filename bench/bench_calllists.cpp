// Call lists at scale: the live list of a user with 20 extensions and of a
// user with every extension (read in full, and grown by one new call), the
// new-call check with one new call, and the search lists, each run through the
// program's command class (TCalls) and, beside it, as a plain SQL query
// written directly against the tables that returns the same rows. Every run
// checks that both sides returned the same rows (a checksum over every value,
// in order); the table gives the medians and their ratio (ours / plain).
// Figures go to bench/README.md; this is not a test.
//
//   eval "$(scripts/db env)"; build/bench/bench_calls --sizes 5000000   # makes the database once
//   build/bench/bench_calllists [--size 5000000] [--runs 21] [--addressbook 2000] [--live-only]
//
// It reads the database "bench_calls_<size>" that bench_calls generates and
// adds to it a second user who may see every extension and the public
// address-book entries that name some of the dialled numbers.

#include "StoredProc.h"
#include "UnitCalls.h"
#include "UnitRelatedDBs.h"

#include "BenchDb.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using bench::PlainNewCalls;
using bench::PlainRow;

using bench::BenchRole;
using bench::BenchPassword;

// Every value of a result in order, NULLs told apart from empty texts.
class Checksum
{
public:
    void add(const char *value, int length, bool null)
    {
        const char mark = null ? '\x01' : '\x02';
        hash.addData(QByteArrayView(&mark, 1));
        hash.addData(QByteArrayView(value, length));
    }
    void endRow() { hash.addData(QByteArrayView("\n", 1)); }
    QByteArray result() { return hash.result().toHex().left(16); }

private:
    QCryptographicHash hash{QCryptographicHash::Sha1};
};

QByteArray checksumOf(const PGresult *r)
{
    Checksum sum;
    for (int row = 0; row < PQntuples(r); ++row) {
        for (int col = 0; col < PQnfields(r); ++col)
            sum.add(PQgetvalue(r, row, col), PQgetlength(r, row, col), PQgetisnull(r, row, col));
        sum.endRow();
    }
    return sum.result();
}

QByteArray checksumOf(const StoredProc &set)
{
    Checksum sum;
    for (int row = 0; row < set.recordCount(); ++row) {
        for (int col = 0; col < set.fieldCount(); ++col) {
            const QByteArray v = set.text(row, col).toUtf8();
            sum.add(v.constData(), int(v.size()), set.isNull(row, col));
        }
        sum.endRow();
    }
    return sum.result();
}

struct Conn : bench::PgConn
{
    using PgConn::PgConn;
    // A plain query with text parameters; the caller clears the result.
    PGresult *query(const QByteArray &sql, const QStringList &params) const { return run(sql, params); }
};

using bench::plainInfo;
using bench::superuserInfo;

QString ts(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// ---- the plain queries ----------------------------------------------------------


const char *PlainCounters =
    "SELECT count(*), count(*) FILTER (WHERE calltype = 0), count(*) FILTER (WHERE calltype = 1),"
    " count(*) FILTER (WHERE calltype = 2), count(*) FILTER (WHERE missed)"
    " FROM calls WHERE calldatetime >= date_trunc('day', $1::timestamp) AND calldatetime < date_trunc('day', $1::timestamp) + interval '1 day'";

QByteArray plainLive()
{
    return QByteArray(PlainRow)
        + "WHERE c.calldatetime >= $1 AND c.calldatetime <= $2 AND c.extension IN"
          " (SELECT x.extensioncode FROM extensionpermissions p JOIN extension x ON x.extensionid = p.extensionid WHERE p.pid = $3)"
          " ORDER BY c.calldatetime DESC, c.id DESC";
}

// The calls of the live list stored after a call: what the list grows by.
QByteArray plainGrowth()
{
    return QByteArray(PlainRow)
        + "WHERE c.id > $4 AND c.calldatetime >= $1 AND c.calldatetime <= $2 AND c.extension IN"
          " (SELECT x.extensioncode FROM extensionpermissions p JOIN extension x ON x.extensionid = p.extensionid WHERE p.pid = $3)"
          " ORDER BY c.calldatetime DESC, c.id DESC";
}

QByteArray plainSearch(const char *where)
{
    return QByteArray(PlainRow) + "WHERE c.calldatetime >= $1 AND c.calldatetime < $2" + where + " ORDER BY c.calldatetime, c.id";
}

// ---- timing ---------------------------------------------------------------------

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Row
{
    QString name;
    double ours;
    double plain;
    int rows;
};

TCalls::ResultSet checked(TCalls::ResultSet set, const QString &what)
{
    if (!set->isOpen())
        throw std::runtime_error(what.toStdString() + ": "
                                 + (set->lastError() ? set->lastError()->message().toStdString() : std::string()));
    return set;
}

int runs = 21;
int addressBookEntries = 2000;
bool liveOnly = false; // --live-only: the live list, its growth and the new-call check, no searches

std::vector<Row> measure(const QString &db)
{
    Conn su(superuserInfo(db));
    Conn plain(plainInfo(db));
    bench::liveSetup(su, addressBookEntries);
    std::printf("  %s address-book entries; parallel workers per gather: %s (ours), %s (plain)\n",
                qPrintable(su.exec(QStringLiteral("SELECT count(*) FROM addressbook"))),
                qPrintable(su.exec(QStringLiteral("SELECT setting FROM pg_settings WHERE name = 'max_parallel_workers_per_gather'"))),
                qPrintable(plain.exec(QStringLiteral("SHOW max_parallel_workers_per_gather"))));

    qputenv("TIRVANTA_DB_NAME", db.toUtf8());
    ConnStr[0] = TRelatedDBs().builtInConnectionString();
    StoredProc::setApplicationName(QStringLiteral("bench-workstation"));

    const QDateTime now = QDateTime::fromString(su.exec(QStringLiteral("SELECT to_char(max(calldatetime) + interval '1 minute', 'YYYY-MM-DD HH24:MI:SS') FROM calls")),
                                                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDateTime today(now.date(), QTime(0, 0));
    const int pid20 = su.exec(QStringLiteral("SELECT pid FROM personnel WHERE userid = 'bench'")).toInt();
    const int pidAll = su.exec(QStringLiteral("SELECT pid FROM personnel WHERE userid = 'bench_all'")).toInt();
    // Search ranges as the search page gives them: whole minutes, "to" inclusive.
    auto day = [&](const QString &sql) {
        return QDateTime(QDate::fromString(su.exec(sql), Qt::ISODate), QTime(0, 0));
    };
    const QDateTime busyDay = day(QStringLiteral("SELECT day FROM callsperday GROUP BY day ORDER BY sum(cnt) DESC, day DESC LIMIT 1"));
    const QDateTime threeDays = day(QStringLiteral("SELECT day FROM (SELECT day, sum(sum(cnt)) OVER (ORDER BY day ROWS 2 PRECEDING) n "
                                                   "FROM callsperday GROUP BY day) s ORDER BY abs(n - 50000), day DESC LIMIT 1")).addDays(-2);
    const QDateTime monthEnd(QDate(today.date().year(), today.date().month(), 1), QTime(0, 0));
    const QDateTime monthStart = monthEnd.addMonths(-1);
    const int busyExtension = su.exec(QStringLiteral("SELECT extension FROM calls WHERE calldatetime >= '%1' AND calldatetime < '%2' "
                                                     "GROUP BY 1 ORDER BY count(*) DESC OFFSET 100 LIMIT 1").arg(ts(monthStart), ts(monthEnd))).toInt();
    const QString fragment = su.exec(QStringLiteral("SELECT substr(dialednumber, 4, 6) FROM calls WHERE callclass = 3 ORDER BY id OFFSET 1000 LIMIT 1"));
    const QDateTime yearAgo = today.addYears(-1);

    std::vector<Row> out;
    TCalls calls;
    // Both sides in turns, so that the machine's load falls on both alike;
    // the first round warms plans and caches and is not counted.
    auto add = [&](const QString &name, const std::function<TCalls::ResultSet()> &ours, const std::function<PGresult *()> &twin,
                   const std::function<void()> &oursExtra = {}, const std::function<void()> &twinExtra = {},
                   const std::function<void()> &prepare = {}) {
        std::vector<double> ta, tb;
        int rows = 0;
        for (int i = 0; i <= runs; ++i) {
            if (prepare)
                prepare();
            QElapsedTimer t;
            t.start();
            TCalls::ResultSet set = checked(ours(), name);
            if (oursExtra)
                oursExtra();
            const double a = double(t.nsecsElapsed()) / 1e6;
            t.restart();
            PGresult *r = twin();
            if (twinExtra)
                twinExtra();
            const double b = double(t.nsecsElapsed()) / 1e6;
            const QByteArray mine = checksumOf(*set), theirs = checksumOf(r);
            rows = set->recordCount();
            const int plainRows = PQntuples(r);
            PQclear(r);
            if (mine != theirs || rows != plainRows)
                throw std::runtime_error(QStringLiteral("%1: the plain query returned other rows (%2 rows %3, plain %4 rows %5)")
                                             .arg(name).arg(rows).arg(QString::fromLatin1(mine)).arg(plainRows)
                                             .arg(QString::fromLatin1(theirs)).toStdString());
            if (i > 0) {
                ta.push_back(a);
                tb.push_back(b);
            }
        }
        out.push_back({name, median(ta), median(tb), rows});
        std::printf("  %-52s %8.2f ms %8.2f ms  %5.2fx  %7d rows\n", qPrintable(name), median(ta), median(tb),
                    median(ta) / median(tb), rows);
        std::fflush(stdout);
    };

    // The live list at the end of the live day (a copy of the busiest day,
    // stored after every other call): the whole day's calls.
    const QDateTime liveDay(bench::liveDay(su), QTime(0, 0));
    const QDateTime dayEnd = liveDay.addSecs(86399);
    for (const auto &[label, pid] : {std::pair{QStringLiteral("20 extensions"), pid20}, std::pair{QStringLiteral("every extension"), pidAll}}) {
        add(QStringLiteral("live list, %1 (the day's list alone)").arg(label),
            [&, pid = pid] { return calls.GetAll(liveDay, dayEnd, pid); },
            [&, pid = pid] { return plain.query(plainLive(), {ts(liveDay), ts(dayEnd), QString::number(pid)}); });
        TCallStats counters;
        int plainCounters[5] = {};
        add(QStringLiteral("live refresh, %1, full read (stamp, day's list, counters)").arg(label),
            [&, pid = pid] {
                if (!calls.GetLiveStamp(pid))
                    throw std::runtime_error("the live stamp could not be read");
                return calls.GetAll(liveDay, dayEnd, pid);
            },
            [&, pid = pid] { return plain.query(plainLive(), {ts(liveDay), ts(dayEnd), QString::number(pid)}); },
            [&] { counters = calls.GetStats(dayEnd); },
            [&] {
                PGresult *r = plain.query(PlainCounters, {ts(dayEnd)});
                for (int k = 0; k < 5; ++k)
                    plainCounters[k] = QByteArray(PQgetvalue(r, 0, k)).toInt();
                PQclear(r);
            });
        const int mine[5] = {counters.DayCalls, counters.DayInCalls, counters.DayOutCalls, counters.DayInternalCalls, counters.DayMissCalls};
        if (!std::equal(mine, mine + 5, plainCounters))
            throw std::runtime_error("the day's counters differ from the plain count");
        // Between full reads the list grows by what is new: here the day's
        // newest call by key, after the one before it.
        const QString after = su.exec(QStringLiteral(
            "SELECT id FROM calls c WHERE calldatetime >= '%1' AND calldatetime <= '%2' AND extension IN (SELECT x.extensioncode "
            "FROM extensionpermissions p JOIN extension x ON x.extensionid = p.extensionid WHERE p.pid = %3) ORDER BY id DESC OFFSET 1 LIMIT 1")
            .arg(ts(liveDay), ts(dayEnd)).arg(pid));
        add(QStringLiteral("live refresh, %1, steady state (stamp, one new call, counters)").arg(label),
            [&, pid = pid] {
                if (!calls.GetLiveStamp(pid))
                    throw std::runtime_error("the live stamp could not be read");
                return calls.GetAllAfter(liveDay, dayEnd, pid, after.toInt());
            },
            [&, pid = pid] { return plain.query(plainGrowth(), {ts(liveDay), ts(dayEnd), QString::number(pid), after}); },
            [&] { counters = calls.GetStats(dayEnd); },
            [&] { PQclear(plain.query(PlainCounters, {ts(dayEnd)})); });
    }

    // The new-call check with one new call: each turn the capture service
    // stores one incoming call (not timed), then the check finds it.
    {
        const QString firstNew = su.exec(QStringLiteral("SELECT max(id) + 1 FROM calls"));
        calls.CheckReceiveCall(); // the workstation's first check marks the newest call
        QString last;
        const QString numbered = su.exec(QStringLiteral("SELECT digits FROM addressbook_phone ORDER BY tblkey LIMIT 1"));
        add(QStringLiteral("new-call check, one new call"),
            [&] { return calls.CheckReceiveCall(); },
            [&] { return plain.query(PlainNewCalls, {QString::number(last.toInt() - 1), last}); }, {}, {},
            [&] {
                last = su.exec(QStringLiteral("INSERT INTO calls (calldatetime, calltype, extension, trunk, dialednumber, secduration)"
                                              " VALUES (localtimestamp, 0, 1007, 3, '%1', 30) RETURNING id").arg(numbered.isEmpty() ? QStringLiteral("02188001122") : numbered));
            });
        su.exec(QStringLiteral("DELETE FROM calls WHERE id >= %1").arg(firstNew));
    }

    struct Search
    {
        QString name;
        int kind; // 0 all, 1 missed, 2 answered
        QDateTime from, to;
        QString criteria;
        const char *where;
        QStringList extra;
    };
    const QDateTime monthTo = monthEnd.addSecs(-60);
    const QList<Search> searches{
        {QStringLiteral("search: the busiest day, every call"), 0, busyDay, busyDay.addSecs(86400 - 60), {}, "", {}},
        {QStringLiteral("search: three days, every call"), 0, threeDays, threeDays.addSecs(3 * 86400 - 60), {}, "", {}},
        {QStringLiteral("search: one month, missed calls"), 1, monthStart, monthTo, {}, " AND c.missed", {}},
        {QStringLiteral("search: one week, answered calls"), 2, monthEnd.addDays(-7), monthTo, {},
         " AND c.calltype = 0 AND NOT c.missed", {}},
        {QStringLiteral("search: one month, one extension"), 0, monthStart, monthTo,
         QStringLiteral("(C.Extension = %1)").arg(busyExtension), " AND c.extension = $3", {QString::number(busyExtension)}},
        {QStringLiteral("search: one month, mobile calls of one trunk"), 0, monthStart, monthTo,
         QStringLiteral("(C.Trunk = 17) AND (DialedNumber LIKE N'09%' OR DialedNumber LIKE N'9%')"),
         " AND c.trunk = 17 AND c.callclass = 3", {}},
        {QStringLiteral("search: one year, dialled-number fragment"), 0, yearAgo, now, QStringLiteral("(C.DialedNumber LIKE N'%%1%')").arg(fragment),
         " AND c.dialednumber LIKE $3", {QStringLiteral("%") + fragment + u'%'}},
    };
    for (const Search &s : liveOnly ? QList<Search>() : searches) {
        const QDateTime until = QDateTime(s.to.date(), QTime(s.to.time().hour(), s.to.time().minute())).addSecs(60);
        add(s.name,
            [&] {
                return s.kind == 1 ? calls.GetMissCalls(s.from, s.to, s.criteria)
                     : s.kind == 2 ? calls.GetAnsweredCalls(s.from, s.to, s.criteria)
                                   : calls.GetBy(s.from, s.to, s.criteria);
            },
            [&] { return plain.query(plainSearch(s.where), QStringList{ts(s.from), ts(until)} + s.extra); });
    }
    StoredProc::releaseIdleConnections();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 size = 5000000;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--size" && i + 1 < args.size())
            size = args[++i].toLongLong();
        else if (args[i] == u"--runs" && i + 1 < args.size())
            runs = qMax(1, args[++i].toInt());
        else if (args[i] == u"--addressbook" && i + 1 < args.size())
            addressBookEntries = args[++i].toInt();
        else if (args[i] == u"--live-only")
            liveOnly = true;
    }
    if (qEnvironmentVariableIsEmpty("TIRVANTA_PG_SOCKET")) {
        std::fprintf(stderr, "run eval \"$(scripts/db env)\" first\n");
        return 2;
    }
    const QString db = QStringLiteral("bench_calls_%1").arg(size);
    try {
        {
            Conn admin(superuserInfo(QStringLiteral("postgres")));
            if (admin.exec(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(db)) != u"1") {
                std::fprintf(stderr, "no database %s: run build/bench/bench_calls --sizes %lld first\n", qPrintable(db), size);
                return 2;
            }
        }
        std::printf("%lld calls (%s), %d runs each\n", size, qPrintable(db), runs);
        const std::vector<Row> rows = measure(db);
        std::printf("\n| list | rows | ours | plain | ratio |\n|---|---:|---:|---:|---:|\n");
        for (const Row &r : rows)
            std::printf("| %s | %d | %.1f ms | %.1f ms | %.2f |\n", qPrintable(r.name), r.rows, r.ours, r.plain, r.ours / r.plain);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
