/*
 * Turns query rows into a three-series chart model and draws that model into a Qt chart.
 * walkTrafficRows fills series 0, 1 and 2 with one point per caption, in row order. drawChart
 * rebuilds the chart from nothing on every call, removing the old series and axes first, so it can
 * run again whenever the kind or the active flags change. Points stay in query order in the model
 * and are drawn reversed, so the first caption lands at the right edge.
 */
#include "ChartModel.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>

// Keeps each series' legend, colour and active flag, so a new query can refill the same model.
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
        // Any non-zero call type counts as outgoing; a lone outgoing row still gets a 0 incoming
        // point, so the three series keep one point per caption at the same index.
        if (row.callType != 0) {
            in.append({row.caption, 0});
            out.append({row.caption, double(row.count)});
            all.append({row.caption, double(row.count)});
            continue;
        }
        in.append({row.caption, double(row.count)});
        // Pairs only with a next row of type exactly 1 and the same caption, and ++i then skips
        // that row. Example: rows (A,0,5),(A,1,3),(B,1,2) give incoming A5 B0, outgoing A3 B2, all
        // A8 B2.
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
    // removeAxis gives the axis back without deleting it, so each redraw deletes the old axes
    // itself.
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis), delete axis;

    QStringList title;
    for (const QString &line : model.title)
        title << line.toHtmlEscaped();
    chart->setTitle(title.join(QStringLiteral("<br>")));

    // Categories from the first series that has points; right to left.
    QStringList categories;
    for (const auto &s : model.series)
        if (!s.points.isEmpty()) {
            // Reversed so the first point's caption is the rightmost category.
            for (auto it = s.points.crbegin(); it != s.points.crend(); ++it)
                categories << it->label;
            break;
        }
    const int n = int(categories.size());

    auto *axisX = new QBarCategoryAxis;
    axisX->append(categories);
    // Captions are never cut; many long ones (the hours of a day) stand upright.
    axisX->setTruncateLabels(false);
    int longest = 0;
    for (const QString &c : categories)
        longest = std::max(longest, int(c.size()));
    // Labels stand upright only with more than 12 categories and some caption longer than 2
    // characters: 24 five-character captions stand upright, 24 two-character ones stay level.
    axisX->setLabelsAngle(n > 12 && longest > 2 ? -90 : 0);
    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignRight);

    double top = 0;
    if (model.kind == ChartModel::Kind::Bar) {
        auto *bars = new QBarSeries;
        for (const auto &s : model.series) {
            if (!s.active)
                continue;
            auto *set = new QBarSet(s.legend);
            set->setColor(s.color);
            set->setLabelColor(Qt::black);
            // Values go in reversed as well, so each bar sits under the category built from the
            // same point.
            for (auto it = s.points.crbegin(); it != s.points.crend(); ++it) {
                *set << it->value;
                top = std::max(top, it->value);
            }
            bars->append(set);
        }
        bars->setLabelsVisible(true);
        bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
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
            line->setPointLabelsVisible(true);
            line->setPointLabelsFormat(QStringLiteral("@yPoint"));
            line->setPointLabelsClipping(false);
            for (int i = 0; i < s.points.size(); ++i) {
                // Line x positions are category indexes; point i goes to n-1-i to mirror the
                // order, so with n=3 the first point sits at x=2, the right end.
                line->append(n - 1 - i, s.points[i].value);
                top = std::max(top, s.points[i].value);
            }
            chart->addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
        }
    }
    // Room above the highest mark for its value.
    axisY->setRange(0, top <= 0 ? 1 : top * 1.12);
    axisY->applyNiceNumbers();
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
}
