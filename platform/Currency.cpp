/*
 * Parses and prints fixed-point money held as an int64 count of ten-thousandths. parse() builds
 * the count in a 128-bit integer, so overflow is caught before the value is narrowed. The printing
 * methods work from the count by quotient and remainder.
 */
#include "Currency.h"

std::optional<Currency> Currency::parse(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    __int128 whole = 0;
    int64_t fraction = 0;
    int decimals = 0;
    bool seenDigit = false, seenPoint = false, roundUp = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        seenDigit = true;
        const int digit = c.unicode() - u'0';
        if (!seenPoint) {
            whole = whole * 10 + digit;
            // Capping the whole part at INT64_MAX / Scale keeps whole * Scale within int64 before
            // the fraction is added.
            if (whole > INT64_MAX / Scale)
                return std::nullopt;
        } else if (decimals < 4) {
            fraction = fraction * 10 + digit;
            ++decimals;
        } else if (decimals == 4) {
            // Only the fifth decimal decides the rounding; later digits must still be digits but
            // are otherwise ignored: "0.12345" gives 1235 units.
            roundUp = digit >= 5;
            ++decimals;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    // Pads the fraction to four decimals: "0.5" has fraction 5 with one decimal, and multiplying
    // by 10 three times gives 5000.
    for (int d = std::min(decimals, 4); d < 4; ++d)
        fraction *= 10;
    const __int128 units = whole * Scale + fraction + (roundUp ? 1 : 0);
    if (units > INT64_MAX) // the last whole amount plus its decimals can still overflow
        return std::nullopt;
    return fromUnits(negative ? -int64_t(units) : int64_t(units));
}

QString Currency::toString() const
{
    const bool negative = m_units < 0;
    // Negating m_units + 1 and then adding one keeps INT64_MIN from overflowing.
    const uint64_t magnitude = negative ? uint64_t(-(m_units + 1)) + 1 : uint64_t(m_units);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / Scale)
        .arg(magnitude % Scale, 4, 10, QLatin1Char('0'));
}

int64_t Currency::roundedWhole() const
{
    // Quotient and remainder, so that no sum can overflow near the limits.
    const int64_t whole = m_units / Scale, rest = m_units % Scale;
    // C++ division truncates toward zero, so -25000 gives whole -2 and rest -5000, which rounds to
    // -3.
    if (rest >= Scale / 2)
        return whole + 1;
    if (rest <= -Scale / 2)
        return whole - 1;
    return whole;
}

QString Currency::formatGrouped() const
{
    const int64_t whole = roundedWhole();
    QString digits = QString::number(whole < 0 ? -whole : whole);
    for (int pos = digits.size() - 3; pos > 0; pos -= 3)
        digits.insert(pos, u',');
    return whole < 0 ? u'-' + digits : digits;
}
