#include "ReportPage.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextLayout>

namespace {
// Left-to-right runs (numbers, ranges such as "100-120", durations such as
// "0h02m05s", Latin names) inside right-to-left text: the painter's bidi pass
// turns a range around, so each run is isolated as one left-to-right piece.
// A minus or plus sign that starts a number belongs to the run, so that a
// negative amount reads "-3" as a Persian reader expects, not "3-", and an
// international number keeps its "+" in front. E-mail addresses are one run:
// an "@" between two runs would send the domain before the name.
QString isolateLeftToRight(const QString &text)
{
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
    : ReportPage(printer, printer->pageLayout(), [printer] { return printer->newPage(); })
{
}

ReportPage::ReportPage(QPaintDevice *device, const QPageLayout &layout, std::function<bool()> newPage)
    : m_device(device), m_newPage(std::move(newPage))
{
    if (!m_painter.begin(device))
        return;
    m_painter.setLayoutDirection(Qt::RightToLeft);
    m_pxPerMm = device->logicalDpiX() / 25.4;
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    m_widthMm = area.width();
    m_heightMm = area.height();
}

ReportPage::~ReportPage()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool ReportPage::newPage()
{
    return m_newPage && m_newPage();
}

QRectF ReportPage::box(double right, double top, double w, double h) const
{
    return QRectF(m_widthMm - right - w, top, w, h);
}

QRectF ReportPage::toDevice(const QRectF &mm) const
{
    return QRectF(mm.x() * m_pxPerMm, mm.y() * m_pxPerMm, mm.width() * m_pxPerMm, mm.height() * m_pxPerMm);
}

void ReportPage::text(const QRectF &mmBox, const QString &text, Qt::Alignment align, const QFont &font, bool wrap)
{
    const QRectF r = toDevice(mmBox).adjusted(0.6 * m_pxPerMm, 0, -0.6 * m_pxPerMm, 0);
    QString shown = isolateLeftToRight(text);
    QFont used = font;
    if (!wrap) {
        const QFontMetricsF fm(font, m_device);
        const qreal width = fm.horizontalAdvance(shown);
        if (width > r.width() && isNumber(text))
            used.setPointSizeF(font.pointSizeF() * r.width() / width * 0.98);
        else
            shown = fm.elidedText(shown, Qt::ElideRight, r.width());
    }

    QTextLayout layout(shown, used, m_device);
    QTextOption option(align | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(r.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    m_painter.setPen(Qt::black);
    const QPointF origin(r.left(), r.top() + (r.height() - height) / 2); // vertically centred
    for (const QGlyphRun &run : layout.glyphRuns())
        m_painter.drawGlyphRun(origin, run);
}

void ReportPage::image(const QRectF &mmBox, const QImage &image)
{
    if (!image.isNull())
        m_painter.drawImage(toDevice(mmBox), image); // stretched to its box
}

void ReportPage::fill(const QRectF &mmBox, const QColor &color)
{
    m_painter.fillRect(toDevice(mmBox), color);
}

void ReportPage::frame(const QRectF &mmBox, double penMm)
{
    m_painter.setPen(QPen(Qt::black, penMm * m_pxPerMm));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(toDevice(mmBox));
}

void ReportPage::hline(double top, double penMm)
{
    m_painter.setPen(QPen(Qt::black, penMm * m_pxPerMm));
    m_painter.drawLine(QPointF(0, top * m_pxPerMm), QPointF(m_widthMm * m_pxPerMm, top * m_pxPerMm));
}

QFont ReportPage::font(double pointSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans Arabic UI"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}
