#pragma once
// The statistics page of the main window: one of twelve statistical tables
// over a period (today, yesterday, this or last week, a Persian month of the
// current year, or a chosen range), for the two single-line tables over one
// chosen extension or trunk. The table comes from the server as it is: its
// columns and headers are the query's own; the page only computes the period,
// picks the query and copies the result into its grid.
//
// The frame's commands that act on the page (showing it, Excel export) are
// handed over with useFrameActions; the grid's pop-up menu is shared with the
// survey grid of the traffic page, which reaches it through popupMenu().

#include <QDateTime>
#include <QWidget>

#include <memory>

class QAction;
class QButtonGroup;
class QLineEdit;
class QMenu;
class QTableWidget;
namespace Ui { class StatsPage; }

class StatsPage : public QWidget
{
    Q_OBJECT

public:
    struct FrameActions
    {
        QAction *StatsReportsAction = nullptr;
        QAction *ExportExcelAction = nullptr;
    };

    // Report types (the positions of rgStatsReportType) that need a line.
    static constexpr int ExtensionReport = 8;
    static constexpr int TrunkReport = 9;
    // Positions of rgStatsReportDuration.
    enum Period { Today, Yesterday, ThisWeek, LastWeek, Monthly, Custom };

    explicit StatsPage(QWidget *parent = nullptr);
    ~StatsPage() override;

    void useFrameActions(const FrameActions &actions);

    // Computes the period, runs the query of the report type and fills the
    // grid. False when nothing was loaded: a choice is missing (the message
    // says which; the grid stays as it was) or the query failed (the message
    // says so; the grid is emptied).
    bool LoadStatsReport();

    int reportType() const;
    int period() const;
    QTableWidget *grid() const;
    // PopupMenuSurvey: Excel export, a separator and the hidden grouping entry.
    QMenu *popupMenu() const { return m_popup; }

    QAction *SearchStatsAction = nullptr;
    QAction *SelectDate3Action = nullptr;
    QAction *SelectDate4Action = nullptr;
    QAction *SelectLineAction = nullptr;
    QAction *GroupingAction = nullptr;

public Q_SLOTS:
    // StatsReportsAction: shows the page and loads the table.
    void ShowStatsReports();
    // The show buttons.
    void SearchStats();
    // Picks the extension (type 8) or trunk (type 9) and loads its table.
    void SelectLine();

Q_SIGNALS:
    // The page wants its tab shown and brought to the front.
    void showRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Line
    {
        bool chosen = false;
        int code = 0;
        QString desc;
    };

    // The period's bounds; "" or the message that says what is missing.
    QString periodBounds(QDateTime &start, QDateTime &end) const;
    void reportTypeClicked(int type);
    void periodClicked(int item);
    void selectDate(QLineEdit *field);
    void showLine();
    Line &currentLine();
    void clearGrid();
    void fitColumns();
    void groupOnColumn2();

    std::unique_ptr<Ui::StatsPage> ui;
    QButtonGroup *m_types = nullptr;
    QButtonGroup *m_periods = nullptr;
    QMenu *m_popup = nullptr;
    Line m_extension;
    Line m_trunk;
};
