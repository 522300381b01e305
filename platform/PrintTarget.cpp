#include "PrintTarget.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
PrintTarget::Kind g_kind = PrintTarget::Kind::Preview;
QString g_pdfFile;
} // namespace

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
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&paint](QPrinter *p) { paint(p); });
        // Maximised and zoomed to the page width: the page is read, not laid out.
        if (auto *view = dialog.findChild<QPrintPreviewWidget *>())
            view->fitToWidth();
        // Without a window manager nobody acts on "maximised": take the
        // screen's free area as well.
        QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
        if (screen)
            dialog.setGeometry(screen->availableGeometry());
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
        dialog.exec();
        return true;
    }
    }
    paint(&printer);
    return printer.printerState() != QPrinter::Error;
}
