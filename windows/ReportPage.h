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

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QPageLayout>
#include <QString>

#include <functional>

class QImage;
class QPaintDevice;
class QPrinter;

class ReportPage
{
public:
    explicit ReportPage(QPrinter *printer);
    // Any device, with the page layout it stands for; `newPage` starts the
    // next page (none: the device holds one page).
    ReportPage(QPaintDevice *device, const QPageLayout &layout, std::function<bool()> newPage = {});
    ~ReportPage();

    bool isActive() const { return m_painter.isActive(); }
    QPainter &painter() { return m_painter; }
    // The printable area in millimetres.
    double width() const { return m_widthMm; }
    double height() const { return m_heightMm; }
    bool newPage();

    // A box `w` millimetres wide whose right edge lies `right` millimetres from
    // the printable area's right edge, `top` from its top.
    QRectF box(double right, double top, double w, double h) const;

    // Text in a box; `align` is Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter
    // (never mirrored), vertically centred. Too long a text is elided, unless
    // `wrap` lets it take several lines; a number (digits, signs, separators)
    // is never cut, it is set smaller until it fits.
    void text(const QRectF &mmBox, const QString &text, Qt::Alignment align, const QFont &font, bool wrap = false);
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
    QRectF toDevice(const QRectF &mm) const;

    QPaintDevice *m_device;
    std::function<bool()> m_newPage;
    QPainter m_painter;
    double m_pxPerMm = 1;
    double m_widthMm = 0;
    double m_heightMm = 0;
};
