#include "ChartModel.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <cmath>
#include <limits>

namespace {

// Qt Charts sets its own value labels where it likes: side by side bars of a
// month overprint each other ("249246") and a line runs through its labels.
// The chart draws its labels through this item instead, placed anew for the
// chart's size at every paint.
class ValueLabelsItem : public QGraphicsItem
{
public:
    static constexpr int Key = 0;
    static constexpr char Marker[] = "valueLabels";
    static constexpr double BarWidth = 0.8; // share of a category the bars of one slot take
    static constexpr double Gap = 4;       // between a mark and its label, in pixels

    explicit ValueLabelsItem(QChart *chart) : QGraphicsItem(chart), m_chart(chart)
    {
        setData(Key, QLatin1String(Marker));
        setZValue(100); // above the series
        // In pixels of the chart, so that a printed chart, scaled onto the
        // page, scales its labels with it.
        m_font = QApplication::font();
        m_font.setPixelSize(11);
        // The labels follow the chart's size and its plot area.
        QObject::connect(chart, &QGraphicsWidget::geometryChanged, chart, [this] { prepareGeometryChange(); });
        QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { update(); });
    }

    static ValueLabelsItem *of(const QChart *chart)
    {
        for (QGraphicsItem *item : chart->childItems())
            if (item->data(Key).toString() == QLatin1String(Marker))
                return static_cast<ValueLabelsItem *>(item);
        return nullptr;
    }

    QRectF boundingRect() const override { return m_chart->rect(); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setPen(Qt::black);
        for (const ValueLabel &label : place()) {
            painter->setFont(label.upright ? m_uprightFont : m_font);
            if (!label.upright) {
                painter->drawText(label.box, Qt::AlignCenter, label.text);
                continue;
            }
            painter->save();
            painter->translate(label.box.center());
            painter->rotate(-90);
            // Centred on the ink of its digits, not on the font's line height.
            const QRectF ink = QFontMetricsF(m_uprightFont).tightBoundingRect(label.text);
            painter->drawText(QPointF(-ink.width() / 2 - ink.left(), -ink.top() - ink.height() / 2), label.text);
            painter->restore();
        }
    }

    QVector<ValueLabel> place() const
    {
        for (QAbstractSeries *series : m_chart->series()) {
            if (auto *bars = qobject_cast<QAbstractBarSeries *>(series))
                return placeBars(bars);
        }
        return placeLines();
    }

private:
    static QString number(double value) { return QString::number(value, 'f', 0); }

    QVector<ValueLabel> placeBars(QAbstractBarSeries *bars) const
    {
        struct Bar
        {
            QString text;
            double centre, top, width;
        };
        QVector<Bar> marks;
        const QList<QBarSet *> sets = bars->barSets();
        const double share = bars->barWidth() / std::max<qsizetype>(1, sets.size());
        for (qsizetype j = 0; j < sets.size(); ++j) {
            for (int c = 0; c < sets[j]->count(); ++c) {
                const double value = sets[j]->at(c);
                const double left = c - bars->barWidth() / 2 + j * share;
                const QPointF topLeft = m_chart->mapToPosition(QPointF(left, value), bars);
                const QPointF bottomRight = m_chart->mapToPosition(QPointF(left + share, 0), bars);
                marks.append({number(value), (topLeft.x() + bottomRight.x()) / 2, topLeft.y(),
                              std::abs(bottomRight.x() - topLeft.x())});
            }
        }
        const QFontMetricsF fm(m_font);
        double widest = 0, tallest = 0, narrowest = std::numeric_limits<double>::max();
        for (const Bar &b : marks) {
            widest = std::max(widest, fm.horizontalAdvance(b.text));
            tallest = std::max(tallest, fm.tightBoundingRect(b.text).height());
            narrowest = std::min(narrowest, b.width);
        }
        // Flat when every label fits over its bar; else upright, set smaller
        // when even the height of its digits is more than a bar is wide.
        const bool upright = widest + 2 > narrowest;
        m_uprightFont = m_font;
        if (upright && tallest + 2 > narrowest && tallest > 0)
            m_uprightFont.setPixelSize(std::max(4, int(m_font.pixelSize() * (narrowest - 2) / tallest)));
        const QFontMetricsF ufm(m_uprightFont);

        QVector<ValueLabel> labels;
        for (const Bar &b : marks) {
            const double w = upright ? ufm.tightBoundingRect(b.text).height() + 2 : fm.horizontalAdvance(b.text) + 2;
            const double h = upright ? ufm.horizontalAdvance(b.text) + 2 : fm.height();
            labels.append({b.text, QRectF(b.centre - w / 2, b.top - Gap / 2 - h, w, h), QPointF(b.centre, b.top), upright});
        }
        return labels;
    }

    static bool crosses(const QLineF &segment, const QRectF &box)
    {
        if (box.contains(segment.p1()) || box.contains(segment.p2()))
            return true;
        const QLineF edges[4] = {{box.topLeft(), box.topRight()}, {box.topRight(), box.bottomRight()},
                                 {box.bottomRight(), box.bottomLeft()}, {box.bottomLeft(), box.topLeft()}};
        for (const QLineF &edge : edges)
            if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection)
                return true;
        return false;
    }

    QVector<ValueLabel> placeLines() const
    {
        struct Mark
        {
            QString text;
            QPointF at;
        };
        QVector<Mark> marks;
        QVector<QLineF> segments;
        QVector<QRectF> dots;
        for (QAbstractSeries *series : m_chart->series()) {
            auto *line = qobject_cast<QLineSeries *>(series);
            if (!line)
                continue;
            const QList<QPointF> points = line->points();
            for (qsizetype i = 0; i < points.size(); ++i) {
                const QPointF at = m_chart->mapToPosition(points[i], line);
                marks.append({number(points[i].y()), at});
                dots.append(QRectF(at - QPointF(3, 3), QSizeF(6, 6)));
                if (i > 0)
                    segments.append(QLineF(m_chart->mapToPosition(points[i - 1], line), at));
            }
        }
        const QFontMetricsF fm(m_font);
        // Labels stay inside the plot area: outside it stand the captions of
        // both axes, the legend and the title (a label put below a point on
        // zero would sit on an hour's or a month's name).
        const QRectF area = m_chart->plotArea();
        const auto inside = [&area](QRectF box) {
            if (box.right() > area.right())
                box.moveRight(area.right());
            if (box.left() < area.left())
                box.moveLeft(area.left());
            if (box.bottom() > area.bottom())
                box.moveBottom(area.bottom());
            if (box.top() < area.top())
                box.moveTop(area.top());
            return box;
        };
        QVector<ValueLabel> labels;
        for (const Mark &m : marks) {
            const QSizeF size(fm.horizontalAdvance(m.text) + 2, fm.height());
            const double w = size.width(), h = size.height();
            const QPointF p = m.at;
            // Nearest first: above, below, then the four corners, then farther
            // out; each moved inside the plot area where it would leave it.
            QVector<QRectF> candidates;
            for (double d : {Gap, Gap + h, Gap + 2 * h}) {
                candidates << inside(QRectF(QPointF(p.x() - w / 2, p.y() - d - h), size))
                           << inside(QRectF(QPointF(p.x() - w / 2, p.y() + d), size))
                           << inside(QRectF(QPointF(p.x() + d, p.y() - d - h), size))
                           << inside(QRectF(QPointF(p.x() - d - w, p.y() - d - h), size))
                           << inside(QRectF(QPointF(p.x() + d, p.y() + d), size))
                           << inside(QRectF(QPointF(p.x() - d - w, p.y() + d), size));
            }
            auto conflicts = [&](const QRectF &box) {
                int n = 0;
                for (const QLineF &s : segments)
                    n += crosses(s, box);
                for (const QRectF &dot : dots)
                    n += dot.intersects(box);
                for (const ValueLabel &l : labels)
                    n += l.box.intersects(box);
                return n;
            };
            QRectF best = candidates.first();
            int fewest = std::numeric_limits<int>::max();
            for (const QRectF &box : candidates) {
                const int n = conflicts(box);
                if (n < fewest) {
                    fewest = n;
                    best = box;
                }
                if (n == 0)
                    break;
            }
            labels.append({m.text, best, m.at, false});
        }
        return labels;
    }

    QChart *m_chart;
    QFont m_font;
    mutable QFont m_uprightFont;
};

} // namespace

QVector<ValueLabel> valueLabels(const QChart *chart)
{
    const ValueLabelsItem *item = ValueLabelsItem::of(chart);
    return item ? item->place() : QVector<ValueLabel>();
}

void ChartModel::clearPoints()
{
    for (auto &s : series)
        s.points.clear();
}

void walkTrafficRows(const QVector<TrafficRow> &rows, ChartModel &model)
{
    auto &in = model.series[0].points;
    auto &out = model.series[1].points;
    auto &all = model.series[2].points;
    for (int i = 0; i < rows.size(); ++i) {
        const TrafficRow &row = rows[i];
        if (row.callType != 0) {
            in.append({row.caption, 0});
            out.append({row.caption, double(row.count)});
            all.append({row.caption, double(row.count)});
            continue;
        }
        in.append({row.caption, double(row.count)});
        if (i + 1 < rows.size() && rows[i + 1].callType == 1 && rows[i + 1].caption == row.caption) {
            const int outgoing = rows[++i].count;
            out.append({row.caption, double(outgoing)});
            all.append({row.caption, double(row.count + outgoing)});
        } else {
            out.append({row.caption, 0});
            all.append({row.caption, double(row.count)});
        }
    }
}

void drawChart(QChart *chart, const ChartModel &model)
{
    chart->removeAllSeries();
    // The axes stay and take the new captions and range: an axis removed
    // from a chart that was already drawn leaves its tick labels standing.
    QBarCategoryAxis *axisX = nullptr;
    QValueAxis *axisY = nullptr;
    for (QAbstractAxis *axis : chart->axes()) {
        if (!axisX)
            axisX = qobject_cast<QBarCategoryAxis *>(axis);
        if (!axisY)
            axisY = qobject_cast<QValueAxis *>(axis);
    }
    for (QAbstractAxis *axis : chart->axes())
        if (axis != axisX && axis != axisY)
            chart->removeAxis(axis), delete axis;

    QStringList title;
    for (const QString &line : model.title)
        title << line.toHtmlEscaped();
    chart->setTitle(title.join(QStringLiteral("<br>")));

    // Categories from the first series that has points; right to left.
    QStringList categories;
    for (const auto &s : model.series)
        if (!s.points.isEmpty()) {
            for (auto it = s.points.crbegin(); it != s.points.crend(); ++it)
                categories << it->label;
            break;
        }
    const int n = int(categories.size());

    if (!axisX) {
        axisX = new QBarCategoryAxis;
        chart->addAxis(axisX, Qt::AlignBottom);
    }
    axisX->clear();
    axisX->append(categories);
    // Captions are never cut; many long ones (the hours of a day) stand upright.
    axisX->setTruncateLabels(false);
    int longest = 0;
    for (const QString &c : categories)
        longest = std::max(longest, int(c.size()));
    axisX->setLabelsAngle(n > 12 && longest > 2 ? -90 : 0);
    if (!axisY) {
        axisY = new QValueAxis;
        axisY->setLabelFormat(QStringLiteral("%d"));
        chart->addAxis(axisY, Qt::AlignRight);
    }

    double top = 0;
    if (model.kind == ChartModel::Kind::Bar) {
        auto *bars = new QBarSeries;
        for (const auto &s : model.series) {
            if (!s.active)
                continue;
            auto *set = new QBarSet(s.legend);
            set->setColor(s.color);
            set->setLabelColor(Qt::black);
            for (auto it = s.points.crbegin(); it != s.points.crend(); ++it) {
                *set << it->value;
                top = std::max(top, it->value);
            }
            bars->append(set);
        }
        bars->setBarWidth(ValueLabelsItem::BarWidth);
        chart->addSeries(bars);
        bars->attachAxis(axisX);
        bars->attachAxis(axisY);
    } else {
        for (const auto &s : model.series) {
            if (!s.active)
                continue;
            auto *line = new QLineSeries;
            line->setName(s.legend);
            line->setColor(s.color);
            line->setPointsVisible(true);
            for (int i = 0; i < s.points.size(); ++i) {
                line->append(n - 1 - i, s.points[i].value);
                top = std::max(top, s.points[i].value);
            }
            chart->addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
        }
    }
    // Room above the highest mark for its value, flat or upright.
    axisY->setRange(0, top <= 0 ? 1 : top * 1.2);
    axisY->applyNiceNumbers();
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    if (ValueLabelsItem *labels = ValueLabelsItem::of(chart))
        labels->update();
    else
        new ValueLabelsItem(chart);
}
