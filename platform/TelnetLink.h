#pragma once
// A telnet client over a TCP socket: the protocol (option negotiation, IAC
// escaping) is libtelnet's, the socket Qt's. Data from the far end comes out
// of `received` with the protocol bytes taken off; `send` goes out as it is
// given, with only IAC doubled: a CR stays a bare CR, as an exchange's login
// prompt expects it.
//
// The client lets the far end echo and suppress go-ahead, answers the terminal
// type "VT100" and the window size 80 x 25, and refuses every other option.
//
// A read takes at most ReadBlockBytes from the network and hands its data on
// as one block, after the protocol bytes are taken off: a far end that floods
// the link is held back by TCP itself, and the program keeps answering.

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>

class QTcpSocket;
struct telnet_t;
union telnet_event_t;

class TelnetLink : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 ReadBlockBytes = 32 * 1024;

    explicit TelnetLink(QObject *parent = nullptr);
    ~TelnetLink() override;

    // Drops any connection first. The outcome comes as `connected` or `failed`.
    void open(const QString &host, quint16 port);
    void close();
    bool isOpen() const;

    void send(const QByteArray &bytes);

signals:
    void connected();
    void failed(const QString &reason);
    void received(const QByteArray &data);
    // The far end (or the network) ended an open connection.
    void closed();

private:
    static void onEvent(telnet_t *telnet, telnet_event_t *event, void *self);
    void readSocket();
    void dropTelnet();

    QTcpSocket *m_socket;
    telnet_t *m_telnet = nullptr;
    QByteArray m_data; // the data of the read under way
    bool m_closing = false;
    bool m_inRecv = false;
    bool m_dropPending = false;
};
