/*
 * Paints the three invoice printouts with ReportPage. The single invoice takes its text from the
 * form's labels, and the table and the sheets take theirs from the invoice list that LoadList
 * reads. Each Preview method hands PrintTarget a page layout and a callback into the matching
 * Paint method, which reads only the stored list, labels and logo and sets m_pages anew each time
 * it runs. Labels are looked up by object name through text(), so setPrintDateAndLogo and the
 * callers' label texts must be set before a preview for them to appear.
 */
#include "PrintInvoice.h"

#include "Currency.h"
#include "General.h"
#include "PrintTarget.h"
#include "UnitCalls.h"
#include "shared/ReportPage.h"
#include "ui_PrintInvoice.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>

namespace {

// Footer text printed beside the office name on every page or block of all three printouts; it
// explains the letters h, m and s.
const QString Legend = QStringLiteral("h: ساعت     m: دقیقه     s: ثانیه");
// Appended only to the total cost of a sheet in QuickRep3; its leading space keeps it apart from
// the number.
const QString Rial = QStringLiteral(" ریال");

// Every printout uses 10 mm margins on each side. On A4 landscape that leaves 297 - 20 = 277 mm
// across, exactly the sum of TableColumns' widths.
QPageLayout pageLayout(QPageSize::PageSizeId size, QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(size), orientation, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

// Table columns from the right: heading, field, width in mm, money, and
// whether it holds a name, which may take several lines.
struct Column
{
    const char16_t *heading;
    const char *field;
    // Widths are in mm and are laid side by side, each starting where the previous one ended, from
    // the right edge.
    double width;
    bool money;
    // Only name columns are measured for height in PaintQuickRep2; the others are laid out as if
    // they fit the 6 mm row.
    bool name = false;
};
// Order is drawing order from right to left. Extension and name come first, then count, duration
// and cost for each of the three call classes, then the totals.
constexpr Column TableColumns[] = {
    {u"شماره خط", "Extension", 16, false},       {u"عنوان خط", "ExtensionName", 29, false, true},
    {u"تعداد شهری", "CntCity", 16, false},        {u"مدت", "DurationCity", 20, false},
    {u"هزینه", "CostCity", 20, true},            {u"تعداد بین شهری", "CntOutCity", 22, false},
    {u"مدت", "DurationOutCity", 20, false},       {u"هزینه", "CostOutCity", 20, true},
    {u"تعداد موبایل", "CntMobile", 16, false},     {u"مدت", "DurationMobile", 20, false},
    {u"هزینه", "CostMobile", 20, true},          {u"تعداد کل", "TotalCnt", 16, false},
    {u"مدت کل", "TotalDuration", 20, false},     {u"هزینه کل", "TotalCost", 22, true},
};

// A row's field as printed: money "#,#" (zero prints "0"), everything else as it comes.
QString field(const StoredProc &rows, int row, const char *name, bool money)
{
    // Looked up by name on every call, so a field absent from the result prints like a null one
    // instead of failing.
    const int f = rows.fieldIndex(QLatin1String(name));
    if (f < 0 || rows.isNull(row, f))
        return money ? QStringLiteral("0") : QString();
    // Text that Currency::parse rejects prints as a default Currency, so a malformed cost never
    // shows as raw text.
    if (money)
        return Currency::parse(rows.text(row, f)).value_or(Currency()).formatGrouped();
    return rows.text(row, f);
}

} // namespace

TPrintInvoiceFrm::TPrintInvoiceFrm(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TPrintInvoiceFrm>())
{
    ui->setupUi(this);
    // An unopened command until LoadList succeeds, so listRows is 0 and a table painted before any
    // load has only its bands.
    m_list = std::make_unique<StoredProc>();
}

TPrintInvoiceFrm::~TPrintInvoiceFrm() = default;

bool TPrintInvoiceFrm::LoadList(const QDateTime &from, const QDateTime &to, const QString &extensions,
                                std::optional<DbError> *error)
{
    // Looked up now: the list of databases may have changed since the last printout.
    m_list = TCalls().GetInvoiceList(from, to, extensions, GetConnectionString(0));
    // On failure m_list keeps the unopened command returned, so the table and sheets print no rows
    // until a later load succeeds.
    if (m_list->isOpen())
        return true;
    // `error` is left untouched when the caller passed none or the command recorded no error.
    if (error && m_list->lastError())
        *error = *m_list->lastError();
    return false;
}

int TPrintInvoiceFrm::listRows() const
{
    // Every painter counts rows through this, so a closed command is taken as no rows whatever
    // recordCount would say.
    return m_list->isOpen() ? m_list->recordCount() : 0;
}

QLabel *TPrintInvoiceFrm::label(const QString &name) const
{
    // Searches all descendants by object name; returns null when the form has no such label.
    return findChild<QLabel *>(name);
}

QString TPrintInvoiceFrm::text(const char *name) const
{
    // A label missing from the form prints as blank text instead of failing.
    const QLabel *l = label(QLatin1String(name));
    return l ? l->text() : QString();
}

void TPrintInvoiceFrm::setPrintDateAndLogo(const QString &printDate, const QString &logoFile)
{
    // Each of the three printouts has its own date label, and all get the same text.
    for (QLabel *l : {ui->QRLbPrintDate, ui->QRLbPrintDate2, ui->QRLbPrintDate3})
        l->setText(QStringLiteral("تاریخ چاپ: ") + printDate);
    // A missing or unreadable logo leaves the boxes empty.
    m_logo = QImage();
    // The image was just cleared, so a printout without a readable logo does not reuse an earlier
    // one.
    if (!logoFile.isEmpty() && QFileInfo::exists(logoFile))
        m_logo.load(logoFile);
    // The painters draw m_logo itself; the labels only hold the same picture.
    for (QLabel *l : {ui->QRImgLogo, ui->QRImgLogo2, ui->QRImgLogo3})
        l->setPixmap(QPixmap::fromImage(m_logo));
}

bool TPrintInvoiceFrm::PreviewQuickRep1()
{
    // The title label's text names the print job; this printout is a single A5 portrait page.
    return PrintTarget::print(ui->QRLbTitle->text(), pageLayout(QPageSize::A5, QPageLayout::Portrait),
                              [this](QPrinter *p) { PaintQuickRep1(p); }, this);
}

bool TPrintInvoiceFrm::PreviewQuickRep2()
{
    return PrintTarget::print(ui->QRLbTitle2->text(), pageLayout(QPageSize::A4, QPageLayout::Landscape),
                              [this](QPrinter *p) { PaintQuickRep2(p); }, this);
}

bool TPrintInvoiceFrm::PreviewQuickRep3()
{
    return PrintTarget::print(ui->QRLbTitle3->text(), pageLayout(QPageSize::A4, QPageLayout::Portrait),
                              [this](QPrinter *p) { PaintQuickRep3(p); }, this);
}

// Draws one page only; nothing in the body breaks pages, since it has a fixed number of lines.
void TPrintInvoiceFrm::PaintQuickRep1(QPrinter *printer)
{
    ReportPage page(printer);
    // Reset before the active check so a printer that failed to open reports zero pages.
    m_pages = 0;
    if (!page.isActive())
        return;
    m_pages = 1;
    const QFont titleFont = ReportPage::font(14, true);
    const QFont subFont = ReportPage::font(9);
    const QFont smallFont = ReportPage::font(8);
    const QFont captionFont = ReportPage::font(9, true);
    const QFont valueFont = ReportPage::font(9);
    // x offsets in page.box count from the right edge, as the running `right` of the table shows.
    const double w = page.width();

    // Page header.
    page.image(page.box(0, 0, 26, 20), m_logo);
    page.text(page.box(28, 0, w - 56, 9), text("QRLbTitle"), Qt::AlignHCenter, titleFont);
    page.text(page.box(28, 10, w - 56, 7), text("QRLbSubTitle"), Qt::AlignHCenter, subFont);
    page.text(page.box(w - 40, 0, 40, 6), text("QRLbPrintDate"), Qt::AlignLeft, smallFont);
    // The body starts 3 mm below the rule drawn under the 20 mm logo.
    double y = 24;
    page.hline(y);
    y += 3;

    constexpr double LineHeight = 7;
    // Captions fill x 4 to 56 and values x 58 to w - 4. A line is at least 7 mm, or the value's
    // measured height plus 1 mm, e.g. a name measuring 10.4 mm makes an 11.4 mm line.
    auto line = [&](const QString &caption, const char *value) {
        // A long line name takes several lines.
        const double height = std::max(LineHeight, page.textHeight(w - 62, text(value), valueFont) + 1);
        page.text(page.box(4, y, 52, height), caption, Qt::AlignRight, captionFont);
        page.text(page.box(58, y, w - 62, height), text(value), Qt::AlignRight, valueFont);
        y += height;
    };
    // Separates the call classes: 1.5 mm above a thin rule and 2.5 mm below it, 4 mm in all.
    auto rule = [&] {
        y += 1.5;
        page.hline(y, 0.15);
        y += 2.5;
    };
    line(QStringLiteral("شماره خط"), "QRLbLineID");
    line(QStringLiteral("عنوان خط:"), "QRLbLineDesc");
    line(QStringLiteral("تعداد کل تماسها:"), "QRLbTotalCnt");
    line(QStringLiteral("مدت کل تماس:"), "QRLbTotalDuration");
    line(QStringLiteral("هزینه کل:"), "QRLbTotalCost");
    rule();
    line(QStringLiteral("تعداد تماسهای شهری:"), "QRLbCntCity");
    line(QStringLiteral("مدت کل تماسهای شهری:"), "QRLbDurationCity");
    line(QStringLiteral("هزینه:"), "QRLbCostCity");
    rule();
    line(QStringLiteral("تعداد تماسهای بین شهری:"), "QRLbCntOutCity");
    line(QStringLiteral("مدت کل تماسهای بین شهری:"), "QRLbDurationOutCity");
    line(QStringLiteral("هزینه:"), "QRLbCostOutCity");
    rule();
    line(QStringLiteral("تعداد تماسهای موبایل:"), "QRLbCntMobile");
    line(QStringLiteral("مدت کل تماسهای موبایل:"), "QRLbDurationMobile");
    line(QStringLiteral("هزینه:"), "QRLbCostMobile");

    // Page footer.
    const double footerTop = page.height() - 9;
    // The footer is anchored 9 mm above the bottom whatever y reached.
    page.hline(footerTop);
    page.text(page.box(0, footerTop + 1, w / 2, 7), text("QRLbCompanyName"), Qt::AlignRight, smallFont);
    page.text(page.box(w / 2, footerTop + 1, w / 2, 7), Legend, Qt::AlignLeft, smallFont);
}

void TPrintInvoiceFrm::PaintQuickRep2(QPrinter *printer)
{
    ReportPage page(printer);
    // Stays 0 when the printer is not active; otherwise pageHeader counts each page as it starts
    // it.
    m_pages = 0;
    if (!page.isActive())
        return;
    const QFont titleFont = ReportPage::font(14, true);
    const QFont subFont = ReportPage::font(9);
    const QFont smallFont = ReportPage::font(8);
    const QFont headFont = ReportPage::font(7.5, true);
    const QFont cellFont = ReportPage::font(8);
    // On a 190 mm high printable page footerTop is 181 mm and rows start at 24 + 7 = 31 mm, so 25
    // rows of 6 mm fit per page.
    constexpr double HeaderHeight = 24, ColumnHeaderHeight = 7, RowHeight = 6, FooterHeight = 9;
    const double w = page.width();
    const double footerTop = page.height() - FooterHeight;
    double y = 0;

    auto pageHeader = [&] {
        ++m_pages;
        page.image(page.box(0, 0, 26, 20), m_logo);
        page.text(page.box(30, 0, w - 60, 9), text("QRLbTitle2"), Qt::AlignHCenter, titleFont);
        page.text(page.box(30, 10, w - 60, 7), text("QRLbSubTitle2"), Qt::AlignHCenter, subFont);
        page.text(page.box(w - 45, 0, 45, 6), text("QRLbPrintDate2"), Qt::AlignLeft, smallFont);
        y = HeaderHeight;
        // Headings come from TableColumns, so they line up with the cells drawn in the loop.
        page.columnHeaders(y, ColumnHeaderHeight, TableColumns, headFont);
        y += ColumnHeaderHeight;
    };
    auto pageFooter = [&] {
        page.hline(footerTop);
        page.text(page.box(0, footerTop + 1, w / 2, FooterHeight - 1), text("QRLbCompanyName2"), Qt::AlignRight,
                  smallFont);
        page.text(page.box(w / 2, footerTop + 1, w / 2, FooterHeight - 1), Legend, Qt::AlignLeft, smallFont);
    };

    pageHeader();
    const StoredProc &rows = *m_list;
    const int count = listRows();
    for (int r = 0; r < count; ++r) {
        // A row grows to hold a long line name on several lines.
        double height = RowHeight;
        // Each name cell is measured at its own column width plus 1 mm; the tallest sets the row's
        // height.
        for (const Column &c : TableColumns)
            if (c.name)
                height = std::max(height, page.textHeight(c.width, field(rows, r, c.field, c.money), cellFont) + 1);
        // A row that would reach into the footer moves to the next page, so rows are never split.
        // The footer is drawn before newPage because it belongs to the page being closed.
        if (y + height > footerTop) {
            pageFooter();
            page.newPage();
            pageHeader();
        }
        // Cells start at the right edge, each placed where the previous one ended.
        double right = 0;
        for (const Column &c : TableColumns) {
            page.text(page.box(right, y, c.width, height), field(rows, r, c.field, c.money), Qt::AlignHCenter,
                      cellFont);
            right += c.width;
        }
        y += height;
        // A hairline under every row, including the last one before a page break.
        page.hline(y, 0.05);
    }
    // Closes the last page; with no rows this still gives one page with its header and footer.
    pageFooter();
}

void TPrintInvoiceFrm::PaintQuickRep3(QPrinter *printer)
{
    ReportPage page(printer);
    m_pages = 0;
    if (!page.isActive())
        return;
    const QFont titleFont = ReportPage::font(12, true);
    const QFont subFont = ReportPage::font(8);
    const QFont smallFont = ReportPage::font(7);
    const QFont captionFont = ReportPage::font(8, true);
    const QFont valueFont = ReportPage::font(8);
    constexpr double Gap = 10;               // between the two columns
    constexpr double LineHeight = 5.5;
    // A block whose line name takes one line; a longer name makes its line,
    // and the blocks of its row, taller.
    constexpr double BlockHeight = 24 + 3 * LineHeight + 3 * (3 * LineHeight + 4) + 4;
    constexpr double CompanyHeight = 8;      // the office name and legend under each block
    constexpr double RowGap = 4;
    constexpr double NameCaptionWidth = 17;
    // On a 190 mm wide page each column is (190 - 10) / 2 = 90 mm and each half (90 - 4) / 2 = 43
    // mm, leaving the name 26 mm beside its 17 mm caption.
    const double colWidth = (page.width() - Gap) / 2;
    const double half = (colWidth - 4) / 2;

    const StoredProc &rows = *m_list;
    const int count = listRows();
    // Measured at the same width pair() gives the name's value, so the measured height matches the
    // drawn one; keep the two in step.
    auto nameHeight = [&](int r) {
        return std::max(LineHeight,
                        page.textHeight(half - NameCaptionWidth, field(rows, r, "ExtensionName", false), valueFont) + 1);
    };

    // nameLine is shared by both blocks of a row, so the two blocks come out the same height and
    // stay aligned.
    auto block = [&](int r, double right, double top, double nameLine) {
        // A name taller than one line grows the block by the difference, e.g. a 12.5 mm name makes
        // it 106 + 7 = 113 mm.
        const double blockHeight = BlockHeight + nameLine - LineHeight;
        page.frame(page.box(right, top, colWidth, blockHeight), 0.3);
        const double inner = right + 2;
        const double width = colWidth - 4;
        double y = top + 2;
        page.image(page.box(inner, y, 20, 16), m_logo);
        page.text(page.box(inner + 21, y, width - 42, 7), text("QRLbTitle3"), Qt::AlignHCenter, titleFont);
        page.text(page.box(inner + 21, y + 9, width - 21, 6), text("QRLbSubTitle3"), Qt::AlignHCenter, subFont);
        page.text(page.box(inner + width - 30, y, 30, 5), text("QRLbPrintDate3"), Qt::AlignLeft, smallFont);
        // The header takes a fixed 22 mm below the block's top and is closed by a rule drawn as a
        // zero-height frame.
        y = top + 22;
        page.frame(page.box(right, y, colWidth, 0), 0.2);
        y += 2;
        // One line: a caption and its value, and optionally a second pair on
        // the left half, whose short captions leave the line's name more room.
        auto pair = [&](double at, const QString &caption, const QString &value, double height) {
            // The right-hand caption, at inner, gets 26 mm; the left-hand one gets
            // NameCaptionWidth.
            const double captionWidth = at == inner ? 26 : NameCaptionWidth;
            page.text(page.box(at, y, captionWidth, height), caption, Qt::AlignRight, captionFont);
            page.text(page.box(at + captionWidth, y, half - captionWidth, height), value, Qt::AlignRight, valueFont);
        };
        auto rule = [&] {
            y += 1.5;
            page.frame(page.box(right, y, colWidth, 0), 0.15);
            y += 2.5;
        };
        pair(inner, QStringLiteral("شماره خط:"), field(rows, r, "Extension", false), nameLine);
        pair(inner + half, QStringLiteral("عنوان خط:"), field(rows, r, "ExtensionName", false), nameLine);
        // y advances only after both pairs, as the two halves share one line.
        y += nameLine;
        pair(inner, QStringLiteral("تعداد کل تماسها:"), field(rows, r, "TotalCnt", false), LineHeight);
        pair(inner + half, QStringLiteral("هزینه کل:"), field(rows, r, "TotalCost", true) + Rial, LineHeight);
        y += LineHeight;
        pair(inner, QStringLiteral("مدت کل تماس:"), field(rows, r, "TotalDuration", false), LineHeight);
        y += LineHeight;
        struct Block { const char16_t *count, *duration; const char *cnt, *dur, *cost; };
        const Block blocks[] = {
            {u"تعداد تماسهای شهری:", u"مدت کل تماسهای شهری:", "CntCity", "DurationCity", "CostCity"},
            {u"تعداد تماسهای بین شهری:", u"مدت کل تماسهای بین شهری:", "CntOutCity", "DurationOutCity", "CostOutCity"},
            {u"تعداد تماسهای موبایل:", u"مدت کل تماسهای موبایل:", "CntMobile", "DurationMobile", "CostMobile"},
        };
        // The long captions of the classes take a line each, across the block.
        auto line = [&](const QString &caption, const QString &value) {
            page.text(page.box(inner, y, 42, LineHeight), caption, Qt::AlignRight, captionFont);
            page.text(page.box(inner + 43, y, width - 43, LineHeight), value, Qt::AlignRight, valueFont);
            y += LineHeight;
        };
        // Each class adds a 4 mm rule and three 5.5 mm lines, the 3 * (3 * LineHeight + 4) counted
        // in BlockHeight.
        for (const Block &b : blocks) {
            rule();
            line(QString::fromUtf16(b.count), field(rows, r, b.cnt, false));
            line(QString::fromUtf16(b.duration), field(rows, r, b.dur, false));
            line(QStringLiteral("هزینه:"), field(rows, r, b.cost, true));
        }
        // The office name and legend sit 1 mm under the frame, inside the CompanyHeight counted in
        // each row.
        const double band = top + blockHeight + 1;
        page.text(page.box(right, band, colWidth / 2, CompanyHeight - 2), text("QRLbCompanyName3"), Qt::AlignRight,
                  smallFont);
        page.text(page.box(right + colWidth / 2, band, colWidth / 2, CompanyHeight - 2), Legend, Qt::AlignLeft,
                  smallFont);
    };

    // Blocks run right then left along a row, rows down the page; a row that
    // does not fit starts the next page, so no block is ever cut.
    m_pages = 1;
    double top = 0;
    for (int r = 0; r < count; r += 2) {
        // An odd last record stands alone on the right and uses only its own name height.
        const double nameLine = r + 1 < count ? std::max(nameHeight(r), nameHeight(r + 1)) : nameHeight(r);
        // With a one-line name, BlockHeight is 24 + 16.5 + 61.5 + 4 = 106 mm, so a row takes 114
        // mm. On a 277 mm high page rows start at 0 and 118, and a third at 236 would end at 350,
        // so four blocks fit per page.
        const double rowHeight = BlockHeight + nameLine - LineHeight + CompanyHeight;
        // The top > 0 test draws the first row of a page even when it is taller than the page,
        // instead of turning page after page.
        if (top > 0 && top + rowHeight > page.height()) {
            page.newPage();
            ++m_pages;
            top = 0;
        }
        block(r, 0, top, nameLine);
        if (r + 1 < count)
            block(r + 1, colWidth + Gap, top, nameLine);
        // RowGap separates rows but is not part of the fit test, so it may run past the page end
        // after the last row.
        top += rowHeight + RowGap;
    }
}
