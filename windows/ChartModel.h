#pragma once
// What a chart shows, kept apart from the chart control: the title lines, the
// kind (bars or lines) and each series' legend, colour, active flag and
// points. Changing the kind or the active flags redraws the chart from this
// model, so every series keeps its settings and points. Qt Charts does not
// mirror for right-to-left, so the drawing lays the categories out from the
// right and puts the value axis on the right.

#include <QColor>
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

// Redraws `chart` from the model: only active series, point marks showing
// the values, the legend naming the active series.
void drawChart(QChart *chart, const ChartModel &model);
