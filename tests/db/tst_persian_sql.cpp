// The server's Persian-date functions agree with the program's calendar.
#include "TestMain.h"
#include "TestDb.h"
#include "UnitDueDate.h"

#include <QTest>

class TstPersianSql : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Creates this test's own database and a wrapper that turns every outcome of persian_to_date
    // into text: NULL becomes 'NULL' and any raised error becomes 'error ' plus its SQLSTATE, so
    // readingByPosition can check failures with one scalar query.
    void initTestCase()
    {
        TestDb::create(QStringLiteral("persian_sql"));
        TestDb::exec(QStringLiteral(R"SQL(
            CREATE FUNCTION test_try_persian(t text) RETURNS text LANGUAGE plpgsql AS $$
            BEGIN
                RETURN coalesce(persian_to_date(t)::text, 'NULL');
            EXCEPTION WHEN others THEN
                RETURN 'error ' || SQLSTATE;
            END $$;
        )SQL"));
    }

    // Every day over four centuries, including 1900 and 2100 where the rule's
    // lack of a century exception shows.
    void dateToText()
    {
        // Each row is split on '|' below into the date, its server Persian text, and that text
        // read back by the server.
        const QStringList rows = TestDb::rows(QStringLiteral(
            "SELECT d::date, persian_date(d::date), persian_to_date(persian_date(d::date)) "
            "FROM generate_series(date '1800-01-01', date '2200-12-31', interval '1 day') d ORDER BY d"));
        TPersianCalendar cal;
        QDate day(1800, 1, 1);
        // The count check comes first because the loop advances one day per row; a missing row
        // would otherwise shift every later comparison. The inclusive span from 1800-01-01 to
        // 2200-12-31 is daysTo plus one.
        QCOMPARE(rows.size(), qsizetype(day.daysTo(QDate(2200, 12, 31)) + 1));
        for (const QString &row : rows) {
            const QStringList cols = row.split(u'|');
            // ORDER BY d keeps the rows in step with the day walk. A mismatch here means the rows
            // and the days no longer line up.
            QCOMPARE(cols[0], day.toString(Qt::ISODate));
            const QString text = cal.GetDate(day);
            if (cols[1] != text)
                QFAIL(qPrintable(cols[0] + QStringLiteral(": server ") + cols[1] + QStringLiteral(", program ") + text));
            // Round trip: the program reads its own text back, and that must equal the server's
            // reading of the server's text.
            const QString back = cal.ConvertToGregorian(text).date().toString(Qt::ISODate);
            if (cols[2] != back)
                QFAIL(qPrintable(text + QStringLiteral(": server ") + cols[2] + QStringLiteral(", program ") + back));
            day = day.addDays(1);
        }
        // One second before midnight still yields 1403/01/01. The time of day is dropped, not
        // rounded into the next day.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT persian_date(timestamp '2024-03-20 23:59:59')")),
                 QStringLiteral("1403/01/01"));
    }

    // Every year of 1300-1450 with months 0-13 and days 0-31: valid dates and
    // those that count on into the following days alike.
    void textToDate()
    {
        const QStringList rows = TestDb::rows(QStringLiteral(
            "SELECT t, persian_to_date(t), persian_to_date(y, m, d), persian_month_days(y, m) "
            "FROM generate_series(1300, 1450) y, generate_series(0, 13) m, generate_series(0, 31) d, "
            "LATERAL (SELECT y || '/' || lpad(m::text, 2, '0') || '/' || lpad(d::text, 2, '0') AS t) x"));
        // 151 years (1300 to 1450 inclusive) × 14 months × 32 days = 67648 rows.
        QCOMPARE(rows.size(), qsizetype(151 * 14 * 32));
        TPersianCalendar cal;
        for (const QString &row : rows) {
            const QStringList cols = row.split(u'|');
            // The program's conversion is the reference, even for month 0, month 13 or day 31.
            // Both the text form and the three-integer form on the server must equal it.
            const QString expected = cal.ConvertToGregorian(cols[0]).date().toString(Qt::ISODate);
            if (cols[1] != expected || cols[2] != expected)
                QFAIL(qPrintable(cols[0] + QStringLiteral(": server ") + cols[1] + QStringLiteral(", program ") + expected));
            // The lpad in the query fixes the layout yyyy/mm/dd, so the year is characters 0–3 and
            // the month is characters 5–6. LastDay takes the month before the year, the reverse of
            // persian_month_days.
            const int year = cols[0].left(4).toInt(), month = cols[0].mid(5, 2).toInt();
            QCOMPARE(cols[3].toInt(), cal.LastDay(month, year));
        }
    }

    void readingByPosition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("tail ignored") << QStringLiteral("1403/01/01 08:30") << QStringLiteral("2024-03-20");
        QTest::newRow("separators not read") << QStringLiteral("1403-07x01") << QStringLiteral("2024-09-22");
        QTest::newRow("leading blanks") << QStringLiteral("1403/ 1/ 1") << QStringLiteral("2024-03-20");
        QTest::newRow("empty is no date") << QString() << QStringLiteral("NULL");
        QTest::newRow("short") << QStringLiteral("1403/1/1") << QStringLiteral("error 22007");
        QTest::newRow("year not a number") << QStringLiteral("14a3/01/01") << QStringLiteral("error 22007");
        QTest::newRow("month not a number") << QStringLiteral("1403/0a/01") << QStringLiteral("error 22007");
        QTest::newRow("blank after digit") << QStringLiteral("1403/1 /01") << QStringLiteral("error 22007");
        QTest::newRow("persian digits") << QStringLiteral("۱۴۰۳/۰۱/۰۱") << QStringLiteral("error 22007");
    }
    void readingByPosition()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        // The text is pasted inside SQL quotes, so a row whose text contains a quote would break
        // the query. None of the rows does.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT test_try_persian('%1')").arg(text)), result);
        // Only successful, non-empty cases are compared with the program; error rows and the empty
        // row are checked on the server alone.
        if (!result.startsWith(u'e') && !text.isEmpty())
            QCOMPARE(TPersianCalendar().ConvertToGregorian(text).date().toString(Qt::ISODate), result);
    }

    // Helpers for the server's own functions, not for the program's login.
    void notGrantedToLogin()
    {
        // bool_or over no rows gives NULL rather than f, so this also fails if no persian*
        // function exists in the schema.
        QCOMPARE(TestDb::scalar(QStringLiteral(
                     "SELECT bool_or(has_function_privilege('tirvanta_app', p.oid, 'EXECUTE')) "
                     "FROM pg_proc p WHERE p.proname LIKE 'persian%' AND p.pronamespace = 'tirvanta'::regnamespace")),
                 QStringLiteral("f"));
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstPersianSql)
#include "tst_persian_sql.moc"
