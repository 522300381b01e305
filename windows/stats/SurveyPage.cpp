/*
 * Shows the survey answers of a date range twice: as a table copied column for column from one
 * stored-procedure result, with a row-number column in front, and as a pie built from a second
 * result's Cnt and userfieldDesc fields. ReportSurvey sets both date fields to today and fires
 * LoadSurveyReportAction, whose slot LoadSurvey turns the Persian texts into dates for
 * LoadSurveyReport. The date buttons and a double click on either field open the date picker. Both
 * queries run on one TAsterisk_cdr object, and only the first failure's message is shown, after
 * the cursor is restored.
 */
#include "SurveyPage.h"

#include "ui_SurveyPage.h"

#include "Clock.h"
#include "General.h"
#include "MsgKinds.h"
#include "PieLabels.h"
#include "StoredProc.h"
#include "UnitAsterisk.h"
#include "UnitRelatedDBs.h"

#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLegend>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollBar>

namespace {

// Each page command carries its caption as tooltip and status tip too, and an object name so it
// can be found by name.
QAction *makeAction(QObject *parent, const char *name, const QString &caption)
{
    auto *a = new QAction(caption, parent);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(caption);
    a->setStatusTip(caption);
    return a;
}

// Every header and cell of the survey grid is made here, so all of them are centred; the grid owns
// each item once it is set.
QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

SurveyPage::SurveyPage(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::SurveyPage>())
{
    ui->setupUi(this);

    SelectDate5Action = makeAction(this, "SelectDate5Action", QStringLiteral("انتخاب تاریخ"));
    SelectDate6Action = makeAction(this, "SelectDate6Action", QStringLiteral("انتخاب تاریخ"));
    LoadSurveyReportAction = makeAction(this, "LoadSurveyReportAction", QStringLiteral("تایید"));
    SelectDate5Action->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar")));
    SelectDate6Action->setIcon(SelectDate5Action->icon());
    LoadSurveyReportAction->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok-apply")));
    // Each date command writes into its own field: SelectDate5Action into the start field,
    // SelectDate6Action into the end field.
    connect(SelectDate5Action, &QAction::triggered, this, [this] { selectDate(ui->EditStartDate3); });
    connect(SelectDate6Action, &QAction::triggered, this, [this] { selectDate(ui->EditEndDate3); });
    connect(LoadSurveyReportAction, &QAction::triggered, this, &SurveyPage::LoadSurvey);
    ui->SelectDate5Btn->setDefaultAction(SelectDate5Action);
    ui->SelectDate6Btn->setDefaultAction(SelectDate6Action);
    ui->LoadSurveyBtn->setDefaultAction(LoadSurveyReportAction);
    // Double clicks on the two date fields are caught in eventFilter and turned into the matching
    // date command.
    ui->EditStartDate3->installEventFilter(this);
    ui->EditEndDate3->installEventFilter(this);

    QTableWidget *grid = ui->AdvGridReportSurvey;
    grid->setColumnCount(1);
    grid->setRowCount(1);
    grid->verticalHeader()->setVisible(false);
    // Rows as high as their text needs, and a row-number column as wide as its
    // digits: the header's own minimum is the font's widest glyph, about 90
    // pixels here.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setMinimumSectionSize(24);
    // The menu pointer is null until setGridMenu is called, and until then a right click on the
    // grid shows nothing.
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &at) {
        if (m_gridMenu)
            m_gridMenu->popup(grid->viewport()->mapToGlobal(at));
    });

    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("نمودار نظرسنجی"));
    chart->setLocalizeNumbers(false);
    m_pie = new QPieSeries;
    m_pie->setPieSize(0.6); // room for the slice labels
    chart->addSeries(m_pie);
    labelPieSlices(chart, m_pie); // each label beside its arm's end
    chart->legend()->setAlignment(Qt::AlignRight);
    // The view lets go of the chart it made for itself: ours to delete.
    QChart *made = ui->SurveyReportChart->chart();
    ui->SurveyReportChart->setChart(chart);
    delete made;
    ui->SurveyReportChart->setRenderHint(QPainter::Antialiasing);
    // As with the grid, nothing pops up before setChartMenu; here the point is mapped from the
    // view itself, not from a viewport.
    connect(ui->SurveyReportChart, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (m_chartMenu)
            m_chartMenu->popup(ui->SurveyReportChart->mapToGlobal(at));
    });
}

SurveyPage::~SurveyPage() = default;

void SurveyPage::useFrameAction(QAction *ReportSurveyAction)
{
    connect(ReportSurveyAction, &QAction::triggered, this, &SurveyPage::ReportSurvey);
}

QLineEdit *SurveyPage::EditStartDate3() const { return ui->EditStartDate3; }
QLineEdit *SurveyPage::EditEndDate3() const { return ui->EditEndDate3; }
QTableWidget *SurveyPage::AdvGridReportSurvey() const { return ui->AdvGridReportSurvey; }
QChartView *SurveyPage::SurveyReportChart() const { return ui->SurveyReportChart; }

// A double click on a date field opens the picker through its action, the same path as its button;
// the event is still passed on afterwards.
bool SurveyPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ui->EditStartDate3)
            SelectDate5Action->trigger();
        else if (watched == ui->EditEndDate3)
            SelectDate6Action->trigger();
    }
    return QWidget::eventFilter(watched, event);
}

void SurveyPage::selectDate(QLineEdit *field)
{
    try {
        // ChooseDate starts from the field's current text; when it throws, the field keeps the
        // text it had.
        field->setText(ChooseDate(field->text()));
    } catch (const std::exception &) {
        // A field the program filled always holds a date; nothing to pick from otherwise.
    }
}

void SurveyPage::ReportSurvey()
{
    Q_EMIT showRequested();
    // Both ends are today's Persian date, so the first load covers today only.
    const QString today = GregorianToPersian(Clock::now());
    ui->EditStartDate3->setText(today);
    ui->EditEndDate3->setText(today);
    // Triggering the action rather than calling LoadSurvey keeps one path for the button and the
    // frame command.
    LoadSurveyReportAction->trigger();
}

void SurveyPage::LoadSurvey()
{
    // Only the dates of the converted values matter; LoadSurveyReport sets the times itself.
    LoadSurveyReport(PersianToGregorian(ui->EditStartDate3->text()), PersianToGregorian(ui->EditEndDate3->text()));
}

void SurveyPage::clearGrid()
{
    // Keeps the column count but leaves one empty row with blank headers, so an earlier report's
    // headers do not stay over an empty grid.
    QTableWidget *grid = ui->AdvGridReportSurvey;
    grid->clearContents();
    grid->setRowCount(1);
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
}

bool SurveyPage::LoadSurveyReport(const QDateTime &StartDate, const QDateTime &EndDate)
{
    BusyCursor();
    // Both bounds are inclusive: a range from one day to the same day covers 00:00:00.000 to
    // 23:59:59.999 of that day.
    const QDateTime start(StartDate.date(), QTime(0, 0));
    const QDateTime end(EndDate.date(), QTime(23, 59, 59, 999));
    TAsterisk_cdr cdr(ConnStr[0]);
    QString failure;
    // Keeps only the first message: when both queries fail, the report query's message is the one
    // shown.
    const auto failed = [&](const DbError *error) {
        if (failure.isEmpty())
            failure = error->isConnectionError()
                ? QStringLiteral("ارتباط با بانک اطلاعاتی برقرار نشد؛ گزارش نظرسنجی تهیه نشد.")
                : QStringLiteral("گزارش نظرسنجی با خطا روبرو شد و نتیجه ای در دست نیست.");
    };

    QTableWidget *grid = ui->AdvGridReportSurvey;
    {
        const auto report = cdr.GetSurveyReport(start, end);
        if (const DbError *error = report->lastError()) {
            failed(error);
            clearGrid();
        } else if (report->eof()) {
            clearGrid();
        } else {
            const int columns = report->fieldCount();
            const int rows = report->recordCount();
            grid->clearContents();
            // One column more than the result has: column 0 holds the row numbers 1 to rows under
            // a blank header, and result column c goes into grid column c + 1.
            grid->setColumnCount(columns + 1);
            grid->setRowCount(rows);
            grid->setHorizontalHeaderItem(0, centred(QString()));
            for (int c = 0; c < columns; ++c)
                grid->setHorizontalHeaderItem(c + 1, centred(report->fieldName(c)));
            for (int r = 0; r < rows; ++r) {
                grid->setItem(r, 0, centred(QString::number(r + 1)));
                for (int c = 0; c < columns; ++c)
                    grid->setItem(r, c + 1, centred(report->text(r, c)));
            }
        }
    }
    // Runs after a clear as well, so an empty grid narrows to its blank headers.
    grid->resizeColumnsToContents();
    int columns = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
        // Six pixels of padding per column, summed into the width the grid needs; columns of 40,
        // 100 and 200 become 46, 106 and 206, together 358.
        grid->setColumnWidth(c, grid->columnWidth(c) + 6);
        columns += grid->columnWidth(c);
    }
    // The grid takes the width its columns need, so that none of them hides
    // behind a sideways scroll; the chart keeps the rest, at least a third.
    const int needed = columns + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
    // With 358 pixels of columns, a frame of 1 and a scroll bar hint of 16, the grid asks for 376;
    // on a page 900 wide the cap is 600, so it gets 376, while on a page 450 wide it gets only
    // 300.
    grid->setMinimumWidth(qMin(needed, width() * 2 / 3));

    // The pie is emptied before the stats query, so a failed or empty query leaves no slices.
    m_pie->clear();
    {
        const auto stats = cdr.GetSurveyStats(start, end);
        if (const DbError *error = stats->lastError()) {
            failed(error);
            // A stats failure empties the grid as well, so neither part shows data while the
            // message is up.
            clearGrid();
        } else if (!stats->eof()) {
            m_pie->setName(QStringLiteral("خط"));
            // The two columns are found by name, in whatever order the procedure returns them.
            const int count = stats->fieldIndex(QStringLiteral("Cnt"));
            const int desc = stats->fieldIndex(QStringLiteral("userfieldDesc"));
            for (; !stats->eof(); stats->next()) {
                // Each record adds one slice named by its description and sized by its count read
                // as a number.
                m_pie->append(stats->text(stats->recNo(), desc), stats->text(stats->recNo(), count).toDouble());
            }
        }
    }
    // The cursor is restored before any message, so the message box does not appear under the
    // hourglass.
    NormalCursor();
    if (!failure.isEmpty()) {
        ShowMsg(failure, MsgOkOnly, IconError); // an empty report here means "not run", not "no answers"
        return false;
    }
    return true;
}
