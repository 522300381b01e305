/*
 * Shows the public and private address lists on two pages of a tab widget, each page with its own
 * grid, toolbar and search bar, and runs the commands on them. The current user's rights decide
 * which commands and pages are visible, and export and import follow the active page. Lists are
 * read through ListLoad: both pages in the background when the window is shown, and one page in
 * the foreground after a change. New, edit and import open other windows and reload the page when
 * the shared DlgResult comes back as 1. Delete, export and print work on the grid as shown.
 */
#include "ManageAddressBook.h"

#include "Clock.h"
#include "DefAddressBook.h"
#include "General.h"
#include "ListLoad.h"
#include "shared/GridExport.h"
#include "shared/GridSearchBar.h"
#include "ImportAddressBook.h"
#include "MsgKinds.h"
#include "PrintAddressBook.h"
#include "StoredProc.h"
#include "UnitAddressBook.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "XlsxWriter.h"
#include "ui_ManageAddressBook.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

namespace {

// Grid columns 1..8 and the list column each shows; 9 is the key.
constexpr const char *ListColumns[] = {"FirstName",   "LastName",    "CompanyName", "BusinessTel", "BusinessFax",
                                       "MobilePhone", "EMail",       "BusinessAddress", "TblKey"};
// The count-panel prefixes. showEvent shows them with no number until the lists arrive.
const QString PublicPrefix = QStringLiteral("تعداد آدرسهای عمومی: ");
const QString PrivatePrefix = QStringLiteral("تعداد آدرسهای خصوصی: ");

Qt::Alignment alignmentOf(int column)
{
    // Columns 4 to 6 (business telephone, fax and mobile) are centred and column 7 (e-mail) is
    // right-aligned. The rest follow the layout direction.
    if (column >= 4 && column <= 6)
        return Qt::AlignCenter;
    if (column == 7)
        return Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
    return Qt::AlignLeading | Qt::AlignVCenter;
}

const TFacility &rights()
{
    // Without a user, rights come from a default-constructed TFacility that lives as long as the
    // program.
    static const TFacility none;
    return CurUser ? CurUser->UserUtils : none;
}

QIcon icon(int index)
{
    // Gives an empty icon when ImageModule is not set.
    return ImageModule ? ImageModule->ImageList_Small.Icon(index) : QIcon();
}

} // namespace

std::function<QString(QWidget *, const QString &)> TManageAddressBookFrm::ChooseExportFile =
    [](QWidget *parent, const QString &suggested) {
        // The dialog opens in the suggested path's folder with its file name filled in. The xlsx
        // suffix is added when the user types none.
        const QFileInfo start(suggested);
        QFileDialog dialog(parent, QStringLiteral("تهيه فايل Excel"), start.absolutePath(),
                           QStringLiteral("Excel Files (*.xlsx)"));
        dialog.setObjectName(QStringLiteral("SaveDialog1"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xlsx"));
        dialog.selectFile(start.fileName());
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };

QString TManageAddressBookFrm::SuggestedExportFile(const QString &sheetName, const QDateTime &moment)
{
    // Beside the grid exports, where the user already finds the program's workbooks.
    QString folder = GridExport::folder();
    // Falls back to the home folder when no export folder is set or it cannot be created, so the
    // suggestion always has a folder.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::homePath();
    // The name is the sheet name, a space and GridExport::fileDate's text for the moment, followed
    // by .xlsx.
    return QDir(folder).filePath(QStringLiteral("%1 %2.xlsx").arg(sheetName, GridExport::fileDate(moment)));
}

TManageAddressBookFrm::TManageAddressBookFrm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TManageAddressBookFrm>())
{
    ui->setupUi(this);
    m_lists = new ListLoad(this);
    // The counts are in place before the theme is taken, so that they take
    // its text colour with the rest (added later, they kept the default
    // black, which a dark theme's status bar hides).
    m_panel0 = new QLabel(QStringLiteral("تعداد آدرسهای عمومی"), this);
    m_panel0->setObjectName(QStringLiteral("Panel0"));
    m_panel1 = new QLabel(QStringLiteral("تعداد آدرسهای خصوصی"), this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    ui->AdvOfficeStatusBar1->addWidget(m_panel0, 1);
    ui->AdvOfficeStatusBar1->addWidget(m_panel1, 1);
    AdvFormStyler1.CopyFrom(AppStyler());
    FitAddressBookWindow(this);

    ui->NewPublicAction->setIcon(icon(27));
    ui->NewPrivateAction->setIcon(icon(27));
    ui->EditPublicAction->setIcon(icon(1));
    ui->EditPrivateAction->setIcon(icon(1));
    ui->DeletePublicAction->setIcon(icon(2));
    ui->DeletePrivateAction->setIcon(icon(2));
    ui->PrintAction->setIcon(icon(6));
    ui->SearchAction->setIcon(icon(8));
    ui->ExcelAction->setIcon(icon(29));
    ui->ImportAction->setIcon(icon(31));

    // Both pages are built by the same loop from these parts. bar points at the member that
    // receives the page's search bar.
    struct PageParts
    {
        Page page;
        QWidget *tab;
        QTableWidget *grid;
        QAction *newAction, *editAction, *deleteAction;
        GridSearchBar **bar;
    };
    const PageParts pages[] = {
        {PublicPage, ui->opPublic, ui->AdvGridPublic, ui->NewPublicAction, ui->EditPublicAction,
         ui->DeletePublicAction, &m_searchPublic},
        {PrivatePage, ui->opPrivate, ui->AdvGridPrivate, ui->NewPrivateAction, ui->EditPrivateAction,
         ui->DeletePrivateAction, &m_searchPrivate},
    };
    for (const PageParts &p : pages) {
        auto *layout = static_cast<QVBoxLayout *>(p.tab->layout());
        auto *bar = new QToolBar(p.tab);
        bar->setObjectName(p.tab->objectName() + QStringLiteral("ToolBar"));
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->setIconSize(QSize(16, 16));
        // Both toolbars carry the shared print, search, export and import actions, with the page's
        // own delete, edit and new actions between them.
        for (QAction *a : {ui->PrintAction, p.deleteAction, p.editAction, p.newAction, ui->SearchAction,
                           ui->ExcelAction, ui->ImportAction})
            bar->addAction(a);
        layout->insertWidget(0, bar);

        *p.bar = new GridSearchBar(p.grid, p.tab);
        (*p.bar)->setCaption(QStringLiteral("جستجو"));
        (*p.bar)->hide();
        layout->addWidget(*p.bar);

        QTableWidget *g = p.grid;
        // The grid keeps one row even when empty, as fillAddressList also keeps.
        g->setRowCount(1);
        g->verticalHeader()->hide();
        g->verticalHeader()->setDefaultSectionSize(22);
        g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        g->horizontalHeader()->setStretchLastSection(true);
        // The key column holds TblKey for edit and delete and is never shown.
        g->setColumnHidden(KeyColumn, true);
        const Page page = p.page;
        connect(p.newAction, &QAction::triggered, this, [this, page] { NewEntry(page); });
        connect(p.editAction, &QAction::triggered, this, [this, page] { EditEntry(page); });
        connect(p.deleteAction, &QAction::triggered, this, [this, page] { DeleteEntry(page); });
        // Double-click edits only with the page's modify right, because it does not go through the
        // possibly hidden edit action.
        connect(g, &QTableWidget::cellDoubleClicked, this, [this, page] {
            if (mayChange(page))
                EditEntry(page);
        });
        QAction *n = p.newAction, *e = p.editAction, *d = p.deleteAction;
        // The menu offers the page's own actions plus search and export. Actions hidden by
        // ApplyRights do not appear in it.
        connect(g, &QWidget::customContextMenuRequested, this, [this, g, n, e, d](const QPoint &pos) {
            QMenu menu(this);
            menu.addAction(n);
            menu.addAction(e);
            menu.addAction(d);
            menu.addSeparator();
            menu.addAction(ui->SearchAction);
            menu.addAction(ui->ExcelAction);
            menu.exec(g->viewport()->mapToGlobal(pos));
        });
    }
    connect(ui->SearchAction, &QAction::triggered, this, &TManageAddressBookFrm::Search);
    connect(ui->ExcelAction, &QAction::triggered, this, &TManageAddressBookFrm::ExportExcel);
    connect(ui->ImportAction, &QAction::triggered, this, &TManageAddressBookFrm::Import);
    connect(ui->PrintAction, &QAction::triggered, this, &TManageAddressBookFrm::Print);
    connect(ui->AdvOfficePager1, &QTabWidget::currentChanged, this, &TManageAddressBookFrm::UpdatePageCommands);

    // The public page is made current first, and ApplyRights may switch to the private one.
    ui->AdvOfficePager1->setCurrentIndex(PublicPage);
    ApplyRights();
}

TManageAddressBookFrm::~TManageAddressBookFrm() = default;

QTableWidget *TManageAddressBookFrm::grid(Page page) const
{
    return page == PublicPage ? ui->AdvGridPublic : ui->AdvGridPrivate;
}

GridSearchBar *TManageAddressBookFrm::searchBar(Page page) const
{
    return page == PublicPage ? m_searchPublic : m_searchPrivate;
}

QLabel *TManageAddressBookFrm::countPanel(Page page) const
{
    return page == PublicPage ? m_panel0 : m_panel1;
}

int TManageAddressBookFrm::activePage() const
{
    return ui->AdvOfficePager1->currentIndex();
}

void TManageAddressBookFrm::ApplyRights()
{
    const TFacility &r = rights();
    // A denied command is both hidden and disabled, so neither a toolbar nor a menu can run it.
    auto gate = [](QAction *a, bool allowed) {
        a->setVisible(allowed);
        a->setEnabled(allowed);
    };
    gate(ui->NewPrivateAction, r.AddressBook.pWrite);
    gate(ui->EditPrivateAction, r.AddressBook.pModify);
    gate(ui->DeletePrivateAction, r.AddressBook.pDelete);
    gate(ui->NewPublicAction, r.PublicAdrress.pWrite);
    gate(ui->EditPublicAction, r.PublicAdrress.pModify);
    gate(ui->DeletePublicAction, r.PublicAdrress.pDelete);
    gate(ui->PrintAction, r.AddressBook.pPrint);
    // Search is only hidden, not disabled, and follows the public read right.
    ui->SearchAction->setVisible(r.PublicAdrress.pRead);
    ui->AdvOfficePager1->setTabVisible(PublicPage, r.PublicAdrress.pRead);
    // Without public read, the public tab is hidden, so the private page is made current.
    if (!r.PublicAdrress.pRead)
        ui->AdvOfficePager1->setCurrentIndex(PrivatePage);
    UpdatePageCommands();
}

// Export reads the active page, import writes to it: each needs that page's right.
void TManageAddressBookFrm::UpdatePageCommands()
{
    const TPermission &p = activePage() == PublicPage ? rights().PublicAdrress : rights().AddressBook;
    ui->ExcelAction->setEnabled(p.pRead);
    ui->ImportAction->setEnabled(p.pWrite);
}

bool TManageAddressBookFrm::mayChange(Page page) const
{
    return page == PublicPage ? rights().PublicAdrress.pModify : rights().AddressBook.pModify;
}

void TManageAddressBookFrm::log(int action, const QString &description)
{
    // Nothing is logged without SysParams. Without a user, the person id is 0.
    if (SysParams)
        SysParams->Logging(CurUser ? CurUser->Pid : 0, 220, action, description);
}

namespace {

std::unique_ptr<StoredProc> readPage(TManageAddressBookFrm::Page page, int pid)
{
    // A fresh TAddressBook serves each read; the private list is that of person pid.
    TAddressBook book;
    return page == TManageAddressBookFrm::PublicPage ? book.GetPublicAddress() : book.GetPrivateAddress(pid);
}

} // namespace

// Read on the interface thread: a change to the book reads its page again
// before anything else is done with it.
void TManageAddressBookFrm::LoadAddressList(Page page)
{
    const int pid = CurUser ? CurUser->Pid : 0;
    // now runs the read and then the fill. The list's count goes to the page's panel.
    m_lists->now([page, pid] { return DataCall::listsOf(readPage(page, pid)); },
                 [this, page](DataCall::Lists &lists) { SetCount(page, fillAddressList(page, *lists[0])); });
}

int TManageAddressBookFrm::fillAddressList(Page page, StoredProc &shown)
{
    StoredProc *list = &shown;
    QTableWidget *g = grid(page);
    // A list that is not open counts as empty, and the grid still keeps one blank row.
    const int count = list->isOpen() ? list->recordCount() : 0;
    g->setUpdatesEnabled(false);
    g->clearContents();
    g->setRowCount(std::max(count, 1));
    int fields[std::size(ListColumns)];
    for (size_t c = 0; c < std::size(ListColumns); ++c)
        fields[c] = count ? list->fieldIndex(QLatin1String(ListColumns[c])) : -1;
    for (int r = 0; r < count; ++r) {
        // Grid column c shows ListColumns[c - 1], so column 1 is FirstName and the key lands in
        // KeyColumn. Column 0 gets no item.
        for (int c = 1; c <= KeyColumn; ++c) {
            auto *item = new QTableWidgetItem(fields[c - 1] < 0 ? QString() : list->text(r, fields[c - 1]));
            item->setTextAlignment(alignmentOf(c));
            g->setItem(r, c, item);
        }
    }
    g->setColumnHidden(KeyColumn, true);
    g->resizeColumnsToContents();
    for (int c = 0; c < KeyColumn; ++c)
        g->setColumnWidth(c, std::min(g->columnWidth(c), 360) + 4);
    g->setColumnWidth(0, 14);
    g->setUpdatesEnabled(true);
    return count;
}

void TManageAddressBookFrm::SetCount(Page page, int count)
{
    countPanel(page)->setText((page == PublicPage ? PublicPrefix : PrivatePrefix) + QString::number(count));
}

int TManageAddressBookFrm::currentKey(Page page) const
{
    const QTableWidget *g = grid(page);
    const int row = g->currentRow();
    // Gives 0 when no row is current or the row has no key item, as in the blank row of an empty
    // list. Callers treat 0 as no entry chosen.
    const QTableWidgetItem *key = row < 0 ? nullptr : g->item(row, KeyColumn);
    return key ? key->text().toInt() : 0;
}

// Both pages are read off the interface thread; until they have come
// neither counts any entry.
void TManageAddressBookFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    for (Page page : {PublicPage, PrivatePage})
        countPanel(page)->setText(page == PublicPage ? PublicPrefix : PrivatePrefix);
    const int pid = CurUser ? CurUser->Pid : 0;
    const bool logs = SysParams != nullptr;
    // The machine info is copied here so that the worker logs through the static
    // TSysParams::Logging without reading SysParams.
    const TMachineInfo machine = SysParams ? SysParams->CurrentMachine : TMachineInfo();
    // The opening is logged with the read, off the interface thread.
    m_lists->start([pid, logs, machine] {
        if (logs)
            TSysParams::Logging(machine, pid, 220, 2, QString());
        DataCall::Lists lists = DataCall::listsOf(readPage(PublicPage, pid));
        // The private list is read only when the public read succeeded.
        if (DataCall::allRead(lists))
            lists.push_back(readPage(PrivatePage, pid));
        return lists;
    }, [this](DataCall::Lists &lists) {
        SetCount(PublicPage, fillAddressList(PublicPage, *lists[0]));
        SetCount(PrivatePage, fillAddressList(PrivatePage, *lists[1]));
    });
}

void TManageAddressBookFrm::NewEntry(Page page)
{
    // The entry window is a child of this one, and the QPointer becomes null if it is deleted
    // during exec.
    QPointer<TDefAddressBookFrm> entry = new TDefAddressBookFrm(this);
    entry->NewEntry();
    // ContactType is set after NewEntry: 1 for the public page, 0 for the private one.
    entry->ContactType = page == PublicPage ? 1 : 0;
    entry->exec();
    // DlgResult is the shared result the entry window leaves behind. The page is read again only
    // when an entry was stored.
    if (DlgResult == 1)
        LoadAddressList(page);
}

void TManageAddressBookFrm::EditEntry(Page page)
{
    const int key = currentKey(page);
    if (key == 0)
        return; // no entry chosen
    QPointer<TDefAddressBookFrm> entry = new TDefAddressBookFrm(this);
    // FillEditBoxes loads the entry before the edit command runs on it.
    entry->FillEditBoxes(key);
    entry->EditEntry();
    entry->exec();
    if (DlgResult == 1)
        LoadAddressList(page);
}

void TManageAddressBookFrm::DeleteEntry(Page page)
{
    const int key = currentKey(page);
    if (key == 0)
        return;
    // ShowMsg answers through DlgResult, and anything but 1 cancels.
    ShowMsg(QStringLiteral("مورد انتخاب شده حذف گردد؟"), MsgOkCancel, IconQuestion);
    if (DlgResult != 1)
        return;
    TAddressBook entry;
    entry.TblKey = key;
    // A failed delete leaves both the grid and the log unchanged.
    if (!entry.Delete())
        return;
    log(5, QStringLiteral("كد: ") + QString::number(key));
    QTableWidget *g = grid(page);
    // The last row is cleared rather than removed, so the grid keeps its one blank row.
    if (g->rowCount() < 2) {
        g->clearContents();
        SetCount(page, 0);
    } else {
        g->removeRow(g->currentRow());
        SetCount(page, g->rowCount());
    }
}

void TManageAddressBookFrm::Search()
{
    // Opens the search bar of whichever page is active.
    searchBar(Page(activePage()))->open();
}

void TManageAddressBookFrm::ExportExcel()
{
    const Page page = Page(activePage());
    // The sheet name also begins the suggested file name.
    const QString sheet = page == PublicPage ? QStringLiteral("لیست كتابچه آدرس عمومی")
                                             : QStringLiteral("لیست كتابچه آدرس شخصی");
    const QString path = ChooseExportFile(this, SuggestedExportFile(sheet, Clock::now()));
    if (path.isEmpty())
        return;
    // The grid as shown, from its empty first column on, without the key;
    // every cell a text, so that a phone number keeps its leading zero.
    const QTableWidget *g = grid(page);
    XlsxWriter::Rows rows;
    XlsxWriter::Row header;
    // Exports columns 0 up to, but not including, KeyColumn. A header without an item gives an
    // empty cell.
    for (int c = 0; c < KeyColumn; ++c)
        header.push_back(g->horizontalHeaderItem(c) ? XlsxWriter::Cell(g->horizontalHeaderItem(c)->text()) : XlsxWriter::Cell());
    rows.push_back(std::move(header));
    for (int r = 0; r < g->rowCount(); ++r) {
        XlsxWriter::Row row;
        for (int c = 0; c < KeyColumn; ++c)
            row.push_back(g->item(r, c) ? XlsxWriter::Cell(g->item(r, c)->text()) : XlsxWriter::Cell());
        rows.push_back(std::move(row));
    }
    // A wholly Persian list reads from the right, as the grid shows it.
    QString error;
    if (!XlsxWriter::write(path, sheet, rows, &error, XlsxWriter::Direction::RightToLeft)) {
        ShowMsg(error, MsgOkOnly, IconError);
        return;
    }
    ShowMsg(QStringLiteral("فایل ایجاد گردید."), MsgOkOnly, IconInformation);
}

void TManageAddressBookFrm::Import()
{
    const Page page = Page(activePage());
    // The import window is created once and kept as a child, so its grid survives between imports
    // until its next showing resets it.
    if (!m_import)
        m_import = new TImportAddressBookFrm(this);
    // The import adds entries of the active page's kind: 1 for public, 0 for private.
    m_import->ContactType = page == PublicPage ? 1 : 0;
    m_import->exec();
    if (DlgResult == 1)
        LoadAddressList(page);
}

void TManageAddressBookFrm::Print()
{
    if (!m_print)
        m_print = new TPrintAddressBookFrm(LogoFileName, this);
    m_print->QRLbCompanyName()->setText(SysParams ? SysParams->OfficeName : QString());
    // The active page's list as its grid shows it.
    const QTableWidget *g = grid(Page(activePage()));
    QVector<TPrintAddressBookFrm::Row> rows;
    auto cell = [g](int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); };
    // Rows without a key, such as the blank row of an empty list, are not printed. Each printed
    // row takes columns 1, 2, 3, 8, 4, 5 and 7 in that order, so column 6 (mobile) is not passed.
    for (int r = 0; r < g->rowCount(); ++r)
        if (!cell(r, KeyColumn).isEmpty())
            rows.append({cell(r, 1), cell(r, 2), cell(r, 3), cell(r, 8), cell(r, 4), cell(r, 5), cell(r, 7)});
    m_print->SetRows(std::move(rows));
    // A failed preview shows a message and is not logged.
    if (!m_print->Preview()) {
        ShowMsg(QStringLiteral("چاپگر یا فایل چاپ در دسترس نیست."), MsgOkOnly, IconError);
        return;
    }
    log(6, QStringLiteral("پیشنمایش لیست كتابچه آدرس"));
}
