// The exchange data monitor over real links: a serial line on a socat pty
// pair standing as COM1, telnet against a loopback server of the test's own,
// and USB through the fake provider; and the monitor opened from a modal
// window stays usable.
#include "TestMain.h"
#include "shared/Application.h"
#include "exchange/CentralPhoneModel.h"
#include "FakeUsb.h"
#include "General.h"
#include "exchange/GetDeviceData.h"
#include "ImageModuleUnit.h"
#include "ModalScript.h"
#include "exchange/PacketCutter.h"
#include "ProgramFixture.h"
#include "Settings.h"
#include "exchange/TerminalView.h"
#include "TestDb.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "Widgets.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto Sys = Settings::Scope::System;

TGetDeviceDataFrm *monitor() { return DeviceDataMonitor(); }
QCheckBox *active() { return child<QCheckBox>(monitor(), u"chkActiveStatus"_qs); }
QLabel *status() { return child<QLabel>(monitor(), u"StatusLabel"_qs); }
QLineEdit *edit(const char *name) { return child<QLineEdit>(monitor(), QLatin1String(name)); }

QStringList listed()
{
    QString text = child<QPlainTextEdit>(monitor(), u"lbDeviceData"_qs)->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// Opens the monitor as the port window does, for the stored kind of port.
void showMonitor(int portType)
{
    SysParams->CentralPhone.PortType = portType;
    if (monitor())
        monitor()->close();
    OpenDeviceDataMonitor(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(monitor()));
}

// Drops telnet commands (IAC …, IAC SB … IAC SE) and undoubles IAC.
QByteArray telnetData(const QByteArray &stream)
{
    QByteArray out;
    for (int i = 0; i < stream.size(); ++i) {
        const auto b = quint8(stream.at(i));
        if (b != 255) {
            out.append(stream.at(i));
            continue;
        }
        const auto cmd = i + 1 < stream.size() ? quint8(stream.at(i + 1)) : 0;
        if (cmd == 255) {
            out.append(stream.at(++i));
        } else if (cmd == 250) {
            i = int(stream.indexOf(QByteArrayLiteral("\xff\xf0"), i + 2)) + 1;
            if (i == 0)
                return out;
        } else {
            i += cmd >= 251 ? 2 : 1;
        }
    }
    return out;
}

// A far end in a thread of its own that writes its bytes as fast as the
// network takes them, then holds the connection open until it is dropped.
class FloodPeer
{
public:
    explicit FloodPeer(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&at), &length) != 0)
            qFatal("flood peer: %s", strerror(errno));
        m_port = ntohs(at.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~FloodPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }
    qsizetype sent() const { return m_sent; }

private:
    bool waitFor(int fd, short what)
    {
        pollfd p{fd, what, 0};
        while (!m_stop) {
            if (::poll(&p, 1, 100) > 0)
                return true;
        }
        return false;
    }
    void run()
    {
        if (!waitFor(m_listener, POLLIN))
            return;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        while (fd >= 0 && m_sent < m_bytes.size() && waitFor(fd, POLLOUT)) {
            const ssize_t n = ::send(fd, m_bytes.constData() + m_sent, size_t(m_bytes.size() - m_sent),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                m_sent += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
        }
        while (!m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_bytes;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qsizetype> m_sent{0};
    std::thread m_thread;
};

void grant(bool change)
{
    CurUser->UserUtils = TFacility();
    CurUser->UserUtils.SystemManagement = {true, change, change, false, false};
}

} // namespace

class TstDeviceData : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_ours;   // the end the monitor opens as COM1
    int m_line = -1;  // the test's own descriptor of that end, opened before the monitor's
    QString m_theirs; // the exchange's end

    // The far end of the network link, for one connection.
    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    QByteArray m_fromMonitor;

    QByteArray commLog()
    {
        QFile log(m_dir.path() + u"/comm.log"_qs);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // What stty says of the line, with what it says on failure. It reads the
    // line through the test's own descriptor: the monitor holds the line
    // exclusively, and only root may open it again by name.
    QString stty()
    {
        QProcess p;
        const int line = m_line;
        p.setChildProcessModifier([line] { ::dup2(line, STDIN_FILENO); });
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"stty"_qs, {u"-a"_qs});
        p.waitForFinished();
        return QString::fromLocal8Bit(p.readAll());
    }

    void listen()
    {
        m_server.close();
        m_fromMonitor.clear();
        delete m_peer;
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        SysParams->CentralPhone.IPAddress = u"127.0.0.1"_qs;
        SysParams->CentralPhone.PortNo = m_server.serverPort();
        SysParams->CentralPhone.UserID = u"adm"_qs;
        SysParams->CentralPhone.Password = u"pw"_qs;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(u"devicedata"_qs);
        ImageModule = new TImageModule;
        ProgramFixture::resetGlobals();
        SysParams = new TSysParams;
        CurUser = new TUsers;
        grant(true);
        qputenv("TIRVANTA_COMM_LOG", (m_dir.path() + u"/comm.log"_qs).toUtf8());
        qputenv("TIRVANTA_TNEMULVT_INI", (m_dir.path() + u"/TNEMULVT.INI"_qs).toUtf8());

        m_ours = m_dir.path() + u"/com1"_qs;
        m_theirs = m_dir.path() + u"/exchange"_qs;
        m_socat.start(u"socat"_qs, {u"pty,raw,echo=0,link="_qs + m_ours, u"pty,raw,echo=0,link="_qs + m_theirs});
        QVERIFY(m_socat.waitForStarted());
        QTRY_VERIFY(QFile::exists(m_ours) && QFile::exists(m_theirs));
        m_line = ::open(QFile::encodeName(m_ours).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY2(m_line >= 0, strerror(errno));
        Settings::writeString(Settings::Scope::User, u"SerialDevice1"_qs, m_ours);

        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *peer = m_server.nextPendingConnection();
            m_peer = peer;
            connect(peer, &QTcpSocket::readyRead, this, [this, peer] {
                if (peer == m_peer)
                    m_fromMonitor += peer->readAll();
            });
            // What a telnet server says first: it will echo and asks for the terminal type.
            m_peer->write(QByteArrayLiteral("\xff\xfb\x01\xff\xfd\x18"));
        });
    }

    void cleanupTestCase()
    {
        if (monitor())
            monitor()->close();
        delete monitor();
        if (m_line >= 0)
            ::close(m_line);
        m_socat.terminate();
        m_socat.waitForFinished();
        ProgramFixture::resetGlobals();
    }

    void init()
    {
        QFile::remove(Settings::filePath(Sys));
        ExchangeLineCutter().PacketBuffer.clear();
        ExchangeLineCutter().EndMarkPos = 1;
        grant(true);
    }

    void showsTheGroupOfTheStoredPort_data()
    {
        QTest::addColumn<int>("portType");
        QTest::addColumn<QString>("group");
        QTest::newRow("serial") << 0 << u"gbCommPort"_qs;
        QTest::newRow("network") << 1 << u"gbLANPort"_qs;
        QTest::newRow("usb") << 2 << u"gbUSBPort"_qs;
    }
    void showsTheGroupOfTheStoredPort()
    {
        QFETCH(int, portType);
        QFETCH(QString, group);
        showMonitor(portType);
        for (const QString &name : {u"gbCommPort"_qs, u"gbLANPort"_qs, u"gbUSBPort"_qs})
            QCOMPARE(child<QGroupBox>(monitor(), name)->isVisible(), name == group);
        QCOMPARE(monitor()->terminal()->isVisible(), portType == 1);
        QCOMPARE(monitor()->layoutDirection(), Qt::LeftToRight);
        if (portType == 1)
            QCOMPARE(status()->text(), u"-"_qs); // never connected yet
        QVERIFY(!active()->isChecked());
        // Shown again: the list and the screen start empty, line wrap on.
        monitor()->DoSomethingWithPacket(u"old"_qs);
        monitor()->terminal()->write("\x1b[?7lold");
        showMonitor(portType);
        QVERIFY(listed().isEmpty());
        QCOMPARE(monitor()->terminal()->lines().join(QString()), QString());
        QVERIFY(monitor()->terminal()->autoWrap());
    }

    void theListKeepsTheNewestLines()
    {
        showMonitor(3);
        for (int i = 1; i <= TGetDeviceDataFrm::MaxLines + 1; ++i)
            monitor()->DoSomethingWithPacket(QString::number(i));
        const QStringList lines = listed();
        QCOMPARE(lines.size(), TGetDeviceDataFrm::MaxLines);
        QCOMPARE(lines.first(), u"2"_qs);
        QCOMPARE(lines.last(), QString::number(TGetDeviceDataFrm::MaxLines + 1));
    }

    // The serial line takes the stored values, or the first ones (COM1, 9600
    // 8N2, hardware flow) when none are stored. (A pty takes no other byte size
    // nor parity than 8 and none: those two stay at their first values here.)
    void serialLineSettings_data()
    {
        QTest::addColumn<QStringList>("stored"); // BaudRate, ByteSize, Parity, StopBit, StreamProtocol
        QTest::addColumn<QStringList>("shown");  // what stty says of the line
        QTest::newRow("first settings") << QStringList()
                                        << QStringList{u"9600"_qs, u"cs8"_qs, u"-parenb"_qs, u"cstopb"_qs,
                                                       u"crtscts"_qs};
        QTest::newRow("stored") << QStringList{u"19200"_qs, u"8"_qs, u"0"_qs, u"0"_qs, u"0"_qs}
                                << QStringList{u"19200"_qs, u"cs8"_qs, u"-parenb"_qs, u"-cstopb"_qs, u"-crtscts"_qs};
    }
    void serialLineSettings()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, shown);
        if (!stored.isEmpty()) {
            Settings::writeInteger(Sys, u"ComPortNo"_qs, 0);
            Settings::writeString(Sys, u"BaudRate"_qs, stored[0]);
            Settings::writeString(Sys, u"ByteSize"_qs, stored[1]);
            Settings::writeInteger(Sys, u"Parity"_qs, stored[2].toInt());
            Settings::writeInteger(Sys, u"StopBit"_qs, stored[3].toInt());
            Settings::writeInteger(Sys, u"StreamProtocol"_qs, stored[4].toInt());
        }
        showMonitor(0);
        active()->setChecked(true);
        QVERIFY(monitor()->serialOpen());
        const QString line = stty();
        const QStringList words = line.split(QRegularExpression(u"[\\s;]+"_qs));
        for (const QString &s : shown)
            QVERIFY2(words.contains(s), qPrintable(s + u" not in "_qs + line));
        monitor()->close();
        QVERIFY(!monitor()->serialOpen());
        QVERIFY(!active()->isChecked());
    }

    // "..." changes this window's serial link only: nothing is stored.
    void ownSerialSetupAppliesToThisLinkOnly()
    {
        showMonitor(0);
        ModalScript script;
        script.add([](QWidget *dialog) {
            auto *baud = child<QComboBox>(dialog, u"cbBaudRate"_qs);
            baud->setCurrentIndex(baud->findText(u"38400"_qs));
            child<QComboBox>(dialog, u"cbStopBit"_qs)->setCurrentIndex(0);
            static_cast<QDialog *>(dialog)->accept();
        });
        child<QPushButton>(monitor(), u"Button1"_qs)->click();
        QVERIFY(script.finished());
        active()->setChecked(true);
        const QString line = stty();
        const QStringList words = line.split(QRegularExpression(u"[\\s;]+"_qs));
        QVERIFY2(words.contains(u"38400"_qs), qPrintable(line));
        QVERIFY2(words.contains(u"-cstopb"_qs), qPrintable(line));
        QVERIFY(!QFile::exists(Settings::filePath(Sys)));
        monitor()->close();
    }

    void serialBytesBecomeLines()
    {
        Settings::writeInteger(Sys, u"ComPortNo"_qs, 0);
        Settings::writeString(Sys, u"BaudRate"_qs, u"9600"_qs);
        Settings::writeString(Sys, u"ByteSize"_qs, u"8"_qs);
        Settings::writeInteger(Sys, u"Parity"_qs, 0);
        Settings::writeInteger(Sys, u"StopBit"_qs, 0);
        Settings::writeInteger(Sys, u"StreamProtocol"_qs, 0);
        showMonitor(0);
        active()->setChecked(true);
        QFile exchange(m_theirs);
        QVERIFY(exchange.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        exchange.write("123\r\n4");
        QTRY_COMPARE(listed(), QStringList{u"123"_qs});
        exchange.write("56\r\r\n\xc7\xd3\xe1\r\nta");
        QTRY_COMPARE(listed(), (QStringList{u"123"_qs, u"456"_qs, u"اسل"_qs}));
        // Closed mid-line and opened again: the tail waits for its end.
        QTRY_COMPARE(ExchangeLineCutter().PacketBuffer, QByteArray("ta"));
        monitor()->close();
        showMonitor(0);
        active()->setChecked(true);
        exchange.write("il\r\n");
        QTRY_COMPARE(listed(), QStringList{u"tail"_qs});
        monitor()->close();
        QVERIFY(commLog().contains("COM1"));
    }

    // A port that cannot be used says why, names what cannot be applied, and
    // is left closed with "Active" unticked.
    void serialPortRefused_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("byteSize");
        QTest::addColumn<int>("stopBit");
        QTest::addColumn<QString>("named");
        QTest::newRow("4 data bits") << QString() << u"4"_qs << 2 << u"4 data bits"_qs;
        QTest::newRow("1.5 stop bits") << QString() << u"8"_qs << 1 << u"1.5 stop bits"_qs;
        QTest::newRow("no such device") << u"/nonexistent/tty"_qs << u"8"_qs << 2 << u"/nonexistent/tty"_qs;
    }
    void serialPortRefused()
    {
        QFETCH(QString, device);
        QFETCH(QString, byteSize);
        QFETCH(int, stopBit);
        QFETCH(QString, named);
        if (!device.isEmpty())
            Settings::writeString(Settings::Scope::User, u"SerialDevice1"_qs, device);
        Settings::writeInteger(Sys, u"ComPortNo"_qs, 0);
        Settings::writeString(Sys, u"BaudRate"_qs, u"9600"_qs);
        Settings::writeString(Sys, u"ByteSize"_qs, byteSize);
        Settings::writeInteger(Sys, u"StopBit"_qs, stopBit);
        showMonitor(0);
        ModalScript script;
        script.add(script.ok());
        active()->setChecked(true);
        Settings::writeString(Settings::Scope::User, u"SerialDevice1"_qs, m_ours);
        QCOMPARE(script.messages.size(), 1);
        QVERIFY2(script.messages[0].text.contains(named), qPrintable(script.messages[0].text));
        QVERIFY(!active()->isChecked());
        QVERIFY(!monitor()->serialOpen());
    }

    void storedBaudThatIsNoNumberIsSaid()
    {
        Settings::writeInteger(Sys, u"ComPortNo"_qs, 0);
        Settings::writeString(Sys, u"BaudRate"_qs, u"fast"_qs);
        Settings::writeString(Sys, u"ByteSize"_qs, u"8"_qs);
        ModalScript script;
        script.add(script.ok());
        showMonitor(0);
        QTRY_COMPARE(script.messages.size(), 1);
        QVERIFY(script.messages[0].text.contains(u"\"fast\""_qs));
        QCOMPARE(monitor()->serialSetup().BaudRate, 9600);
    }

    void networkLoginIsSentRawAfterNegotiation_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("login");
        QTest::newRow("user and password") << u"adm"_qs << QByteArray("adm\rpw\r");
        QTest::newRow("no user") << QString() << QByteArray();
    }
    void networkLoginIsSentRawAfterNegotiation()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, login);
        listen();
        SysParams->CentralPhone.UserID = user;
        showMonitor(1);
        active()->setChecked(true);
        QTRY_COMPARE(status()->text(), u"Connected"_qs);
        QTRY_VERIFY(m_peer);
        // The client agreed to the far end's echo: local echo is off.
        QTRY_VERIFY(m_fromMonitor.contains(QByteArrayLiteral("\xff\xfd\x01")));
        // A key typed after the login marks the end of what the monitor sent by itself.
        QTest::keyClick(monitor()->terminal(), Qt::Key_Z, Qt::NoModifier);
        QTRY_VERIFY(telnetData(m_fromMonitor).endsWith('z'));
        QCOMPARE(telnetData(m_fromMonitor), login + 'z');
        QVERIFY(!commLog().contains("pw"));
        active()->setChecked(false);
        QCOMPARE(status()->text(), u"Not connected"_qs);
    }

    void networkDataIsListedAndShown()
    {
        listen();
        // The terminal takes the options kept for this host.
        QFile ini(m_dir.path() + u"/TNEMULVT.INI"_qs);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[10.0.0.9]\nFontSize=20\n[127.0.0.1]\nFontSize=8\n");
        ini.close();
        showMonitor(1);
        active()->setChecked(true);
        QCOMPARE(monitor()->terminal()->font().pointSize(), 8);
        QTRY_VERIFY(m_peer);
        m_peer->write("Line1\r\nLi");
        m_peer->write("ne2\r\n\x1b[1mX");
        QTRY_COMPARE(listed(), (QStringList{u"Line1"_qs, u"Line2"_qs}));
        QTRY_COMPARE(monitor()->terminal()->lines().mid(0, 3), (QStringList{u"Line1"_qs, u"Line2"_qs, u"X"_qs}));
        monitor()->close();
    }

    // Megabytes as fast as the network carries them, without a line end or
    // in short lines: the program keeps answering while the monitor reads
    // them (a timer in the same loop is never held up for long), and the list
    // and the screen end as the bytes say, nothing that the list keeps lost.
    void floodKeepsTheProgramAnswering_data()
    {
        QTest::addColumn<QByteArray>("flood");
        // 8 MiB: no multiple of 80, so the screen's last row of it is part-filled.
        QByteArray letters(8 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < letters.size(); ++i)
            letters[i] = char('A' + (i * 7 + i / 4096) % 26);
        QTest::newRow("no line end") << letters;
        QByteArray lines;
        for (int i = 0; lines.size() < 2 * 1024 * 1024; ++i)
            lines += QByteArray::number(i).rightJustified(7, '0') + "\r\n";
        QTest::newRow("short lines") << lines;
    }
    void floodKeepsTheProgramAnswering()
    {
#ifdef __SANITIZE_ADDRESS__
        // Every byte costs several times as much under the sanitizers: how
        // long the loop stands still is measured in the plain build.
        QSKIP("timing of the plain build");
#endif
        QFETCH(QByteArray, flood);
        const QByteArray stream = flood + "\r\nEND\r\n";
        FloodPeer peer(stream);
        listen();
        SysParams->CentralPhone.PortNo = peer.port();
        SysParams->CentralPhone.UserID.clear();
        showMonitor(1);
        auto *list = child<QPlainTextEdit>(monitor(), u"lbDeviceData"_qs);
        const auto ended = [list] { return list->document()->lastBlock().text() == u"END"_qs; };

        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longestGap = 0;
        int ticks = 0;
        int lateTicks = 0; // more than 100 ms after the one before
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            longestGap = qMax(longestGap, now - last);
            ++ticks;
            lateTicks += now - last > 100 ? 1 : 0;
            last = now;
        });
        clock.start();
        tick.start();
        active()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 300000);
        tick.stop();
        qInfo("%lld bytes read in %lld ms; the longest turn of the loop %lld ms; "
              "%d of %d ticks over 100 ms after the one before",
              qlonglong(peer.sent()), qlonglong(clock.elapsed()), qlonglong(longestGap), lateTicks, ticks);
        // Generous for a loaded machine; a block read whole held the loop for seconds.
        QVERIFY2(longestGap < 1500, qPrintable(QStringLiteral("the loop stood still for %1 ms").arg(longestGap)));

        // What the Part's cutting gives, line by line: a line longer than the
        // longest kept goes in pieces, and the list keeps its newest lines.
        QStringList cut;
        QStringList rows; // and the screen: rows of 80, a fresh one after each CR LF
        QList<QByteArray> parts = stream.split('\n');
        parts.removeLast(); // after the last CR LF
        for (QByteArray part : parts) {
            part.chop(1); // the CR
            qsizetype at = 0;
            for (; part.size() - at >= PacketCutter::MaxLineBytes; at += PacketCutter::MaxLineBytes)
                cut << QString::fromLatin1(part.mid(at, PacketCutter::MaxLineBytes));
            cut << QString::fromLatin1(part.mid(at));
        }
        for (QByteArray part : parts) {
            part.chop(1);
            rows << QString::fromLatin1(part.left(TerminalView::Cols));
            for (qsizetype at = TerminalView::Cols; at < part.size(); at += TerminalView::Cols)
                rows << QString::fromLatin1(part.mid(at, TerminalView::Cols));
        }
        rows << QString();
        QCOMPARE(listed(), cut.mid(qMax(qsizetype(0), cut.size() - TGetDeviceDataFrm::MaxLines)));
        QCOMPARE(monitor()->terminal()->lines(), rows.mid(rows.size() - TerminalView::Rows - TerminalView::BackRows));
        active()->setChecked(false);
    }

    // Keys reach the exchange only for a user who may change system settings.
    void typedKeysFollowTheRights()
    {
        listen();
        SysParams->CentralPhone.UserID.clear();
        showMonitor(1);
        active()->setChecked(true);
        QTRY_VERIFY(m_peer);
        QTRY_COMPARE(status()->text(), u"Connected"_qs);
        grant(false);
        QTest::keyClick(monitor()->terminal(), Qt::Key_A);
        grant(true);
        QTest::keyClick(monitor()->terminal(), Qt::Key_B);
        QTest::keyClick(monitor()->terminal(), Qt::Key_Return);
        QTRY_VERIFY(telnetData(m_fromMonitor).endsWith('\r'));
        QCOMPARE(telnetData(m_fromMonitor), QByteArray("b\r"));
        // No local echo: nothing typed shows on the screen.
        QCOMPARE(monitor()->terminal()->lines().join(QString()), QString());
        monitor()->close();
    }

    void networkLinkNotMade_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("portOpen");
        QTest::newRow("empty address") << QString() << true;
        QTest::newRow("closed port") << u"127.0.0.1"_qs << false;
    }
    void networkLinkNotMade()
    {
        QFETCH(QString, address);
        QFETCH(bool, portOpen);
        listen();
        SysParams->CentralPhone.IPAddress = address;
        if (!portOpen)
            m_server.close();
        showMonitor(1);
        active()->setChecked(true);
        QTRY_COMPARE(status()->text(), u"Not connected"_qs);
        QVERIFY(!active()->isChecked());
        QVERIFY(monitor()->terminal()->lines().join(QString()).startsWith(u"Connection failed: "_qs));
        QVERIFY(!m_peer);
        QVERIFY(m_fromMonitor.isEmpty());
    }

    // A refused connection's reason comes in the user's language (Qt's own
    // Persian texts): the terminal shows it whole, as the log has it.
    void refusedReasonShowsWhole()
    {
        QVERIFY(LoadQtTranslations());
        listen();
        m_server.close();
        showMonitor(1);
        active()->setChecked(true);
        QTRY_COMPARE(status()->text(), u"Not connected"_qs);
        const QString shown = monitor()->terminal()->lines().join(QString()).trimmed();
        QVERIFY2(shown.startsWith(u"Connection failed: "_qs), qPrintable(shown));
        const QString reason = shown.mid(19);
        QVERIFY2(std::any_of(reason.begin(), reason.end(), [](QChar c) { return c.unicode() > 0xff; }),
                 qPrintable(reason)); // a Persian reason, or this proves nothing
        QVERIFY(!reason.contains(u'?'));
        QVERIFY(QString::fromUtf8(commLog()).contains(u"Connection failed: "_qs + reason));
    }

    // On an office screen of 1280 × 800 the monitor opens whole inside the
    // free area, its terminal 80 × 25 cells; a host's larger letters are made
    // smaller until the window fits.
    void fitsTheScreen_data()
    {
        QTest::addColumn<int>("portType");
        QTest::addColumn<int>("hostFontSize"); // 0: no options for the host
        QTest::newRow("serial") << 0 << 0;
        QTest::newRow("network") << 1 << 0;
        QTest::newRow("network, host letters of 20 points") << 1 << 20;
    }
    void fitsTheScreen()
    {
        QFETCH(int, portType);
        QFETCH(int, hostFontSize);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(area.size(), QSize(1280, 800));
        QFile ini(m_dir.path() + u"/TNEMULVT.INI"_qs);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        if (hostFontSize)
            ini.write(QStringLiteral("[127.0.0.1]\nFontSize=%1\n").arg(hostFontSize).toLatin1());
        ini.close();
        listen();
        if (monitor())
            monitor()->close();
        delete monitor(); // made anew: where it first opens counts
        SysParams->CentralPhone.PortType = portType;
        OpenDeviceDataMonitor(nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(monitor()));
        if (portType == 1) {
            active()->setChecked(true);
            QTRY_COMPARE(status()->text(), u"Connected"_qs);
        }
        const QRect outer = monitor()->frameGeometry();
        QVERIFY2(area.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(outer.x()).arg(outer.y())
                                                     .arg(outer.width()).arg(outer.height())));
        TerminalView *terminal = monitor()->terminal();
        QCOMPARE(terminal->isVisible(), portType == 1);
        if (portType == 1) {
            const QFontMetrics fm(terminal->viewport()->font());
            QVERIFY(terminal->viewport()->height() >= TerminalView::Rows * fm.height());
            QVERIFY(terminal->viewport()->width() >= TerminalView::Cols * fm.horizontalAdvance(u'M'));
            if (hostFontSize)
                QVERIFY(terminal->font().pointSize() < hostFontSize);
        }
        monitor()->close();
        QFile::remove(ini.fileName());
    }

    void farEndClosing()
    {
        listen();
        showMonitor(1);
        active()->setChecked(true);
        QTRY_COMPARE(status()->text(), u"Connected"_qs);
        QTRY_VERIFY(m_peer);
        m_peer->close();
        QTRY_COMPARE(status()->text(), u"Not connected"_qs);
        QVERIFY(!active()->isChecked());
    }

    void editingTheAddressOrPortDropsThePassword_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("address") << u"EditIPAddress"_qs;
        QTest::newRow("port") << u"EditLANPortNo"_qs;
    }
    void editingTheAddressOrPortDropsThePassword()
    {
        QFETCH(QString, box);
        listen();
        showMonitor(1);
        QCOMPARE(edit("EditLANPassword")->text(), u"pw"_qs);
        QTest::keyClick(child<QLineEdit>(monitor(), box), Qt::Key_1);
        QCOMPARE(edit("EditLANPassword")->text(), QString());
        // The user name stays; only the password is tied to the stored host.
        QCOMPARE(edit("EditLANUsername")->text(), u"adm"_qs);
    }

    void usbIsOpenedAndClosedWithActive()
    {
        FakeUsb usb({FakeUsb::device(0x1234, 0x5678, {0x81, 0x83}, {0x02})});
        Settings::writeInteger(Sys, u"USBDevice"_qs, 0);
        Settings::writeInteger(Sys, u"USBPipeIn"_qs, 1);
        Settings::writeInteger(Sys, u"USBPipeOut"_qs, 0);
        showMonitor(2);
        auto *pipeIn = child<QComboBox>(monitor(), u"ePipeIn"_qs);
        QCOMPARE(child<QComboBox>(monitor(), u"nrDeviceList"_qs)->currentIndex(), 0);
        QCOMPARE(pipeIn->count(), 2);
        QCOMPARE(pipeIn->currentIndex(), 1);
        QCOMPARE(child<QComboBox>(monitor(), u"ePipeOut"_qs)->currentIndex(), 0);
        active()->setChecked(true);
        QCOMPARE(usb.openCalls, QList<int>{0});
        monitor()->close();
        QCOMPARE(usb.closeCalls, 1);

        usb.refuseOpen = true;
        showMonitor(2);
        ModalScript script;
        script.add(script.ok());
        active()->setChecked(true);
        QCOMPARE(script.messages.size(), 1);
        QVERIFY(!active()->isChecked());
    }

    // Opened from the modal layout editor, the monitor takes clicks while the
    // editor waits; a window of no relation to the editor does not.
    void usableWhileAModalOpenerWaits()
    {
        if (monitor())
            monitor()->close();
        delete monitor();
        SysParams->CentralPhone.PortType = 3; // no link: "Active" only ticks
        TCentralPhoneModelFrm editor;
        QCheckBox stranger(u"stranger"_qs);
        stranger.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stranger));
        const auto click = [](QWidget *w) {
            QWindow *window = w->window()->windowHandle();
            QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(w->mapToGlobal(w->rect().center())));
        };
        bool monitorTicked = false;
        bool strangerTicked = true;
        QTimer::singleShot(0, &editor, [&] {
            child<QAction>(&editor, u"GetDeviceDataAction"_qs)->trigger();
            if (QTest::qWaitForWindowExposed(monitor())) {
                click(active());
                click(&stranger);
                monitorTicked = active()->isChecked();
                strangerTicked = stranger.isChecked();
            }
            editor.reject();
        });
        editor.exec();
        QVERIFY(monitorTicked);
        QVERIFY(!strangerTicked);
        QVERIFY(monitor()->isVisible());
        monitor()->close();
    }
};

// The offscreen screen is the size of a common office screen, 1280 × 800.
int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TIRVANTA_SOURCE_DIR "/tests/data/screen-1280x800.json");
    QApplication app(argc, argv);
    TestEnvironment::watchModals();
    TstDeviceData test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_devicedata.moc"
