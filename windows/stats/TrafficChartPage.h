#pragma once
// The traffic page of the main window: incoming, outgoing and all calls per
// slot of a day, a week, a Persian month or a Persian year, over all lines,
// one extension or one trunk, as bars or lines, and printed in landscape.
//
// The page's pop-up menu (PopupMenuChart) chooses the period and the line and
// sets the look; the survey page's pie shows the same menu. The frame hands
// over its own commands for opening the page and printing (its menus, its
// navigation bar and its rights reach them); the page asks the frame to bring
// it to the front through showRequested.

#include "ChartModel.h"

#include <QDateTime>
#include <QWidget>

#include <memory>

class QAction;
class QChartView;
class QMenu;
class QPushButton;
class TSelectMonthFrm;
namespace Ui { class TrafficChartPage; }

class TrafficChartPage : public QWidget
{
    Q_OBJECT

public:
    struct FrameActions
    {
        QAction *ChartReportsAction = nullptr;
        QAction *PrintChartAction = nullptr;
    };

    static const QString TitlePrefix; // "نمودار ترافیک تماسها"

    explicit TrafficChartPage(QWidget *parent = nullptr);
    ~TrafficChartPage() override;

    void useFrameActions(const FrameActions &actions);

    // The line charted: a trunk's or an extension's number, -1 for none; at
    // most one of them is set.
    int SelRepTrunk = -1;
    int SelRepExten = -1;

    // Turns a period kind into the report date, type and title, then loads.
    void ShowTrafficChart(int kind);
    // Runs the traffic query of the chosen line and redraws the chart; a
    // failed query empties the chart and says so (false).
    bool LoadTrafficChart(unsigned short ReportType, const QDateTime &ReportDate);

    QChartView *ReportChart() const;
    const ChartModel &chartModel() const { return m_model; }
    QPushButton *periodButton(int tag) const; // TrafficChartBtn1 … 7
    TSelectMonthFrm *monthPicker() const { return m_monthPicker.get(); }
    // What the last ShowTrafficChart asked for.
    QDateTime reportDate() const { return m_reportDate; }
    unsigned short reportType() const { return m_reportType; }

    QMenu *PopupMenuChart = nullptr;
    QAction *TrafficItem[8] = {}; // TrafficItem1 … TrafficItem8
    QAction *SelectExtensionItem = nullptr;
    QAction *SelectTrunkItem = nullptr;
    QAction *BarChartAction = nullptr;
    QAction *LinearChartAction = nullptr;
    QAction *AggregationAction = nullptr;
    QAction *PrintChartAction = nullptr;

public Q_SLOTS:
    void ChartReports();
    void PrintChart();
    void SelectExtension();
    void SelectTrunk();

Q_SIGNALS:
    void showRequested();

private:
    void buildMenu();
    void setKind(ChartModel::Kind kind);
    void setAggregation(bool on);
    void pickLine(bool trunk);
    void redraw();

    std::unique_ptr<Ui::TrafficChartPage> ui;
    ChartModel m_model;
    QString m_baseTitle;
    // The description of the line picked, kept with its key.
    QString m_lineDesc;
    QDateTime m_reportDate;
    unsigned short m_reportType = 0;
    std::unique_ptr<TSelectMonthFrm> m_monthPicker;
    QAction *m_ownPrint = nullptr;
};
