#pragma once
// Persian solar dates by the program's own rule: a plain four-year leap cycle
// tied to the Gregorian leap years (the year begins on 20 March in a Gregorian
// year divisible by 4, else on 21 March; the last month has 30 days when the
// next Persian year is divisible by 4). It equals the astronomical calendar
// only from 1372/01/01 to 1407/12/29, and every stored or typed date of the
// program follows it, so it must not be replaced by a library calendar.
//
// Persian date text: year digits, "/", two-digit month, "/", two-digit day
// ("1403/01/01"). Readers take the year from characters 1-4, the month from
// 6-7 and the day from 9-10.

#include <QDateTime>
#include <QString>

#include <array>
#include <stdexcept>

// A date part that is not a number.
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TPersianCalendar
{
public:
    // Creating one also resets the program-wide short date format and date
    // separator (FormatSettings).
    TPersianCalendar();

    // Index 1..7 and 1..12 as the names are numbered; entry 0 is unused.
    std::array<QString, 8> pDay;   // Sunday first
    std::array<QString, 13> pMonth; // Farvardin first, each with one leading blank

    // Days of Persian month _Month of _Year: 31 below month 7 (0 and negatives
    // included), 30 for 7 to 11, and 30 or 29 for 12 and above.
    int LastDay(int _Month, int _Year) const;
    // The Persian text of gDate's calendar day (time ignored); "" for a null date.
    QString GetDate(const QDateTime &gDate);
    QString GetDate(QDate gDate);
    // Midnight of that Persian date. "" gives a null date-time (no date); a
    // text shorter than ten characters gives the current moment; a year, month
    // or day part that is not a number throws EConvertError. Nothing checks
    // the range: month 13 or day 31 of a shorter month count on into the
    // following days.
    QDateTime ConvertToGregorian(const QString &StrDate) const;
    // Month and day plausible (compared as text with "12" and "31"); when
    // AddDay or DelDay is positive, also within DelDay days before and AddDay
    // days after now.
    bool IsValidDate(const QString &SDate, int AddDay, int DelDay) const;
    // Item: Monday 1 ... Sunday 7 (QDate::dayOfWeek).
    QString StrDay(int Item) const;
    // Item 1..12, with the leading blank.
    QString StrMonth(int Item) const;

private:
    void ToPersian(QDate gDate);

    int y_ir = 0;
    int m_ir = 0;
    int d_ir = 0;
};
