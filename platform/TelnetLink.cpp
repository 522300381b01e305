/*
 * Drives libtelnet from a Qt socket. A telnet state is made when the socket connects, socket reads
 * feed telnet_recv, and onEvent routes libtelnet's events back: data is collected into m_data and
 * protocol replies are written to the socket. Teardown goes through dropTelnet, which puts off
 * freeing the state while telnet_recv is running. m_closing keeps the socket signals raised by the
 * link's own abort from being reported as closed or failed.
 */
#include "TelnetLink.h"

#include <QTcpSocket>

#include <cstddef>
#include <utility>
#include <libtelnet.h>

namespace {

// Each row names an option, whether this side will enable it, and whether the far end may enable
// it; options not listed are refused, and the -1 row ends the table.
const telnet_telopt_t Options[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

} // namespace

TelnetLink::TelnetLink(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
{
    m_socket->setReadBufferSize(ReadBlockBytes);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        // The telnet state exists only while connected; the handlers below test it to tell an open
        // connection that ended from an attempt that failed.
        m_telnet = telnet_init(Options, &TelnetLink::onEvent, 0, this);
        emit connected();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &TelnetLink::readSocket);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_closing)
            return;
        if (m_telnet) {
            // An open connection ends: here when the socket is already down,
            // else through `disconnected`.
            if (m_socket->state() == QAbstractSocket::UnconnectedState) {
                dropTelnet();
                emit closed();
            }
            return;
        }
        // This is a failure before connecting: the reason is taken first, then abort drops the
        // attempt so that a later open starts from an unconnected socket.
        const QString reason = m_socket->errorString();
        m_socket->abort();
        emit failed(reason);
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_closing || !m_telnet)
            return;
        dropTelnet();
        emit closed();
    });
}

TelnetLink::~TelnetLink()
{
    // Set first so that no socket signal raised during destruction emits closed or failed.
    m_closing = true;
    dropTelnet();
}

void TelnetLink::dropTelnet()
{
    // A handler of `received` may close the link while libtelnet is still
    // walking its buffer: free it once libtelnet has returned.
    if (m_inRecv) {
        m_dropPending = true;
        return;
    }
    if (m_telnet) {
        telnet_free(m_telnet);
        m_telnet = nullptr;
    }
}

void TelnetLink::open(const QString &host, quint16 port)
{
    close();
    m_socket->connectToHost(host, port);
}

void TelnetLink::close()
{
    // m_closing silences the errorOccurred and disconnected handlers while abort runs, so a close
    // asked for here never emits closed.
    m_closing = true;
    m_socket->abort();
    dropTelnet();
    m_closing = false;
}

bool TelnetLink::isOpen() const
{
    // A drop deferred during telnet_recv already counts as closed, so send stops at once.
    return m_telnet && !m_dropPending && m_socket->state() == QAbstractSocket::ConnectedState;
}

void TelnetLink::send(const QByteArray &bytes)
{
    if (isOpen() && !bytes.isEmpty())
        telnet_send(m_telnet, bytes.constData(), size_t(bytes.size()));
}

void TelnetLink::readSocket()
{
    const QByteArray data = m_socket->readAll();
    if (!m_telnet || data.isEmpty())
        return;
    // While telnet_recv runs, onEvent may lead to dropTelnet; m_inRecv makes it defer the free
    // until telnet_recv has returned, which is handled just below.
    m_inRecv = true;
    telnet_recv(m_telnet, data.constData(), size_t(data.size()));
    m_inRecv = false;
    if (m_dropPending) {
        m_dropPending = false;
        dropTelnet();
    }
    // One block per read, however many commands the far end put between its bytes.
    if (!m_data.isEmpty())
        emit received(std::exchange(m_data, {}));
}

void TelnetLink::onEvent(telnet_t *telnet, telnet_event_t *event, void *self)
{
    auto *link = static_cast<TelnetLink *>(self);
    switch (event->type) {
    case TELNET_EV_DATA:
        // Data bytes gather in m_data, and readSocket emits them once telnet_recv is done.
        link->m_data.append(event->data.buffer, qsizetype(event->data.size));
        break;
    case TELNET_EV_SEND:
        // Once a drop is pending, replies that libtelnet still produces are not written.
        if (!link->m_dropPending)
            link->m_socket->write(event->data.buffer, qint64(event->data.size));
        break;
    case TELNET_EV_DO:
        if (event->neg.telopt == TELNET_TELOPT_NAWS) {
            // The window size is sent as two 16-bit big-endian values: 0,80 is a width of 80 and
            // 0,25 a height of 25.
            const unsigned char size[] = {0, 80, 0, 25};
            telnet_subnegotiation(telnet, TELNET_TELOPT_NAWS, reinterpret_cast<const char *>(size), sizeof size);
        }
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_SEND)
            telnet_ttype_is(telnet, "VT100");
        break;
    default:
        break;
    }
}
