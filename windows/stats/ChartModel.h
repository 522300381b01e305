#pragma once
// What a chart shows, kept apart from the chart control: the title lines, the
// kind (bars or lines) and each series' legend, colour, active flag and
// points. Changing the kind or the active flags redraws the chart from this
// model, so every series keeps its settings and points. Qt Charts does not
// mirror for right-to-left, so the drawing lays the categories out from the
// right and puts the value axis on the right.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

class QChart;

struct ChartPoint
{
    QString label;
    double value = 0;
    bool operator==(const ChartPoint &o) const { return label == o.label && value == o.value; }
};

struct ChartSeries
{
    QString legend;
    QColor color;
    bool active = true;
    QVector<ChartPoint> points;
};

struct ChartModel
{
    enum class Kind { Bar, Line };
    Kind kind = Kind::Bar;
    QStringList title;
    std::array<ChartSeries, 3> series;

    void clearPoints();
};

// One row of a traffic query: a slot's caption, 0 incoming / otherwise
// outgoing, and the count.
struct TrafficRow
{
    QString caption;
    int callType = 0;
    int count = 0;
};

// Fills the incoming, outgoing and all-calls series from the rows in order,
// one point per caption in each series: an incoming row pairs with the next
// row when that is an outgoing row of the same caption; a lone incoming row
// gets outgoing 0, a lone outgoing row incoming 0.
void walkTrafficRows(const QVector<TrafficRow> &rows, ChartModel &model);

// Redraws `chart` from the model: only active series, value labels on every
// bar or point, the legend naming the active series.
void drawChart(QChart *chart, const ChartModel &model);

// A value label as the chart draws it: its text, its box and the mark it
// belongs to (a bar's top centre, a line's point), in the chart's own
// coordinates; an upright label reads from bottom to top.
struct ValueLabel
{
    QString text;
    QRectF box;
    QPointF mark;
    bool upright = false;
};

// The value labels of a chart that drawChart drew, placed for the chart's
// present size. Bar labels stand above their own bar, upright (and set
// smaller if need be) where the bars are too narrow for them to lie flat, so
// that neighbours never overprint; a line chart's label goes beside its point
// where no line and no other label runs.
QVector<ValueLabel> valueLabels(const QChart *chart);
