// The backup of the 5-million-call database through the program's own path
// (the backup window's OK, the server's "SP_Backup", its pg_dump and the
// rename into place, until the window reports it) beside a plain pg_dump of
// the same database into the same folder.
//
//   eval "$(scripts/db env)"; build/bench/bench_backup [--size 5000000] [--runs 2]
//
// Uses the database of bench_reports ("bench_reports_<size>"); run that once
// first to generate it.
#include "TestMain.h"
#include "BenchDb.h"
#include "General.h"
#include "ModalScript.h"
#include "ProgramFixture.h"
#include "settings/SelectBackupPath.h"
#include "UnitRelatedDBs.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace {

// Sorts a copy and takes the upper middle; the vector is never empty here, because runs is at
// least 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A folder under the server's backup root that the server's user may write to.
QString serverFolder(const QString &path)
{
    // Any earlier folder is removed with its contents and made again empty.
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot make " + path.toStdString());
    // Run as root, the folder is handed to the postgres user so that the server can write into it.
    // An unknown user or a failed chown throws.
    if (geteuid() == 0)
        if (const passwd *pg = getpwnam("postgres"); !pg || chown(QFile::encodeName(path).constData(), pg->pw_uid, pg->pw_gid) != 0)
            throw std::runtime_error("cannot hand the folder to the server's user");
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    qint64 size = 5000000;
    int runs = 2;
    const QStringList args = app.arguments();
    // Only a flag followed by a value is read; --runs is held at 1 or more.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--size")
            size = args[++i].toLongLong();
        else if (args[i] == u"--runs")
            runs = std::max(1, args[++i].toInt());
    }
    if (qEnvironmentVariableIsEmpty("TIRVANTA_PG_SOCKET")) {
        std::fprintf(stderr, "run eval \"$(scripts/db env)\" first\n");
        return 2;
    }
    const QString db = QStringLiteral("bench_reports_%1").arg(size);
    try {
        bench::PgConn su(bench::superuserInfo(db));
        bench::seedRelatedDb(su, db);
        TestEnvironment::isolate();
        // The database name must be in the environment before builtInConnectionString reads it,
        // and the related-database row is seeded first so the program's connection names this
        // database.
        qputenv("TIRVANTA_DB_NAME", db.toUtf8());
        SysParams = new TSysParams;
        ConnStr[0] = TRelatedDBs().builtInConnectionString();
        // Both sides write under the server's backup root with the same pg_dump binary that
        // backupconfig names.
        const QString root = su.exec(QStringLiteral("SELECT root FROM backupconfig"));
        const QString pgdump = su.exec(QStringLiteral("SELECT pgdump FROM backupconfig"));
        std::printf("%s: %s calls, database %s\n", qPrintable(db), qPrintable(su.exec(QStringLiteral("SELECT count(*) FROM calls"))),
                    qPrintable(su.exec(QStringLiteral("SELECT pg_size_pretty(pg_database_size(current_database()))"))));
        const QString ours = serverFolder(root + QStringLiteral("/bench ours"));
        const QString plain = serverFolder(root + QStringLiteral("/bench plain"));

        std::vector<double> tOurs, tPlain;
        qint64 sizeOurs = 0, sizePlain = 0;
        for (int run = 0; run < runs; ++run) {
            {
                // The window lives only for this run and is destroyed before the plain dump
                // starts.
                TSelectBackupPathFrm w;
                w.show();
                w.findChild<QLineEdit *>(QStringLiteral("EdtBackupPath"))->setText(ours);
                ModalScript script;
                script.add(script.ok());
                QElapsedTimer t;
                t.start();
                w.findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
                // The wait polls every 50 ms until the window reports, so the figure can run up to
                // 50 ms long.
                while (script.messages.isEmpty())
                    QTest::qWait(50);
                tOurs.push_back(double(t.elapsed()) / 1000);
                if (script.messages[0].text != TSelectBackupPathFrm::DoneText)
                    throw std::runtime_error("the program's backup failed: " + script.messages[0].text.toStdString());
                // Hidden files are counted too, so a leftover file whose name starts with a dot
                // also breaks the count of one.
                const QStringList files = QDir(ours).entryList(QDir::Files | QDir::Hidden);
                if (files.size() != 1)
                    throw std::runtime_error("the program's backup left " + std::to_string(files.size()) + " files");
                sizeOurs = QFileInfo(ours + u'/' + files[0]).size();
            }
            {
                QElapsedTimer t;
                t.start();
                QProcess p;
                p.setProcessChannelMode(QProcess::ForwardedChannels);
                p.start(pgdump, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                                 QStringLiteral("--file=") + plain + QStringLiteral("/plain.bak"),
                                 QStringLiteral("--host=") + qEnvironmentVariable("TIRVANTA_PG_SOCKET"),
                                 QStringLiteral("--port=") + qEnvironmentVariable("TIRVANTA_PG_PORT"),
                                 QStringLiteral("--username=postgres"), QStringLiteral("--dbname=") + db});
                // A pg_dump that fails to start also makes waitForFinished return false; -1 waits
                // with no limit.
                if (!p.waitForFinished(-1) || p.exitCode() != 0)
                    throw std::runtime_error("plain pg_dump failed");
                tPlain.push_back(double(t.elapsed()) / 1000);
                sizePlain = QFileInfo(plain + QStringLiteral("/plain.bak")).size();
            }
            std::printf("  run %d: ours %.1f s, plain %.1f s\n", run + 1, tOurs.back(), tPlain.back());
            // Each run's line is flushed so that it shows while the next run is under way.
            std::fflush(stdout);
        }
        std::printf("backup, median of %d: ours %.1f s (%.0f MB), plain pg_dump %.1f s (%.0f MB)\n", runs, median(tOurs),
                    double(sizeOurs) / 1e6, median(tPlain), double(sizePlain) / 1e6);
        QDir(ours).removeRecursively();
        QDir(plain).removeRecursively();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
