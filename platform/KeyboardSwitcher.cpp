/*
 * Keeps requests in file-level state: the last locale, a running count that clearRequests() does
 * not reset, and a history capped at 256 entries by dropping the oldest.
 */
#include "KeyboardSwitcher.h"

namespace {
quint32 last = 0;
int count = 0;
QList<quint32> history;
} // namespace

void KeyboardSwitcher::request(quint32 inputLocale)
{
    last = inputLocale;
    ++count;
    // Bounded: every focus change of some windows asks again.
    if (history.size() >= 256)
        history.removeFirst();
    history.append(inputLocale);
}

quint32 KeyboardSwitcher::lastRequest()
{
    return last;
}

int KeyboardSwitcher::requestCount()
{
    return count;
}

QList<quint32> KeyboardSwitcher::requests()
{
    return history;
}

void KeyboardSwitcher::clearRequests()
{
    history.clear();
}
