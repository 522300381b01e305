#include "PrintTarget.h"

#include "PrintPreview.h"

#include <QProcess>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

bool PrintTarget::print(const QString &title, const QPageLayout &layout, const PaintPages &paint, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageLayout(layout);

    switch (g_kind) {
    case Kind::PdfFile:
        if (g_pdfFile.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(g_pdfFile);
        printer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        printer.setCreator(QStringLiteral("VELMORA Tirvanta"));
        break;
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
