#pragma once
// The survey page of the main window: the call-survey answers of a date
// range from the Asterisk records, as a table (whatever columns the database
// gives) and as a pie of the answers. The frame hands over its command that
// opens the page; the page asks the frame to bring it to the front through
// showRequested. The pie shows the menu the frame gives it (the traffic
// chart's), the grid the result grids' menu.

#include <QDateTime>
#include <QWidget>

#include <memory>

class QAction;
class QChartView;
class QLineEdit;
class QMenu;
class QPieSeries;
class QTableWidget;
namespace Ui { class SurveyPage; }

class SurveyPage : public QWidget
{
    Q_OBJECT

public:
    explicit SurveyPage(QWidget *parent = nullptr);
    ~SurveyPage() override;

    // The frame's command that opens the page (ReportSurveyAction).
    void useFrameAction(QAction *ReportSurveyAction);
    void setChartMenu(QMenu *menu) { m_chartMenu = menu; }
    void setGridMenu(QMenu *menu) { m_gridMenu = menu; }

    // Fills the grid and the pie from the start day's 00:00 to the end day's
    // last moment; a failed query empties both and says so (false).
    bool LoadSurveyReport(const QDateTime &StartDate, const QDateTime &EndDate);

    QLineEdit *EditStartDate3() const;
    QLineEdit *EditEndDate3() const;
    QTableWidget *AdvGridReportSurvey() const;
    QChartView *SurveyReportChart() const;
    QPieSeries *pie() const { return m_pie; }

    QAction *SelectDate5Action = nullptr;
    QAction *SelectDate6Action = nullptr;
    QAction *LoadSurveyReportAction = nullptr;

public Q_SLOTS:
    void ReportSurvey();
    void LoadSurvey();

Q_SIGNALS:
    void showRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectDate(QLineEdit *field);
    void clearGrid();

    std::unique_ptr<Ui::SurveyPage> ui;
    QPieSeries *m_pie = nullptr;
    QMenu *m_chartMenu = nullptr;
    QMenu *m_gridMenu = nullptr;
};
