/*
 * Builds the call report. Load reads the call rows for a call type and a date range, together with
 * the statistics behind the summary. PaintReport draws them as an A4 portrait table, one row per
 * call, with a header and column headings on every page and a page-numbered footer. Unless
 * SummaryBand1 is disabled, a summary of totals follows the last row. The title, subtitles, print
 * date and office name are read from the form's labels at paint time. A failed Load leaves both
 * results empty, so a preview then shows only the bands.
 */
#include "PrintReport.h"

#include "General.h"
#include "PrintTarget.h"
#include "UnitCalls.h"
#include "shared/ReportPage.h"
#include "ui_PrintReport.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>

namespace {

// Columns from the right: heading, field printed under it, width in mm, and
// whether it holds a name, which may take several lines.
struct Column
{
    const char16_t *heading;
    const char *field;
    // Widths sum to 190 mm, the width of A4 portrait less the 10 mm margins Preview sets.
    double width;
    bool name = false;
};
// The row number takes six digits at the cell font (a year of an office's
// calls); more still fit, set smaller.
constexpr Column Columns[] = {
    {u"رديف", nullptr, 11},
    {u"تاریخ", "CallDateFa", 17},
    {u"ساعت", "CallDateTime", 10},
    {u"کد داخلی", "Extension", 12},
    {u"نام داخلی", "ExtensionName", 22, true},
    {u"کد خط", "Trunk", 10},
    {u"شماره خط", "TrunkTelNumber", 20},
    {u"شماره تلفن", "DialedNumber", 22},
    {u"نام مخاطب", "DialedName", 22, true},
    {u"مدت مکالمه", "Duration", 18},
    {u"نوع", "CallTypeDesc", 12},
    {u"هزینه", "Cost", 14},
};

// Band geometry in mm from the top of the printable area.
constexpr double HeaderTop = 0;
// With footerTop = 277 - 8 = 269 mm on the printable A4 portrait height and rows starting at 30 +
// 7 = 37 mm, a page takes 46 rows of 5 mm.
constexpr double HeaderHeight = 30;
constexpr double ColumnHeaderHeight = 7;
constexpr double RowHeight = 5;
constexpr double RowPadding = 1; // above and below a name of several lines, together
constexpr double FooterHeight = 8;
constexpr double SummaryLineHeight = 6;
// The five summary lines plus a 2 mm gap are kept together on one page by room().
constexpr int SummaryLines = 5;

} // namespace

TPrintReportFrm::TPrintReportFrm(const QString &printDate, const QString &logoFile, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TPrintReportFrm>())
{
    ui->setupUi(this);
    // Empty commands until Load succeeds, so a paint before any load draws the bands without rows.
    m_rows = std::make_unique<StoredProc>();
    m_stats = std::make_unique<StoredProc>();
    setPrintDateAndLogo(printDate, logoFile);
}

bool TPrintReportFrm::Load(int callType, const QDateTime &from, const QDateTime &to, const QString &criteria,
                           std::optional<DbError> *error)
{
    // Until this read succeeds the printout has nothing to print.
    m_rows = std::make_unique<StoredProc>();
    m_stats = std::make_unique<StoredProc>();
    // Looked up now: the list of databases may have changed since the last printout.
    const QString connection = GetConnectionString(0);
    TCalls calls;
    // callType 3 reads GetMissCalls, 4 reads GetAnsweredCalls, and any other value reads GetBy.
    auto rows = callType == 3   ? calls.GetMissCalls(from, to, criteria, connection)
                : callType == 4 ? calls.GetAnsweredCalls(from, to, criteria, connection)
                                : calls.GetBy(from, to, criteria, connection);
    // Statistics are read only when the rows opened; otherwise stats is null and only the rows'
    // error is reported.
    auto stats = rows->isOpen() ? calls.GetStatsListBy(from, to, criteria, connection) : nullptr;
    // The first unopened command decides the error; a null stats is skipped.
    for (const StoredProc *failed : {rows.get(), stats.get()})
        if (failed && !failed->isOpen()) {
            if (error && failed->lastError())
                *error = *failed->lastError();
            return false;
        }
    // Set only on success. Call type 3 turns the summary off, and PaintReport reads this flag to
    // decide whether to draw it.
    ui->SummaryBand1->setEnabled(callType != 3);
    m_rows = std::move(rows);
    m_stats = std::move(stats);
    return true;
}

void TPrintReportFrm::setPrintDateAndLogo(const QString &printDate, const QString &logoFile)
{
    ui->QRLbPrintDate->setText(QStringLiteral("تاریخ چاپ: ") + printDate);
    // A missing or unreadable logo leaves the box empty.
    m_logo = QImage();
    // m_logo was just cleared, so a missing file leaves no earlier logo behind.
    if (!logoFile.isEmpty() && QFileInfo::exists(logoFile))
        m_logo.load(logoFile);
    ui->QRImgLogo->setPixmap(QPixmap::fromImage(m_logo));
}

TPrintReportFrm::~TPrintReportFrm() = default;

QLabel *TPrintReportFrm::label(const QString &name) const
{
    return findChild<QLabel *>(name);
}

QFrame *TPrintReportFrm::SummaryBand1() const
{
    return ui->SummaryBand1;
}

bool TPrintReportFrm::Preview()
{
    // These margins give the 190 mm across that Columns fills.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter);
    return PrintTarget::print(ui->QRLbTitle->text(), layout, [this](QPrinter *p) { PaintReport(p); }, this);
}

void TPrintReportFrm::PaintReport(QPrinter *printer)
{
    ReportPage page(printer);
    // The ReportPage overload does the drawing, so it can also draw on a page made elsewhere.
    PaintReport(page);
}

void TPrintReportFrm::PaintReport(ReportPage &page)
{
    // Zero pages when the page is not active; otherwise pageHeader counts the pages.
    m_pages = 0;
    if (!page.isActive())
        return;

    const QFont titleFont = ReportPage::font(14, true);
    const QFont subFont = ReportPage::font(10);
    const QFont smallFont = ReportPage::font(8);
    const QFont headFont = ReportPage::font(7, true);
    const QFont cellFont = ReportPage::font(7.5);
    const double footerTop = page.height() - FooterHeight;
    double y = 0;

    auto pageHeader = [&] {
        ++m_pages;
        page.image(page.box(0, HeaderTop, 30, 24), m_logo);
        page.text(page.box(35, HeaderTop, page.width() - 70, 9), ui->QRLbTitle->text(), Qt::AlignHCenter, titleFont);
        page.text(page.box(35, HeaderTop + 10, page.width() - 70, 7), ui->QRLbSubTitle->text(), Qt::AlignHCenter, subFont);
        page.text(page.box(35, HeaderTop + 17, page.width() - 70, 12), ui->QRLbSubTitle2->text(), Qt::AlignHCenter,
                  smallFont, true);
        page.text(page.box(page.width() - 45, HeaderTop, 45, 6), ui->QRLbPrintDate->text(), Qt::AlignLeft, smallFont);
        y = HeaderTop + HeaderHeight;

        // Column header.
        page.columnHeaders(y, ColumnHeaderHeight, Columns, headFont);
        y += ColumnHeaderHeight;
    };
    // Prints m_pages, the page being closed, so it must run before the next page's pageHeader
    // increments it.
    auto pageFooter = [&] {
        page.hline(footerTop);
        page.text(page.box(0, footerTop + 1, page.width() / 2, FooterHeight - 1), ui->QRLbCompanyName->text(),
                  Qt::AlignRight, smallFont);
        page.text(page.box(page.width() / 2, footerTop + 1, page.width() / 2, FooterHeight - 1),
                  QStringLiteral("صفحه: ") + QString::number(m_pages), Qt::AlignLeft, smallFont);
    };
    // Starts a new page when h more millimetres would cross the footer. It is called with the next
    // row's height or the whole summary's, so neither is split.
    auto room = [&](double h) {
        if (y + h <= footerTop)
            return;
        pageFooter();
        page.newPage();
        pageHeader();
    };

    pageHeader();

    // Detail rows.
    const StoredProc &rows = *m_rows;
    // Field positions are resolved once: -1 for the row-number column, which has no field, for a
    // field the result lacks, and for an unopened result.
    int fields[std::size(Columns)];
    for (size_t i = 0; i < std::size(Columns); ++i)
        fields[i] = Columns[i].field && rows.isOpen() ? rows.fieldIndex(QLatin1String(Columns[i].field)) : -1;
    // Index 2 is the time column and the last index the cost column, matching the order of
    // Columns.
    constexpr size_t TimeColumn = 2, CostColumn = std::size(Columns) - 1;
    const int count = rows.isOpen() ? rows.recordCount() : 0;
    // Sums the non-null costs of the printed rows; it feeds the summary's first line.
    Currency totalCost;
    // Reused for every row; each cell is cleared before it is filled, so a null value leaves it
    // empty.
    QString texts[std::size(Columns)];
    for (int r = 0; r < count; ++r) {
        // A row grows to hold a long name on several lines.
        double height = RowHeight;
        for (size_t i = 0; i < std::size(Columns); ++i) {
            QString &text = texts[i];
            text.clear();
            if (i == 0) {
                // Rows are numbered from 1 in print order.
                text = QString::number(r + 1);
            } else if (fields[i] < 0 || rows.isNull(r, fields[i])) {
            } else if (i == TimeColumn) {
                // Only hours and minutes are shown, since the date has its own column.
                text = rows.value(r, fields[i]).toDateTime().toString(QStringLiteral("HH:mm"));
            } else if (i == CostColumn) {
                const Currency cost = rows.value(r, fields[i]).value<Currency>();
                totalCost += cost;
                text = cost.formatGrouped();
            } else {
                text = rows.text(r, fields[i]);
            }
            // Only non-empty name cells are measured; RowPadding adds 1 mm around a name of
            // several lines.
            if (Columns[i].name && !text.isEmpty())
                height = std::max(height, page.textHeight(Columns[i].width, text, cellFont) + RowPadding);
        }
        // The page may break here, before any cell of the row is drawn.
        room(height);
        double right = 0;
        for (size_t i = 0; i < std::size(Columns); ++i) {
            page.text(page.box(right, y, Columns[i].width, height), texts[i], Qt::AlignHCenter, cellFont);
            right += Columns[i].width;
        }
        y += height;
    }
    page.hline(y, 0.1);

    if (ui->SummaryBand1->isEnabled()) {
        // 5 × 6 + 2 = 32 mm covers the summary lines and the gap above them.
        room(SummaryLines * SummaryLineHeight + 2);
        y += 2;
        const StoredProc &stats = *m_stats;
        auto stat = [&stats](const char *name) {
            // Values come from the first statistics record; an unopened or empty result gives
            // blank text.
            const int f = stats.isOpen() && stats.recordCount() > 0 ? stats.fieldIndex(QLatin1String(name)) : -1;
            return f < 0 ? QString() : stats.text(0, f);
        };
        auto line = [&](const QString &caption, const QString &value, const QString &duration, bool withDuration) {
            page.text(page.box(0, y, 38, SummaryLineHeight), caption, Qt::AlignRight, subFont);
            page.text(page.box(38, y, 40, SummaryLineHeight), value, Qt::AlignRight, subFont);
            // The cost line has no duration; the other lines show theirs starting 80 mm from the
            // right edge.
            if (withDuration) {
                page.text(page.box(80, y, 12, SummaryLineHeight), QStringLiteral("مدت:"), Qt::AlignRight, subFont);
                page.text(page.box(92, y, 30, SummaryLineHeight), duration, Qt::AlignRight, subFont);
            }
            y += SummaryLineHeight;
        };
        line(QStringLiteral("جمع کل هزینه:"), totalCost.formatGrouped() + QStringLiteral(" ریال"), {}, false);
        line(QStringLiteral("تعداد کل تماسها:"), stat("TotalCnt"), stat("TotalDuration"), true);
        line(QStringLiteral("تعداد تماس ورودی:"), stat("InCnt"), stat("InDuration"), true);
        line(QStringLiteral("تعداد تماس خروجی:"), stat("OutCnt"), stat("OutDuration"), true);
        line(QStringLiteral("تعداد تماس داخلی:"), stat("InternalCnt"), stat("InternalDuration"), true);
    }
    // The last page's footer is drawn even when the table was empty.
    pageFooter();
}
