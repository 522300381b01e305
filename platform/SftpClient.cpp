/*
 * Downloads one file over SFTP, guarding the blocking libssh calls with a time-out thread. logon()
 * must succeed before download(). It closes any earlier session, sets and checks every option and
 * connects. It then verifies the host key, asking confirmUnknownKey and storing a key that is
 * accepted, and sends the password under the watchdog. download() opens SFTP objects on that
 * session for one file, streams the file into a QSaveFile and releases the objects, leaving the
 * session open. Every failure goes through fail(), which records the kind and text and closes the
 * session.
 */
#include "SftpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <fcntl.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

const char *const SftpClient::Ciphers =
    "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-gcm@openssh.com,"
    "aes256-ctr,aes192-ctr,aes128-ctr,aes256-cbc,3des-cbc";

namespace {

struct KeyFree { void operator()(ssh_key k) const { ssh_key_free(k); } };

// Overwrites a secret's bytes before they are given back.
struct Wiped
{
    QByteArray bytes;
    ~Wiped() { bytes.fill('\0'); }
};

} // namespace

// libssh's blocking SFTP calls wait for the server without a time limit. Each
// such call is watched: past the time-out, the watchdog shuts the socket down,
// which ends the waiting call with an error on the caller's own thread. The
// watchdog touches nothing of libssh but the socket.
class SftpClient::Watchdog
{
public:
    // m_thread is the last member, so the mutex, condition variable and flags are built before the
    // thread's loop first reads them.
    Watchdog() : m_thread([this] { loop(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_one();
        // Joining here keeps the thread from outliving the members it uses; a pending deadline is
        // abandoned, because the woken loop checks m_quit before anything else.
        m_thread.join();
    }
    void arm(int fd, long seconds)
    {
        {
            std::lock_guard lock(m_mutex);
            m_fd = fd;
            m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            // A negative descriptor, as ssh_get_fd gives when the session has no socket, leaves
            // the watchdog unarmed.
            m_armed = fd >= 0;
        }
        m_wake.notify_one();
    }
    void disarm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
    }
    bool fired()
    {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        // Arming again or disarming wakes the wait early. The time-out result alone is not
        // trusted: the socket is shut only if the watchdog is still armed and the deadline has
        // truly passed.
        while (!m_quit) {
            if (!m_armed) {
                m_wake.wait(lock);
            } else if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed
                       && std::chrono::steady_clock::now() >= m_deadline) {
                ::shutdown(m_fd, SHUT_RDWR);
                // Stays true for the rest of this watchdog's life; logon builds a new watchdog, so
                // it speaks only for the current connection.
                m_fired = true;
                m_armed = false;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_fd = -1;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_fired = false;
    bool m_quit = false;
    std::thread m_thread;
};

SftpClient::SftpClient() = default;

SftpClient::~SftpClient()
{
    close();
}

bool SftpClient::fail(Failure kind, const QString &text)
{
    m_failure = kind;
    m_error = text;
    // Closing here leaves the client disconnected after every failed call; close() does not touch
    // m_failure or m_error.
    close();
    return false;
}

bool SftpClient::failWithLibraryText(Failure kind)
{
    // The library text is read before fail() frees the session. A fired watchdog replaces it,
    // since the error libssh reports then comes from the shut socket.
    QString text = m_session ? QString::fromUtf8(ssh_get_error(m_session)) : QString();
    if (m_watchdog && m_watchdog->fired())
        text = QStringLiteral("The server did not answer within %1 seconds").arg(m_timeout);
    if (text.isEmpty())
        text = QStringLiteral("SFTP error");
    return fail(kind, text);
}

bool SftpClient::logon(const QString &host, int port, const QString &user, const QString &password)
{
    close();
    m_failure = Failure::None;
    m_error.clear();
    m_fingerprint.clear();
    if (port < 1 || port > 65535)
        return fail(Failure::Options, QStringLiteral("Port %1 is out of range").arg(port));
    if (m_knownHosts.isEmpty())
        return fail(Failure::Options, QStringLiteral("No known-hosts file"));
    m_session = ssh_new();
    if (!m_session)
        return fail(Failure::Options, QStringLiteral("Cannot create an SSH session"));

    const QByteArray hostBytes = host.toUtf8();
    const QByteArray userBytes = user.toUtf8();
    const QByteArray knownHosts = QFile::encodeName(m_knownHosts);
    const unsigned int portValue = unsigned(port);
    const long timeout = m_timeout;
    // With processConfig false, libssh reads no SSH configuration files that could change these
    // options.
    const bool processConfig = false;
    const int verbosity = SSH_LOG_NOLOG;
    // Every option is checked: libssh keeps its default when it refuses a value
    // (an unknown cipher name, say), which must not pass unnoticed.
    struct Option { ssh_options_e name; const void *value; const char *what; };
    // The user and the global known-hosts options both point at the one file, so no other
    // known-hosts file is consulted. The values point into locals that live until the loop is
    // done.
    const Option options[] = {
        {SSH_OPTIONS_LOG_VERBOSITY, &verbosity, "log level"},
        {SSH_OPTIONS_PROCESS_CONFIG, &processConfig, "configuration files"},
        {SSH_OPTIONS_HOST, hostBytes.constData(), "host"},
        {SSH_OPTIONS_PORT, &portValue, "port"},
        {SSH_OPTIONS_USER, userBytes.constData(), "user"},
        {SSH_OPTIONS_TIMEOUT, &timeout, "time-out"},
        {SSH_OPTIONS_CIPHERS_C_S, Ciphers, "ciphers"},
        {SSH_OPTIONS_CIPHERS_S_C, Ciphers, "ciphers"},
        {SSH_OPTIONS_COMPRESSION, "no", "compression"},
        {SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData(), "known-hosts file"},
        {SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.constData(), "known-hosts file"},
    };
    for (const Option &o : options) {
        if (ssh_options_set(m_session, o.name, o.value) != SSH_OK)
            return fail(Failure::Options, QStringLiteral("SSH option refused: %1").arg(QLatin1String(o.what)));
    }

    // Connecting is bounded by the time-out option; the watchdog guards only the later calls.
    if (ssh_connect(m_session) != SSH_OK)
        return failWithLibraryText(Failure::Connect);
    // The host key is checked before the password is sent, so the password never goes to a server
    // that failed the check.
    if (!checkHostKey(host, port))
        return false;

    Wiped secret{password.toUtf8()};
    m_watchdog = std::make_unique<Watchdog>();
    m_watchdog->arm(ssh_get_fd(m_session), m_timeout);
    // A null user makes libssh use the user set in the options.
    const int answer = ssh_userauth_password(m_session, nullptr, secret.bytes.constData());
    m_watchdog->disarm();
    if (answer != SSH_AUTH_SUCCESS)
        return failWithLibraryText(Failure::Logon);
    return true;
}

bool SftpClient::checkHostKey(const QString &host, int port)
{
    ssh_key raw = nullptr;
    if (ssh_get_server_publickey(m_session, &raw) != SSH_OK)
        return failWithLibraryText(Failure::Connect);
    std::unique_ptr<ssh_key_struct, KeyFree> key(raw);
    unsigned char *hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key.get(), SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != 0)
        return failWithLibraryText(Failure::Connect);
    char *text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    // Stored before the verdict, so fingerprint() shows the key even when it is refused or
    // declined.
    m_fingerprint = QString::fromLatin1(text);
    ssh_string_free_char(text);

    switch (ssh_session_is_known_server(m_session)) {
    case SSH_KNOWN_HOSTS_OK:
        return true;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER: // a key of another kind was stored: as good as changed
        return fail(Failure::HostKeyChanged, QStringLiteral("The host key of %1 differs from the stored one").arg(host));
    case SSH_KNOWN_HOSTS_NOT_FOUND: // no file yet
    case SSH_KNOWN_HOSTS_UNKNOWN:
        break;
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        return failWithLibraryText(Failure::HostKeyStore);
    }
    // Having no callback counts as a refusal.
    if (!confirmUnknownKey || !confirmUnknownKey(host, port, m_fingerprint))
        return fail(Failure::HostKeyDeclined, QStringLiteral("The host key of %1 was not accepted").arg(host));
    const QFileInfo file(m_knownHosts);
    if (!QDir().mkpath(file.absolutePath()) || ssh_session_update_known_hosts(m_session) != SSH_OK)
        return failWithLibraryText(Failure::HostKeyStore);
    QFile::setPermissions(m_knownHosts, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool SftpClient::download(const QString &remoteFile, const QString &localFile)
{
    // Both are non-null only after a successful logon and until close().
    if (!m_session || !m_watchdog)
        return fail(Failure::Download, QStringLiteral("Not connected"));
    // Every call that waits for the server is watched.
    const auto watched = [this](auto call) {
        m_watchdog->arm(ssh_get_fd(m_session), m_timeout);
        const auto result = call();
        m_watchdog->disarm();
        return result;
    };
    sftp_session sftp = watched([&] { return sftp_new(m_session); });
    sftp_file remote = nullptr;
    // The SFTP objects go before the session they live on.
    const auto release = [&] {
        if (remote)
            watched([&] { return sftp_close(remote); });
        // sftp_free returns nothing, so it is wrapped to give watched() a value.
        if (sftp)
            watched([&] { sftp_free(sftp); return 0; });
        remote = nullptr;
        sftp = nullptr;
    };
    const auto libraryFailure = [&] {
        // The error text is taken before release() and fail() end the objects and the session it
        // belongs to.
        QString text = QString::fromUtf8(ssh_get_error(m_session));
        if (m_watchdog->fired())
            text = QStringLiteral("The server did not answer within %1 seconds").arg(m_timeout);
        release();
        return fail(Failure::Download, text.isEmpty() ? QStringLiteral("SFTP error") : text);
    };
    if (!sftp || watched([&] { return sftp_init(sftp); }) != SSH_OK)
        return libraryFailure();
    remote = watched([&] { return sftp_open(sftp, remoteFile.toUtf8().constData(), O_RDONLY, 0); });
    if (!remote)
        return libraryFailure();

    // Written beside the target and put in its place only once complete, so a
    // broken transfer never leaves a partial file to be played.
    QSaveFile out(localFile);
    if (!out.open(QIODevice::WriteOnly)) {
        release();
        return fail(Failure::Download, out.errorString());
    }
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qint64 total = -1;
    // The size is asked for only when progress is set; a server that leaves it out keeps total at
    // -1.
    if (progress) {
        if (sftp_attributes attributes = watched([&] { return sftp_fstat(remote); })) {
            if (attributes->flags & SSH_FILEXFER_ATTR_SIZE)
                total = qint64(attributes->size);
            sftp_attributes_free(attributes);
        }
    }
    qint64 done = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        // Progress is asked before each read, the first time with done 0. For example, a 150 KiB
        // file read in full 64 KiB pieces gives done 0, 65536, 131072 and 153600, the last just
        // before the read that returns 0.
        if (progress && !progress(done, total)) {
            out.cancelWriting();
            release();
            return fail(Failure::Stopped, QStringLiteral("The download was stopped"));
        }
        const ssize_t n = watched([&] { return sftp_read(remote, buffer.data(), size_t(buffer.size())); });
        if (n < 0) {
            out.cancelWriting();
            return libraryFailure();
        }
        // A read of 0 bytes is the end of the file.
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n) {
            out.cancelWriting();
            release();
            return fail(Failure::Download, out.errorString());
        }
        done += n;
    }
    // Only the SFTP objects are released; the session stays open for a further download.
    release();
    if (!out.commit())
        return fail(Failure::Download, out.errorString());
    return true;
}

void SftpClient::close()
{
    if (!m_session)
        return;
    // A server that stopped answering must not hold the goodbye either.
    if (m_watchdog)
        m_watchdog->arm(ssh_get_fd(m_session), 2);
    ssh_disconnect(m_session);
    ssh_free(m_session);
    m_session = nullptr;
    m_watchdog.reset();
}
