#include "PrintTarget.h"

#include "PrintPreview.h"

#include <QProcess>
#include <QRegularExpression>
#include <QPaintEngine>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryFile>
#include <QWidget>

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {
PrintTarget::Kind g_kind = PrintTarget::Kind::Preview;
QString g_pdfFile;
thread_local PageRecorder *t_recorder = nullptr;

// Maximised: without a window manager nobody acts on the state, so the
// screen's free area is taken as well.
void maximise(QWidget *dialog, QWidget *parent)
{
    QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        dialog->setGeometry(screen->availableGeometry());
    dialog->setWindowState(dialog->windowState() | Qt::WindowMaximized);
}

// The hidden file beside `target` that a PDF is painted into; empty when
// none can be made there (a folder that is missing or not writable).
QString reservePart(const QString &target)
{
    const QFileInfo info(target);
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX.part"));
    reserve.setAutoRemove(false);
    return reserve.open() ? reserve.fileName() : QString();
}

// The file a PDF target names: a symbolic link is written through (the file
// it names is replaced, or made, and the link stays as the user set it up),
// as saving over any file does. Empty for a loop of links.
QString throughLinks(const QString &target)
{
    QString path = target;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        path = info.symLinkTarget();
    }
    return {};
}

// The PDF engine does not report failed writes (a full disk, a file-size
// limit): a file is whole when it ends as a PDF does and its cross-reference
// table stands where the file says it does, which a lost piece in the middle
// would move. Whole, it is flushed to the disk before it may replace anything.
bool wholePdf(const QString &file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadWrite) || pdf.size() < 64)
        return false;
    pdf.seek(pdf.size() - 64);
    const QByteArray tail = pdf.read(64);
    static const QRegularExpression end(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch match = end.match(QString::fromLatin1(tail));
    if (!match.hasMatch())
        return false;
    const qint64 xref = match.captured(1).toLongLong();
    if (xref <= 0 || xref >= pdf.size() || !pdf.seek(xref) || !pdf.read(4).startsWith("xref"))
        return false;
    return fsync(pdf.handle()) == 0;
}
} // namespace

bool PrintTarget::printOn(QPrinter &printer, const PaintPages &paint)
{
    const QString named = printer.outputFileName();
    if (named.isEmpty()) {
        paint(&printer);
        return printer.printerState() != QPrinter::Error;
    }
    const QString target = throughLinks(named);
    if (target.isEmpty())
        return false;
    // A PDF file that cannot be written whole (disk full, size limit, folder
    // not writable) leaves neither an empty or cut-off file nor a changed
    // earlier one: it is painted into a hidden file beside the target and
    // renamed into place only when it is whole.
    const QString part = reservePart(target);
    if (part.isEmpty())
        return false;
    printer.setOutputFileName(part);
    paint(&printer);
    // Painting ends when the painter is gone; nothing remains open here.
    printer.setOutputFileName(named);
    bool done = printer.printerState() != QPrinter::Error && wholePdf(part);
    if (done) {
        // Readable as a file the user saved is, not private as a hidden one.
        QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(target).toStdString(), error);
        done = !error;
    }
    if (!done)
        QFile::remove(part);
    return done;
}

PageRecorder *PageRecorder::current()
{
    return t_recorder;
}

PageRecorder::Scope::Scope(PageRecorder *recorder)
    : m_previous(t_recorder)
{
    t_recorder = recorder;
}

PageRecorder::Scope::~Scope()
{
    t_recorder = m_previous;
}

void PrintTarget::set(Kind kind, const QString &pdfFile)
{
    g_kind = kind;
    g_pdfFile = pdfFile;
}

PrintTarget::Kind PrintTarget::kind()
{
    return g_kind;
}

QString PrintTarget::pdfFile()
{
    return g_pdfFile;
}

QString PrintTarget::documentName(const QString &title)
{
    QString name = title;
    return name.replace(u'/', u'-').replace(u'\\', u'-');
}

bool PrintTarget::print(const QString &title, const QPageLayout &layout, const PaintPages &paint, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName(title));
    printer.setPageLayout(layout);

    switch (g_kind) {
    case Kind::PdfFile:
        if (g_pdfFile.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(g_pdfFile);
        printer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        printer.setCreator(QStringLiteral("VELMORA Tirvanta"));
        return printOn(printer, paint);
    case Kind::Printer:
        printer.setOutputFormat(QPrinter::NativeFormat);
        if (!printer.isValid())
            return false;
        break;
    case Kind::Preview: {
        // The printout runs once to hand over its pages. What it paints on
        // the printer itself meanwhile goes nowhere; it is then previewed as
        // it paints.
        PageRecorder recorder;
        {
            QPrinter probe(QPrinter::HighResolution);
            probe.setPageLayout(layout);
            probe.setOutputFormat(QPrinter::PdfFormat);
            probe.setOutputFileName(QProcess::nullDevice());
            const PageRecorder::Scope recording(&recorder);
            paint(&probe);
        }
        if (!recorder.pages().empty()) {
            PrintPreview preview(title, layout, recorder.pages(), paint, parent);
            maximise(&preview, parent);
            preview.exec();
            return !preview.printFailed();
        }
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        // The preview paints through its own engine; printing from it paints
        // the printer the user chose, which is where a file is kept whole.
        bool failed = false;
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint, &failed](QPrinter *p) {
            if (p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Picture)
                paint(p);
            else
                failed = !printOn(*p, paint);
        });
        // Maximised and zoomed to the page width: the page is read, not laid out.
        if (auto *view = dialog.findChild<QPrintPreviewWidget *>())
            view->fitToWidth();
        maximise(&dialog, parent);
        dialog.exec();
        return !failed;
    }
    }
    return printOn(printer, paint);
}
