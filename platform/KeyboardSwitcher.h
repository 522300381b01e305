#pragma once
// Asking the desktop for another keyboard input language. Linux desktops give
// programs no portable way to switch the layout, so the request is recorded
// (windows and tests can see what was asked) and nothing else happens.

#include <QList>
#include <QtGlobal>

class KeyboardSwitcher
{
public:
    // Input locale identifiers (language in both halves).
    static constexpr quint32 Persian = 0x04290429;
    static constexpr quint32 EnglishUS = 0x04090409;

    static void request(quint32 inputLocale);
    static quint32 lastRequest(); // 0 before the first request
    static int requestCount();
    // The requests since the last clearRequests(), oldest first (the last 256).
    static QList<quint32> requests();
    static void clearRequests();
};
