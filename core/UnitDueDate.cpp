/*
 * Converts between Gregorian dates and the program's Persian date text, and names Persian days and
 * months. ToPersian counts the Gregorian day of the year and maps it onto Persian month and day
 * through fixed thresholds. It stores the result in y_ir, m_ir and d_ir, which GetDate then
 * formats, so GetDate changes the object. ConvertToGregorian goes the other way by adding days to
 * the day before the Persian new year. number() parses its text parts and throws EConvertError,
 * which IsValidDate turns into false.
 */
#include "UnitDueDate.h"

#include "Clock.h"
#include "FormatSettings.h"

namespace {

// Arabic yeh and kaf where they occur, as the names have always been written.
const std::array<QString, 8> dayNames{QString(),
    QStringLiteral("يكشنبه"),
    QStringLiteral("دوشنبه"),
    QStringLiteral("سه\u200Cشنبه"),
    QStringLiteral("چهارشنبه"),
    QStringLiteral("پنجشنبه"),
    QStringLiteral("جمعه"),
    QStringLiteral("شنبه")};
// Each month name starts with a blank so it can follow a number directly.
const std::array<QString, 13> monthNames{QString(),
    QStringLiteral(" فروردين"),
    QStringLiteral(" ارديبهشت"),
    QStringLiteral(" خرداد"),
    QStringLiteral(" تير"),
    QStringLiteral(" مرداد"),
    QStringLiteral(" شهريور"),
    QStringLiteral(" مهر"),
    QStringLiteral(" آبان"),
    QStringLiteral(" آذر"),
    QStringLiteral(" دي"),
    QStringLiteral(" بهمن"),
    QStringLiteral(" اسفند")};

// A decimal integer: leading blanks, an optional sign, ASCII digits, nothing else.
int number(const QString &part)
{
    // For example, " -5" skips the blank, notes the sign and returns -5. An empty text, a lone
    // sign or an inner blank such as "1 2" throws.
    qsizetype i = 0;
    while (i < part.size() && part[i] == u' ')
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == u'+' || part[i] == u'-'))
        negative = part[i++] == u'-';
    if (i == part.size())
        throw EConvertError("\"" + part.toStdString() + "\" is not a number");
    int value = 0;
    for (; i < part.size(); ++i) {
        const char16_t c = part[i].unicode();
        if (c < u'0' || c > u'9')
            throw EConvertError("\"" + part.toStdString() + "\" is not a number");
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

QString twoDigits(int n)
{
    // Pads single digits: 7 gives "07", 12 stays "12".
    return n <= 9 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

} // namespace

TPersianCalendar::TPersianCalendar()
    : pDay(dayNames), pMonth(monthNames)
{
    // Writes the program-wide settings, so every new calendar object resets them.
    FormatSettings.ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    FormatSettings.DateSeparator = QStringLiteral("/");
}

int TPersianCalendar::LastDay(int _Month, int _Year) const
{
    if (_Month < 7)
        return 31;
    if (_Month < 12)
        return 30;
    // For example, month 12 of 1403 has 30 days because 1404 % 4 == 0, and month 12 of 1402 has
    // 29.
    return (_Year + 1) % 4 == 0 ? 30 : 29;
}

// Counts the day of the year with February always 28 days and shifts it by the
// Gregorian leap years, with no century rule. Around 20/21 March the count is
// ambiguous, hence the corrections.
void TPersianCalendar::ToPersian(QDate gDate)
{
    const int Y = gDate.year(), M = gDate.month(), D = gDate.day();
    // On or after 20 March the Persian year is Y - 621, before it Y - 622. Year-start corrections
    // for 20 March follow in the s == 79 and s == 80 cases.
    int y = (M > 3 || (M == 3 && D >= 20)) ? Y - 621 : Y - 622;

    static constexpr int monthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // For example, 21 March gives 31 + 28 + 21 = 80.
    int s = D;
    for (int m = 1; m < M; ++m)
        s += monthLength[m - 1];

    // In a leap year the count from March on gains the real 29 February. In the year after a leap
    // year, days up to 79 are pushed one on, which moves that year's 20 March onto 80.
    if (Y % 4 == 0 && M >= 3)
        ++s;
    else if ((Y - 1) % 4 == 0 && s <= 79)
        ++s;

    int m = 0, d = 0;
    if (s <= 20) {
        m = 10, d = s + 10;
    } else if (s <= 50) {
        m = 11, d = s - 20;
    } else if (s <= 79) {
        m = 12, d = s - 50;
        // 20 March 2023 gives s = 79 with y = 1402. Because 2023 % 4 == 3 the year is taken back,
        // giving 1401/12/29.
        if (s == 79) {
            if ((Y - 2) % 4 == 0)
                --y;
            if (Y % 4 == 3)
                --y;
        }
    } else if (s <= 110) {
        // In the year after a leap year, 21 March 2025 gives 1404/01/01. 20 March 2025 was moved
        // to s = 80 and becomes 1403/12/30 of the year before.
        if ((Y - 1) % 4 == 0 && M == 3 && D == 21) {
            m = 1, d = 1;
        } else if ((Y - 1) % 4 == 0 && s == 80) {
            m = 12, d = 30;
            --y;
        } else {
            m = 1, d = s - 79;
        }
    } else if (s <= 141) {
        m = 2, d = s - 110;
    } else if (s <= 172) {
        m = 3, d = s - 141;
    } else if (s <= 203) {
        m = 4, d = s - 172;
    } else if (s <= 234) {
        m = 5, d = s - 203;
    } else if (s <= 265) {
        m = 6, d = s - 234;
    } else if (s <= 295) {
        m = 7, d = s - 265;
    } else if (s <= 325) {
        m = 8, d = s - 295;
    } else if (s <= 355) {
        m = 9, d = s - 325;
    } else {
        // Late December falls back into month 10. For example, 31 December 2023 gives s = 365,
        // which becomes 1402/10/10.
        m = 10, d = s - 355;
    }
    // Kept in members only so GetDate can format them.
    y_ir = y;
    m_ir = m;
    d_ir = d;
}

QString TPersianCalendar::GetDate(QDate gDate)
{
    if (!gDate.isValid())
        return {};
    ToPersian(gDate);
    return QString::number(y_ir) + u'/' + twoDigits(m_ir) + u'/' + twoDigits(d_ir);
}

QString TPersianCalendar::GetDate(const QDateTime &gDate)
{
    return GetDate(gDate.date());
}

QDateTime TPersianCalendar::ConvertToGregorian(const QString &StrDate) const
{
    if (StrDate.isEmpty())
        return {};
    // A short text yields the current moment, not a null value.
    if (StrDate.size() < 10)
        return Clock::now();
    // Fixed positions: the separators at characters 5 and 8 are never checked.
    const int year = number(StrDate.mid(0, 4));
    const int month = number(StrDate.mid(5, 2));
    const int day = number(StrDate.mid(8, 2));

    // The day before the first day of the Persian year.
    const int gy = year + 621;
    // For example, year 1403 gives 2024, a leap year, so the base is 19 March. Then 1403/01/01
    // adds 1 day and lands on 20 March 2024.
    const QDate base(gy, 3, gy % 4 == 0 ? 19 : 20);
    // The base is invalid when year + 621 is 0, because QDate has no year zero.
    if (!base.isValid())
        throw EConvertError("\"" + StrDate.toStdString() + "\" is not a date");
    // Months 1 to 6 have 31 days and months 7 onward have 30, after 6 × 31 = 186 days.
    const int days = month < 7 ? day + 31 * (month - 1) : day + 30 * (month - 7) + 186;
    return QDateTime(base.addDays(days), QTime(0, 0));
}

bool TPersianCalendar::IsValidDate(const QString &SDate, int AddDay, int DelDay) const
{
    if (SDate.size() < 10)
        return false;
    // Text comparison: "13" is rejected, while "00" passes.
    if (QStringView(SDate).mid(5, 2).compare(u"12") > 0 || QStringView(SDate).mid(8, 2).compare(u"31") > 0)
        return false;
    // Without a window nothing is converted, so non-numeric parts are not caught here.
    if (AddDay <= 0 && DelDay <= 0)
        return true;
    QDateTime when;
    try {
        when = ConvertToGregorian(SDate);
    } catch (const EConvertError &) {
        return false; // a text that is no date is not a valid one
    }
    const QDateTime now = Clock::now();
    // Both ends of the window are inclusive.
    return !(when > now.addDays(AddDay) || when < now.addDays(-DelDay));
}

QString TPersianCalendar::StrDay(int Item) const
{
    // pDay starts at Sunday while Item follows QDate (Monday 1). So Sunday, 7, wraps to pDay[1],
    // and Monday, 1, reads pDay[2].
    return Item == 7 ? pDay[1] : pDay[Item + 1];
}

QString TPersianCalendar::StrMonth(int Item) const
{
    // Item must be 0 to 12; 0 gives the empty entry.
    return pMonth[Item];
}
