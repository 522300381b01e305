#include "KeyboardSwitcher.h"

namespace {
quint32 last = 0;
int count = 0;
} // namespace

void KeyboardSwitcher::request(quint32 inputLocale)
{
    last = inputLocale;
    ++count;
}

quint32 KeyboardSwitcher::lastRequest()
{
    return last;
}

int KeyboardSwitcher::requestCount()
{
    return count;
}
