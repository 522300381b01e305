#include "SingleInstance.h"

#include "PrivateDir.h"

#include <QLocalSocket>

#include <unistd.h>

namespace {

constexpr int ProbeMs = 1000;
const QByteArray ShowRequest = QByteArrayLiteral("show\n");

} // namespace

SingleInstance::SingleInstance(const QString &title, QObject *parent)
    : QObject(parent), m_name(serverName(title))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Only the request line counts; anything else is dropped.
                if (peer->canReadLine() && peer->readLine(64) == ShowRequest)
                    emit showRequested();
                peer->disconnectFromServer();
            });
        }
    });
}

QString SingleInstance::serverName(const QString &title)
{
    QString base;
    for (const QChar c : title)
        base += c.isLetterOrNumber() ? c : QLatin1Char('-');
    base += QLatin1Char('-') + QString::number(getuid());
    // In the user's private folder, so nobody else can take the name first.
    const QString dir = PrivateDir::path();
    return dir.isEmpty() ? base : dir + base; // a bare name: the temporary folder
}

bool SingleInstance::anotherRunning() const
{
    QLocalSocket probe;
    probe.connectToServer(m_name);
    return probe.waitForConnected(ProbeMs);
}

bool SingleInstance::activateOther() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(ProbeMs))
        return false;
    socket.write(ShowRequest);
    const bool sent = socket.waitForBytesWritten(ProbeMs);
    socket.disconnectFromServer();
    return sent;
}

bool SingleInstance::listen()
{
    if (m_server.isListening())
        return true;
    // Probe first: taking the name would replace the socket of a running copy.
    if (anotherRunning())
        return false;
    if (m_server.listen(m_name))
        return true;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(m_name); // left behind by a copy that ended without closing it
    return m_server.listen(m_name);
}
