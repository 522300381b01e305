#pragma once
// The program-wide formats that every date, time and amount is written with.
// Qt format strings. The calendar and the system parameters set the date
// fields each time they are created; nothing synchronises writers, which all
// run on the user-interface thread.

#include <QString>

struct TFormatSettings
{
    QString ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    QString DateSeparator = QStringLiteral("/");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
    QString ThousandSeparator = QStringLiteral(",");
};

extern TFormatSettings FormatSettings;
