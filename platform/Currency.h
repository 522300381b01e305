#pragma once
// Money as the database keeps it: a fixed-point value with four decimals
// (numeric(19,4)). Never held in a double, so sums and roundings are exact.

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <optional>

class Currency
{
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromUnits(int64_t units) { Currency c; c.m_units = units; return c; }
    static constexpr Currency fromInt(int64_t whole) { return fromUnits(whole * Scale); }
    // Parses "-123.4567", "12", "0.5"; further decimals round half away from
    // zero; junk gives nothing.
    static std::optional<Currency> parse(const QString &text);

    constexpr int64_t units() const { return m_units; }
    // The value with four decimals, as the database takes it: "-12.5000".
    QString toString() const;
    // Rounded to a whole number, halves away from zero.
    int64_t roundedWhole() const;
    // Digit grouping with "," and no decimals, rounded half away from zero ("#,").
    QString formatGrouped() const;

    constexpr Currency operator+(Currency o) const { return fromUnits(m_units + o.m_units); }
    constexpr Currency operator-(Currency o) const { return fromUnits(m_units - o.m_units); }
    Currency &operator+=(Currency o) { m_units += o.m_units; return *this; }
    constexpr auto operator<=>(const Currency &) const = default;

private:
    int64_t m_units = 0;
};

Q_DECLARE_METATYPE(Currency)
