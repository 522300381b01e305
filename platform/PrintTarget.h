#pragma once
// Where a printout goes. The program shows every printout in a preview
// (maximised, zoomed to the page width), from which the user prints; a
// printout can also go straight to the default printer or into a PDF file.
// Tests switch the target to a PDF file and read the file back.
//
// A printout is a paint routine that draws every page onto the printer it is
// given (QPrinter::newPage between pages); it may be called more than once
// (the preview repaints when it is zoomed or the page set-up changes).

#include <QPageLayout>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

class PrintTarget
{
public:
    enum class Kind { Preview, Printer, PdfFile };
    using PaintPages = std::function<void(QPrinter *)>;

    // The target for every printout of the program from now on.
    static void set(Kind kind, const QString &pdfFile = {});
    static Kind kind();
    static QString pdfFile();

    // Runs the printout on the current target. `title` names the document
    // (print queue, PDF title). Returns false when the printer or file could
    // not be opened, or a PDF file not written whole (then no file is left
    // and an earlier one is as it was); the preview returns after the user
    // has closed it.
    static bool print(const QString &title, const QPageLayout &layout, const PaintPages &paint,
                      QWidget *parent = nullptr);
};
