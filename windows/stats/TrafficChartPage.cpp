/*
 * Charts incoming, outgoing and all-call counts per slot of a day, week, Persian month or Persian
 * year, for all lines or one picked trunk or extension. Every period choice, from a button, the
 * menu, the frame's command or a line pick, goes through ShowTrafficChart, which derives the
 * report date, type and title for LoadTrafficChart; that runs the query of the chosen line, fills
 * the ChartModel through walkTrafficRows and redraws. SelRepTrunk and SelRepExten pick the query
 * and the title's second line and survive period changes until ChartReports clears them. Look
 * commands change the model and redraw without a query; printing draws a copy of the model.
 */
#include "TrafficChartPage.h"

#include "ui_TrafficChartPage.h"

#include "BidiText.h"
#include "Clock.h"
#include "General.h"
#include "MsgKinds.h"
#include "PrintTarget.h"
#include "shared/SelectFromList.h"
#include "SelectMonth.h"
#include "StoredProc.h"
#include "UnitCalls.h"
#include "UnitExtension.h"
#include "UnitTrunks.h"

#include <QActionGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QSpinBox>

const QString TrafficChartPage::TitlePrefix = QStringLiteral("نمودار ترافیک تماسها");

namespace {

// Captions of the menu's period items, indexed by tag - 1, tags 1 to 8 in the order of
// ShowTrafficChart's cases.
const char *const PeriodCaptions[8] = {"ترافیک روز جاری", "ترافیک دیروز", "ترافیک هفته جاری", "ترافیک هفته گذشته",
                                       "ترافیک ماهانه", "ترافیک سالانه", "ترافیک روز انتخابی", "ترافیک محدوده زمانی"};

// Every report date is a day at 00:00.
QDateTime midnight(const QDate &day) { return QDateTime(day, QTime(0, 0)); }

// Saturday of the week of `day`: weeks run Saturday to Friday.
QDate saturdayOf(const QDate &day) { return day.addDays(-(day.dayOfWeek() % 7 + 1) % 7); }

} // namespace

TrafficChartPage::TrafficChartPage(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TrafficChartPage>())
{
    ui->setupUi(this);

    const QString legends[3] = {QStringLiteral("تماسهای ورودی"), QStringLiteral("تماسهای خروجی"),
                                QStringLiteral("کلیه تماسها")};
    const QColor colors[3] = {QColor(0x2e, 0x86, 0xc1), QColor(0xe6, 0x7e, 0x22), QColor(0x27, 0xae, 0x60)};
    // The first two series start active and the third inactive, which matches AggregationAction
    // starting unchecked.
    for (int i = 0; i < 3; ++i)
        m_model.series[i] = {legends[i], colors[i], i < 2, {}};
    // m_baseTitle holds the title of the last period; a kind outside the switch reuses it.
    m_baseTitle = TitlePrefix;
    m_model.title = {TitlePrefix};

    auto *chart = new QChart;
    chart->setLocalizeNumbers(false);
    // The view lets go of the chart it made for itself: ours to delete.
    QChart *made = ui->ReportChart->chart();
    ui->ReportChart->setChart(chart);
    delete made;
    ui->ReportChart->setRenderHint(QPainter::Antialiasing);
    // No rubber band and no interaction: the chart only shows data and takes no zoom or drag.
    ui->ReportChart->setRubberBand(QChartView::NoRubberBand);
    ui->ReportChart->setInteractive(false);

    buildMenu();
    // The seven buttons TrafficChartBtn1 to 7 use the same tags as menu items 1 to 7; each button
    // also keeps its tag as a property.
    for (int tag = 1; tag <= 7; ++tag) {
        QPushButton *button = periodButton(tag);
        button->setProperty("tag", tag);
        connect(button, &QPushButton::clicked, this, [this, tag] { ShowTrafficChart(tag); });
    }
    ui->AggregationBtn->setDefaultAction(AggregationAction);
    ui->ChartMenuBtn->setMenu(PopupMenuChart);
    ui->ChartMenuBtn->setIcon(QIcon::fromTheme(QStringLiteral("open-menu"), QIcon::fromTheme(QStringLiteral("view-more"))));
    ui->ChartMenuBtn->setToolTip(QStringLiteral("تنظیمات نمودار"));
    connect(ui->ReportChart, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuChart->popup(ui->ReportChart->mapToGlobal(at)); });
    // The first draw shows the empty model under the bare title prefix, before any query has run.
    redraw();
}

TrafficChartPage::~TrafficChartPage() = default;

void TrafficChartPage::buildMenu()
{
    // The same menu is the chart menu button's menu and the chart view's context menu.
    PopupMenuChart = new QMenu(this);
    PopupMenuChart->setObjectName(QStringLiteral("PopupMenuChart"));
    const auto action = [this](QMenu *menu, const char *name, const QString &text) {
        auto *a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };

    QMenu *period = PopupMenuChart->addMenu(QStringLiteral("نمودار براساس"));
    for (int tag = 1; tag <= 8; ++tag) {
        // The separator sets the chosen-day item (tag 7) apart from the fixed periods.
        if (tag == 7)
            period->addSeparator();
        QAction *item = action(period, QStringLiteral("TrafficItem%1").arg(tag).toLatin1().constData(),
                               QString::fromUtf8(PeriodCaptions[tag - 1]));
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { ShowTrafficChart(tag); });
        TrafficItem[tag - 1] = item;
    }
    // Tag 8 stays out of sight; if triggered it reaches ShowTrafficChart's default case, a day
    // report for today under the last title.
    TrafficItem[7]->setVisible(false);
    period->addSeparator();
    SelectExtensionItem = action(period, "SelectExtensionItem", QStringLiteral("انتخاب شماره داخلی"));
    SelectTrunkItem = action(period, "SelectTrunkItem", QStringLiteral("انتخاب شماره خط شهری"));
    connect(SelectExtensionItem, &QAction::triggered, this, &TrafficChartPage::SelectExtension);
    connect(SelectTrunkItem, &QAction::triggered, this, &TrafficChartPage::SelectTrunk);

    QMenu *look = PopupMenuChart->addMenu(QStringLiteral("تنظیمات نمودار"));
    BarChartAction = action(look, "BarChartAction", QStringLiteral("نمودار ستونی"));
    LinearChartAction = action(look, "LinearChartAction", QStringLiteral("نمودار خطی"));
    // The group is exclusive, so checking bars unchecks lines and the other way round.
    auto *kinds = new QActionGroup(this);
    for (QAction *a : {BarChartAction, LinearChartAction}) {
        a->setCheckable(true);
        kinds->addAction(a);
    }
    BarChartAction->setChecked(true);
    connect(BarChartAction, &QAction::triggered, this, [this] { setKind(ChartModel::Kind::Bar); });
    connect(LinearChartAction, &QAction::triggered, this, [this] { setKind(ChartModel::Kind::Line); });
    look->addSeparator();
    AggregationAction = action(look, "AggregationAction", QStringLiteral("تجمیع دادهها"));
    AggregationAction->setCheckable(true);
    // Connected to toggled, so setAggregation gets the new check state however it changes.
    connect(AggregationAction, &QAction::toggled, this, &TrafficChartPage::setAggregation);
    look->addSeparator();
    // m_ownPrint keeps the page's own print command so that useFrameActions can put the frame's in
    // its place.
    m_ownPrint = action(look, "PrintChartAction", QStringLiteral("چاپ"));
    PrintChartAction = m_ownPrint;
    connect(PrintChartAction, &QAction::triggered, this, &TrafficChartPage::PrintChart);
}

void TrafficChartPage::useFrameActions(const FrameActions &actions)
{
    // Either frame command may be null; a null one leaves that part of the page as it was.
    if (actions.ChartReportsAction)
        connect(actions.ChartReportsAction, &QAction::triggered, this, &TrafficChartPage::ChartReports);
    if (actions.PrintChartAction) {
        // The frame's command takes the place of the page's own in the menu.
        if (QMenu *look = qobject_cast<QMenu *>(m_ownPrint->parent())) {
            look->insertAction(m_ownPrint, actions.PrintChartAction);
            look->removeAction(m_ownPrint);
        }
        // The page's own command is deleted later; from here on PrintChartAction is the frame's,
        // and triggering it prints this page's chart.
        m_ownPrint->deleteLater();
        m_ownPrint = nullptr;
        PrintChartAction = actions.PrintChartAction;
        connect(PrintChartAction, &QAction::triggered, this, &TrafficChartPage::PrintChart);
    }
}

QChartView *TrafficChartPage::ReportChart() const { return ui->ReportChart; }

QPushButton *TrafficChartPage::periodButton(int tag) const
{
    // Found by object name on each call; null when the form has no button with that tag.
    return findChild<QPushButton *>(QStringLiteral("TrafficChartBtn%1").arg(tag));
}

void TrafficChartPage::ChartReports()
{
    Q_EMIT showRequested();
    // Both line keys are cleared, so the page opens on all lines.
    SelRepTrunk = -1;
    SelRepExten = -1;
    m_lineDesc.clear();
    // Kind 0 is handled like kind 1: today's day report.
    ShowTrafficChart(0);
}

void TrafficChartPage::ShowTrafficChart(int kind)
{
    // Starts from today at 00:00 with the day type; each case changes only what differs.
    const QDate today = Clock::today();
    QDateTime date = midnight(today);
    unsigned short type = TCalls::TrafficDay;
    QString title = m_baseTitle;
    // Every title a case sets is the prefix, a dash and the period's own words.
    const QString dash = TitlePrefix + QStringLiteral(" - ");

    switch (kind) {
    case 0:
    case 1:
        title = dash + QStringLiteral("روز جاری");
        break;
    case 2:
        date = midnight(today.addDays(-1));
        title = dash + QStringLiteral("دیروز");
        break;
    case 3:
        // On a Monday (dayOfWeek 1) saturdayOf steps back (1 + 1) % 7 = 2 days, on a Saturday (6)
        // back 0 days, on a Friday (5) back 6.
        date = midnight(saturdayOf(today));
        type = TCalls::TrafficWeek;
        title = dash + QStringLiteral("هفته جاری");
        break;
    case 4:
        // Last week starts seven days before this week's Saturday.
        date = midnight(saturdayOf(today).addDays(-7));
        type = TCalls::TrafficWeek;
        title = dash + QStringLiteral("هفته گذشته");
        break;
    case 5:
    case 6: {
        const bool month = kind == 5;
        // The picker is made on first need and kept, with its last year and month, for later
        // calls.
        if (!m_monthPicker)
            m_monthPicker = std::make_unique<TSelectMonthFrm>(window());
        // For the yearly chart the month box is disabled and only the year is read.
        m_monthPicker->cbMonth()->setEnabled(month);
        m_monthPicker->exec();
        QString year = QString::number(m_monthPicker->spYear()->value());
        QString monthText = m_monthPicker->cbMonth()->currentText();
        if (DlgResult != 1) {
            // Cancelled: the current Persian month or year, and the title says so.
            const QString now = GregorianToPersian(Clock::now());
            // From the Persian date of now, the first four characters are the year and characters
            // 5 and 6 the month number, which picks the month box's entry at that index.
            year = now.left(4);
            monthText = m_monthPicker->cbMonth()->itemText(now.mid(5, 2).toInt());
        }
        if (month) {
            // The month entry's first two characters serve as the month number, and its text from
            // the fifth character on goes into the title; the date is the first day of that
            // Persian month.
            date = PersianToGregorian(year + u'/' + monthText.left(2) + QStringLiteral("/01"));
            type = TCalls::TrafficMonth;
            title = dash + QStringLiteral("ماه") + monthText.mid(4) + u' ' + year;
        } else {
            // The yearly chart starts on the first day of the Persian year.
            date = PersianToGregorian(year + QStringLiteral("/01/01"));
            type = TCalls::TrafficYear;
            title = dash + QStringLiteral("سال ") + year;
        }
        break;
    }
    case 7: {
        // ChooseDate starts from an empty text; an empty answer leaves date, title and chart
        // untouched.
        const QString picked = ChooseDate(QString());
        if (picked.isEmpty())
            return; // no day chosen: the chart stays as it is
        date = PersianToGregorian(picked);
        // The title shows the chosen day converted back to Persian.
        title = dash + QStringLiteral("تاریخ ") + GregorianToPersian(date);
        break;
    }
    default:
        break;
    }

    // The period title becomes the base for kinds that set none, and the chart's first title line.
    m_baseTitle = title;
    m_model.title = {title};
    // A line named without Persian letters ("=1+2") would take the caption's
    // direction and read backwards.
    if (SelRepTrunk >= 0)
        m_model.title << QStringLiteral("خط شهری ") + BidiText::isolated(m_lineDesc);
    else if (SelRepExten >= 0)
        m_model.title << QStringLiteral("خط داخلی ") + BidiText::isolated(m_lineDesc);
    // Kept for reportDate() and reportType() even when the query then fails.
    m_reportDate = date;
    m_reportType = type;
    LoadTrafficChart(type, date);
}

bool TrafficChartPage::LoadTrafficChart(unsigned short ReportType, const QDateTime &ReportDate)
{
    BusyCursor();
    TCalls calls;
    TCalls::ResultSet rows;
    // The trunk key is checked first, so it wins if both keys are set.
    if (SelRepTrunk >= 0) {
        calls.Trunk = SelRepTrunk;
        rows = calls.GetTrunkTrafficReport(ReportDate, ReportType);
    } else if (SelRepExten >= 0) {
        calls.Extension = SelRepExten;
        rows = calls.GetExtensionTrafficReport(ReportDate, ReportType);
    } else {
        rows = calls.GetTrafficReport(ReportDate, ReportType);
    }

    // The old points go before the result is checked, so a failed query leaves an empty chart.
    m_model.clearPoints();
    QString failure;
    if (const DbError *error = rows->lastError()) {
        failure = error->isConnectionError()
            ? QStringLiteral("ارتباط با بانک اطلاعاتی برقرار نشد؛ نمودار رسم نشد.")
            : QStringLiteral("نمودار ترافیک با خطا روبرو شد و نتیجه ای در دست نیست.");
    } else if (!rows->eof()) {
        try {
            QVector<TrafficRow> traffic;
            traffic.reserve(rows->recordCount());
            const int caption = rows->fieldIndex(QStringLiteral("Caption"));
            const int callType = rows->fieldIndex(QStringLiteral("CallType"));
            const int count = rows->fieldIndex(QStringLiteral("Cnt"));
            // A result lacking any of the three named columns counts as a failure, not as an empty
            // chart.
            if (caption < 0 || callType < 0 || count < 0)
                throw std::runtime_error("traffic columns missing");
            // Each record gives one TrafficRow of caption, call type and count; toInt reads a
            // non-number as 0.
            for (; !rows->eof(); rows->next())
                traffic.append({rows->text(rows->recNo(), caption), rows->text(rows->recNo(), callType).toInt(),
                                rows->text(rows->recNo(), count).toInt()});
            // walkTrafficRows fills the model's series; anything it throws lands in the same
            // handler, which empties the model again.
            walkTrafficRows(traffic, m_model);
        } catch (const std::exception &) {
            m_model.clearPoints();
            failure = QStringLiteral("نمودار ترافیک با خطا روبرو شد و نتیجه ای در دست نیست.");
        }
    }
    // The result set is released before the redraw and any message.
    rows.reset();
    redraw();
    NormalCursor();
    if (!failure.isEmpty()) {
        ShowMsg(failure, MsgOkOnly, IconError); // an empty chart here means "not drawn", not "no calls"
        return false;
    }
    return true;
}

void TrafficChartPage::redraw()
{
    drawChart(ui->ReportChart->chart(), m_model);
}

void TrafficChartPage::setKind(ChartModel::Kind kind)
{
    m_model.kind = kind;
    // Both check marks follow the kind, whatever called setKind.
    BarChartAction->setChecked(kind == ChartModel::Kind::Bar);
    LinearChartAction->setChecked(kind == ChartModel::Kind::Line);
    redraw();
}

// Aggregation on shows only the all-calls series; off shows the incoming and outgoing series.
void TrafficChartPage::setAggregation(bool on)
{
    m_model.series[0].active = !on;
    m_model.series[1].active = !on;
    m_model.series[2].active = on;
    redraw();
}

void TrafficChartPage::SelectExtension() { pickLine(false); }
void TrafficChartPage::SelectTrunk() { pickLine(true); }

void TrafficChartPage::pickLine(bool trunk)
{
    // The list is filled from all trunks or all extensions with the named code and description
    // fields; false means it closed without a choice.
    const bool chosen = trunk ? SelectFromList(this, QStringLiteral("عنوان خط شهری"), [] { return TTrunks().GetAll(); },
                                               QStringLiteral("TrunkCode"), QStringLiteral("TrunkDesc"))
                              : SelectFromList(this, QStringLiteral("عنوان خط داخلی"), [] { return TExtension().GetAll(); },
                                               QStringLiteral("ExtensionCode"), QStringLiteral("ExtensionDesc"));
    if (!chosen)
        return;
    // An empty code (the empty row of an empty list) is nothing chosen.
    const QString code = SearchValue.CodeVal.toString().trimmed();
    bool isNumber = false;
    const int key = code.toInt(&isNumber);
    if (code.isEmpty() || !isNumber)
        return;
    // Picking one kind of line clears the other key.
    SelRepTrunk = trunk ? key : -1;
    SelRepExten = trunk ? -1 : key;
    // The title names the line picked here, whatever a later pick-one list leaves behind.
    m_lineDesc = SearchValue.DescVal;
    // A newly picked line is charted for today (kind 1), not for the period on screen.
    ShowTrafficChart(1);
}

void TrafficChartPage::PrintChart()
{
    // A4 landscape with 10 mm margins on every side.
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
    // The lambda draws from this copy, not from m_model.
    const ChartModel model = m_model;
    // The first title line names the print job; when print returns false the page says no printer
    // or print file is available.
    const bool done = PrintTarget::print(m_model.title.value(0), layout, [&model](QPrinter *printer) {
        // A chart of its own, laid out for the page, so the printout does not
        // depend on the size of the chart on screen.
        QGraphicsScene scene;
        auto *chart = new QChart;
        chart->setLocalizeNumbers(false);
        scene.addItem(chart);
        const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
        // Laid out at screen size, then scaled onto the page.
        const QSizeF size(1100, 1100 * page.height() / page.width());
        // For a paint rectangle of 3300 by 2200 pixels the chart is laid out at 1100 by about 733,
        // and render scales it threefold onto the page.
        chart->setGeometry(QRectF(QPointF(0, 0), size));
        drawChart(chart, model);
        // The chart lays out its title, axes and legend on a posted event.
        QCoreApplication::sendPostedEvents(chart);
        // Forces the layout now, since render follows at once and the posted layout would
        // otherwise come too late.
        if (chart->layout())
            chart->layout()->activate();
        QPainter painter(printer);
        painter.setRenderHint(QPainter::Antialiasing);
        // The source is the chart's rectangle and the target the whole paint rectangle; both have
        // the page's aspect ratio, so scaling is uniform.
        scene.render(&painter, QRectF(QPointF(0, 0), page.size()), QRectF(QPointF(0, 0), size));
    }, this);
    if (!done)
        ShowMsg(QStringLiteral("چاپگر یا فایل چاپ در دسترس نیست."), MsgOkOnly, IconError);
}
