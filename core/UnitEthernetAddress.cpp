#include "UnitEthernetAddress.h"

#include "NetworkIdentity.h"

namespace {

const QString NoAddress = QStringLiteral("00-00-00-00-00-00");

QString macText(const QByteArray &bytes)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << QStringLiteral("%1").arg(uchar(i < bytes.size() ? bytes[i] : 0), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(u'-');
}

} // namespace

// With several addresses the last one listed wins.
QString GetLocalIPAddress()
{
    const std::optional<QStringList> addresses = NetworkIdentity::provider().hostAddresses();
    return addresses && !addresses->isEmpty() ? addresses->last() : QString();
}

// The first adapter with a real address; an adapter whose status cannot be
// read ends the walk, as does any address that is not all zeros.
QString GetEthernetAddress()
{
    NetworkIdentity::Provider &system = NetworkIdentity::provider();
    QList<int> adapters = system.adapters();
    if (adapters.isEmpty())
        adapters << 0;
    QString result;
    for (int i = 0; i < adapters.size(); ++i) {
        if (const std::optional<QByteArray> bytes = system.adapterAddress(adapters[i]))
            result = macText(*bytes);
        if (result != NoAddress)
            break;
    }
    return result;
}
