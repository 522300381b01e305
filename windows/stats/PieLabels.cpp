/*
 * Draws a pie series' slice labels itself, as one graphics item laid over the chart, in place of
 * Qt Charts' own slice labels. labelPieSlices attaches at most one such item per chart, and of()
 * finds it again by a data tag. The item hides each slice's own label, now and whenever slices are
 * added, and repaints when slices, the sum or the plot area change. place() works the labels out
 * afresh from the present plot area, both on each paint and for pieLabels, so the labels reported
 * are the ones drawn.
 */
#include "PieLabels.h"

#include <QApplication>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QtMath>

#include <algorithm>

namespace {

class PieLabelsItem : public QGraphicsItem
{
public:
    // The item tags itself with Marker under data key 0, so of() can find it among the chart's
    // children without a pointer being kept elsewhere.
    static constexpr int Key = 0;
    static constexpr char Marker[] = "pieLabels";
    static constexpr double Reach = 0.15; // the arm's slope, as a share of the radius
    static constexpr double Run = 10;     // its level stretch, in pixels
    static constexpr double Gap = 4;      // between the arm's end and the word

    PieLabelsItem(QChart *chart, QPieSeries *pie) : QGraphicsItem(chart), m_chart(chart), m_pie(pie)
    {
        setData(Key, QLatin1String(Marker));
        setZValue(100); // above the slices
        m_font = QApplication::font();
        // Slices added later would show their own labels again, so this runs on every addition as
        // well as once now.
        const auto hideOwn = [this] {
            for (QPieSlice *slice : m_pie->slices())
                slice->setLabelVisible(false);
            update();
        };
        hideOwn();
        // The chart is the context object, so these connections end when the chart is destroyed.
        QObject::connect(pie, &QPieSeries::added, chart, hideOwn);
        QObject::connect(pie, &QPieSeries::removed, chart, [this] { update(); });
        QObject::connect(pie, &QPieSeries::sumChanged, chart, [this] { update(); });
        // boundingRect is the chart's whole rect, so the scene must be told before that rect
        // changes.
        QObject::connect(chart, &QGraphicsWidget::geometryChanged, chart, [this] { prepareGeometryChange(); });
        QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { update(); });
    }

    static PieLabelsItem *of(const QChart *chart)
    {
        for (QGraphicsItem *item : chart->childItems())
            if (item->data(Key).toString() == QLatin1String(Marker))
                return static_cast<PieLabelsItem *>(item);
        return nullptr;
    }

    // Labels and arms may fall outside the plot area, so the item claims the whole chart.
    QRectF boundingRect() const override { return m_chart->rect(); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setFont(m_font);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::black, 1));
        for (const PieLabel &label : place()) {
            painter->drawPolyline(label.arm);
            painter->drawText(label.box, Qt::AlignCenter, label.text);
        }
    }

    // Where the pie stands: Qt Charts centres it in the plot area at the
    // series' position, its radius the series' share of half the area's
    // shorter side.
    QVector<PieLabel> place() const
    {
        QVector<PieLabel> labels;
        const QRectF area = m_chart->plotArea();
        if (!m_pie->isVisible() || area.isEmpty())
            return labels;
        // For example, a 400 × 300 area at the origin, with position 0.5, 0.5 and pie size 0.7,
        // gives a centre of (200, 150) and a radius of 150 × 0.7 = 105.
        const QPointF centre(area.left() + area.width() * m_pie->horizontalPosition(),
                             area.top() + area.height() * m_pie->verticalPosition());
        const double radius = std::min(area.width(), area.height()) / 2 * m_pie->pieSize();
        // Angles run clockwise from twelve o'clock.
        const auto towards = [](double degrees, double length) {
            const double a = qDegreesToRadians(degrees);
            // With y growing downward, 0° points up (0, -length) and 90° points right (length, 0).
            return QPointF(std::sin(a) * length, -std::cos(a) * length);
        };
        const QFontMetricsF fm(m_font);
        QVector<PieLabel> right, left;
        for (QPieSlice *slice : m_pie->slices()) {
            if (slice->angleSpan() <= 0 || slice->label().isEmpty())
                continue;
            const double middle = slice->startAngle() + slice->angleSpan() / 2;
            // A slice whose middle lies before 180° lies on the right half, so its arm turns right
            // and its word stands to the right.
            const bool onRight = middle < 180;
            const QPointF edge = centre + towards(middle, radius);
            // With a radius of 100, the elbow lies 115 pixels from the centre, and the arm's end
            // lies 10 pixels further out, level.
            const QPointF elbow = centre + towards(middle, radius * (1 + Reach));
            const QPointF end = elbow + QPointF(onRight ? Run : -Run, 0);
            const QSizeF size(fm.horizontalAdvance(slice->label()) + 2, fm.height());
            // On the left, the box ends Gap short of the arm's end. On either side, the box is
            // vertically centred on the end.
            const QPointF corner(onRight ? end.x() + Gap : end.x() - Gap - size.width(), end.y() - size.height() / 2);
            (onRight ? right : left).append({slice->label(), QRectF(corner, size), QPolygonF({edge, elbow, end})});
        }
        // Neighbours of small slices may meet: on each side, each label
        // stands clear below the one above it, and its arm's end follows.
        for (QVector<PieLabel> *side : {&right, &left}) {
            std::sort(side->begin(), side->end(),
                      [](const PieLabel &a, const PieLabel &b) { return a.box.top() < b.box.top(); });
            // Labels are only ever pushed down. For example, if the label above ends at 50 and
            // this one starts at 45, it moves to start at 51.
            for (qsizetype i = 1; i < side->size(); ++i) {
                PieLabel &l = (*side)[i];
                const double clear = (*side)[i - 1].box.bottom() + 1;
                if (l.box.top() < clear) {
                    l.box.moveTop(clear);
                    l.arm.last().setY(l.box.center().y());
                }
            }
            // The right side's labels come first in the result, then the left side's.
            labels += *side;
        }
        return labels;
    }

private:
    QChart *m_chart;
    QPieSeries *m_pie;
    QFont m_font;
};

} // namespace

// A second call for a chart that already has the item does nothing, even when it names a different
// pie. The chart, as parent item, owns the new item.
void labelPieSlices(QChart *chart, QPieSeries *pie)
{
    if (!PieLabelsItem::of(chart))
        new PieLabelsItem(chart, pie);
}

QVector<PieLabel> pieLabels(const QChart *chart)
{
    const PieLabelsItem *item = PieLabelsItem::of(chart);
    // The result is empty when no labels were ever attached to this chart.
    return item ? item->place() : QVector<PieLabel>();
}
