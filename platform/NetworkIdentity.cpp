/*
 * Supplies the workstation's addresses either from a test-set Provider or from a file-level
 * SystemProvider, which reads the resolver and Qt's interface list on every call and keeps no
 * cache. Adapter numbers are positions in QNetworkInterface::allInterfaces(), so adapters() and
 * adapterAddress() agree only while the system lists the interfaces in the same order.
 */
#include "NetworkIdentity.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <algorithm>

#include <netdb.h>
#include <sys/socket.h>
#include <arpa/inet.h>

namespace NetworkIdentity {

namespace {

// Resolves the local host name to IPv4 addresses with getaddrinfo, in resolver order with
// duplicates dropped; nullopt when the name is empty or does not resolve.
std::optional<QStringList> resolveHostName()
{
    const QByteArray name = QHostInfo::localHostName().toLocal8Bit();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (name.isEmpty() || getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    QStringList addresses;
    for (addrinfo *a = found; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto *in = reinterpret_cast<const sockaddr_in *>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) && !addresses.contains(QLatin1String(text)))
            addresses << QLatin1String(text);
    }
    freeaddrinfo(found);
    return addresses;
}

class SystemProvider : public Provider
{
public:
    // Debian maps the host name to a loopback address (127.0.1.1); the
    // addresses that identify the workstation are then those of its running
    // adapters, which is what the host entry lists elsewhere.
    std::optional<QStringList> hostAddresses() override
    {
        const std::optional<QStringList> resolved = resolveHostName();
        if (!resolved)
            return std::nullopt;
        // An empty resolved list also counts as only loopback, so it too falls through to the
        // adapters.
        const bool onlyLoopback = std::all_of(resolved->cbegin(), resolved->cend(), [](const QString &a) {
            return QHostAddress(a).isLoopback();
        });
        if (!onlyLoopback)
            return resolved;
        QStringList adapters;
        for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
            const auto flags = nic.flags();
            // Only adapters that are up, running and not loopback count, and of those only their
            // IPv4 addresses.
            if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
                || (flags & QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry &entry : nic.addressEntries())
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    adapters << entry.ip().toString();
        }
        // With no such adapter, the loopback answer is returned rather than nothing.
        return adapters.isEmpty() ? resolved : adapters;
    }

    QList<int> adapters() override
    {
        QList<int> numbers;
        const auto all = QNetworkInterface::allInterfaces();
        for (int i = 0; i < all.size(); ++i)
            if (!(all[i].flags() & QNetworkInterface::IsLoopBack))
                numbers << i;
        return numbers;
    }

    std::optional<QByteArray> adapterAddress(int adapter) override
    {
        const auto all = QNetworkInterface::allInterfaces();
        if (adapter < 0 || adapter >= all.size())
            return std::nullopt;
        // A hardware address without six colon-separated parts, or with a part that is not a hex
        // byte, yields six zero bytes and never nullopt.
        QByteArray bytes(6, '\0');
        const QStringList parts = all[adapter].hardwareAddress().split(u':');
        if (parts.size() == 6) {
            for (int i = 0; i < 6; ++i) {
                bool ok = false;
                const uint b = parts[i].toUInt(&ok, 16);
                if (!ok || b > 255)
                    return QByteArray(6, '\0');
                bytes[i] = char(b);
            }
        }
        return bytes;
    }
};

SystemProvider systemProvider;
Provider *current = nullptr;

} // namespace

Provider &provider()
{
    // current is a plain pointer, so a test provider must outlive its use or be replaced by
    // nullptr.
    return current ? *current : systemProvider;
}

void setProvider(Provider *replacement)
{
    current = replacement;
}

} // namespace NetworkIdentity
