#pragma once
// The program's one source of "now". Everything that reads the current
// moment asks here, so that tests can pin it (the system clock otherwise).

#include <QDateTime>

#include <functional>

namespace Clock {

// The current local date and time.
QDateTime now();
// Today's local date.
QDate today();

// Replaces the source of "now" (for example a fixed moment, or one that a test
// moves along); an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);
// Pins "now" to one moment.
void setFixed(const QDateTime &moment);
// Back to the system clock.
void reset();

} // namespace Clock
