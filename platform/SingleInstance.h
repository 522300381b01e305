#pragma once
// One running copy of the program per user: the copy that runs answers on a
// local socket named after the application title and the user. A later start
// probes that socket first; when a copy answers it asks it to come to the
// front and ends. A socket file left behind by a copy that crashed answers
// nothing and is replaced.
//
// The socket lives in the user's runtime folder ($XDG_RUNTIME_DIR, private to
// the user) when there is one, else in the temporary folder; either way it is
// created for the user's own access only. Its name is a short hash of the
// title and the user: a socket's whole path must fit in 107 bytes.

#include <QLocalServer>
#include <QObject>
#include <QString>

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &title, QObject *parent = nullptr);

    // The socket's full name for this title and user.
    static QString serverName(const QString &title);

    // True when a running copy answers.
    bool anotherRunning() const;
    // Asks the running copy to show its window; false when none answered.
    bool activateOther() const;
    // Starts answering later starts. Replaces a stale socket; false when the
    // name is held by a copy that answers or cannot be taken.
    bool listen();
    bool isListening() const { return m_server.isListening(); }
    // Why the last listen() failed; empty when a copy that answers holds the name.
    QString errorString() const { return m_error; }

signals:
    void showRequested();

private:
    QString m_name;
    QLocalServer m_server;
    QString m_error;
};
