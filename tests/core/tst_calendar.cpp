// Persian dates by the program's own four-year rule.
#include "TestMain.h"
#include "Clock.h"
#include "FormatSettings.h"
#include "UnitDueDate.h"

#include <QTest>

namespace {

// The rule in closed form, valid for Gregorian 1901-2099: year y begins on
// 20 March of y + 621 when that year is divisible by 4, else on 21 March.
QString closedForm(QDate d)
{
    // Finds the first day of Persian year y. For y = 1403 it looks at 2024, which is divisible by
    // 4, so the year starts on 20 March 2024. For y = 1404 it looks at 2025, so the year starts on
    // 21 March 2025.
    auto start = [](int y) { return QDate(y + 621, 3, (y + 621) % 4 == 0 ? 20 : 21); };
    // The Gregorian year minus 621 is the right Persian year from that year's start to 31
    // December. Dates earlier in the year belong to the previous Persian year. For 2024-01-01 the
    // first guess is 1403, but 1403 starts on 2024-03-20, so it drops to 1402.
    int y = d.year() - 621;
    if (d < start(y))
        --y;
    const qint64 offset = start(y).daysTo(d);
    // The first six months have 31 days each, 186 days in all, and the rest have 30. For
    // 2024-09-21 the offset is 185, giving month 185/31+1 = 6 and day 185%31+1 = 31. For
    // 2024-09-22 the offset is 186, giving month 0/30+7 = 7 and day 1.
    const int month = offset < 186 ? int(offset / 31) + 1 : int(offset - 186) / 30 + 7;
    const int day = offset < 186 ? int(offset % 31) + 1 : int(offset - 186) % 30 + 1;
    return QString::asprintf("%d/%02d/%02d", y, month, day);
}

// The expected result of ConvertToGregorian, which always gives midnight of the day.
QDateTime midnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

} // namespace

// Tests TPersianCalendar in both directions against fixed samples and the closed form. It also
// checks lenient and rejected input, month lengths, day and month names, the global date format,
// and the IsValidDate window under a pinned clock.
class TstCalendar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // setFixed in convertEmptyAndShort and isValidDate pins "now", and this reset keeps it from
    // leaking into the next test.
    void cleanup() { Clock::reset(); }

    // The rows sit around year starts. 1403 begins on 2024-03-20 because 2024 is divisible by 4,
    // and 1404 begins on 2025-03-21. So the last month has 30 days in 1403, 1407 and 1370, and 29
    // in 1404 and 1405.
    void samples_data()
    {
        QTest::addColumn<QDate>("gregorian");
        QTest::addColumn<QString>("persian");
        QTest::newRow("2023-12-31") << QDate(2023, 12, 31) << QStringLiteral("1402/10/10");
        QTest::newRow("2024-01-01") << QDate(2024, 1, 1) << QStringLiteral("1402/10/11");
        QTest::newRow("2024-02-29") << QDate(2024, 2, 29) << QStringLiteral("1402/12/10");
        QTest::newRow("2024-03-19") << QDate(2024, 3, 19) << QStringLiteral("1402/12/29");
        QTest::newRow("2024-03-20") << QDate(2024, 3, 20) << QStringLiteral("1403/01/01");
        QTest::newRow("2024-09-21") << QDate(2024, 9, 21) << QStringLiteral("1403/06/31");
        QTest::newRow("2024-09-22") << QDate(2024, 9, 22) << QStringLiteral("1403/07/01");
        QTest::newRow("2025-01-01") << QDate(2025, 1, 1) << QStringLiteral("1403/10/12");
        QTest::newRow("2025-03-20") << QDate(2025, 3, 20) << QStringLiteral("1403/12/30");
        QTest::newRow("2025-03-21") << QDate(2025, 3, 21) << QStringLiteral("1404/01/01");
        QTest::newRow("2026-03-20") << QDate(2026, 3, 20) << QStringLiteral("1404/12/29");
        QTest::newRow("2027-03-20") << QDate(2027, 3, 20) << QStringLiteral("1405/12/29");
        QTest::newRow("2027-03-21") << QDate(2027, 3, 21) << QStringLiteral("1406/01/01");
        // Outside the span where the rule equals the astronomical calendar.
        QTest::newRow("2029-03-20") << QDate(2029, 3, 20) << QStringLiteral("1407/12/30");
        QTest::newRow("2029-03-21") << QDate(2029, 3, 21) << QStringLiteral("1408/01/01");
        QTest::newRow("1992-03-20") << QDate(1992, 3, 20) << QStringLiteral("1371/01/01");
        QTest::newRow("1993-03-20") << QDate(1993, 3, 20) << QStringLiteral("1371/12/30");
    }
    void samples()
    {
        QFETCH(QDate, gregorian);
        QFETCH(QString, persian);
        TPersianCalendar cal;
        // Text back to date must give midnight, whatever time of day the forward call was given.
        QCOMPARE(cal.GetDate(QDateTime(gregorian, QTime(23, 59, 59))), persian); // time of day ignored
        QCOMPARE(cal.ConvertToGregorian(persian), QDateTime(gregorian, QTime(0, 0)));
    }

    // Every day of 1901-2099 against the closed form, and back.
    void everyGregorianDay()
    {
        TPersianCalendar cal;
        // Covers about 72,000 days and stops at the first one that differs, naming both texts.
        for (QDate d(1901, 1, 1); d.year() < 2100; d = d.addDays(1)) {
            const QString text = cal.GetDate(d);
            if (text != closedForm(d))
                QFAIL(qPrintable(d.toString(Qt::ISODate) + QStringLiteral(": ") + text + QStringLiteral(" expected ") + closedForm(d)));
            if (cal.ConvertToGregorian(text) != QDateTime(d, QTime(0, 0)))
                QFAIL(qPrintable(d.toString(Qt::ISODate) + QStringLiteral(" does not come back from ") + text));
        }
    }

    // Every valid Persian date of 1300-1450 comes back, on consecutive days.
    void everyPersianDay()
    {
        TPersianCalendar cal;
        QDate previous;
        // LastDay bounds the inner loop, so day 30 of month 12 is produced only in years where
        // LastDay allows it. Any disagreement then shows up as a round-trip failure or a gap.
        for (int y = 1300; y <= 1450; ++y)
            for (int m = 1; m <= 12; ++m)
                for (int d = 1; d <= cal.LastDay(m, y); ++d) {
                    const QString text = QString::asprintf("%d/%02d/%02d", y, m, d);
                    const QDate g = cal.ConvertToGregorian(text).date();
                    if (cal.GetDate(g) != text)
                        QFAIL(qPrintable(text + QStringLiteral(" comes back as ") + cal.GetDate(g)));
                    // Consecutive Gregorian days prove there is no gap or overlap at month and
                    // year boundaries. `previous` is invalid only for 1300/01/01.
                    if (previous.isValid() && previous.daysTo(g) != 1)
                        QFAIL(qPrintable(text + QStringLiteral(" does not follow the day before")));
                    previous = g;
                }
    }

    // Out-of-range parts carry over instead of failing. 1403/12/31 and 1403/13/01 both land on
    // 1404/01/01, that is 2025-03-21. Day 00 is the day before 1403/01/01. Each row is ten
    // characters long, and the separator characters are not checked.
    void convertCountsOn_data()
    {
        QTest::addColumn<QString>("persian");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("day 31 of month 12") << QStringLiteral("1403/12/31") << midnight(2025, 3, 21);
        QTest::newRow("month 13") << QStringLiteral("1403/13/01") << midnight(2025, 3, 21);
        QTest::newRow("day 00") << QStringLiteral("1403/01/00") << midnight(2024, 3, 19);
        QTest::newRow("separators not read") << QStringLiteral("1403-07x01") << midnight(2024, 9, 22);
        QTest::newRow("tail ignored") << QStringLiteral("1403/01/01 08:30") << midnight(2024, 3, 20);
        QTest::newRow("leading blanks") << QStringLiteral("1403/ 1/ 1") << midnight(2024, 3, 20);
    }
    void convertCountsOn()
    {
        QFETCH(QString, persian);
        QFETCH(QDateTime, expected);
        QCOMPARE(TPersianCalendar().ConvertToGregorian(persian), expected);
    }

    // Empty text gives a null QDateTime. Text shorter than ten characters, such as "1403/1/1" or
    // "140301011", gives the pinned clock itself, time of day included, not an error.
    void convertEmptyAndShort()
    {
        const QDateTime pinned(QDate(2024, 6, 15), QTime(10, 30, 15));
        Clock::setFixed(pinned);
        TPersianCalendar cal;
        QVERIFY(cal.ConvertToGregorian(QString()).isNull());
        QCOMPARE(cal.ConvertToGregorian(QStringLiteral("1403/1/1")), pinned);
        QCOMPARE(cal.ConvertToGregorian(QStringLiteral("140301011")), pinned);
    }

    // Leading blanks pass (see convertCountsOn), but a blank after a digit, an all-blank part,
    // letters, or digits in Persian script must throw EConvertError.
    void convertRejectsNonNumbers_data()
    {
        QTest::addColumn<QString>("persian");
        QTest::newRow("year") << QStringLiteral("14a3/01/01");
        QTest::newRow("month") << QStringLiteral("1403/0a/01");
        QTest::newRow("day") << QStringLiteral("1403/01/1x");
        QTest::newRow("blank after digit") << QStringLiteral("1403/1 /01");
        QTest::newRow("blank part") << QStringLiteral("1403/  /01");
        QTest::newRow("persian digits") << QStringLiteral("۱۴۰۳/۰۱/۰۱");
    }
    void convertRejectsNonNumbers()
    {
        QFETCH(QString, persian);
        QVERIFY_THROWS_EXCEPTION(EConvertError, TPersianCalendar().ConvertToGregorian(persian));
    }

    void getDateOfNoDate()
    {
        QCOMPARE(TPersianCalendar().GetDate(QDateTime()), QString());
    }

    // Month 12 has 30 days when year + 621 is divisible by 4: 1403 gives 2024 and 1407 gives 2028,
    // but 1404 gives 2025. Months 7 to 11 and 13 give 30, and every month up to 6 gives 31,
    // including 0 and negative months.
    void lastDay_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("days");
        QTest::newRow("12/1403") << 12 << 1403 << 30;
        QTest::newRow("12/1404") << 12 << 1404 << 29;
        QTest::newRow("12/1407") << 12 << 1407 << 30;
        QTest::newRow("13/1403") << 13 << 1403 << 30;
        QTest::newRow("11/1400") << 11 << 1400 << 30;
        QTest::newRow("7/1400") << 7 << 1400 << 30;
        QTest::newRow("6/1400") << 6 << 1400 << 31;
        QTest::newRow("0/1400") << 0 << 1400 << 31;
        QTest::newRow("-3/1400") << -3 << 1400 << 31;
    }
    void lastDay()
    {
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(int, days);
        QCOMPARE(TPersianCalendar().LastDay(month, year), days);
    }

    // StrDay takes Qt's dayOfWeek numbering, where 1 is Monday and 7 is Sunday; 2024-03-20 gives
    // 3. pDay is indexed from 1 at Sunday. Every month name starts with exactly one space and is
    // spelled with the Arabic yeh.
    void names()
    {
        TPersianCalendar cal;
        QCOMPARE(cal.StrDay(7), QStringLiteral("يكشنبه")); // Arabic yeh and kaf
        QCOMPARE(cal.StrDay(6), QStringLiteral("شنبه"));
        QCOMPARE(cal.StrDay(1), QStringLiteral("دوشنبه"));
        QCOMPARE(cal.StrDay(2), QStringLiteral("سه\u200Cشنبه"));
        QCOMPARE(cal.StrDay(QDate(2024, 3, 20).dayOfWeek()), QStringLiteral("چهارشنبه"));
        QCOMPARE(cal.pDay[1], cal.StrDay(7));
        QCOMPARE(cal.StrMonth(1), QStringLiteral(" فروردين"));
        QCOMPARE(cal.StrMonth(10), QStringLiteral(" دي"));
        QCOMPARE(cal.StrMonth(12), QStringLiteral(" اسفند"));
        for (int i = 1; i <= 12; ++i) {
            QVERIFY(cal.pMonth[i].startsWith(u' ') && !cal.pMonth[i].startsWith(QStringLiteral("  ")));
            QVERIFY(!cal.pMonth[i].contains(QChar(0x06CC))); // never the Persian yeh
        }
    }

    // Constructing a calendar overwrites the global short date format and separator but leaves the
    // time format alone. The last line restores the defaults so later tests see a clean
    // FormatSettings.
    void creationResetsDateFormat()
    {
        FormatSettings.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        FormatSettings.DateSeparator = QStringLiteral(".");
        FormatSettings.LongTimeFormat = QStringLiteral("h:mm");
        TPersianCalendar cal;
        QCOMPARE(FormatSettings.ShortDateFormat, QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(FormatSettings.DateSeparator, QStringLiteral("/"));
        QCOMPARE(FormatSettings.LongTimeFormat, QStringLiteral("h:mm")); // not the calendar's
        FormatSettings = TFormatSettings();
    }

    // "Now" is pinned at 1403/03/26 10:30 (2024-06-15).
    void isValidDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("addDay");
        QTest::addColumn<int>("delDay");
        QTest::addColumn<bool>("valid");
        // With addDay and delDay both 0, only the shape is checked. The text must be ten
        // characters, and the month and day parts are compared as text against 12 and 31, so "1a"
        // is above "12" and "12/31" passes. Digits are checked only when a window is given. Around
        // 1403/03/26, addDay 1 admits tomorrow, while delDay 1 admits nothing before today and
        // delDay 2 admits the day before.
        QTest::newRow("month 13") << QStringLiteral("1403/13/01") << 0 << 0 << false;
        QTest::newRow("day 32") << QStringLiteral("1403/12/32") << 0 << 0 << false;
        QTest::newRow("12/31") << QStringLiteral("1403/12/31") << 0 << 0 << true;
        QTest::newRow("short") << QStringLiteral("1403/1/1") << 0 << 0 << false;
        QTest::newRow("parts compared as text") << QStringLiteral("1403/1a/3") + QStringLiteral("0") << 0 << 0 << false;
        QTest::newRow("no windows, no number check") << QStringLiteral("abcd/00/00") << 0 << 0 << true;
        QTest::newRow("today") << QStringLiteral("1403/03/26") << 1 << 1 << true;
        QTest::newRow("tomorrow, within") << QStringLiteral("1403/03/27") << 1 << 1 << true;
        QTest::newRow("after the window") << QStringLiteral("1403/03/28") << 1 << 1 << false;
        QTest::newRow("before the window") << QStringLiteral("1403/03/25") << 1 << 1 << false;
        QTest::newRow("wider window back") << QStringLiteral("1403/03/25") << 1 << 2 << true;
        QTest::newRow("no days back") << QStringLiteral("1403/03/25") << 5 << 0 << false;
        QTest::newRow("not a number") << QStringLiteral("14a3/03/26") << 1 << 1 << false;
    }
    void isValidDate()
    {
        QFETCH(QString, text);
        QFETCH(int, addDay);
        QFETCH(int, delDay);
        QFETCH(bool, valid);
        // 2024-06-15 is 1403/03/26, the "now" the rows above assume.
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 30)));
        QCOMPARE(TPersianCalendar().IsValidDate(text, addDay, delDay), valid);
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstCalendar)
#include "tst_calendar.moc"
