#pragma once
// A small SFTP client over libssh: connects with a fixed, checked set of
// options (no configuration files read, a time-out on connecting and reading),
// checks the server's host key against a known-hosts file of the program's
// own, signs in with a password and copies one remote file to a local file.
//
// Host keys: a key stored for the host lets the session go on; a key never
// seen is handed to `confirmUnknownKey` (its SHA-256 fingerprint) and stored
// only when that answers true; a key that differs from the stored one is
// refused. Error texts are libssh's own, never holding the password.

#include <QString>

#include <functional>
#include <memory>

struct ssh_session_struct;

class SftpClient
{
public:
    // Modern ciphers first; the two older ones stay on offer so that a server
    // configured only for them still works.
    static const char *const Ciphers;
    static constexpr long DefaultTimeoutSeconds = 30;

    enum class Failure { None, Options, Connect, HostKeyChanged, HostKeyDeclined, HostKeyStore, Logon, Download, Stopped };

    SftpClient();
    ~SftpClient();
    SftpClient(const SftpClient &) = delete;
    SftpClient &operator=(const SftpClient &) = delete;

    // The known-hosts file read and written; required before logon.
    void setKnownHostsFile(const QString &path) { m_knownHosts = path; }
    void setTimeout(long seconds) { m_timeout = seconds; }
    // Asked with the host and the fingerprint ("SHA256:…") of a key never seen.
    std::function<bool(const QString &host, int port, const QString &fingerprint)> confirmUnknownKey;
    // After each piece of a download: the bytes arrived and the file's size
    // (-1 when the server does not say). False stops the download, which then
    // fails as Stopped.
    std::function<bool(qint64 done, qint64 total)> progress;

    // Connects, checks the host key and signs in. False on any failure, with
    // failure() and errorString() saying why; the connection is closed then.
    bool logon(const QString &host, int port, const QString &user, const QString &password);
    // Copies the remote file to `localFile` (replacing it). Nothing is left at
    // `localFile` unless the whole file arrived.
    bool download(const QString &remoteFile, const QString &localFile);
    // Closes the connection; safe to call at any time, more than once.
    void close();
    bool connected() const { return m_session != nullptr; }

    Failure failure() const { return m_failure; }
    QString errorString() const { return m_error; }
    // The fingerprint of the host key seen by the last logon ("" before one).
    QString fingerprint() const { return m_fingerprint; }

private:
    bool fail(Failure kind, const QString &text);
    bool failWithLibraryText(Failure kind);
    bool checkHostKey(const QString &host, int port);

    class Watchdog;
    ssh_session_struct *m_session = nullptr;
    std::unique_ptr<Watchdog> m_watchdog;
    QString m_knownHosts;
    long m_timeout = DefaultTimeoutSeconds;
    Failure m_failure = Failure::None;
    QString m_error;
    QString m_fingerprint;
};
