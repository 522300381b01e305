#pragma once
// A pie's slice labels, each with its arm. Qt Charts ends a label's arm at
// the corner of its text and runs the arm's last stretch under the text, so
// a steep arm strikes through the first letters of a right-to-left word. The
// pie draws its labels through this item instead: the arm runs out from the
// middle of its slice, turns level, and ends a little short of its word,
// which stands beside it, vertically centred on it.

#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

class QChart;
class QPieSeries;

struct PieLabel
{
    QString text;
    QRectF box;    // in the chart's own coordinates
    QPolygonF arm; // from the slice's edge to its end beside the label
};

// Labels the slices of `pie` (a series of `chart`) from now on, with Qt
// Charts' own slice labels hidden; slices added later are labelled too.
void labelPieSlices(QChart *chart, QPieSeries *pie);

// The labels as they are drawn for the chart's present size.
QVector<PieLabel> pieLabels(const QChart *chart);
