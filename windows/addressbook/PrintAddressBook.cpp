/*
 * Paints the address list as a report for the print target. Preview stamps the print date into its
 * label, sets up A4 landscape with 10 mm margins and passes PaintReport to PrintTarget::print as
 * the painting step. PaintReport walks the rows given earlier through SetRows. On each page it
 * draws the page header and shaded column headings. A row that would run into the footer band
 * closes the page with its footer and opens a new page first. m_pages counts the pages as they are
 * drawn, so pageCount() only means something after a paint.
 */
#include "PrintAddressBook.h"

#include "Clock.h"
#include "General.h"
#include "PrintTarget.h"
#include "shared/ReportPage.h"
#include "ui_PrintAddressBook.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>

namespace {

// Columns from the right: heading and width in mm (277 mm: A4 landscape
// within its 10 mm margins).
struct Column
{
    const char16_t *heading;
    double width;
};
constexpr Column Columns[] = {
    {u"رديف", 12},           {u"نام و نام خانوادگي", 44}, {u"نام شركت/سازمان", 44}, {u"آدرس محل كار", 72},
    {u"تلفن محل كار", 28},   {u"نمابر محل كار", 28},      {u"پست الكترونيكي", 49},
};

constexpr double HeaderHeight = 28;
constexpr double ColumnHeaderHeight = 8;
constexpr double RowHeight = 6;
constexpr double FooterHeight = 8;

} // namespace

TPrintAddressBookFrm::TPrintAddressBookFrm(const QString &logoFile, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TPrintAddressBookFrm>())
{
    ui->setupUi(this);
    // A missing or unreadable logo leaves the box empty.
    if (!logoFile.isEmpty() && QFileInfo::exists(logoFile) && m_logo.load(logoFile))
        ui->QRImgLogo->setPixmap(QPixmap::fromImage(m_logo));
}

TPrintAddressBookFrm::~TPrintAddressBookFrm() = default;

QLabel *TPrintAddressBookFrm::QRLbCompanyName() const
{
    return ui->QRLbCompanyName;
}

QLabel *TPrintAddressBookFrm::QRLbPrintDate() const
{
    return ui->QRLbPrintDate;
}

bool TPrintAddressBookFrm::Preview()
{
    ui->QRLbPrintDate->setText(QStringLiteral("تاریخ چاپ: ") + GregorianToPersian(Clock::now()));
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter);
    return PrintTarget::print(ui->QRLbTitle->text(), layout, [this](QPrinter *p) { PaintReport(p); }, this);
}

void TPrintAddressBookFrm::PaintReport(QPrinter *printer)
{
    ReportPage page(printer);
    // Reset before the activity check, so a printer that could not be opened reports 0 pages.
    m_pages = 0;
    if (!page.isActive())
        return;

    const QFont titleFont = ReportPage::font(14, true);
    const QFont smallFont = ReportPage::font(8);
    const QFont headFont = ReportPage::font(8, true);
    const QFont cellFont = ReportPage::font(8);
    // Rows may run down to here. For example, if page.height() is 190 (A4 landscape less its
    // margins), rows may fill 36 to 182, which is 24 single-line rows a page.
    const double footerTop = page.height() - FooterHeight;
    double y = 0;

    auto pageHeader = [&] {
        ++m_pages;
        // A 32 × 24 box keeps the logo at 4:3. HeaderHeight (28) leaves 4 below it before the
        // column headings.
        page.image(page.box(0, 0, 32, 24), m_logo); // 4:3
        page.text(page.box(40, 4, page.width() - 80, 10), ui->QRLbTitle->text(), Qt::AlignHCenter, titleFont);
        page.text(page.box(page.width() - 50, 0, 50, 6), ui->QRLbPrintDate->text(), Qt::AlignLeft, smallFont);
        // Each page restarts at the header height, so rows on later pages begin below a fresh set
        // of column headings.
        y = HeaderHeight;
        double right = 0;
        for (const Column &c : Columns) {
            const QRectF cell = page.box(right, y, c.width, ColumnHeaderHeight);
            page.fill(cell, QColor(220, 220, 220));
            page.frame(cell);
            page.text(cell, QString::fromUtf16(c.heading), Qt::AlignHCenter, headFont);
            right += c.width;
        }
        y += ColumnHeaderHeight;
    };
    auto pageFooter = [&] {
        page.hline(footerTop);
        page.text(page.box(0, footerTop + 1, page.width() / 2, FooterHeight - 1),
                  QStringLiteral("صفحه: ") + QString::number(m_pages), Qt::AlignRight, smallFont);
        page.text(page.box(page.width() / 2, footerTop + 1, page.width() / 2, FooterHeight - 1),
                  ui->QRLbCompanyName->text(), Qt::AlignLeft, smallFont);
    };

    pageHeader();
    for (int r = 0; r < m_rows.size(); ++r) {
        const Row &row = m_rows[r];
        // The trim drops the joining space when either name is empty.
        const QString texts[] = {QString::number(r + 1),
                                 (row.FirstName + u' ' + row.LastName).trimmed(),
                                 row.CompanyName,
                                 row.BusinessAddress,
                                 row.BusinessTel,
                                 row.BusinessFax,
                                 row.Email};
        // A row grows to hold a long name, address or e-mail on several lines.
        double height = RowHeight;
        for (size_t i : {1, 2, 3, 6})
            if (!texts[i].isEmpty())
                height = std::max(height, page.textHeight(Columns[i].width - 2, texts[i], cellFont) + 1);
        // The footer is drawn before newPage because it belongs to the page being closed, and
        // m_pages still holds that page's number.
        if (y + height > footerTop) {
            pageFooter();
            page.newPage();
            pageHeader();
        }
        double right = 0;
        for (size_t i = 0; i < std::size(Columns); ++i) {
            // E-mail (the last column) is left-aligned. The row number, phone and fax are centred,
            // and the remaining text is right-aligned for the right-to-left layout.
            const Qt::Alignment align = i == std::size(Columns) - 1 ? Qt::AlignLeft
                                        : i == 0 || i == 4 || i == 5 ? Qt::AlignHCenter
                                                                      : Qt::AlignRight;
            QRectF cell = page.box(right, y, Columns[i].width, height);
            cell.adjust(1, 0, -1, 0);
            page.text(cell, texts[i], align, cellFont);
            right += Columns[i].width;
        }
        y += height;
        // A thin rule separates each row from the next.
        page.hline(y, 0.05);
    }
    // The last page gets its footer here, numbered with the final page count.
    pageFooter();
}
