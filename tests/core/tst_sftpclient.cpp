// The SFTP client against a real OpenSSH server on 127.0.0.1: each cipher the
// program must speak, the host-key check (new, accepted, declined, changed)
// and the failures it must report without leaving a file behind.
#include "TestMain.h"
#include "SftpClient.h"
#include "SshServer.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// Shares one SSH server, one temporary folder and one random payload across all test functions.
// initTestCase puts the payload on the server and starts it. init deletes the known_hosts file
// before each function, so every test begins with no stored host key.
class TestSftpClient : public QObject
{
    Q_OBJECT

    SshServer server;
    QTemporaryDir local;
    // Random bytes, so a lost, repeated or reordered chunk fails the byte-for-byte comparison
    // after a download.
    QByteArray payload;

    QString knownHosts() const { return local.filePath(QStringLiteral("known_hosts")); }

    // A client that accepts a new key and counts the questions.
    struct Client
    {
        SftpClient sftp;
        int asked = 0;
        QString shown;
        // accept is what the host-key question answers. asked and shown record how often it was
        // put and which fingerprint it carried.
        Client(const QString &knownHosts, bool accept = true)
        {
            sftp.setKnownHostsFile(knownHosts);
            // The lambda captures this, so a Client stays where it was built; a copy's callback
            // would still count into the original.
            sftp.confirmUnknownKey = [this, accept](const QString &, int, const QString &fingerprint) {
                ++asked;
                shown = fingerprint;
                return accept;
            };
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        const QString reason = SshServer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        // 300 * 1024 + 17 = 307,217 bytes.
        payload.resize(300 * 1024 + 17); // several reads, not a multiple of the block
        for (char &c : payload)
            c = char(QRandomGenerator::global()->bounded(256));
        // The file is placed before the first start, and every later test downloads this same
        // copy.
        QVERIFY(server.putFile(QStringLiteral("rec/call.wav"), payload));
        QVERIFY2(server.start(), qPrintable(server.error()));
    }

    void init() { QFile::remove(knownHosts()); }

    void downloadsWithEveryCipher_data()
    {
        QTest::addColumn<QString>("ciphers");
        QTest::newRow("aes256-cbc only") << QStringLiteral("aes256-cbc");
        QTest::newRow("3des-cbc only") << QStringLiteral("3des-cbc");
        QTest::newRow("modern only") << QStringLiteral("chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-ctr");
    }
    void downloadsWithEveryCipher()
    {
        QFETCH(QString, ciphers);
        // Only the listed ciphers are passed to the server, so the download succeeds only if the
        // client speaks one of them.
        QVERIFY2(server.start(ciphers), qPrintable(server.error()));
        Client c(knownHosts());
        const QString target = local.filePath(QStringLiteral("call.wav"));
        QVERIFY2(c.sftp.logon(QStringLiteral("127.0.0.1"), server.port(), SshServer::User, SshServer::Password),
                 qPrintable(c.sftp.errorString()));
        QVERIFY2(c.sftp.download(server.root() + QStringLiteral("/rec/call.wav"), target), qPrintable(c.sftp.errorString()));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == payload);
        // The masked permissions must be empty: the downloaded file may not be readable by group
        // or others.
        QCOMPARE(f.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    void hostKeyIsAskedOnceThenKnown()
    {
        QVERIFY(server.start());
        Client first(knownHosts());
        QVERIFY2(first.sftp.logon(QStringLiteral("127.0.0.1"), server.port(), SshServer::User, SshServer::Password),
                 qPrintable(first.sftp.errorString()));
        // An empty known_hosts means the key is new, so the question is put exactly once and shows
        // the server's own fingerprint.
        QCOMPARE(first.asked, 1);
        QCOMPARE(first.shown, server.fingerprint());
        first.sftp.close();
        // Exact equality also rules out execute bits and any group or other access on the stored
        // key file.
        QVERIFY(QFile(knownHosts()).permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));

        Client again(knownHosts());
        QVERIFY(again.sftp.logon(QStringLiteral("127.0.0.1"), server.port(), SshServer::User, SshServer::Password));
        // The key stored by the first client is found, so no question is put.
        QCOMPARE(again.asked, 0);
    }

    void declinedKeyStopsAndIsNotStored()
    {
        QVERIFY(server.start());
        Client c(knownHosts(), false);
        // The count is taken before this logon, so any increase would belong to this attempt
        // alone.
        const int accepted = int(server.log().count(QStringLiteral("Accepted password")));
        QVERIFY(!c.sftp.logon(QStringLiteral("127.0.0.1"), server.port(), SshServer::User, SshServer::Password));
        QCOMPARE(c.sftp.failure(), SftpClient::Failure::HostKeyDeclined);
        QVERIFY(!c.sftp.connected());
        QCOMPARE(int(server.log().count(QStringLiteral("Accepted password"))), accepted); // no password was sent
        Client next(knownHosts());
        QVERIFY(next.sftp.logon(QStringLiteral("127.0.0.1"), server.port(), SshServer::User, SshServer::Password));
        // A declined key was not written, so the next client is asked again.
        QCOMPARE(next.asked, 1);
    }

    void changedKeyIsRefused()
    {
        QVERIFY(server.start());
        Client c(knownHosts());
        QVERIFY(c.sftp.logon(QStringLiteral("127.0.0.1"), server.port(), SshServer::User, SshServer::Password));
        c.sftp.close();
        QVERIFY(server.newHostKey());
        QVERIFY(server.start());
        const int accepted = int(server.log().count(QStringLiteral("Accepted password")));
        Client later(knownHosts());
        QVERIFY(!later.sftp.logon(QStringLiteral("127.0.0.1"), server.port(), SshServer::User, SshServer::Password));
        QCOMPARE(later.sftp.failure(), SftpClient::Failure::HostKeyChanged);
        // A changed key is refused outright; the user is never offered to accept it.
        QCOMPARE(later.asked, 0);
        QCOMPARE(int(server.log().count(QStringLiteral("Accepted password"))), accepted);
    }

    void silentServersTimeOut()
    {
        // A peer that never greets, and an SFTP server that never answers:
        // the client gives up instead of holding the window for ever.
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        Client greeted(knownHosts());
        greeted.sftp.setTimeout(2);
        // The listener accepts the TCP connection but never sends an SSH greeting, so the failure
        // is a Connect failure, not a Logon failure.
        QVERIFY(!greeted.sftp.logon(QStringLiteral("127.0.0.1"), mute.serverPort(), SshServer::User, SshServer::Password));
        QCOMPARE(greeted.sftp.failure(), SftpClient::Failure::Connect);

        // An SFTP server that reads and never answers, and ends with the connection.
        QVERIFY2(server.start({}, QStringLiteral("/bin/cat >/dev/null")), qPrintable(server.error()));
        Client c(knownHosts());
        c.sftp.setTimeout(2);
        const QString target = local.filePath(QStringLiteral("stalled.wav"));
        // SSH itself still works here; only the SFTP side is replaced by a command that never
        // replies.
        QVERIFY(c.sftp.logon(QStringLiteral("127.0.0.1"), server.port(), SshServer::User, SshServer::Password));
        QVERIFY(!c.sftp.download(server.root() + QStringLiteral("/rec/call.wav"), target));
        QCOMPARE(c.sftp.failure(), SftpClient::Failure::Download);
        QVERIFY(!c.sftp.connected());
        // A stalled download must not leave a partial file at the target.
        QVERIFY(!QFile::exists(target));
    }

    void failuresSayWhyAndLeaveNoFile_data()
    {
        QTest::addColumn<int>("port");        // 0: the server's
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<int>("failure");
        const QString file = QStringLiteral("/rec/call.wav");
        QTest::newRow("wrong password") << 0 << QStringLiteral("not-it") << file << int(SftpClient::Failure::Logon);
        QTest::newRow("missing file") << 0 << SshServer::Password << QStringLiteral("/rec/none.wav")
                                      << int(SftpClient::Failure::Download);
        QTest::newRow("a folder") << 0 << SshServer::Password << QStringLiteral("/rec") << int(SftpClient::Failure::Download);
        QTest::newRow("nobody listens") << -1 << SshServer::Password << file << int(SftpClient::Failure::Connect);
        // 65536 is one past the largest TCP port, so the client fails while setting its options,
        // before any connection.
        QTest::newRow("port out of range") << 65536 << SshServer::Password << file << int(SftpClient::Failure::Options);
    }
    void failuresSayWhyAndLeaveNoFile()
    {
        QFETCH(int, port);
        QFETCH(QString, password);
        QFETCH(QString, remote);
        QFETCH(int, failure);
        QVERIFY(server.start());
        // other is destroyed at the end of this block, before the logon, so the port was just in
        // use and now nobody listens on it.
        if (port == -1) { // a port just given up
            SshServer other;
            QVERIFY(other.start());
            port = other.port();
        } else if (port == 0) {
            port = server.port();
        }
        Client c(knownHosts());
        const QString target = local.filePath(QStringLiteral("failed.wav"));
        QFile::remove(target);
        // && means download runs only after a successful logon, so failure() reports the first
        // step that failed.
        const bool ok = c.sftp.logon(QStringLiteral("127.0.0.1"), port, SshServer::User, password)
                        && c.sftp.download(server.root() + remote, target);
        QVERIFY(!ok);
        QCOMPARE(int(c.sftp.failure()), failure);
        QVERIFY(!c.sftp.errorString().isEmpty());
        // The error text must not repeat the password, for example "not-it" in the wrong-password
        // row.
        QVERIFY(!c.sftp.errorString().contains(password));
        QVERIFY(!c.sftp.connected());
        // No failure, at any step, may leave a file at the target.
        QVERIFY(!QFile::exists(target));
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TestSftpClient)
#include "tst_sftpclient.moc"
