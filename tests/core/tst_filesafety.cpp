// What the program does so that a failure leaves no damage behind: a PDF
// printout that cannot be written whole, however it was asked for, leaves no
// file and an earlier one as it was; a file-size limit fails a write instead
// of ending the program; and the program's memory (passwords) never goes
// into a core file.
#include "TestMain.h"
#include "CoreDumps.h"
#include "FileSizeSignal.h"
#include "ModalScript.h"
#include "PageDrawing.h"
#include "PdfText.h"
#include "PrintTarget.h"
#include "XlsxWriter.h"

#include <QAction>
#include <QGlyphRun>
#include <QTextLayout>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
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

// The same pages handed to a preview unlaid, as the report printouts do.
void recordedPages(QPrinter *printer)
{
    PageRecorder *recorder = PageRecorder::current();
    if (!recorder) {
        paintPages(printer);
        return;
    }
    for (int page = 0; page < 3; ++page)
        recorder->addPage([page](PageDrawing &drawing) {
            QTextLayout layout(QStringLiteral("گزارش تماسها — صفحه %1").arg(page + 1), QFont(), nullptr);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun &run : layout.glyphRuns())
                drawing.drawGlyphRun(QPointF(40, 40), run, Qt::black);
        });
}

const QPageLayout A4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));

bool printPdf(const QString &file)
{
    PrintTarget::set(PrintTarget::Kind::PdfFile, file);
    return PrintTarget::print(QStringLiteral("گزارش"), A4, paintPages);
}

// Only the earlier file is left in the folder: no hidden or partial one.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

// What a tool we did not write makes of the file.
// A folder on a disk that can be filled: a small tmpfs of its own where this
// process may mount one, or else this machine's disk with the process's
// file-size limit standing in for the full disk.
class SmallDisk
{
public:
    SmallDisk()
    {
        m_mounted = geteuid() == 0
            && mount("tirvanta-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=512k") == 0;
    }
    ~SmallDisk()
    {
        empty();
        if (m_mounted)
            umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString path() const { return m_dir.path(); }
    bool tmpfs() const { return m_mounted; }

    // Leaves room for no more than a few kilobytes in any one file.
    void fill()
    {
        if (!m_mounted) {
            getrlimit(RLIMIT_FSIZE, &m_before);
            rlimit small = m_before;
            small.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &small);
            return;
        }
        const int fd = ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const QByteArray block(1024, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        ::close(fd);
        m_filled = true;
    }
    void empty()
    {
        if (!m_mounted && m_before.rlim_cur != 0)
            setrlimit(RLIMIT_FSIZE, &m_before);
        if (m_filled)
            QFile::remove(filler());
        m_filled = false;
    }

private:
    QString filler() const { return m_dir.filePath(QStringLiteral("filler")); }
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_filled = false;
    rlimit m_before{};
};

} // namespace

class TstFileSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // As the program does at start-up: the full-disk cases stand in a
        // file-size limit where no small disk can be mounted.
        QVERIFY(IgnoreFileSizeSignal());
    }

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

    // Disk full: the print fails, and the earlier printout is untouched.
    void pdfCutOffLeavesNothing()
    {
        SmallDisk disk;
        const QString file = disk.filePath(QStringLiteral("report.pdf"));
        QVERIFY(printPdf(file));
        const QByteArray earlier = sha256(file);

        disk.fill();
        const bool printed = printPdf(file);
        disk.empty();
        QVERIFY(!printed);
        QCOMPARE(sha256(file), earlier);
        QCOMPARE(filesIn(disk.path()), QStringList{QStringLiteral("report.pdf")});

        // No earlier file: none is left behind either.
        QFile::remove(file);
        disk.fill();
        const bool again = printPdf(file);
        disk.empty();
        QVERIFY(!again);
        QCOMPARE(filesIn(disk.path()), QStringList());
    }

    // A piece lost in the middle of the file (a write that failed unseen)
    // leaves its end as a whole file's: the print still fails, and the
    // earlier printout stays.
    void pdfMissingAPieceInTheMiddle()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(printPdf(file));
        const QByteArray earlier = sha256(file);

        PrintTarget::set(PrintTarget::Kind::PdfFile, file);
        const bool printed = PrintTarget::print(QStringLiteral("گزارش"), A4, [](QPrinter *printer) {
            paintPages(printer); // the painter has ended: the file is complete here
            QFile part(printer->outputFileName());
            if (!part.open(QIODevice::ReadWrite))
                return;
            QByteArray bytes = part.readAll();
            bytes.remove(bytes.size() / 2, 512);
            part.resize(0);
            part.write(bytes);
        });
        QVERIFY(!printed);
        QCOMPARE(sha256(file), earlier);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("report.pdf")});
    }

    // The file cannot be made beside the target (its folder is a plain
    // file), or the finished file cannot be moved into place (the target is
    // a folder): the print fails and leaves nothing of its own behind.
    void pdfThatCannotBePutInPlace_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("folder is a file") << QStringLiteral("plain/report.pdf") << QStringList{QStringLiteral("plain")};
        QTest::newRow("target is a folder") << QStringLiteral("folder") << QStringList{QStringLiteral("plain")};
    }
    void pdfThatCannotBePutInPlace()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, left);
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(!printPdf(dir.filePath(target)));
        QCOMPARE(filesIn(dir.path()), left);
        QVERIFY(QDir(dir.filePath(QStringLiteral("folder"))).isEmpty());
    }

    // A target that is a symbolic link is written through: the file it
    // names gets the printout (made when missing), the link stays a link,
    // and nothing is left beside either.
    void pdfThroughASymbolicLink_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("link to an earlier printout") << true;
        QTest::newRow("link to no file yet") << false;
    }
    void pdfThroughASymbolicLink()
    {
        QFETCH(bool, earlier);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
        const QString real = dir.filePath(QStringLiteral("shared/report.pdf"));
        const QString link = dir.filePath(QStringLiteral("report.pdf"));
        if (earlier) {
            QFile old(real);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        QVERIFY(QFile::link(QStringLiteral("shared/report.pdf"), link));
        QVERIFY(printPdf(link));
        QVERIFY(QFileInfo(link).isSymLink());
        QFile pdf(real);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF-1.6"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("report.pdf")});
        QCOMPARE(filesIn(dir.filePath(QStringLiteral("shared"))), QStringList{QStringLiteral("report.pdf")});
    }

    // A workbook that the disk has no room for fails with a message of our
    // own that names the file, not the zip library's English, and leaves
    // nothing behind.
    void workbookOnAFullDisk()
    {
        SmallDisk disk;
        const QString file = disk.filePath(QStringLiteral("calls.xlsx"));
        XlsxWriter::Rows rows;
        for (int r = 0; r < 2000; ++r)
            rows.push_back(XlsxWriter::Row{XlsxWriter::Cell(QStringLiteral("تماس شماره %1 با متنی برای پر کردن جا").arg(r))});
        disk.fill();
        QString error;
        const bool written = XlsxWriter::write(file, QStringLiteral("تماسها"), rows, &error);
        disk.empty();
        QVERIFY(!written);
        QVERIFY2(error.startsWith(QStringLiteral("فایل اکسل نوشته نشد: دیسک پر است")), qPrintable(error));
        QVERIFY2(error.endsWith(QDir::toNativeSeparators(file)), qPrintable(error));
        QCOMPARE(filesIn(disk.path()), QStringList());
    }

    // The way a user makes a PDF: the preview's printer button, Qt's print
    // dialog, print to file. The file is kept whole as the PDF target keeps
    // it, whether the preview was handed recorded pages or paints as it goes;
    // a full disk fails the print, the preview says so through its caller,
    // and the earlier file stays as it was.
    void pdfThroughThePrintDialog_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("recorded pages") << true;
        QTest::newRow("painted as it goes") << false;
    }
    void pdfThroughThePrintDialog()
    {
        QFETCH(bool, recorded);
        SmallDisk disk;
        qInfo("a full disk is %s", disk.tmpfs() ? "a small tmpfs" : "the file-size limit");
        const QString file = disk.filePath(QStringLiteral("chosen.pdf"));
        PrintTarget::set(PrintTarget::Kind::Preview);
        bool printed = false;
        const auto printFromPreview = [&] {
            ModalScript script;
            script.add([&](QWidget *preview) {
                QAction *print = preview->findChild<QAction *>(QStringLiteral("PreviewPrint"));
                const QString caption = QCoreApplication::translate("QPrintPreviewDialog", "Print");
                for (QAction *a : preview->findChildren<QAction *>())
                    if (!print && a->text() == caption)
                        print = a;
                QVERIFY(print);
                print->trigger();
            });
            script.add([&](QWidget *window) {
                auto *dialog = qobject_cast<QPrintDialog *>(window);
                QVERIFY(dialog);
                // Print to file: the last printer of the list, the file named.
                auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
                QVERIFY(printers);
                printers->setCurrentIndex(printers->count() - 1);
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
                QVERIFY(name);
                name->setText(file);
                dialog->accept();
            });
            printed = PrintTarget::print(QStringLiteral("گزارش"), A4, recorded ? recordedPages : paintPages);
            QVERIFY2(script.finished() && script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
        };

        printFromPreview();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(printed);
        QVERIFY(Pdf::pages(file) > 0);
        const QByteArray earlier = sha256(file);

        disk.fill();
        printFromPreview();
        disk.empty();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!printed);
        QCOMPARE(sha256(file), earlier);
        QVERIFY(Pdf::pages(file) > 0);
        QCOMPARE(filesIn(disk.path()), QStringList{QStringLiteral("chosen.pdf")});
    }

    // A write past the file-size limit: a child that does not ignore the
    // signal is ended by it (the control), one that calls the program's
    // start-up step sees the write fail and goes on.
    void fileSizeLimitFailsTheWrite_data()
    {
        QTest::addColumn<bool>("ignored");
        QTest::newRow("control") << false;
        QTest::newRow("ignored at start-up") << true;
    }
    void fileSizeLimitFailsTheWrite()
    {
        QFETCH(bool, ignored);
        QTemporaryDir dir;
        const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("big")));
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            if (ignored && !IgnoreFileSizeSignal())
                _exit(2);
            const rlimit small{4096, RLIM_INFINITY};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0)
                _exit(3);
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT, 0600);
            const QByteArray block(8192, 'x');
            const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
            const ssize_t beyond = ::write(fd, block.constData(), size_t(block.size()));
            _exit(written == 4096 && beyond < 0 && errno == EFBIG ? 0 : 4);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        if (!ignored) {
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), SIGXFSZ);
            return;
        }
        QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
        QCOMPARE(WEXITSTATUS(status), 0);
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
