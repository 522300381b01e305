#pragma once
// Where the workstation's identity comes from: the addresses of this
// machine's host entry and the hardware address of each network adapter.
// The program asks through a provider so that tests can put a machine of
// their own in its place.

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace NetworkIdentity {

class Provider
{
public:
    virtual ~Provider() = default;
    // The IPv4 addresses of this machine's host entry, dotted decimal, in the
    // order the system lists them; nullopt when the host name does not resolve.
    virtual std::optional<QStringList> hostAddresses() = 0;
    // The adapter numbers in the order the system lists them (may be empty).
    virtual QList<int> adapters() = 0;
    // An adapter's six address bytes (all zero for an adapter without an
    // address); nullopt when its status cannot be read.
    virtual std::optional<QByteArray> adapterAddress(int adapter) = 0;
};

// The provider in use: the system's own unless a test has set one.
Provider &provider();
// Puts a provider in place (not owned); nullptr restores the system's.
void setProvider(Provider *replacement);

} // namespace NetworkIdentity
