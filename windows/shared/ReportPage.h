#pragma once
// Drawing a printed page in millimetres, right to left. Printouts lay their
// bands out in page millimetres measured from the top-right corner of the
// printable area, the way a right-to-left report is designed; this class
// turns them into device pixels of whatever printer the page goes to.
//
// Texts are drawn with QPainter rather than through QTextDocument, whose
// tables do not mirror for right-to-left text. Each text is laid out here and
// drawn as positioned glyphs: the print preview records a page and plays it
// back later, and plain text calls lose their right-to-left order on the way
// (a date moved before its caption, spaces dropped between runs), so the
// preview would not show what the printer prints.
//
// For the preview a page made on the printer does not draw: while the
// preview records the printout (PageRecorder), each page keeps its drawing
// calls and hands them over at its end, and the preview plays a page's calls
// into a PageDrawing when it shows that page, laid out as at the printer's
// resolution (texts shaped once, kept as glyphs), and replays that at every
// paint. A long printout is thus paginated in one quick pass and only the
// pages looked at are laid out.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QPageLayout>
#include <QString>

#include <functional>

#include <memory>
#include <vector>

class PageDrawing;
class PageRecorder;
class QImage;
class QPaintDevice;
class QPrinter;
class QTextLayout;

class ReportPage
{
public:
    explicit ReportPage(QPrinter *printer);
    // Any device, with the page layout it stands for; `newPage` starts the
    // next page (none: the device holds one page).
    ReportPage(QPaintDevice *device, const QPageLayout &layout, std::function<bool()> newPage = {});
    // Laid out into `drawing`, at its resolution (the printer's).
    ReportPage(PageDrawing &drawing, const QPageLayout &layout);
    ~ReportPage();
    ReportPage(const ReportPage &) = delete;
    ReportPage &operator=(const ReportPage &) = delete;

    bool isActive() const { return m_recorder || m_drawing || m_painter.isActive(); }
    // Not painting while the page is being recorded for the preview.
    QPainter &painter() { return m_painter; }
    // The printable area in millimetres.
    double width() const { return m_widthMm; }
    double height() const { return m_heightMm; }
    bool newPage();

    // A box `w` millimetres wide whose right edge lies `right` millimetres from
    // the printable area's right edge, `top` from its top.
    QRectF box(double right, double top, double w, double h) const;

    // No text is set smaller than this (a text designed smaller keeps its size).
    static constexpr double SmallestPointSize = 6;

    // Text in a box; `align` is Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter
    // (never mirrored), vertically centred. No text is ever cut: too long a
    // text is set smaller until it fits, and where that would make it too
    // small to read (or `wrap` asks for it) it takes several lines, between
    // words and inside a word too long for a line, set smaller again if they
    // overflow the box, but never below SmallestPointSize: lines that do not
    // fit even then run on below the box, which textHeight lets the caller
    // make tall enough. A number (digits, signs, separators) stays on one line.
    void text(const QRectF &mmBox, const QString &text, Qt::Alignment align, const QFont &font, bool wrap = false);
    // The height in millimetres that `text` takes in a box `width` millimetres
    // wide, set as text() sets it in a box of any height.
    double textHeight(double width, const QString &text, const QFont &font, bool wrap = false) const;
    void image(const QRectF &mmBox, const QImage &image);
    void fill(const QRectF &mmBox, const QColor &color);
    void frame(const QRectF &mmBox, double penMm = 0.2);
    void hline(double top, double penMm = 0.2);

    // A grey band across the page at `top` with each column's heading
    // centred in it, columns laid from the right; `columns` hold a
    // char16_t `heading` and a `width` in millimetres.
    template <typename Columns>
    void columnHeaders(double top, double height, const Columns &columns, const QFont &font)
    {
        const QRectF band = box(0, top, width(), height);
        fill(band, QColor(225, 225, 225));
        frame(band);
        double right = 0;
        for (const auto &c : columns) {
            text(box(right, top, c.width, height), QString::fromUtf16(c.heading), Qt::AlignHCenter, font);
            right += c.width;
        }
    }

    // The report font at a point size.
    static QFont font(double pointSize, bool bold = false);

private:
    using Call = std::function<void(ReportPage &)>;

    void begin(const QPageLayout &layout);
    // Sizes and measures texts for a device of `dpi` without one (a page recorded or laid out for later).
    void measureAt(int dpi, const QPageLayout &layout);
    QRectF toDevice(const QRectF &mm) const;
    // Lays `text` out for a box of `width` × `height` device pixels as text()
    // sets it; the height of its lines.
    qreal fit(QTextLayout &layout, const QString &text, const QFont &font, bool wrap, qreal width, qreal height) const;
    // While recording: keeps a drawing call for the page's playback.
    bool recorded(Call call);
    void handOverPage();

    QPaintDevice *m_device;
    QPaintDevice *m_metrics; // the device whose resolution the texts are laid out at
    std::unique_ptr<QImage> m_metricsImage;
    std::function<bool()> m_newPage;
    QPainter m_painter;
    double m_pxPerMm = 1;
    double m_widthMm = 0;
    double m_heightMm = 0;
    PageRecorder *m_recorder = nullptr;
    PageDrawing *m_drawing = nullptr; // laying out for the preview: drawn there, not on m_painter
    QPageLayout m_layout;
    int m_layoutDpi = 0;
    std::vector<Call> m_calls;
};
