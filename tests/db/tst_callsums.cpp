// Every report, invoice and one-line traffic chart reads the per-day sums
// kept beside the calls. Each one is compared here with the same figures
// worked out from the calls themselves (the report's plain query), over
// ranges of whole days, of part days and within one day, before and after
// the calls change: inserts, deletes, a call moved to another day or month,
// to another extension and trunk, and to another call type.
#include "TestMain.h"
#include "TestDb.h"

#include <QDateTime>
#include <QTest>

namespace {

// A report's rows as a list of value lists, numbers compared by value (so
// 0 and 0.0000 are the same figure, NULL and 0 are not). The cursor form
// reads a refcursor the way the program does, in the same transaction.
const char *Helpers = R"SQL(
    CREATE OR REPLACE FUNCTION public.t_values(j json) RETURNS jsonb LANGUAGE sql IMMUTABLE AS $$
        SELECT coalesce(jsonb_agg((SELECT jsonb_agg(e.value::jsonb ORDER BY e.n)
                                   FROM json_each(r.row) WITH ORDINALITY e(k, value, n)) ORDER BY r.n), '[]')
        FROM json_array_elements(j) WITH ORDINALITY r(row, n)
    $$;
    CREATE OR REPLACE FUNCTION public.t_rows(q text) RETURNS jsonb LANGUAGE plpgsql AS $$
    DECLARE j json;
    BEGIN
        EXECUTE 'SELECT json_agg(t_row) FROM (' || q || ') t_row' INTO j;
        RETURN public.t_values(coalesce(j, '[]'));
    END $$;
    CREATE OR REPLACE FUNCTION public.t_cursor_rows(c refcursor) RETURNS jsonb LANGUAGE plpgsql AS $$
    DECLARE r record; rows json[] := '{}';
    BEGIN
        LOOP
            FETCH c INTO r;
            EXIT WHEN NOT FOUND;
            rows := rows || row_to_json(r);
        END LOOP;
        CLOSE c;
        RETURN public.t_values(array_to_json(rows));
    END $$;
)SQL";

// Four days of calls on three extensions (one of them not in the catalogue)
// and three trunks, every call type and number class, costs with fractions,
// missed calls by talk time and by "NA", and calls around midnight.
const char *Fixture = R"SQL(
    INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
    INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
    INSERT INTO extension (extensionid, extensionname, extensioncode, extensioncatid) VALUES
        (1, 'مدیر', 101, 1), (2, 'منشی', 102, 1), (3, 'انبار', 104, 1);
    INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES
        ('خط ۱', 1, '02188540001', 1), ('خط ۲', 2, '02188540002', 1);
    INSERT INTO calls (calldatetime, calltype, extension, trunk, dialednumber, secduration, cost, command)
    SELECT '2024-04-30 22:00'::timestamp + g * interval '11 minutes' + (g % 7) * interval '1 second',
           (g % 3)::smallint, (ARRAY[101, 102, 103])[1 + (g + g / 3) % 3],
           CASE WHEN g % 3 = 2 THEN 0 ELSE 1 + (g / 5) % 2 END,
           (ARRAY['09121234567', '22334455', '03112345678', '118', '9123456', '102'])[1 + (g / 3) % 6],
           CASE WHEN g % 8 = 0 THEN 0 ELSE (g * 37) % 900 END,
           CASE WHEN g % 3 = 1 THEN (g % 13) * 125.25 ELSE 0 END,
           CASE WHEN g % 10 = 3 THEN 'NA' ELSE '' END
    FROM generate_series(0, 520) g;
)SQL";

// One change of each kind the sums must follow.
const char *Changes = R"SQL(
    INSERT INTO calls (calldatetime, calltype, extension, trunk, dialednumber, secduration, cost) VALUES
        ('2024-05-02 10:00', 1, 104, 2, '09351112233', 200, 999.5), ('2024-05-02 10:05', 0, 104, 2, '22334455', 0, 0),
        ('2024-05-06 08:00', 1, 101, 1, '03112345678', 30, 12.25);
    DELETE FROM calls WHERE id IN (SELECT id FROM calls ORDER BY id OFFSET 40 LIMIT 25);
    -- Across midnight to another day, to another line, to another type.
    UPDATE calls SET calldatetime = calldatetime + interval '1 day' WHERE id IN (SELECT id FROM calls ORDER BY id OFFSET 100 LIMIT 3);
    UPDATE calls SET calldatetime = '2024-05-01 23:59:59' WHERE id = (SELECT id FROM calls ORDER BY id OFFSET 200 LIMIT 1);
    UPDATE calls SET calldatetime = '2024-06-03 09:00' WHERE id IN (SELECT id FROM calls ORDER BY id OFFSET 250 LIMIT 2);
    UPDATE calls SET extension = 104, trunk = 2 WHERE id IN (SELECT id FROM calls ORDER BY id OFFSET 300 LIMIT 4);
    UPDATE calls SET calltype = 1, cost = 77.75, command = '' WHERE id IN (SELECT id FROM calls WHERE calltype = 0 ORDER BY id LIMIT 2);
    UPDATE calls SET secduration = secduration + 5 WHERE id % 9 = 0;
    -- Nothing the sums hold: no change to them.
    UPDATE calls SET surveyresult = 'خوب' WHERE id % 4 = 0;
)SQL";

// One time span for every report and invoice case; name is only the test row label, and from and
// to are timestamp text put into each query's %1 and %2.
struct Range
{
    // The first 16 characters of "to" must read as "yyyy-MM-dd HH:mm", because the invoice cases
    // parse only that much. The seconds of "part days at both ends" are cut off there, so its
    // invoices end on the minute.
    const char *name, *from, *to;
};
// [from, to) for the reports; the invoices read to the end of the "to" minute.
const Range Ranges[] = {
    {"whole days", "2024-05-01 00:00", "2024-05-04 00:00"},
    {"part days at both ends", "2024-04-30 23:10", "2024-05-03 15:45:30"},
    {"within one day", "2024-05-02 09:00", "2024-05-02 13:30"},
    {"a year", "2024-01-01 00:00", "2025-01-01 00:00"},
    {"whole month and days either side", "2024-04-15 12:00", "2024-06-10 08:00"},
    {"from a part day to a month's end", "2024-04-30 22:30", "2024-06-01 00:00"},
    {"days up to a month's start", "2024-04-20 00:00", "2024-05-01 00:00"},
    {"nothing", "2024-05-02 10:00", "2024-05-02 10:00"},
};

// Each plain query passes its summed seconds through the same database function the report column
// is expected to hold. The comparison is then of text against text, not of raw sums against
// formatted figures.
#define DUR(x) "call_duration_text(" x ")"
// Money is wrapped in the same way. Because the wrapper is applied to an aggregate such as
// sum(c.cost), the function sees NULL for a group with no costed calls.
#define MONEY(x) "call_money_text(" x ")"

// Each report as the program asks for it, beside its plain query over the
// calls. %1 / %2: the range; %3: the extension (101) or trunk (1) of a
// one-line report.
struct Report
{
    // ours is either a single-character report number for "SP_Calls_GetReports", which returns a
    // refcursor, or a whole query text. plain is always a query over calls with %1 and %2 left for
    // the range.
    const char *name, *ours, *plain;
};
// The first eight entries take the cursor path because ours is one character; the others call
// their procedures directly. The trunk reports leave out calltype 2. Every ORDER BY ends on the
// line or day, because the rows are compared in order and ties must come out the same each time.
const Report Reports[] = {
    {"per extension", "0",
     "SELECT c.extension, coalesce(max(e.extensionname), ''), count(*) FILTER (WHERE c.calltype = 0),"
     " count(*) FILTER (WHERE c.calltype = 1), count(*) FILTER (WHERE c.calltype = 2), count(*) FILTER (WHERE c.missed), count(*)"
     " FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension WHERE c.calldatetime >= '%1' AND c.calldatetime < '%2'"
     " GROUP BY c.extension ORDER BY c.extension"},
    {"per trunk", "1",
     "SELECT c.trunk, coalesce(max(t.trunktelnumber), ''), count(*) FILTER (WHERE c.calltype = 0),"
     " count(*) FILTER (WHERE c.calltype = 1), count(*) FILTER (WHERE c.missed), count(*)"
     " FROM calls c LEFT JOIN trunks t ON t.trunkcode = c.trunk"
     " WHERE c.calldatetime >= '%1' AND c.calldatetime < '%2' AND c.calltype <> 2 GROUP BY c.trunk ORDER BY c.trunk"},
    {"calls per extension", "2",
     "SELECT c.extension, coalesce(max(e.extensionname), ''), count(*) FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension"
     " WHERE c.calldatetime >= '%1' AND c.calldatetime < '%2' GROUP BY c.extension ORDER BY count(*) DESC, c.extension"},
    {"calls per trunk", "3",
     "SELECT c.trunk, coalesce(max(t.trunktelnumber), ''), count(*) FROM calls c LEFT JOIN trunks t ON t.trunkcode = c.trunk"
     " WHERE c.calldatetime >= '%1' AND c.calldatetime < '%2' AND c.calltype <> 2 GROUP BY c.trunk ORDER BY count(*) DESC, c.trunk"},
    {"cost per extension", "4",
     "SELECT c.extension, coalesce(max(e.extensionname), ''), count(*) FILTER (WHERE c.calltype = 1), " MONEY("sum(c.cost)")
     " FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension"
     " WHERE c.calldatetime >= '%1' AND c.calldatetime < '%2' GROUP BY c.extension ORDER BY sum(c.cost) DESC, c.extension"},
    {"cost per trunk", "5",
     "SELECT c.trunk, coalesce(max(t.trunktelnumber), ''), count(*) FILTER (WHERE c.calltype = 1), " MONEY("sum(c.cost)")
     " FROM calls c LEFT JOIN trunks t ON t.trunkcode = c.trunk"
     " WHERE c.calldatetime >= '%1' AND c.calldatetime < '%2' AND c.calltype <> 2 GROUP BY c.trunk ORDER BY sum(c.cost) DESC, c.trunk"},
    {"talk time per extension", "6",
     "SELECT c.extension, coalesce(max(e.extensionname), ''), count(*), " DUR("sum(c.secduration)")
     " FROM calls c LEFT JOIN extension e ON e.extensioncode = c.extension"
     " WHERE c.calldatetime >= '%1' AND c.calldatetime < '%2' GROUP BY c.extension ORDER BY sum(c.secduration) DESC, c.extension"},
    {"talk time per trunk", "7",
     "SELECT c.trunk, coalesce(max(t.trunktelnumber), ''), count(*), " DUR("sum(c.secduration)")
     " FROM calls c LEFT JOIN trunks t ON t.trunkcode = c.trunk"
     " WHERE c.calldatetime >= '%1' AND c.calldatetime < '%2' AND c.calltype <> 2"
     " GROUP BY c.trunk ORDER BY sum(c.secduration) DESC, c.trunk"},
    {"one extension per day", "SELECT * FROM \"SP_Calls_GetStatsReport_ByExtension\"('%1', '%2', 101)",
     "SELECT c.calldate, count(*) FILTER (WHERE c.calltype = 0), count(*) FILTER (WHERE c.calltype = 1),"
     " count(*) FILTER (WHERE c.calltype = 2), count(*) FILTER (WHERE c.missed), count(*), " DUR("sum(c.secduration)") ", "
     MONEY("sum(c.cost)") " FROM calls c WHERE c.extension = 101 AND c.calldatetime >= '%1' AND c.calldatetime < '%2'"
     " GROUP BY c.calldate ORDER BY c.calldate"},
    {"one trunk per day", "SELECT * FROM \"SP_Calls_GetStatsReport_ByTrunk\"('%1', '%2', 1)",
     "SELECT c.calldate, count(*) FILTER (WHERE c.calltype = 0), count(*) FILTER (WHERE c.calltype = 1),"
     " count(*) FILTER (WHERE c.missed), count(*), " DUR("sum(c.secduration)") ", " MONEY("sum(c.cost)")
     " FROM calls c WHERE c.trunk = 1 AND c.calltype <> 2 AND c.calldatetime >= '%1' AND c.calldatetime < '%2'"
     " GROUP BY c.calldate ORDER BY c.calldate"},
    {"least costly", "SELECT * FROM \"SP_Calls_GetStats_Costs\"('%1', '%2', 1)",
     "SELECT a.extension, coalesce(e.extensionname, ''), a.n, " DUR("a.s") ", " MONEY("a.cost")
     " FROM (SELECT extension, count(*) n, sum(secduration) s, sum(cost) cost FROM calls"
     " WHERE calltype = 1 AND calldatetime >= '%1' AND calldatetime < '%2' GROUP BY extension) a"
     " LEFT JOIN extension e ON e.extensioncode = a.extension ORDER BY a.cost, a.extension LIMIT 10"},
    {"most costly", "SELECT * FROM \"SP_Calls_GetStats_Costs\"('%1', '%2', 2)",
     "SELECT a.extension, coalesce(e.extensionname, ''), a.n, " DUR("a.s") ", " MONEY("a.cost")
     " FROM (SELECT extension, count(*) n, sum(secduration) s, sum(cost) cost FROM calls"
     " WHERE calltype = 1 AND calldatetime >= '%1' AND calldatetime < '%2' GROUP BY extension) a"
     " LEFT JOIN extension e ON e.extensioncode = a.extension ORDER BY a.cost DESC, a.extension LIMIT 10"},
    {"per call type", "SELECT * FROM \"SP_Calls_GetStatsReport\"('%1', '%2')",
     "SELECT call_type_desc(t.ct::smallint), count(c.id), count(c.id) FILTER (WHERE c.missed), " DUR("sum(c.secduration)")
     ", " MONEY("sum(c.cost)") " FROM (VALUES (0), (1), (2)) t(ct)"
     " LEFT JOIN calls c ON c.calltype = t.ct AND c.calldatetime >= '%1' AND c.calldatetime < '%2' GROUP BY t.ct ORDER BY t.ct"},
};

// One total for all matching calls, then count, duration and cost for callclass 1, 2 and 3 in that
// column order. Costs are coalesced so an empty class reads 0, not NULL; durations go to DUR as a
// bare sum.
#define INVOICE_FIGURES                                                                                                        \
    "count(*), " DUR("sum(c.secduration)") ", coalesce(sum(c.cost), 0),"                                                   \
    " count(*) FILTER (WHERE c.callclass = 1), " DUR("sum(c.secduration) FILTER (WHERE c.callclass = 1)") ","              \
    " coalesce(sum(c.cost) FILTER (WHERE c.callclass = 1), 0),"                                                            \
    " count(*) FILTER (WHERE c.callclass = 2), " DUR("sum(c.secduration) FILTER (WHERE c.callclass = 2)") ","              \
    " coalesce(sum(c.cost) FILTER (WHERE c.callclass = 2), 0),"                                                            \
    " count(*) FILTER (WHERE c.callclass = 3), " DUR("sum(c.secduration) FILTER (WHERE c.callclass = 3)") ","              \
    " coalesce(sum(c.cost) FILTER (WHERE c.callclass = 3), 0)"
// Only calltype 1 calls count. The upper bound adds one minute to %2 so the whole "to" minute is
// taken: a "to" of 09:59 reads calls up to, but not including, 10:00.
#define INVOICE_CALLS " FROM calls c WHERE c.calltype = 1 AND c.calldatetime >= '%1' AND c.calldatetime < '%2'::timestamp + interval '1 minute'"

// The invoices, with the search page's "to" minute (%2), which they take whole.
const Report Invoices[] = {
    {"invoice, everything", "SELECT * FROM \"SP_Calls_GetInvoice\"('%1', '%2', 0, 0)", "SELECT " INVOICE_FIGURES INVOICE_CALLS},
    {"invoice, one extension", "SELECT * FROM \"SP_Calls_GetInvoice\"('%1', '%2', 102, 0)",
     "SELECT " INVOICE_FIGURES INVOICE_CALLS " AND c.extension = 102"},
    {"invoice, one trunk", "SELECT * FROM \"SP_Calls_GetInvoice\"('%1', '%2', 0, 1)",
     "SELECT " INVOICE_FIGURES INVOICE_CALLS " AND c.trunk = 1"},
    {"invoice, one extension on one trunk", "SELECT * FROM \"SP_Calls_GetInvoice\"('%1', '%2', 101, 1)",
     "SELECT " INVOICE_FIGURES INVOICE_CALLS " AND c.extension = 101 AND c.trunk = 1"},
    {"invoice list", "SELECT * FROM \"SP_Calls_GetInvoiceList\"('%1', '%2', '')",
     "SELECT l.x, coalesce(e.extensionname, ''), a.* FROM (SELECT extensioncode AS x FROM extension UNION"
     " SELECT extension FROM calls WHERE calltype = 1 AND calldatetime >= '%1' AND calldatetime < '%2'::timestamp + interval '1 minute') l"
     " LEFT JOIN extension e ON e.extensioncode = l.x"
     " CROSS JOIN LATERAL (SELECT " INVOICE_FIGURES INVOICE_CALLS " AND c.extension = l.x) a ORDER BY l.x"},
    {"invoice list, a range", "SELECT * FROM \"SP_Calls_GetInvoiceList\"('%1', '%2', '102-103')",
     "SELECT l.x, coalesce(e.extensionname, ''), a.* FROM (SELECT extensioncode AS x FROM extension WHERE extensioncode"
     " BETWEEN 102 AND 103 UNION SELECT extension FROM calls WHERE calltype = 1 AND extension BETWEEN 102 AND 103"
     " AND calldatetime >= '%1' AND calldatetime < '%2'::timestamp + interval '1 minute') l"
     " LEFT JOIN extension e ON e.extensioncode = l.x"
     " CROSS JOIN LATERAL (SELECT " INVOICE_FIGURES INVOICE_CALLS " AND c.extension = l.x) a ORDER BY l.x"},
};

// One line's traffic over whole days (week, month, year): incoming and
// outgoing per slot, counted from the calls. %1: the slots, written out here
// from the calendar (n, caption, from, until).
#define TRAFFIC_PLAIN(line)                                                                                                  \
    "SELECT s.caption, k.ct, (SELECT count(*) FROM calls c WHERE c." line " AND c.calltype = k.ct"                        \
    " AND c.calldatetime >= s.s_from AND c.calldatetime < s.s_until)"                                                      \
    " FROM (%1) s(n, caption, s_from, s_until) CROSS JOIN (VALUES (0), (1)) k(ct) ORDER BY s.n, k.ct"
// %1 is the start day and %2 the report type 1 to 3. The line is fixed in the text, so the plain
// query's TRAFFIC_PLAIN filter must name the same extension or trunk.
const Report Traffic[] = {
    {"extension", "SELECT * FROM \"SP_Calls_GetTrafficReport_ByExtension\"('%1', %2, 103)", TRAFFIC_PLAIN("extension = 103")},
    {"trunk", "SELECT * FROM \"SP_Calls_GetTrafficReport_ByTrunk\"('%1', %2, 2)", TRAFFIC_PLAIN("trunk = 2")},
};
// The periods of 29 April 2024 (1403/02/10, a Monday), by report type 1 to 3.
const char *TrafficSlots[] = {
    // The week from that day, by day name.
    "SELECT d.n, d.name, '2024-04-29'::timestamp + d.n * interval '1 day', '2024-04-29'::timestamp + (d.n + 1) * interval '1 day'"
    " FROM (VALUES (0, 'دوشنبه'), (1, 'سه‌شنبه'), (2, 'چهارشنبه'), (3, 'پنجشنبه'), (4, 'جمعه'), (5, 'شنبه'), (6, 'يكشنبه')) d(n, name)",
    // The days of Ordibehesht 1403: 20 April to 20 May.
    "SELECT k, lpad((k + 1)::text, 2, '0'), '2024-04-20'::timestamp + k * interval '1 day',"
    " '2024-04-20'::timestamp + (k + 1) * interval '1 day' FROM generate_series(0, 30) k",
    // The months of 1403: 20 March 2024 to 20 March 2025 (Esfand of 30 days).
    "SELECT n, name, s::timestamp, u::timestamp FROM (VALUES "
    "(1, 'فروردين', '2024-03-20', '2024-04-20'), "
    "(2, 'ارديبهشت', '2024-04-20', '2024-05-21'), "
    "(3, 'خرداد', '2024-05-21', '2024-06-21'), "
    "(4, 'تير', '2024-06-21', '2024-07-22'), "
    "(5, 'مرداد', '2024-07-22', '2024-08-22'), "
    "(6, 'شهريور', '2024-08-22', '2024-09-22'), "
    "(7, 'مهر', '2024-09-22', '2024-10-22'), "
    "(8, 'آبان', '2024-10-22', '2024-11-21'), "
    "(9, 'آذر', '2024-11-21', '2024-12-21'), "
    "(10, 'دي', '2024-12-21', '2025-01-20'), "
    "(11, 'بهمن', '2025-01-20', '2025-02-19'), "
    "(12, 'اسفند', '2025-02-19', '2025-03-21')"
    ") m(n, name, s, u)",
};

// "same", or both sides' rows when they differ.
QString compare(const QString &ours, const QString &plain)
{
    // Builds one statement that evaluates ours as an SQL expression and runs plain through t_rows,
    // then compares the two jsonb value lists. The $q$ quoting lets plain keep its own single
    // quotes. The two-argument arg fills %1 and %2 in one pass, so a "%2" inside ours is not
    // replaced a second time. On a mismatch the returned text holds both sides, which QCOMPARE
    // prints.
    return TestDb::scalar(QStringLiteral("SELECT CASE WHEN a = b THEN 'same' ELSE 'ours ' || a::text || E'\\nplain ' || b::text END "
                                         "FROM (SELECT %1 AS a, public.t_rows($q$%2$q$) AS b) x")
                              .arg(ours, plain));
}

// The sums themselves against a recount of the calls.
QString sumsAgainstCalls(const char *table, const char *line, const char *day)
{
    // The recount groups every call by the day expression and the line column, giving columns in
    // the order the sums tables are read back. t_values keeps values by position, so names do not
    // matter but order does. Empty filters are coalesced to 0, so a sums row must hold 0, not
    // NULL, for such a figure.
    const QString recount = QStringLiteral(
        "SELECT %2 AS day, %1 AS line, count(*) FILTER (WHERE calltype = 0) AS a, count(*) FILTER (WHERE calltype = 1) AS b,"
        " count(*) FILTER (WHERE calltype = 2) AS c, count(*) FILTER (WHERE missed) AS d,"
        " coalesce(sum(secduration) FILTER (WHERE calltype = 0), 0) AS e, coalesce(sum(secduration) FILTER (WHERE calltype = 1), 0) AS f,"
        " coalesce(sum(secduration) FILTER (WHERE calltype = 2), 0) AS g, coalesce(sum(cost) FILTER (WHERE calltype = 0), 0) AS h,"
        " coalesce(sum(cost) FILTER (WHERE calltype = 1), 0) AS i, coalesce(sum(cost) FILTER (WHERE calltype = 2), 0) AS j,"
        " count(*) FILTER (WHERE calltype = 1 AND callclass = 1) AS k, coalesce(sum(secduration) FILTER (WHERE calltype = 1 AND callclass = 1), 0) AS l,"
        " coalesce(sum(cost) FILTER (WHERE calltype = 1 AND callclass = 1), 0) AS m,"
        " count(*) FILTER (WHERE calltype = 1 AND callclass = 2) AS n, coalesce(sum(secduration) FILTER (WHERE calltype = 1 AND callclass = 2), 0) AS o,"
        " coalesce(sum(cost) FILTER (WHERE calltype = 1 AND callclass = 2), 0) AS p,"
        " count(*) FILTER (WHERE calltype = 1 AND callclass = 3) AS q, coalesce(sum(secduration) FILTER (WHERE calltype = 1 AND callclass = 3), 0) AS r,"
        " coalesce(sum(cost) FILTER (WHERE calltype = 1 AND callclass = 3), 0) AS s"
        " FROM calls GROUP BY 1, 2 ORDER BY 1, 2").arg(QLatin1String(line), QLatin1String(day));
    // The table is read in the recount's order. The recount has no row for a day or line without
    // calls, so any leftover all-zero row in the table makes the result differ.
    return compare(QStringLiteral("public.t_rows('SELECT * FROM %1 ORDER BY 1, 2')").arg(QLatin1String(table)), recount);
}

// Fills the data table shared by reportsAgree and reportsAgreeAfterChanges. It produces 8 ranges ×
// (13 reports + 6 invoices) + 2 traffic lines × 3 types = 158 rows, each a pair of SQL texts.
void addCases()
{
    // The column names and types must match the QFETCH calls in agreement.
    QTest::addColumn<QString>("ours");
    // plain is a query text, whereas ours is an expression that already yields jsonb.
    QTest::addColumn<QString>("plain");
    // Rows are added range by range, so row names read as report then range, for example "per
    // trunk: a year".
    for (const Range &r : Ranges) {
        for (const Report &rep : Reports) {
            // The report numbers "0" to "7" are each one byte long, while every direct query is
            // longer; that length alone chooses between cursor and query form.
            const bool cursor = QByteArray(rep.ours).size() == 1;
            // In the cursor form, rep.ours becomes the %3 report number. In the query form, the
            // range is filled in first and the query is then wrapped in $o$ quotes, so its quoted
            // dates survive inside compare's statement.
            const QString ours = cursor ? QStringLiteral("public.t_cursor_rows(\"SP_Calls_GetReports\"('%1', '%2', %3))").arg(r.from, r.to, rep.ours)
                                        : QStringLiteral("public.t_rows($o$%1$o$)").arg(QString::fromUtf8(rep.ours).arg(r.from, r.to));
            // plain takes only the range; the one-line reports already name extension 101 or trunk
            // 1 in their text.
            QTest::addRow("%s: %s", rep.name, r.name) << ours << QString::fromUtf8(rep.plain).arg(r.from, r.to);
        }
        // The invoices end at the end of the "to" minute: a "to" one minute
        // earlier covers the same calls as the reports' end.
        const QString to = QDateTime::fromString(QString::fromLatin1(r.to).left(16), QStringLiteral("yyyy-MM-dd HH:mm"))
                               .addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // The invoices get the shifted "to". For "within one day", 13:30 becomes 13:29, and
        // INVOICE_CALLS then reads up to 13:30, the same end the reports use. For "nothing", 10:00
        // becomes 09:59, so the invoices also read the empty span from 10:00 to 10:00.
        for (const Report &inv : Invoices)
            QTest::addRow("%s: %s", inv.name, r.name) << QStringLiteral("public.t_rows($o$%1$o$)").arg(QString::fromUtf8(inv.ours).arg(r.from, to))
                                                      << QString::fromUtf8(inv.plain).arg(r.from, to);
    }
    // Week from 29 April, the Persian month and year that hold the calls.
    for (const Report &t : Traffic)
        for (int type = 1; type <= 3; ++type)
            QTest::addRow("traffic of one %s, type %d", t.name, type)
                << QStringLiteral("public.t_rows($o$%1$o$)").arg(QString::fromUtf8(t.ours).arg(QStringLiteral("2024-04-29")).arg(type))
                << QString::fromUtf8(t.plain).arg(QString::fromUtf8(TrafficSlots[type - 1]));
}

} // namespace

// QtTest runs the slots in declaration order, and each one depends on the data left by the ones
// before it. Inserts are checked first, then the changes, then the truncate. checkSums and
// agreement are private helpers outside Q_SLOTS, so they are not run as tests themselves.
class TstCallSums : public QObject
{
    Q_OBJECT

    void checkSums()
    {
        // The day tables are keyed by the calendar date of calldatetime, with extension and trunk
        // as the line.
        QCOMPARE(sumsAgainstCalls("callsextday", "extension", "calldatetime::date"), QStringLiteral("same"));
        QCOMPARE(sumsAgainstCalls("callstrunkday", "trunk", "calldatetime::date"), QStringLiteral("same"));
        // The month recount keys each row by the first day of its month, so the month tables must
        // hold that date in their first column.
        QCOMPARE(sumsAgainstCalls("callsextmonth", "extension", "date_trunc('month', calldatetime)::date"), QStringLiteral("same"));
        QCOMPARE(sumsAgainstCalls("callstrunkmonth", "trunk", "date_trunc('month', calldatetime)::date"), QStringLiteral("same"));
    }

    // Runs once per data row; a failing row is reported under its own name from addCases.
    void agreement()
    {
        // ours already evaluates to jsonb; only plain still goes through t_rows inside compare.
        QFETCH(QString, ours);
        QFETCH(QString, plain);
        QCOMPARE(compare(ours, plain), QStringLiteral("same"));
    }

private Q_SLOTS:
    // Creates the database before any other slot touches it. The helper functions must exist
    // before the first compare, and the fixture must be loaded before checkSums.
    void initTestCase()
    {
        // The name given here belongs to this test's own database, kept apart from other tests.
        TestDb::create(QStringLiteral("callsums"));
        // Helpers only creates functions, so it can run before any rows exist.
        TestDb::exec(QString::fromUtf8(Helpers));
        // The fixture never writes callclass or missed, so the checks below depend on what the
        // database fills in for them.
        TestDb::exec(QString::fromUtf8(Fixture));
        // The fixture reaches every kind of figure the sums hold.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(DISTINCT (trunk, callclass)) FILTER (WHERE calltype = 1) || '/' "
                                               "|| count(DISTINCT command) FILTER (WHERE missed) || '/' "
                                               "|| count(DISTINCT calldatetime::date) FROM calls")),
                 QStringLiteral("8/2/5"));
    }

    // Checks the sums as built by the fixture's single multi-row insert alone, before any update
    // or delete.
    void sumsFollowInserts() { checkSums(); }

    // Same cases as after the changes; the plain side is recomputed from the calls each time it
    // runs.
    void reportsAgree_data() { addCases(); }
    // These rows run on the fixture as loaded.
    void reportsAgree() { agreement(); }

    // Follows every kind of change in Changes, then deletes a whole day, checking all four sums
    // tables after each step.
    void sumsFollowChanges()
    {
        // Changes inserts calls on extension 104, which is not in the extension table, and deletes
        // and moves calls across days and months. It also changes the line, calltype and cost,
        // then touches a column the sums do not cover.
        TestDb::exec(QString::fromUtf8(Changes));
        // Checks all four tables against the changed calls before the day delete below.
        checkSums();
        // A day whose last call left keeps no row.
        TestDb::exec(QStringLiteral("DELETE FROM calls WHERE calldatetime >= '2024-05-06' AND calldatetime < '2024-05-07'"));
        // Changes inserts a call into this day. Once every call in the day is deleted, the day's
        // extension sums row must be gone, not left with zeros.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM callsextday WHERE day = '2024-05-06'")), QStringLiteral("0"));
        // Checks that deleting that day also left the trunk tables and both month tables matching
        // the calls.
        checkSums();
    }

    // These rows run against the data left by sumsFollowChanges, including the day deleted there.
    void reportsAgreeAfterChanges_data() { addCases(); }
    // Extension 104 now has calls but no extension row, so the name columns exercise the coalesce
    // to an empty string.
    void reportsAgreeAfterChanges() { agreement(); }

    // Runs last, since it empties the calls for good.
    void emptiedCallsEmptyTheSums()
    {
        // In PostgreSQL, TRUNCATE fires no row-level delete triggers, so this checks that the sums
        // empty even with no per-row delete.
        TestDb::exec(QStringLiteral("TRUNCATE calls"));
        // The four tables are summed into one count, so a single leftover row in any of them makes
        // the result non-zero.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT (SELECT count(*) FROM callsextday) + (SELECT count(*) FROM callstrunkday) "
                                               "+ (SELECT count(*) FROM callsextmonth) + (SELECT count(*) FROM callstrunkmonth)")),
                 QStringLiteral("0"));
    }
};

// The class has Q_OBJECT in this .cpp, so the moc file included below supplies its meta-object,
// which QtTest uses to find the slots.
TIRVANTA_TEST_GUILESS_MAIN(TstCallSums)
#include "tst_callsums.moc"
