#include "ReportPage.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>

namespace {
// Left-to-right runs (numbers, ranges such as "100-120", durations such as
// "0h02m05s", Latin names) inside right-to-left text: the painter's bidi pass
// turns a range around, so each run is isolated as one left-to-right piece.
QString isolateLeftToRight(const QString &text)
{
    static const QRegularExpression run(QStringLiteral("([0-9A-Za-z](?:[0-9A-Za-z,./:' \\-]*[0-9A-Za-z])?)"));
    QString out = text;
    out.replace(run, QStringLiteral("\u2066\\1\u2069"));
    return out;
}
} // namespace

ReportPage::ReportPage(QPrinter *printer)
    : m_printer(printer)
{
    if (!m_painter.begin(printer))
        return;
    m_painter.setLayoutDirection(Qt::RightToLeft);
    m_pxPerMm = printer->resolution() / 25.4;
    const QRectF area = printer->pageLayout().paintRect(QPageLayout::Millimeter);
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
    return m_printer->newPage();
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
    const QString shown = isolateLeftToRight(text);
    m_painter.setFont(font);
    m_painter.setPen(Qt::black);
    const int flags = int(align | Qt::AlignAbsolute | Qt::AlignVCenter) | (wrap ? Qt::TextWordWrap : 0);
    if (wrap) {
        m_painter.drawText(r, flags, shown);
        return;
    }
    const QFontMetricsF fm(font, m_printer);
    m_painter.drawText(r, flags, fm.elidedText(shown, Qt::ElideRight, r.width()));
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
