#pragma once
// The nine exchange-port values that the port settings window stores for the
// capture service and that the data monitor uses to open the same port.
//
// They are written under the system scope, where the service reads them.
// Reading looks there first and falls back to the user scope value by value,
// so values saved by this program come back and an older per-user value still
// counts when the system file has none. A missing integer reads as -1 and a
// missing text as "".

#include <QString>

struct ExchangePortValues
{
    int ComPortNo = -1;        // 0 is COM1 ... 7 is COM8
    QString BaudRate;          // the item's text, "9600"
    int Parity = -1;           // None, Odd, Even, Mark, Space
    QString ByteSize;          // the item's text, "8"
    int StopBit = -1;          // 1, 1.5, 2
    int StreamProtocol = -1;   // None, XonXoff, Hardware
    int USBDevice = -1;
    int USBPipeIn = -1;
    int USBPipeOut = -1;

    static ExchangePortValues read();

    // Writes all nine in their fixed order and reads them back: false when
    // any value did not land (the system file is not writable, say).
    bool write() const;

    bool operator==(const ExchangePortValues &) const = default;
};
