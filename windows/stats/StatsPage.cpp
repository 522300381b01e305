#include "StatsPage.h"

#include "Clock.h"
#include "General.h"
#include "MsgKinds.h"
#include "shared/SelectFromList.h"
#include "StoredProc.h"
#include "UnitCalls.h"
#include "UnitExtension.h"
#include "UnitSysParams.h"
#include "UnitTrunks.h"
#include "ui_StatsPage.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <stdexcept>

namespace {

const QString NoMonthMessage = QStringLiteral("لطفا ماه مورد نظر برای گزارش را انتخاب نمایید.");
const QString NoDateMessage = QStringLiteral("لطفا تاریخ مورد نظر برای گزارش را انتخاب نمایید.");

// The chosen-line box: its design width, and the most it takes beside the
// report's choices on a 1280-pixel-wide window.
constexpr int LineBoxWidth = 160, MaxLineBoxWidth = 360;

QAction *makeAction(QObject *parent, const char *name, const QString &caption, const QString &hint = {})
{
    auto *a = new QAction(caption, parent);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(a->toolTip());
    return a;
}

// Midnight of the first day of Persian month `month` of `year`.
QDateTime monthStart(int year, int month)
{
    return PersianToGregorian(QStringLiteral("%1/%2/01").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')));
}

} // namespace

StatsPage::StatsPage(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::StatsPage>())
{
    ui->setupUi(this);
    ui->StatsPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    SearchStatsAction = makeAction(this, "SearchStatsAction", QStringLiteral("نمایش"), QStringLiteral("نمایش آمار"));
    SelectDate3Action = makeAction(this, "SelectDate3Action", QStringLiteral("انتخاب تاریخ"));
    SelectDate4Action = makeAction(this, "SelectDate4Action", QStringLiteral("انتخاب تاریخ"));
    SelectLineAction = makeAction(this, "SelectLineAction", QStringLiteral("انتخاب خط"));
    GroupingAction = makeAction(this, "GroupingAction", QStringLiteral("دستهبندی"));
    GroupingAction->setVisible(false);
    connect(SearchStatsAction, &QAction::triggered, this, &StatsPage::SearchStats);
    connect(SelectDate3Action, &QAction::triggered, this, [this] { selectDate(ui->EditStartDate2); });
    connect(SelectDate4Action, &QAction::triggered, this, [this] { selectDate(ui->EditEndDate2); });
    connect(SelectLineAction, &QAction::triggered, this, &StatsPage::SelectLine);
    connect(GroupingAction, &QAction::triggered, this, &StatsPage::groupOnColumn2);
    ui->SearchStatsBtn1->setDefaultAction(SearchStatsAction);
    ui->SearchStatsBtn2->setDefaultAction(SearchStatsAction);
    // The page's choices share its width with the report types and periods:
    // the date buttons show their picture (their caption is their hint), and
    // the boxes are packed closely, so that the line and the date boxes stand
    // beside the types at 1280 × 800 with every caption whole.
    SelectDate3Action->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar")));
    SelectDate4Action->setIcon(SelectDate3Action->icon());
    for (QLayout *l : {static_cast<QLayout *>(ui->gbStatsDurationLayout), static_cast<QLayout *>(ui->gbStatsMonthLayout),
                       static_cast<QLayout *>(ui->gbLineSelectionLayout)}) {
        l->setContentsMargins(6, 3, 6, 3);
        l->setSpacing(4);
    }
    ui->StatsChoicesLayout->setSpacing(4);
    ui->SelectDate3Btn->setDefaultAction(SelectDate3Action);
    ui->SelectDate4Btn->setDefaultAction(SelectDate4Action);
    ui->SelectLineBtn->setDefaultAction(SelectLineAction);

    m_types = new QButtonGroup(ui->rgStatsReportType);
    for (int i = 0; i < 12; ++i)
        m_types->addButton(findChild<QRadioButton *>(QStringLiteral("rbStatsReportType%1").arg(i)), i);
    m_periods = new QButtonGroup(ui->rgStatsReportDuration);
    for (int i = 0; i < 6; ++i)
        m_periods->addButton(findChild<QRadioButton *>(QStringLiteral("rbStatsReportDuration%1").arg(i)), i);
    connect(m_types, &QButtonGroup::idClicked, this, &StatsPage::reportTypeClicked);
    connect(m_periods, &QButtonGroup::idClicked, this, &StatsPage::periodClicked);

    ui->gbStatsDuration->setVisible(false);
    ui->gbStatsMonth->setVisible(false);
    ui->gbLineSelection->setVisible(false);
    for (QLineEdit *edit : {ui->EditStartDate2, ui->EditEndDate2, ui->EditSelectedLine})
        edit->installEventFilter(this);
    // The longest month name fits without a sideways scroll.
    ui->cbMonth->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui->EditStartDate2->setMinimumWidth(ui->EditStartDate2->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/000")));
    ui->EditEndDate2->setMinimumWidth(ui->EditStartDate2->minimumWidth());

    QTableWidget *g = ui->AdvGridStatsReport;
    g->verticalHeader()->setVisible(false); // column 0 holds the row numbers
    g->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    g->horizontalHeader()->setSectionsMovable(false);
    g->horizontalHeader()->setMinimumSectionSize(24); // the row numbers are narrow
    // Rows as high as their text needs, and choices packed closely, so that a
    // screen of 800 pixels shows a good part of a table at once.
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
    ui->rgStatsReportTypeLayout->setVerticalSpacing(2);
    ui->rgStatsReportDurationLayout->setVerticalSpacing(2);
    g->setColumnCount(1);
    g->setRowCount(1);
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenuSurvey"));
    connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint &pos) {
        m_popup->popup(g->viewport()->mapToGlobal(pos));
    });
    m_popup->addSeparator();
    m_popup->addAction(GroupingAction);
}

StatsPage::~StatsPage() = default;

void StatsPage::useFrameActions(const FrameActions &actions)
{
    if (actions.StatsReportsAction)
        connect(actions.StatsReportsAction, &QAction::triggered, this, &StatsPage::ShowStatsReports);
    if (actions.ExportExcelAction && !m_popup->actions().contains(actions.ExportExcelAction))
        m_popup->insertAction(m_popup->actions().value(0), actions.ExportExcelAction);
}

int StatsPage::reportType() const
{
    return m_types->checkedId();
}

int StatsPage::period() const
{
    return m_periods->checkedId();
}

QTableWidget *StatsPage::grid() const
{
    return ui->AdvGridStatsReport;
}

void StatsPage::ShowStatsReports()
{
    emit showRequested();
    LoadStatsReport();
}

void StatsPage::SearchStats()
{
    LoadStatsReport();
}

bool StatsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ui->EditStartDate2)
            SelectDate3Action->trigger();
        else if (watched == ui->EditEndDate2)
            SelectDate4Action->trigger();
        else if (watched == ui->EditSelectedLine)
            SelectLineAction->trigger();
    }
    return QWidget::eventFilter(watched, event);
}

void StatsPage::selectDate(QLineEdit *field)
{
    try {
        field->setText(ChooseDate(field->text()));
    } catch (const std::exception &) {
        // The field is read-only and only ever holds a picked date.
    }
}

void StatsPage::reportTypeClicked(int type)
{
    ui->gbLineSelection->setVisible(type == ExtensionReport || type == TrunkReport);
    showLine();
    LoadStatsReport();
}

void StatsPage::periodClicked(int item)
{
    ui->gbStatsMonth->setVisible(item == Monthly);
    ui->gbStatsDuration->setVisible(item == Custom);
    if (item != Monthly && item != Custom)
        LoadStatsReport();
}

StatsPage::Line &StatsPage::currentLine()
{
    return reportType() == TrunkReport ? m_trunk : m_extension;
}

// Each kind keeps its own choice: an extension key never serves as a trunk key.
void StatsPage::showLine()
{
    const int type = reportType();
    const QString desc = type == ExtensionReport ? m_extension.desc : type == TrunkReport ? m_trunk.desc : QString();
    // The box widens for a long line name where the row has room (up to
    // MaxLineBoxWidth); past that it shows the start, the code, and the
    // tooltip the whole. Right to left, the code's digits still run left to
    // right: the place after them is where the text visibly starts.
    QLineEdit *box = ui->EditSelectedLine;
    box->setText(desc);
    const int room = box->fontMetrics().horizontalAdvance(desc) + 2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
    box->setMinimumWidth(std::clamp(room, LineBoxWidth, MaxLineBoxWidth));
    qsizetype codeEnd = 0;
    while (codeEnd < desc.size() && desc[codeEnd].isDigit())
        ++codeEnd;
    box->setCursorPosition(int(codeEnd));
    box->setToolTip(desc);
}

QString StatsPage::periodBounds(QDateTime &start, QDateTime &end) const
{
    const QDate today = Clock::today();
    // Report ranges end before their end moment: a day runs to the next midnight.
    start = QDateTime(today, QTime(0, 0));
    end = QDateTime(today.addDays(1), QTime(0, 0));
    switch (period()) {
    case Yesterday:
        start = QDateTime(today.addDays(-1), QTime(0, 0));
        end = QDateTime(today, QTime(0, 0));
        break;
    case ThisWeek:
    case LastWeek: {
        // Weeks start on Saturday; dayOfWeek() counts Monday as 1.
        const int sinceSaturday = (today.dayOfWeek() + 1) % 7;
        const QDate saturday = today.addDays(-sinceSaturday - (period() == LastWeek ? 7 : 0));
        start = QDateTime(saturday, QTime(0, 0));
        if (period() == LastWeek)
            end = QDateTime(saturday.addDays(7), QTime(0, 0));
        break;
    }
    case Monthly: {
        const int month = ui->cbMonth->currentIndex();
        if (month < 1 || month > 12)
            return NoMonthMessage;
        QString yearText = SysParams ? SysParams->CurYear : QString();
        if (yearText.isEmpty()) // not signed in yet: the Persian year of the workstation's clock
            yearText = GregorianToPersian(Clock::now()).left(4);
        const int year = yearText.toInt();
        start = monthStart(year, month);
        end = month == 12 ? monthStart(year + 1, 1) : monthStart(year, month + 1);
        break;
    }
    case Custom: {
        if (ui->EditStartDate2->text().isEmpty() || ui->EditEndDate2->text().isEmpty())
            return NoDateMessage;
        start = PersianToGregorian(ui->EditStartDate2->text());
        // The end day is part of the range.
        end = PersianToGregorian(ui->EditEndDate2->text()).addDays(1);
        break;
    }
    default:
        break;
    }
    return {};
}

bool StatsPage::LoadStatsReport()
{
    QDateTime start, end;
    QString missing;
    try {
        missing = periodBounds(start, end);
    } catch (const std::exception &) {
        missing = NoDateMessage; // a date field the program did not fill
    }
    if (!missing.isEmpty()) {
        ShowMsg(missing, MsgOkOnly, IconStop);
        return false;
    }

    const int type = reportType();
    if ((type == ExtensionReport || type == TrunkReport) && !currentLine().chosen) {
        clearGrid(); // nothing to report on until a line is picked
        return true;
    }

    BusyCursor();
    TCalls calls;
    TCalls::ResultSet result;
    if (type <= 7) {
        result = calls.GetReports(start, end, static_cast<unsigned short>(type));
    } else if (type == ExtensionReport) {
        calls.Extension = m_extension.code;
        result = calls.GetExtensionStatsReport(start, end);
    } else if (type == TrunkReport) {
        calls.Trunk = m_trunk.code;
        result = calls.GetTrunkStatsReport(start, end);
    } else {
        result = calls.GetStatsCosts(start, end, type == 10 ? 1 : 2);
    }

    if (const DbError *error = result->lastError()) {
        const QString failure = error->isConnectionError()
            ? QStringLiteral("ارتباط با بانک اطلاعاتی برقرار نشد؛ گزارش تهیه نشد.")
            : QStringLiteral("تهیه گزارش با خطا روبرو شد و نتیجه ای در دست نیست.");
        result.reset();
        clearGrid();
        NormalCursor();
        // An empty table here would read as "no calls".
        ShowMsg(failure, MsgOkOnly, IconError);
        return false;
    }

    QTableWidget *g = ui->AdvGridStatsReport;
    const int rows = result->recordCount();
    if (rows == 0) {
        clearGrid();
    } else {
        const int columns = result->fieldCount();
        g->setUpdatesEnabled(false);
        g->clear();
        g->clearSpans();
        g->setColumnCount(columns + 1);
        g->setRowCount(rows);
        QStringList headers {QString()};
        for (int c = 0; c < columns; ++c)
            headers.append(result->fieldName(c));
        g->setHorizontalHeaderLabels(headers);
        for (int r = 0; r < rows; ++r) {
            auto *number = new QTableWidgetItem(QString::number(r + 1));
            number->setTextAlignment(Qt::AlignCenter);
            g->setItem(r, 0, number);
            for (int c = 0; c < columns; ++c) {
                auto *cell = new QTableWidgetItem(result->text(r, c));
                cell->setTextAlignment(Qt::AlignCenter);
                g->setItem(r, c + 1, cell);
            }
        }
        fitColumns();
        g->setUpdatesEnabled(true);
    }
    result.reset();
    NormalCursor();
    return true;
}

// One empty data row and empty headers; the columns stay as they were.
void StatsPage::clearGrid()
{
    QTableWidget *g = ui->AdvGridStatsReport;
    g->clear();
    g->clearSpans();
    g->setRowCount(1);
    QStringList blank;
    for (int c = 0; c < g->columnCount(); ++c)
        blank.append(QString());
    g->setHorizontalHeaderLabels(blank);
}

void StatsPage::fitColumns()
{
    QTableWidget *g = ui->AdvGridStatsReport;
    g->resizeColumnsToContents();
    for (int c = 0; c < g->columnCount(); ++c)
        g->setColumnWidth(c, g->columnWidth(c) + 6);
}

void StatsPage::SelectLine()
{
    const int type = reportType();
    if (type != ExtensionReport && type != TrunkReport)
        return;
    bool picked = false;
    if (type == ExtensionReport) {
        picked = SelectFromList(this, QStringLiteral("عنوان خط داخلی"), [] { return TExtension().GetAll(); },
                                QStringLiteral("ExtensionCode"), QStringLiteral("ExtensionDesc"));
    } else {
        picked = SelectFromList(this, QStringLiteral("عنوان خط شهری"), [] { return TTrunks().GetAll(); }, QStringLiteral("TrunkCode"),
                                QStringLiteral("TrunkDesc"));
    }
    if (!picked)
        return;
    // An empty code (the one empty row of an empty list) is nothing chosen.
    bool isNumber = false;
    const int code = SearchValue.CodeVal.toString().trimmed().toInt(&isNumber);
    if (!isNumber)
        return;
    Line &line = currentLine();
    line.chosen = true;
    line.code = code;
    line.desc = SearchValue.DescVal;
    showLine();
    LoadStatsReport();
}

// Rows of one column-2 value together, each group under a row that names it.
void StatsPage::groupOnColumn2()
{
    QTableWidget *g = ui->AdvGridStatsReport;
    if (g->columnCount() < 3)
        return;
    QList<QStringList> rows;
    for (int r = 0; r < g->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < g->columnCount(); ++c)
            row.append(g->item(r, c) ? g->item(r, c)->text() : QString());
        rows.append(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) { return a[2] < b[2]; });
    g->setRowCount(0);
    QString group;
    for (int i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i][2] != group) {
            group = rows[i][2];
            const int at = g->rowCount();
            g->insertRow(at);
            g->setItem(at, 0, new QTableWidgetItem(group));
            g->setSpan(at, 0, 1, g->columnCount());
        }
        const int at = g->rowCount();
        g->insertRow(at);
        for (int c = 0; c < rows[i].size(); ++c) {
            auto *cell = new QTableWidgetItem(rows[i][c]);
            cell->setTextAlignment(Qt::AlignCenter);
            g->setItem(at, c, cell);
        }
    }
}
