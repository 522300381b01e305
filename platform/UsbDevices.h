#pragma once
// The USB devices of the workstation and their endpoints (the "pipes" the
// exchange's USB link reads and writes), through libusb behind a provider
// that tests replace.
//
// Listing reads only what the system already knows of each device (ids, bus,
// port, configuration); it opens nothing, so it works without any right on
// the device node. Hubs are left out: no exchange is ever one.

#include <QList>
#include <QString>

struct UsbEndpoint
{
    quint8 address = 0; // bit 7 set: IN (device to host)
    QString text;
};

struct UsbDevice
{
    QString text;
    quint16 vendorId = 0;
    quint16 productId = 0;
    quint8 bus = 0;
    quint8 port = 0;
    QList<UsbEndpoint> in;  // endpoints the host reads from
    QList<UsbEndpoint> out; // endpoints the host writes to
};

class UsbProvider
{
public:
    virtual ~UsbProvider();

    // The devices present now, in a stable order (bus, then port path).
    virtual QList<UsbDevice> devices() = 0;
    // Opens the device at this index of the last devices() list; false when
    // there is no such device or the system refuses it.
    virtual bool open(int index) = 0;
    // Closes the open device; nothing when none is open.
    virtual void close() = 0;

    static UsbProvider &current();
    // nullptr → the libusb one. The caller keeps ownership of p.
    static void setCurrent(UsbProvider *p);
};
