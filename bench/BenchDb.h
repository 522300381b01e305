#pragma once
// The benchmarks' own connections beside the program's: the superuser's for
// generating and preparing a database, and the plain twins' reader, which
// connects the way the program does (loopback TCP, password) so that both
// sides pay the same transport.

#include "StoredProc.h"
#include "UnitRelatedDBs.h"
#include "UnitSecurity.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// Lets the interface thread run until done() holds, woken by every event
// that comes. A test wait (QTest::qWaitFor) sleeps 10 ms between its looks,
// which would add up to 10 ms to the figure at every hand-over from a worker.
inline void runUntil(const std::function<bool()> &done, int timeoutMs = 600000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // so that a wait with nothing coming still sees its deadline
    wake.start(500);
    while (!done()) {
        if (deadline.hasExpired())
            throw std::runtime_error("the wait did not end");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

inline const char *BenchRole = "tirvanta_bench";
inline const char *BenchPassword = "bench-only";

struct PgConn
{
    PGconn *c = nullptr;
    explicit PgConn(const QString &conninfo)
    {
        c = PQconnectdb(conninfo.toUtf8().constData());
        if (PQstatus(c) != CONNECTION_OK)
            throw std::runtime_error(std::string("connect: ") + PQerrorMessage(c));
    }
    ~PgConn() { PQfinish(c); }
    PgConn(const PgConn &) = delete;
    PgConn &operator=(const PgConn &) = delete;

    // Runs SQL (several statements allowed); returns the first value of the last result.
    QString exec(const QString &sql) const
    {
        PGresult *r = PQexec(c, sql.toUtf8().constData());
        const auto status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string message = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error("SQL: " + message + "\n" + sql.left(300).toStdString());
        }
        const QString v = PQntuples(r) > 0 && PQnfields(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return v;
    }

    // A plain query with text parameters; the caller clears the result.
    PGresult *run(const QByteArray &sql, const QStringList &params) const
    {
        std::vector<QByteArray> buffers;
        std::vector<const char *> values;
        for (const QString &p : params)
            buffers.push_back(p.toUtf8());
        for (const auto &b : buffers)
            values.push_back(b.constData());
        PGresult *r = PQexecParams(c, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const std::string message = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error("plain query: " + message);
        }
        return r;
    }
};

// The live page's "today" in a generated database: a copy of its busiest day
// stored after every other call (made once, then kept), so that, as on a real
// server, today's calls are the newest by key and the calls after the newest
// one shown are only the ones stored since.
inline QDate liveDay(const PgConn &su)
{
    su.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS public.bench_liveday (day date NOT NULL)"));
    QString day = su.exec(QStringLiteral("SELECT day FROM public.bench_liveday"));
    if (day.isEmpty()) {
        su.exec(QStringLiteral(R"SQL(
            DO $$
            DECLARE
                busy date := (SELECT d.day FROM tirvanta.callsperday d GROUP BY d.day ORDER BY sum(d.cnt) DESC, d.day DESC LIMIT 1);
                live date := (SELECT max(c.calldatetime)::date + 1 FROM tirvanta.calls c);
            BEGIN
                INSERT INTO tirvanta.calls (calldatetime, extension, dialednumber, originalnumber, secduration, cost, trunk,
                                            calltype, hide, command, gettype, recordingfile, surveyresult, createdate)
                SELECT c.calldatetime + (live - busy) * interval '1 day', c.extension, c.dialednumber, c.originalnumber,
                       c.secduration, c.cost, c.trunk, c.calltype, c.hide, c.command, c.gettype, c.recordingfile,
                       c.surveyresult, c.createdate + (live - busy) * interval '1 day'
                FROM tirvanta.calls c WHERE c.calldatetime >= busy AND c.calldatetime < busy + 1
                ORDER BY c.calldatetime, c.id;
                INSERT INTO public.bench_liveday VALUES (live);
            END $$;
            ANALYZE tirvanta.calls;
        )SQL"));
        day = su.exec(QStringLiteral("SELECT day FROM public.bench_liveday"));
    }
    return QDate::fromString(day, Qt::ISODate);
}

// What the live-list benches measure against, made the same whatever ran
// before: the user "bench_all" who sees every extension (beside "bench",
// who sees 20, made with the calls), and `entries` public address-book
// entries: half name numbers the last 40 days dialled (a quarter of those
// twice, the first entry naming it), the rest name nothing. Picked in a fixed
// order, and made again only when the count asked for changes.
inline void liveSetup(const PgConn &su, int entries)
{
    su.exec(QStringLiteral(R"SQL(
        CREATE TABLE IF NOT EXISTS public.bench_addressbook (entries integer NOT NULL);
        INSERT INTO personnel (userid, passwordhash) SELECT 'bench_all', 'x'
        WHERE NOT EXISTS (SELECT 1 FROM personnel WHERE userid = 'bench_all');
        INSERT INTO extensionpermissions (pid, extensionid)
        SELECT p.pid, e.extensionid FROM personnel p, extension e WHERE p.userid = 'bench_all'
          AND NOT EXISTS (SELECT 1 FROM extensionpermissions x WHERE x.pid = p.pid AND x.extensionid = e.extensionid);
    )SQL"));
    if (su.exec(QStringLiteral("SELECT entries FROM public.bench_addressbook")) == QString::number(entries))
        return;
    su.exec(QStringLiteral(R"SQL(
        TRUNCATE addressbook CASCADE;
        INSERT INTO addressbook (contacttype, firstname, lastname, businesstel)
        SELECT 1, 'مخاطب', 'شماره ' || d.num, d.num
        FROM (SELECT DISTINCT dialednumber AS num FROM calls
              WHERE calltype <> 2 AND char_length(dialednumber) <= 15 AND calldatetime >= (SELECT max(calldatetime) - interval '40 days' FROM calls)
              ORDER BY 1 LIMIT %1) d;
        INSERT INTO addressbook (contacttype, firstname, lastname, mobilephone)
        SELECT 1, 'دوم', 'شماره ' || businesstel, businesstel FROM addressbook WHERE tblkey % 4 = 0;
        INSERT INTO addressbook (contacttype, firstname, lastname, mobilephone)
        SELECT 1, 'مخاطب', 'دیگر ' || g, '0990' || lpad(g::text, 7, '0')
        FROM generate_series(1, greatest(%2 - (SELECT count(*) FROM addressbook), 0)) g;
        ANALYZE addressbook; ANALYZE addressbook_phone; ANALYZE extensionpermissions;
        DELETE FROM public.bench_addressbook;
        INSERT INTO public.bench_addressbook VALUES (%2);
    )SQL").arg(entries / 2).arg(entries));
}

inline QString superuserInfo(const QString &db)
{
    return QStringLiteral("host=%1 port=%2 user=postgres dbname=%3 options='-c search_path=tirvanta,public -c client_min_messages=warning'")
        .arg(qEnvironmentVariable("TIRVANTA_PG_SOCKET"), qEnvironmentVariable("TIRVANTA_PG_PORT"), db);
}

inline QString plainInfo(const QString &db)
{
    return QStringLiteral("host=127.0.0.1 port=%1 user=%2 password=%3 dbname=%4 options='-c search_path=tirvanta'")
        .arg(qEnvironmentVariable("TIRVANTA_PG_PORT"), QLatin1String(BenchRole), QLatin1String(BenchPassword), db);
}

// The related-database row of type 0 names the database itself, as
// `scripts/db` seeds it for the program's databases: the invoice table and
// the statistics page connect through it. A database copied from the
// template would name the template, which the program may not open. The
// values are the program's built-in connection (TIRVANTA_DB_* as set by
// `scripts/db env`), in protected form.
inline void seedRelatedDb(const PgConn &su, const QString &db)
{
    const TDBInfo builtIn = TRelatedDBs().DBInfo;
    PGresult *r = su.run(QByteArrayLiteral(
                             "INSERT INTO relateddbs (dbtype, dbname, dbdescription, servername, dbuserid, dbpassword)"
                             " VALUES (0, $1, 'bench', $2, $3, $4) ON CONFLICT (dbtype) DO UPDATE"
                             " SET dbname = EXCLUDED.dbname, servername = EXCLUDED.servername,"
                             " dbuserid = EXCLUDED.dbuserid, dbpassword = EXCLUDED.dbpassword RETURNING dbtype"),
                         {db, EncryptText(builtIn.ServerName), EncryptText(builtIn.DBUserID), EncryptText(builtIn.DBPassword)});
    PQclear(r);
}

// ---- the plain twins' queries that several benches run ---------------------------

// A duration in seconds as the program writes it ("1h02m05s").
#define DURATION(x) "(" x ") / 3600 || 'h' || lpad(((" x ") / 60 % 60)::text, 2, '0') || 'm' || lpad(((" x ") % 60)::text, 2, '0') || 's'"

// Every extension of the catalogue and every extension that called out in
// [$1, $2), by code: the outgoing calls' count, talk time and cost, overall
// and per number class (1 city, 2 other cities, 3 mobile).
inline const char *PlainInvoiceList =
    "WITH a AS (SELECT extension, count(*) n, sum(secduration) s, sum(cost) cost,"
    " count(*) FILTER (WHERE callclass = 1) n1, sum(secduration) FILTER (WHERE callclass = 1) s1, sum(cost) FILTER (WHERE callclass = 1) c1,"
    " count(*) FILTER (WHERE callclass = 2) n2, sum(secduration) FILTER (WHERE callclass = 2) s2, sum(cost) FILTER (WHERE callclass = 2) c2,"
    " count(*) FILTER (WHERE callclass = 3) n3, sum(secduration) FILTER (WHERE callclass = 3) s3, sum(cost) FILTER (WHERE callclass = 3) c3"
    " FROM calls WHERE calltype = 1 AND calldatetime >= $1 AND calldatetime < $2 GROUP BY extension),"
    " l AS (SELECT extensioncode AS x FROM extension UNION SELECT extension FROM a)"
    " SELECT l.x, coalesce(e.extensionname, ''), coalesce(a.n, 0), " DURATION("coalesce(a.s, 0)") ", coalesce(a.cost, 0),"
    " coalesce(a.n1, 0), " DURATION("coalesce(a.s1, 0)") ", coalesce(a.c1, 0), coalesce(a.n2, 0), " DURATION("coalesce(a.s2, 0)") ","
    " coalesce(a.c2, 0), coalesce(a.n3, 0), " DURATION("coalesce(a.s3, 0)") ", coalesce(a.c3, 0)"
    " FROM l LEFT JOIN a ON a.extension = l.x LEFT JOIN extension e ON e.extensioncode = l.x ORDER BY l.x";

// A call row as a plain query writes it on this schema: the names joined
// directly on the keys the calls table stores for them (the other extension
// of an internal call, the digits of an outside number), the address book's
// first entry (lowest key) for each number's digits.
inline const char *PlainRow =
    "SELECT c.id, c.calldate::text, to_char(c.calldatetime, 'HH24:MI:SS'), c.calldatetime, c.extension,"
    " coalesce(e.extensionname, '')::text, c.trunk, coalesce(t.trunktelnumber, '')::text, c.dialednumber::text,"
    " coalesce(d.extensionname, a.name, '')::text, c.secduration,"
    " (c.secduration / 3600) || 'h' || lpad((c.secduration / 60 % 60)::text, 2, '0') || 'm' || lpad((c.secduration % 60)::text, 2, '0') || 's',"
    " CASE c.calltype WHEN 0 THEN 'ورودی' WHEN 1 THEN 'خروجی' WHEN 2 THEN 'داخلی' ELSE '' END, c.calltype::integer,"
    " c.command::text, c.cost::numeric, c.surveyresult::text, c.recordingfile::text"
    " FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension LEFT JOIN trunks t ON t.trunkcode = c.trunk"
    " LEFT JOIN extension d ON d.extensioncode = c.dialedext"
    " LEFT JOIN (SELECT p.digits, p.name FROM addressbook_phone p"
    " WHERE NOT EXISTS (SELECT 1 FROM addressbook_phone q WHERE q.digits = p.digits AND q.tblkey < p.tblkey)) a"
    " ON a.digits = c.dialeddigits ";

// The new-call check's rows: the incoming calls of a key range ($1, $2] with
// the address book's name of the number and the extension's name.
inline const char *PlainNewCalls =
    "SELECT c.id, c.dialednumber::text,"
    " coalesce((SELECT p.name FROM addressbook_phone p WHERE p.digits = c.dialeddigits ORDER BY p.tblkey LIMIT 1), ''),"
    " c.extension, coalesce((SELECT e.extensionname FROM extension e WHERE e.extensioncode = c.extension), ''),"
    " to_char(c.calldatetime, 'HH24:MI:SS')"
    " FROM calls c WHERE c.id > $1 AND c.id <= $2 AND c.calltype = 0 ORDER BY c.id";

// ---- rows and checksums: ours and the plain twin must agree ------------------------

using Rows = std::vector<QStringList>;

// Numbers by value ("12.5000" and "12.5" are one figure), everything else as sent.
inline QString normalised(QString cell)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    if (decimal.match(cell).hasMatch()) {
        while (cell.endsWith(u'0'))
            cell.chop(1);
        if (cell.endsWith(u'.'))
            cell.chop(1);
    }
    return cell;
}

inline QByteArray checksum(const Rows &rows, QCryptographicHash::Algorithm algorithm, int length)
{
    QCryptographicHash h(algorithm);
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &c : row)
            cells << normalised(c);
        h.addData(cells.join(u'\x1f').toUtf8());
        h.addData("\x1e");
    }
    return h.result().toHex().left(length);
}

inline Rows rowsOf(const StoredProc &set)
{
    if (!set.isOpen())
        throw std::runtime_error("ours: " + (set.lastError() ? set.lastError()->message().toStdString() : std::string("not open")));
    Rows rows;
    for (int r = 0; r < set.recordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < set.fieldCount(); ++c)
            row << set.text(r, c);
        rows.push_back(row);
    }
    return rows;
}

} // namespace bench

