#include "PrintTarget.h"

#include "PrintPreview.h"

#include <QProcess>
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

// A PDF printout that cannot be written whole (disk full, folder not
// writable) leaves neither an empty or cut-off file nor a changed earlier
// one: it is painted into a hidden file beside the target and renamed into
// place only when the file ends as a complete PDF does. The PDF engine does
// not report failed writes, hence the look at the file's end.
bool printPdf(QPrinter &printer, const PrintTarget::PaintPages &paint)
{
    const QFileInfo target(g_pdfFile);
    QString part;
    {
        QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                               + QStringLiteral(".XXXXXX.part"));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            return false;
        part = reserve.fileName();
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part);
    printer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    printer.setCreator(QStringLiteral("VELMORA Tirvanta"));
    paint(&printer);
    bool complete = false;
    if (printer.printerState() != QPrinter::Error) {
        // Painting ends when the painter is gone; nothing remains open here.
        QFile written(part);
        if (written.open(QIODevice::ReadOnly) && written.size() > 16) {
            written.seek(written.size() - 16);
            complete = written.read(16).trimmed().endsWith("%%EOF");
        }
    }
    std::error_code error;
    if (complete) {
        // Readable as a file the user saved is, not private as a hidden one.
        QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(g_pdfFile).toStdString(), error);
    }
    if (!complete || error) {
        QFile::remove(part);
        return false;
    }
    return true;
}
} // namespace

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
        return printPdf(printer, paint);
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
            return true;
        }
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&paint](QPrinter *p) { paint(p); });
        // Maximised and zoomed to the page width: the page is read, not laid out.
        if (auto *view = dialog.findChild<QPrintPreviewWidget *>())
            view->fitToWidth();
        maximise(&dialog, parent);
        dialog.exec();
        return true;
    }
    }
    paint(&printer);
    return printer.printerState() != QPrinter::Error;
}
