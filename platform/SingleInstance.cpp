#include "SingleInstance.h"

#include "PrivateDir.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalSocket>

#include <sys/un.h>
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
    // As short as the title and the user id are long: the folder takes most
    // of the 107 bytes a socket's path may have.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(title.toUtf8());
    hash.addData(QByteArray(1, '\0'));
    hash.addData(QByteArray::number(getuid()));
    const QString base = QStringLiteral("copy-") + QString::fromLatin1(hash.result().toHex().left(12));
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
    m_error.clear();
    if (m_server.isListening())
        return true;
    // Probe first: taking the name would replace the socket of a running copy.
    if (anotherRunning())
        return false;
    // Qt's own refusal of a long path names no reason.
    if (const QByteArray path = QFile::encodeName(m_name); path.size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        m_error = QStringLiteral("the socket's path is longer than %1 bytes: %2")
                      .arg(sizeof(sockaddr_un::sun_path) - 1)
                      .arg(m_name);
        return false;
    }
    if (m_server.listen(m_name))
        return true;
    if (m_server.serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(m_name); // left behind by a copy that ended without closing it
        if (m_server.listen(m_name))
            return true;
    }
    m_error = m_server.errorString();
    return false;
}
