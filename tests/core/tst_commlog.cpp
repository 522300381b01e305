// The communication log: where it goes, that it stays within its size, and
// that a log that cannot be written costs nothing.
#include "TestMain.h"
#include "Clock.h"
#include "CommLog.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// init points TIRVANTA_COMM_LOG at comm.log in a temporary folder, and cleanup deletes it, so each
// test starts with no log.
class TstCommLog : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    static QByteArray content(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void init() { qputenv("TIRVANTA_COMM_LOG", dir.filePath(QStringLiteral("comm.log")).toLocal8Bit()); }
    void cleanup()
    {
        Clock::reset();
        QFile::remove(CommLog::path());
    }

    void defaultPathIsBesideTheProgram()
    {
        qunsetenv("TIRVANTA_COMM_LOG");
        QCOMPARE(CommLog::path(), QCoreApplication::applicationDirPath() + QStringLiteral("/")
                                      + QCoreApplication::applicationName() + QStringLiteral(".log"));
    }

    // A stamp is "yyyy-MM-dd hh:mm:ss.zzz" plus a space, 24 characters. A CR or LF inside an entry
    // is written as the two-character escapes, so every entry stays on one line, and the text is
    // UTF-8.
    void entriesAreStampedOneALine()
    {
        Clock::setFixed(QDateTime(QDate(2024, 3, 20), QTime(9, 5, 7)));
        CommLog::write(QStringLiteral("Connected"));
        CommLog::write(QStringLiteral("got \"12\r\n\" اسل"));
        QCOMPARE(content(CommLog::path()),
                 QStringLiteral("2024-03-20 09:05:07.000 Connected\n"
                                "2024-03-20 09:05:07.000 got \"12\\r\\n\" اسل\n")
                     .toUtf8());
    }

    void staysWithinItsSizeAndKeepsTheNewest()
    {
        const QString filler(100, QLatin1Char('x'));
        for (int i = 0; i < 5000; ++i) {
            // Each line is 24 stamp characters, a five-digit counter and a space, then 100
            // fillers: 130 bytes. mid(24, 5) reads the counter back.
            CommLog::write(QStringLiteral("%1 %2").arg(i, 5, 10, QLatin1Char('0')).arg(filler));
            QVERIFY(QFileInfo(CommLog::path()).size() <= CommLog::MaxSize);
        }
        const QByteArray log = content(CommLog::path());
        QVERIFY(log.endsWith(" 04999 " + filler.toLatin1() + "\n"));
        // Cut at a line end: every line is whole, and they run on without a gap.
        const QList<QByteArray> lines = log.trimmed().split('\n');
        QVERIFY(lines.size() > 500);
        int previous = -1;
        for (const QByteArray &line : lines) {
            QCOMPARE(line.size(), 24 + 6 + filler.size());
            const int n = line.mid(24, 5).toInt();
            QVERIFY(previous < 0 || n == previous + 1);
            previous = n;
        }
        // Trimming keeps roughly the newer half of MaxSize instead of emptying the log.
        QVERIFY(content(CommLog::path()).size() > CommLog::MaxSize / 2 - 200);
    }

    // An entry of twice MaxSize must not push the file past MaxSize, and a later entry must still
    // be appended.
    void oneHugeEntryStillFits()
    {
        CommLog::write(QString(CommLog::MaxSize * 2, QLatin1Char('y')));
        CommLog::write(QStringLiteral("after"));
        QVERIFY(QFileInfo(CommLog::path()).size() <= CommLog::MaxSize);
        QVERIFY(content(CommLog::path()).endsWith(" after\n"));
    }

    // The folder does not exist, and writing must neither create the file nor fail the caller.
    void anUnwritableLogIsSkippedSilently()
    {
        const QString path = dir.filePath(QStringLiteral("no-such-folder/comm.log"));
        qputenv("TIRVANTA_COMM_LOG", path.toLocal8Bit());
        CommLog::write(QStringLiteral("lost"));
        QVERIFY(!QFile::exists(path));
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstCommLog)
#include "tst_commlog.moc"
