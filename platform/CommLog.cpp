#include "CommLog.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

// Keeps the newer half of the file, from the first whole line of that half.
void dropOlderHalf(QFile &file)
{
    const qint64 size = file.size();
    if (!file.seek(size / 2))
        return;
    QByteArray rest = file.readAll();
    const qsizetype lineEnd = rest.indexOf('\n');
    rest = lineEnd < 0 ? QByteArray() : rest.mid(lineEnd + 1);
    if (!file.resize(0) || !file.seek(0))
        return;
    file.write(rest);
}

} // namespace

namespace CommLog {

QString path()
{
    const QString fromEnv = qEnvironmentVariable("TIRVANTA_COMM_LOG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QCoreApplication::applicationName()
        + QStringLiteral(".log");
}

void write(const QString &line)
{
    const QString stamped = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ') + line;
    qDebug().noquote() << stamped;

    QByteArray entry = stamped.toUtf8();
    entry.replace('\r', "\\r").replace('\n', "\\n"); // one entry, one line
    entry.append('\n');

    QMutexLocker lock(&logMutex());
    QFile file(path());
    if (!file.open(QIODevice::ReadWrite))
        return;
    // An entry larger than the whole file budget would never fit.
    if (entry.size() > MaxSize / 2)
        entry = entry.left(MaxSize / 2 - 1) + '\n';
    if (file.size() + entry.size() > MaxSize)
        dropOlderHalf(file);
    if (file.size() + entry.size() > MaxSize) // a file of one long line
        file.resize(0);
    file.seek(file.size());
    file.write(entry);
}

} // namespace CommLog
