#pragma once
// Where a printout goes. The program shows every printout in a preview
// (maximised, zoomed to the page width), from which the user prints; a
// printout can also go straight to the default printer or into a PDF file.
// Tests switch the target to a PDF file and read the file back.
//
// A printout is a paint routine that draws every page onto the printer it is
// given (QPrinter::newPage between pages); it may be called more than once
// (the preview runs it once to learn its pages, printing from the preview
// once more).
//
// The preview draws what is shown: a printout drawn through a page painter
// (ReportPage) is first run with a PageRecorder current, which keeps each
// page's drawing instead of doing it, and the preview lays out (PageDrawing) and draws a
// page when it comes into view (the rest while the user reads), so a long
// table shows its first page at once. A printout that paints the printer
// itself leaves the recorder empty and is previewed as it paints.

#include <QPageLayout>
#include <QString>

#include <functional>
#include <vector>

class PageDrawing;
class QPaintDevice;
class QPrinter;
class QWidget;

class PageRecorder
{
public:
    // Lays one page's printable area out into `drawing` (its top-left corner
    // at the origin), at the resolution the page chooses (drawing.dpi()).
    using DrawPage = std::function<void(PageDrawing &drawing)>;

    // The recorder of this thread's printout being recorded, or none.
    static PageRecorder *current();

    void addPage(DrawPage draw) { m_pages.push_back(std::move(draw)); }
    const std::vector<DrawPage> &pages() const { return m_pages; }

    // Makes a recorder current for its lifetime.
    class Scope
    {
    public:
        explicit Scope(PageRecorder *recorder);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        PageRecorder *m_previous;
    };

private:
    std::vector<DrawPage> m_pages;
};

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
    // and an earlier one is as it was). The preview returns after the user
    // has closed it, or printed from it (which closes it): false when that
    // print failed.
    static bool print(const QString &title, const QPageLayout &layout, const PaintPages &paint,
                      QWidget *parent = nullptr);

    // Runs the printout on `printer` as it stands, a printer the user chose
    // in the print dialog included. When it writes a file (print to file),
    // the file is written whole or not at all: painted into a hidden file
    // beside it and renamed into place once complete. False when the printer
    // failed or the file could not be written whole.
    static bool printOn(QPrinter &printer, const PaintPages &paint);

    // The document name a title gives the printer: the print dialog offers
    // it as the name of a PDF file, so a date's slashes become hyphens.
    static QString documentName(const QString &title);
};
