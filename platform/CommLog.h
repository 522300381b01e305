#pragma once
// The communication log of the exchange links (serial, network, USB): one file
// named like the program with ".log", in the program's folder, as an
// administrator looks for it beside the program.
//
// The file is kept within MaxSize bytes: when the next entry would pass it,
// the older half of the file is dropped (cut at a line end) and writing goes
// on. When the file cannot be opened (a program folder the user may not write
// to) nothing is logged and nothing is reported: the links work the same.
// Every entry also goes to the debug output.

#include <QString>

namespace CommLog {

constexpr qint64 MaxSize = 204800;

// The log file: $TIRVANTA_COMM_LOG when set, else
// <applicationDirPath>/<applicationName>.log.
QString path();

// Appends one entry, prefixed with the date and time (Clock::now()).
void write(const QString &line);

} // namespace CommLog
