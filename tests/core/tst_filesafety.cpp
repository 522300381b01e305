// What the program does so that a failure leaves no damage behind: a PDF
// printout that cannot be written whole leaves no file and an earlier one as
// it was, and the program's memory (passwords) never goes into a core file.
#include "TestMain.h"
#include "CoreDumps.h"
#include "PrintTarget.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray sha256(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Three pages of text: enough bytes that a small file-size limit cuts them off.
void paintPages(QPrinter *printer)
{
    QPainter p(printer);
    for (int page = 0; page < 3; ++page) {
        if (page)
            printer->newPage();
        for (int line = 0; line < 60; ++line)
            p.drawText(40, 40 + line * 40, QStringLiteral("گزارش تماسها — صفحه %1، سطر %2").arg(page + 1).arg(line + 1));
    }
}

bool printPdf(const QString &file)
{
    PrintTarget::set(PrintTarget::Kind::PdfFile, file);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    return PrintTarget::print(QStringLiteral("گزارش"), layout, paintPages);
}

// Only the earlier file is left in the folder: no hidden or partial one.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TstFileSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pdfWrittenWhole()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(printPdf(file));
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-1.6"));
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("report.pdf")});
    }

    // Disk full, as the file-size limit makes it for this process: the print
    // fails, and the earlier printout is untouched.
    void pdfCutOffLeavesNothing()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(printPdf(file));
        const QByteArray earlier = sha256(file);

        rlimit before{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 4096;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const bool printed = printPdf(file);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!printed);
        QCOMPARE(sha256(file), earlier);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("report.pdf")});

        // No earlier file: none is left behind either.
        QFile::remove(file);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        std::signal(SIGXFSZ, SIG_IGN);
        const bool again = printPdf(file);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!again);
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    void pdfIntoAFolderThatCannotBe()
    {
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(!printPdf(plain.fileName() + QStringLiteral("/report.pdf")));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("plain")});
    }

    // A child that turns core files off and then aborts leaves none, where
    // the same child without the call does (the control shows that this
    // machine writes core files at all).
    void noCoreFile_data()
    {
        QTest::addColumn<bool>("disabled");
        QTest::newRow("control") << false;
        QTest::newRow("turned off") << true;
    }
    void noCoreFile()
    {
        QFETCH(bool, disabled);
        QTemporaryDir dir;
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            rlimit all{};
            getrlimit(RLIMIT_CORE, &all);
            all.rlim_cur = all.rlim_max;
            setrlimit(RLIMIT_CORE, &all);
            if (chdir(QFile::encodeName(dir.path()).constData()) != 0)
                _exit(3);
            if (disabled && !DisableCoreDumps())
                _exit(2);
            std::signal(SIGABRT, SIG_DFL);
            abort();
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("child ended with %1").arg(WEXITSTATUS(status))));
        QCOMPARE(WTERMSIG(status), SIGABRT);
        if (!disabled && !WCOREDUMP(status))
            QSKIP("this machine writes no core files (hard limit 0, or a handler that refuses)");
        QCOMPARE(bool(WCOREDUMP(status)), !disabled);
        if (disabled)
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }
};

TIRVANTA_TEST_MAIN(TstFileSafety)
#include "tst_filesafety.moc"
