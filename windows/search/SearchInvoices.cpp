// The invoice commands of the reports page: the single invoice of the trunk
// or extension of the selected call, and the table or sheets of the
// extensions typed into box 1, over the page's date and time range.
#include "SearchPage.h"

#include "Clock.h"
#include "General.h"
#include "MsgKinds.h"
#include "PrintInvoice.h"
#include "SearchCallsModel.h"
#include "StoredProc.h"
#include "UnitCalls.h"
#include "UnitExtension.h"
#include "UnitSysParams.h"
#include "ui_SearchPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// Starts with a space so that it follows the grouped figure directly.
const QString Rial = QStringLiteral(" ریال");
const QString InvoiceFailed = QStringLiteral("صورتحساب تهیه نشد: اطلاعات آن از بانک اطلاعاتی خوانده نشد.");

QString officeName()
{
    // With no system parameters loaded, the company label is left empty rather than failing.
    return SysParams ? SysParams->OfficeName : QString();
}

} // namespace

// One preview form is made on first use and kept for the page's life; each caller then overwrites
// the labels it needs.
TPrintInvoiceFrm &SearchPage::invoiceFrm()
{
    if (!m_invoice)
        m_invoice = std::make_unique<TPrintInvoiceFrm>();
    // Taken for every printout: the program runs for days.
    m_invoice->setPrintDateAndLogo(GregorianToPersian(Clock::now()), LogoFileName);
    return *m_invoice;
}

// The search's range (to the end of the "to" minute); the criteria boxes play no part.
bool SearchPage::invoiceRange(QDateTime &from, QDateTime &to)
{
    SearchPanelState panel = panelState();
    // Call type and every criterion box are cleared, so only the dates and times reach
    // BuildSearchCriteria; a bad date is still refused, and refuse focuses its field.
    panel.CallType = 0;
    panel.Checked.fill(false);
    const SearchCriteria c = ::BuildSearchCriteria(panel, Clock::now(), [](const QString &t) { return PersianToGregorian(t); });
    if (!c.ok()) {
        refuse(c);
        return false;
    }
    from = c.FromDate;
    to = c.ToDate;
    return true;
}

QString SearchPage::invoiceDateLine() const
{
    // Built from the date fields as shown, so the times that narrow the range do not appear in the
    // title line.
    return QStringLiteral("از تاریخ ") + ui->EditStartDate->text() + QStringLiteral(" تا تاریخ ")
        + ui->EditEndDate->text();
}

// Labels are found by object name on the shared form; false means only that the preview could not
// open, because the caller has already handled a failed lookup.
bool SearchPage::showSingleInvoice(const TCallInvoice &inv, const QString &lineId, const QString &lineDesc,
                                   bool extension)
{
    TPrintInvoiceFrm &f = invoiceFrm();
    auto set = [&f](const char *name, const QString &text) { f.label(QLatin1String(name))->setText(text); };
    // An extension invoice marks every cost with the currency; a trunk invoice
    // only the inter-city and mobile costs.
    const QString allRial = extension ? Rial : QString();
    set("QRLbCompanyName", officeName());
    set("QRLbSubTitle", invoiceDateLine());
    set("QRLbLineID", lineId);
    set("QRLbLineDesc", lineDesc);
    set("QRLbTotalCnt", QString::number(inv.TotalCnt));
    set("QRLbTotalDuration", inv.TotalDuration);
    set("QRLbTotalCost", inv.TotalCost.formatGrouped() + allRial);
    set("QRLbCntCity", QString::number(inv.CntCity));
    set("QRLbDurationCity", inv.DurationCity);
    set("QRLbCostCity", inv.CostCity.formatGrouped() + allRial);
    set("QRLbCntOutCity", QString::number(inv.CntOutCity));
    set("QRLbDurationOutCity", inv.DurationOutCity);
    set("QRLbCostOutCity", inv.CostOutCity.formatGrouped() + Rial);
    set("QRLbCntMobile", QString::number(inv.CntMobile));
    set("QRLbDurationMobile", inv.DurationMobile);
    set("QRLbCostMobile", inv.CostMobile.formatGrouped() + Rial);
    if (!f.PreviewQuickRep1()) {
        ShowMsg(QStringLiteral("چاپگر یا فایل چاپ در دسترس نیست."), MsgOkOnly, IconError);
        return false;
    }
    return true;
}

void SearchPage::InvoiceExternal()
{
    const int row = selectedRow();
    if (row < 0 || m_model->isBlank())
        return; // nothing selected: no invoice of "trunk 0"
    QDateTime from, to;
    if (!invoiceRange(from, to))
        return;
    const QString trunk = m_model->cellText(row, SearchCallsModel::ColTrunk);
    BusyCursor();
    // Extension 0 with the trunk number asks for a trunk invoice.
    const TCallInvoice inv = TCalls().GetInvoice(from, to, 0, trunk.toInt());
    NormalCursor();
    if (inv.Failed) {
        ShowMsg(InvoiceFailed, MsgOkOnly, IconError);
        return;
    }
    // The trunk and its telephone number from the same row become the invoice's line and
    // description.
    showSingleInvoice(inv, trunk, m_model->cellText(row, SearchCallsModel::ColTrunkTelNumber), false);
}

void SearchPage::InvoiceInternal()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString extension = m_model->cellText(row, SearchCallsModel::ColExtension);
    // A row with no extension prints nothing and shows no message.
    if (extension.isEmpty())
        return;
    // Kind 1 is the single invoice, so the grid's extension goes through the same number check and
    // catalogue lookup as one typed into box 1.
    PrintExtensionInvoice(1, extension);
}

void SearchPage::InvoiceInternalList()
{
    // Kind 2 is the table; the text is checked in PrintExtensionInvoice, not here.
    PrintExtensionInvoice(2, ui->SearchEdit1->text());
}

void SearchPage::InvoiceInternalSheet()
{
    const QString text = ui->SearchEdit1->text();
    // Any "-" or "," means several extensions and gives sheets (kind 3): "101-105" gives 3, "101"
    // gives 1.
    PrintExtensionInvoice(text.contains(u'-') || text.contains(u',') ? 3 : 1, text);
}

bool SearchPage::PrintExtensionInvoice(int kind, const QString &text)
{
    QString field = SearchTexts::boxCaption(1);
    // A caption shown with a leading colon would read "::" in front of the messages below.
    if (field.startsWith(u':'))
        field.remove(0, 1);
    if (kind == 2 || kind == 3) {
        static const QRegularExpression allowed(QStringLiteral("^[0-9,\\- ]*$"));
        // Only digits, commas, hyphens and spaces, up to 50 characters: "101-110, 120" passes,
        // "101;102" is refused; empty text matches the pattern.
        if (text.size() > 50 || !allowed.match(text).hasMatch()) {
            ui->SearchEdit1->setFocus();
            ShowMsg(QStringLiteral("%1: فقط عدد، «,» و «-» (حداکثر ۵۰ نویسه) مجاز است.").arg(field), MsgOkOnly,
                    IconStop);
            return false;
        }
        QDateTime from, to;
        if (!invoiceRange(from, to))
            return false;
        TPrintInvoiceFrm &f = invoiceFrm();
        BusyCursor();
        // The raw text goes to LoadList; false means the data could not be read, which is told
        // apart from an empty result below.
        const bool opened = f.LoadList(from, to, text);
        NormalCursor();
        if (!opened) {
            ShowMsg(InvoiceFailed, MsgOkOnly, IconError);
            return false;
        }
        if (f.listRows() == 0) {
            // An empty preview would read as an invoice with nothing on it.
            ui->SearchEdit1->setFocus();
            // The typed numbers keep their own left-to-right order in the line.
            ShowMsg(QStringLiteral("%1: هیچ خط داخلی با «\u2066%2\u2069» یافت نشد.").arg(field, text.trimmed()),
                    MsgOkOnly, IconInformation);
            return false;
        }
        const QString company = officeName();
        const QString line = invoiceDateLine();
        // The table and sheet reports carry their own labels, named with suffix "2" or "3", such
        // as QRLbCompanyName3.
        const char *suffix = kind == 2 ? "2" : "3";
        f.label(QStringLiteral("QRLbCompanyName") + QLatin1String(suffix))->setText(company);
        f.label(QStringLiteral("QRLbSubTitle") + QLatin1String(suffix))->setText(line);
        const bool shown = kind == 2 ? f.PreviewQuickRep2() : f.PreviewQuickRep3();
        if (!shown)
            ShowMsg(QStringLiteral("چاپگر یا فایل چاپ در دسترس نیست."), MsgOkOnly, IconError);
        return shown;
    }

    bool isNumber = false;
    // Trimmed first, so " 105 " gives 105, while "101-105" is not a number and is refused.
    const int extension = text.trimmed().toInt(&isNumber);
    if (!isNumber) {
        ui->SearchEdit1->setFocus();
        ShowMsg(QStringLiteral("%1: برای صورتحساب یک خط داخلی، شماره داخلی را وارد نمایید.").arg(field), MsgOkOnly,
                IconStop);
        return false;
    }
    QDateTime from, to;
    if (!invoiceRange(from, to))
        return false;
    BusyCursor();
    // Trunk 0 with the extension asks for an extension invoice.
    const TCallInvoice inv = TCalls().GetInvoice(from, to, extension, 0);
    // The line printed is the one invoiced: its number and its catalogue name.
    QString name;
    if (!inv.Failed) {
        std::unique_ptr<StoredProc> all = TExtension().GetAll();
        // The catalogue is scanned row by row and the first matching code wins; with no match the
        // name stays empty and the invoice still prints.
        for (; !all->eof(); all->next())
            if (all->value(QStringLiteral("ExtensionCode")).toInt() == extension) {
                name = all->text(QStringLiteral("ExtensionName"));
                break;
            }
    }
    // The cursor is restored only after both lookups, and before any message is shown.
    NormalCursor();
    if (inv.Failed) {
        ShowMsg(InvoiceFailed, MsgOkOnly, IconError);
        return false;
    }
    // The number printed is the parsed one, so " 0105" prints as "105".
    return showSingleInvoice(inv, QString::number(extension), name, true);
}
