#include "ReportPage.h"

#include "BidiText.h"
#include "PageDrawing.h"
#include "PrintTarget.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {
// Left-to-right runs (numbers, ranges such as "100-120", durations such as
// "0h02m05s", Latin names) inside right-to-left text: the painter's bidi pass
// turns a range around, so each run is isolated as one left-to-right piece.
// A minus or plus sign that starts a number belongs to the run, so that a
// negative amount reads "-3" as a Persian reader expects, not "3-", and an
// international number keeps its "+" in front. E-mail addresses are one run:
// an "@" between two runs would send the domain before the name. A text with
// no right-to-left letter at all is one run from end to end, signs and
// brackets included ("=1+2", "QA (Main)").
QString isolateLeftToRight(const QString &text)
{
    if (!BidiText::hasRightToLeft(text))
        return BidiText::isolated(text);
    static const QRegularExpression run(
        QStringLiteral("((?:(?<![0-9A-Za-z])[-+](?=[0-9]))?[0-9A-Za-z](?:[0-9A-Za-z,./:'@_+ \\-]*[0-9A-Za-z])?)"));
    QString out = text;
    out.replace(run, QStringLiteral("\u2066\\1\u2069"));
    return out;
}

bool isNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9,./:]*$"));
    return number.match(text).hasMatch();
}
} // namespace

ReportPage::ReportPage(QPrinter *printer)
    : m_device(printer), m_metrics(printer), m_newPage([printer] { return printer->newPage(); })
    , m_recorder(PageRecorder::current())
{
    if (m_recorder) {
        m_layout = printer->pageLayout();
        m_layoutDpi = printer->resolution();
        // Texts are measured (textHeight) as the playback will lay them out.
        measureAt(m_layoutDpi, m_layout);
        return;
    }
    begin(printer->pageLayout());
}

ReportPage::ReportPage(QPaintDevice *device, const QPageLayout &layout, std::function<bool()> newPage)
    : m_device(device), m_metrics(device), m_newPage(std::move(newPage))
{
    begin(layout);
}

ReportPage::ReportPage(PageDrawing &drawing, const QPageLayout &layout)
    : m_device(nullptr), m_drawing(&drawing)
{
    // Only its resolution counts: the fonts are sized and measured for it.
    measureAt(drawing.dpi(), layout);
}

void ReportPage::measureAt(int dpi, const QPageLayout &layout)
{
    m_metricsImage = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    m_metricsImage->setDotsPerMeterX(qRound(dpi / 0.0254));
    m_metricsImage->setDotsPerMeterY(qRound(dpi / 0.0254));
    m_metrics = m_metricsImage.get();
    m_pxPerMm = m_metrics->logicalDpiX() / 25.4;
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    m_widthMm = area.width();
    m_heightMm = area.height();
}

void ReportPage::begin(const QPageLayout &layout)
{
    if (!m_painter.begin(m_device))
        return;
    m_painter.setLayoutDirection(Qt::RightToLeft);
    m_pxPerMm = m_metrics->logicalDpiX() / 25.4;
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    m_widthMm = area.width();
    m_heightMm = area.height();
}

ReportPage::~ReportPage()
{
    if (m_recorder)
        handOverPage();
    if (m_painter.isActive())
        m_painter.end();
}

bool ReportPage::newPage()
{
    if (m_recorder) {
        handOverPage();
        return true;
    }
    return m_newPage && m_newPage();
}

bool ReportPage::recorded(Call call)
{
    if (!m_recorder)
        return false;
    m_calls.push_back(std::move(call));
    return true;
}

void ReportPage::handOverPage()
{
    auto calls = std::make_shared<const std::vector<Call>>(std::move(m_calls));
    m_calls.clear();
    m_recorder->addPage([calls, layout = m_layout, dpi = m_layoutDpi](PageDrawing &drawing) {
        drawing = PageDrawing(dpi);
        ReportPage page(drawing, layout);
        for (const Call &call : *calls)
            call(page);
    });
}

QRectF ReportPage::box(double right, double top, double w, double h) const
{
    return QRectF(m_widthMm - right - w, top, w, h);
}

QRectF ReportPage::toDevice(const QRectF &mm) const
{
    return QRectF(mm.x() * m_pxPerMm, mm.y() * m_pxPerMm, mm.width() * m_pxPerMm, mm.height() * m_pxPerMm);
}

namespace {
// Below this share of its size a text that does not fit on one line is
// wrapped rather than set smaller still.
constexpr qreal SmallestOnOneLine = 0.6;

// Lays `layout` out in lines of `width`; the height of all its lines.
qreal layOut(QTextLayout &layout, qreal width)
{
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// A box's inner width in device pixels: the text keeps 0.6 mm from either side.
qreal innerWidth(qreal width, qreal pxPerMm)
{
    return width - 1.2 * pxPerMm;
}
} // namespace

qreal ReportPage::fit(QTextLayout &layout, const QString &text, const QFont &font, bool wrap, qreal width,
                      qreal height) const
{
    // Nothing is ever cut: a text too wide for its box is set smaller; one
    // that would get too small for that, and is no number, takes more lines,
    // and lines that overflow the box set it smaller again. A name set any
    // smaller than the floor is a hairline on paper: below it the text
    // wraps instead, and below it wrapped lines run on past the box.
    const qreal size = font.pointSizeF();
    const qreal floor = std::min(size, SmallestPointSize);
    QFont used = font;
    if (!wrap) {
        const qreal natural = QFontMetricsF(font, m_metrics).horizontalAdvance(layout.text());
        if (natural > width) {
            const qreal fitting = size * width / natural * 0.98;
            const qreal least = std::max(size * SmallestOnOneLine, floor);
            if (fitting >= least || isNumber(text)) {
                used.setPointSizeF(fitting);
            } else {
                used.setPointSizeF(least);
                wrap = true;
            }
        }
    }

    QTextOption option(layout.textOption());
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    // A font given to the layout afresh is sized for the screen unless it is
    // told the device: on a printer's page it would come out a hairline.
    layout.setFont(QFont(used, m_metrics));
    qreal taken = layOut(layout, width);
    while (wrap && taken > height && used.pointSizeF() > floor) {
        used.setPointSizeF(std::max(floor, used.pointSizeF() * 0.9));
        layout.setFont(QFont(used, m_metrics));
        taken = layOut(layout, width);
    }
    return taken;
}

double ReportPage::textHeight(double width, const QString &text, const QFont &font, bool wrap) const
{
    QTextLayout layout(isolateLeftToRight(text), font, m_metrics);
    const qreal taken = fit(layout, text, font, wrap, innerWidth(width * m_pxPerMm, m_pxPerMm),
                            std::numeric_limits<qreal>::infinity());
    return taken / m_pxPerMm;
}

void ReportPage::text(const QRectF &mmBox, const QString &text, Qt::Alignment align, const QFont &font, bool wrap)
{
    if (recorded([=](ReportPage &p) { p.text(mmBox, text, align, font, wrap); }))
        return;
    const QRectF box = toDevice(mmBox);
    const qreal width = innerWidth(box.width(), m_pxPerMm);
    QTextLayout layout(isolateLeftToRight(text), font, m_metrics);
    layout.setTextOption(QTextOption(align | Qt::AlignAbsolute));
    const qreal height = fit(layout, text, font, wrap, width, box.height());
    // Vertically centred; lines too many for the box run on below it, not above.
    const QPointF origin(box.left() + 0.6 * m_pxPerMm, box.top() + std::max<qreal>(0, (box.height() - height) / 2));
    if (m_drawing) {
        for (const QGlyphRun &run : layout.glyphRuns())
            m_drawing->drawGlyphRun(origin, run, Qt::black);
        return;
    }
    m_painter.setPen(Qt::black);
    for (const QGlyphRun &run : layout.glyphRuns())
        m_painter.drawGlyphRun(origin, run);
}

void ReportPage::image(const QRectF &mmBox, const QImage &image)
{
    if (recorded([=](ReportPage &p) { p.image(mmBox, image); }))
        return;
    if (image.isNull())
        return;
    if (m_drawing) // stretched to its box
        m_drawing->drawImage(toDevice(mmBox), image);
    else
        m_painter.drawImage(toDevice(mmBox), image);
}

void ReportPage::fill(const QRectF &mmBox, const QColor &color)
{
    if (recorded([=](ReportPage &p) { p.fill(mmBox, color); }))
        return;
    if (m_drawing)
        m_drawing->fillRect(toDevice(mmBox), color);
    else
        m_painter.fillRect(toDevice(mmBox), color);
}

void ReportPage::frame(const QRectF &mmBox, double penMm)
{
    if (recorded([=](ReportPage &p) { p.frame(mmBox, penMm); }))
        return;
    const QPen pen(Qt::black, penMm * m_pxPerMm);
    if (m_drawing) {
        m_drawing->drawRect(toDevice(mmBox), pen);
        return;
    }
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(toDevice(mmBox));
}

void ReportPage::hline(double top, double penMm)
{
    if (recorded([=](ReportPage &p) { p.hline(top, penMm); }))
        return;
    const QPen pen(Qt::black, penMm * m_pxPerMm);
    const QLineF line(QPointF(0, top * m_pxPerMm), QPointF(m_widthMm * m_pxPerMm, top * m_pxPerMm));
    if (m_drawing) {
        m_drawing->drawLine(line, pen);
        return;
    }
    m_painter.setPen(pen);
    m_painter.drawLine(line);
}

QFont ReportPage::font(double pointSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans Arabic UI"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}
