/*
 * Turns a read spreadsheet into an editable grid and sends its rows to the address book through a
 * TAddressBookImporter running on a worker thread. LayoutSheet maps the sheet's columns onto the
 * nineteen fields of ImportHeaders(). LoadFile puts the result in the grid, where column moves,
 * deletions and edits can reshape it. ConfirmBtnClick takes a snapshot of the rows, each with a
 * stable per-row id, and the worker's progress, waiting and final report come back through a
 * shared Mailbox, which drops them once the window is gone. importDone removes the rows whose ids
 * went in and marks those of unknown fate, then either closes with DlgResult 1 or reports what is
 * left.
 */
#include "ImportAddressBook.h"

#include "DataCall.h"
#include "FormatSettings.h"
#include "General.h"
#include "shared/GridSearchBar.h"
#include "ImageModuleUnit.h"
#include "MsgKinds.h"
#include "SpreadsheetReader.h"
#include "UnitUsers.h"
#include "ui_ImportAddressBook.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSet>

#include <cmath>

namespace {

// The number of import fields, which is the size of ImportHeaders(). Grid columns at or past this
// index are never sent.
constexpr int Fields = 19;
// The empty grid shows only the first eleven headers until a file is read.
constexpr int ShownAtFirst = 11;

// The address-book grid's headings (what its export writes) and the field each names.
const std::pair<const char16_t *, int> GridHeadings[] = {
    {u"نام", 0},         {u"نام خانوادگی", 1}, {u"نام سازمان/شركت", 6}, {u"تلفن", 7},
    {u"نمابر", 8},       {u"تلفن همراه", 2},   {u"پست الكترونیکی", 3},   {u"آدرس محل كار", 9},
};

// Maps a sheet heading to a field index, or to -1. Surrounding spaces are ignored. Import names
// are tried first and match regardless of case, while the grid headings must match exactly. For
// example, " email " gives 3.
int fieldNamed(const QString &header)
{
    const QString h = header.trimmed();
    if (h.isEmpty())
        return -1;
    const QStringList &names = TImportAddressBookFrm::ImportHeaders();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(h, Qt::CaseInsensitive) == 0)
            return i;
    for (const auto &[heading, field] : GridHeadings)
        if (h == QString::fromUtf16(heading))
            return field;
    return -1;
}

// True when every cell is blank after trimming, so a row of spaces counts as empty. A row with no
// cells is empty too.
bool whollyEmpty(const QStringList &row)
{
    for (const QString &cell : row)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

// The hand-over point between the import's worker and the window: it
// outlives the window, so that an import still running when the window goes
// hands its report to nobody. `window` is read and written on the interface
// thread alone.
struct TImportAddressBookFrm::Mailbox : std::enable_shared_from_this<Mailbox>
{
    // The window's destructor clears this, and a null window turns every later delivery into a
    // no-op.
    TImportAddressBookFrm *window = nullptr;

    // From the worker: `work` runs on the interface thread, if the window is
    // still there. `wait`: the worker goes on once it has run.
    void deliver(std::function<void(TImportAddressBookFrm &)> work, bool wait = false)
    {
        // The lambda holds a shared_ptr to the mailbox, so the mailbox lives until the queued call
        // has run, even after the window and its m_mailbox are gone. With wait,
        // BlockingQueuedConnection makes the calling thread sleep until the lambda has run on
        // qApp's thread, so that form must not be called from qApp's own thread.
        QMetaObject::invokeMethod(qApp, [self = shared_from_this(), work = std::move(work)] {
            if (self->window)
                work(*self->window);
        }, wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
    }
};

std::function<QString(QWidget *)> TImportAddressBookFrm::ChooseFile = [](QWidget *parent) {
    // A non-native dialog limited to one existing file. It returns an empty string when cancelled
    // or when nothing was selected.
    QFileDialog dialog(parent, QStringLiteral("دریافت فایل"), QString(), QStringLiteral("Excel Files (*.xls *.xlsx)"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
};

void FitAddressBookWindow(QWidget *window)
{
    // Falls back to the primary screen while the window has none yet. With no screen at all, the
    // size is left alone.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize s = screen->geometry().size();
    if (s.width() <= 1024)
        return;
    // std::nearbyint rounds halves to even under the default rounding mode.
    const int height = s.height() - int(std::nearbyint((s.height() - 500) / 2.0));
    window->resize(std::max(window->minimumWidth(), s.width() - 300), std::max(window->minimumHeight(), height));
}

const QStringList &TImportAddressBookFrm::ImportHeaders()
{
    // Built once, on the first call. Each name's position is its field number, which fieldNamed,
    // LayoutSheet and the grid's columns all rely on.
    static const QStringList names = {
        QStringLiteral("Firstname"),    QStringLiteral("Lastname"),     QStringLiteral("MobilePhone"),
        QStringLiteral("Email"),        QStringLiteral("HomeTel"),      QStringLiteral("HomeAddress"),
        QStringLiteral("CompanyName"),  QStringLiteral("BusinessTel"),  QStringLiteral("BusinessFax"),
        QStringLiteral("BusinessAddress"), QStringLiteral("Description"), QStringLiteral("MobilePhone2"),
        QStringLiteral("MobilePhone3"), QStringLiteral("HomeTel2"),     QStringLiteral("HomeTel3"),
        QStringLiteral("BusinessTel2"), QStringLiteral("BusinessTel3"), QStringLiteral("BusinessTel4"),
        QStringLiteral("BusinessTel5")};
    return names;
}

QVector<QStringList> TImportAddressBookFrm::LayoutSheet(const QVector<QStringList> &sheet)
{
    QVector<QStringList> out;
    // An empty sheet still yields a header row, so callers can always read out.first().
    if (sheet.isEmpty()) {
        out << ImportHeaders();
        return out;
    }
    const QStringList &header = sheet.first();
    // source[f] is the sheet column that feeds field f. The first column naming a field wins, and
    // later duplicates fall among the unnamed columns.
    QVector<int> source(Fields, -1);
    int named = 0;
    for (int c = 0; c < header.size(); ++c) {
        const int f = fieldNamed(header[c]);
        if (f >= 0 && source[f] < 0) {
            source[f] = c;
            ++named;
        }
    }
    QList<int> order; // sheet column of each grid column (-1: none)
    // Example: with the headings Email, Firstname, Notes, fields 3 and 0 are named. order becomes
    // column 1, then -1, -1, then column 0, then fifteen -1s, then column 2 (Notes) as grid column
    // 19.
    if (named >= 2) {
        QSet<int> used;
        for (int f = 0; f < Fields; ++f) {
            order << source[f];
            used.insert(source[f]);
        }
        for (int c = 0; c < header.size(); ++c)
            if (!used.contains(c))
                order << c;
    } else {
        // With fewer than two known headings, the sheet's columns stay in place and are padded
        // with empty columns up to nineteen. A first row wider than nineteen keeps every one of
        // its columns.
        for (int c = 0; c < std::max<int>(Fields, header.size()); ++c)
            order << (c < header.size() ? c : -1);
    }
    for (int r = 0; r < sheet.size(); ++r) {
        QStringList row;
        row.reserve(order.size());
        for (int c : order)
            row << (c >= 0 && c < sheet[r].size() ? sheet[r][c] : QString());
        // Row 0 is kept even when blank, because it becomes the header row.
        if (r > 0 && whollyEmpty(row))
            continue;
        out << row;
    }
    // The first nineteen headings are overwritten with the field names. Extra columns keep the
    // sheet's own headings, like Notes in the example above.
    for (int c = 0; c < Fields; ++c)
        out[0][c] = ImportHeaders()[c];
    return out;
}

TImportAddressBookFrm::TImportAddressBookFrm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TImportAddressBookFrm>())
    , m_mailbox(std::make_shared<Mailbox>())
{
    // Set before anything can deliver to the mailbox; the destructor clears it.
    m_mailbox->window = this;
    ui->setupUi(this);
    AdvFormStyler1.CopyFrom(AppStyler());
    FitAddressBookWindow(this);

    m_searchBar = new GridSearchBar(ui->AdvGridList, this);
    m_searchBar->setCaption(QStringLiteral("جستجو"));
    m_searchBar->setLayoutDirection(Qt::LeftToRight);
    ui->MainLayout->insertWidget(2, m_searchBar);

    m_panel0 = new QLabel(QStringLiteral("تعداد: 0"), this);
    m_panel0->setObjectName(QStringLiteral("Panel0"));
    m_panel1 = new QLabel(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    ui->AdvOfficeStatusBar1->addWidget(m_panel0, 1);
    ui->AdvOfficeStatusBar1->addWidget(m_panel1, 1);

    QTableWidget *g = ui->AdvGridList;
    // Every row keeps its id while rows around it go, so that the importer
    // can tell which rows a batch left unknown carried.
    connect(g->model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // Ids only grow, so a row keeps its number when rows around it are inserted or removed.
        // These handlers are connected before setRowCount(1) below, so that first row gets id 0.
        for (int r = first; r <= last; ++r)
            m_rowIds.insert(r, m_nextRowId++);
    });
    connect(g->model(), &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        // Drops the removed rows' ids so that m_rowIds stays aligned with the grid's row numbers.
        m_rowIds.remove(first, last - first + 1);
    });
    g->setColumnCount(ShownAtFirst);
    g->setHorizontalHeaderLabels(ImportHeaders().mid(0, ShownAtFirst));
    g->setRowCount(1);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setSectionsMovable(true);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // A drag's reordering is undone and redone as a move of data in columnMoved.
    connect(g->horizontalHeader(), &QHeaderView::sectionMoved, this, &TImportAddressBookFrm::columnMoved);
    connect(g, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // There is no menu until a file has been read.
        if (!m_menuAttached)
            return;
        QMenu menu(this);
        menu.addAction(ui->DeleteColumnAction);
        menu.addAction(ui->DeleteRowAction);
        menu.addSeparator();
        menu.addAction(ui->EditModeAction);
        menu.exec(ui->AdvGridList->viewport()->mapToGlobal(pos));
    });

    connect(ui->GetFileBtn, &QPushButton::clicked, this, &TImportAddressBookFrm::GetFileBtnClick);
    connect(ui->ConfirmBtn, &QPushButton::clicked, this, &TImportAddressBookFrm::ConfirmBtnClick);
    connect(ui->DeleteColumnAction, &QAction::triggered, this, &TImportAddressBookFrm::DeleteColumnClick);
    connect(ui->DeleteRowAction, &QAction::triggered, this, &TImportAddressBookFrm::DeleteRowClick);
    connect(ui->EditModeAction, &QAction::triggered, this, &TImportAddressBookFrm::EditModeClick);
}

TImportAddressBookFrm::~TImportAddressBookFrm()
{
    m_mailbox->window = nullptr;
}

QTableWidget *TImportAddressBookFrm::grid() const
{
    return ui->AdvGridList;
}

void TImportAddressBookFrm::done(int result)
{
    // Not while an import runs: its report says what went in, and the
    // sends end within their time-out.
    if (m_importing)
        return;
    // Entries that went in before a cut are in the address book whatever the
    // user does next: its window reloads them once this one closes.
    if (m_addedSome)
        DlgResult = 1;
    QDialog::done(result);
}

void TImportAddressBookFrm::showEvent(QShowEvent *event)
{
    // The window is kept between uses, so every showing starts over: a new importer, no marks, an
    // empty grid and no menu.
    m_addedSome = false;
    m_importer.reset();
    m_marked.clear();
    ui->ConfirmBtn->setEnabled(false);
    resetGrid();
    m_menuAttached = false;
    FormatSettings.ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    QDialog::showEvent(event);
}

// The header row and one empty row; columns and headers stay.
void TImportAddressBookFrm::resetGrid()
{
    ui->AdvGridList->clearContents();
    ui->AdvGridList->setRowCount(1);
    m_panel0->setText(QStringLiteral("تعداد: 0"));
}

void TImportAddressBookFrm::writeHeaders()
{
    QTableWidget *g = ui->AdvGridList;
    // Only the first nineteen positions are named, and headers beyond them keep their text. A
    // missing header item is created first.
    for (int c = 0; c < Fields && c < g->columnCount(); ++c) {
        QTableWidgetItem *h = g->horizontalHeaderItem(c);
        if (!h)
            g->setHorizontalHeaderItem(c, h = new QTableWidgetItem);
        h->setText(ImportHeaders()[c]);
    }
}

void TImportAddressBookFrm::widen()
{
    // Keeps at least nineteen columns, so removing one leaves an empty last field rather than a
    // missing one.
    if (ui->AdvGridList->columnCount() < Fields)
        ui->AdvGridList->setColumnCount(Fields);
}

void TImportAddressBookFrm::showCount()
{
    m_panel0->setText(QStringLiteral("تعداد: ") + QString::number(ui->AdvGridList->rowCount()));
}

void TImportAddressBookFrm::GetFileBtnClick()
{
    const QString path = ChooseFile(this);
    if (!path.isEmpty())
        LoadFile(path);
}

bool TImportAddressBookFrm::LoadFile(const QString &path)
{
    // The busy cursor stays on until just before each return.
    BusyCursor();
    QVector<QStringList> sheet;
    QString error;
    const bool read = SpreadsheetReader::read(path, sheet, error);
    QTableWidget *g = ui->AdvGridList;
    m_importer.reset(); // another sheet: nothing of an earlier one is in doubt
    m_marked.clear();
    // On failure, the grid goes back to one empty row and confirming is disabled before the
    // reader's error is shown.
    if (!read) {
        ui->ConfirmBtn->setEnabled(false);
        m_menuAttached = false;
        resetGrid();
        NormalCursor();
        ShowMsg(error, MsgOkOnly, IconError);
        return false;
    }
    // LayoutSheet always yields a header row, so rows.first() exists even for an empty sheet. Such
    // a sheet shows nineteen columns and no rows.
    const QVector<QStringList> rows = LayoutSheet(sheet);
    const int width = int(rows.first().size());
    // clear() also removes the header items; they are set again from rows.first(). Repainting
    // stays off while the cells are filled.
    g->setUpdatesEnabled(false);
    g->clear();
    g->setColumnCount(width);
    // Row 0 of rows holds the headers, hence one grid row fewer. Blank cells get no item.
    g->setRowCount(int(rows.size()) - 1);
    g->setHorizontalHeaderLabels(rows.first());
    for (int r = 1; r < rows.size(); ++r)
        for (int c = 0; c < width; ++c)
            if (!rows[r][c].isEmpty())
                g->setItem(r - 1, c, new QTableWidgetItem(rows[r][c]));
    g->resizeColumnsToContents();
    // Widths fitted to the content are capped at 400 pixels, plus 5 of padding.
    for (int c = 0; c < width; ++c)
        g->setColumnWidth(c, std::min(g->columnWidth(c), 400) + 5);
    g->setUpdatesEnabled(true);
    showCount();
    ui->ConfirmBtn->setEnabled(true);
    m_menuAttached = true;
    NormalCursor();
    return true;
}

// A dragged header moves its column's data; the names stay where they were.
void TImportAddressBookFrm::columnMoved(int logical, int oldVisual, int newVisual)
{
    // moveSection below emits sectionMoved again, and this flag turns that nested call away.
    if (m_moving)
        return;
    m_moving = true;
    QTableWidget *g = ui->AdvGridList;
    QHeaderView *header = g->horizontalHeader();
    header->moveSection(newVisual, oldVisual); // back: logical and visual order stay one
    // The moved column's header item and cells are taken out, the column is removed and recreated
    // at the drop position, and the items are put back. Example: dragging Email (column 3) to
    // position 0 puts the addresses in column 0. writeHeaders then names that column Firstname, so
    // the addresses would import as first names.
    QTableWidgetItem *headerItem = g->takeHorizontalHeaderItem(logical);
    QList<QTableWidgetItem *> cells;
    for (int r = 0; r < g->rowCount(); ++r)
        cells << g->takeItem(r, logical);
    g->removeColumn(logical);
    g->insertColumn(newVisual);
    g->setHorizontalHeaderItem(newVisual, headerItem);
    for (int r = 0; r < g->rowCount(); ++r)
        g->setItem(r, newVisual, cells[r]);
    writeHeaders();
    m_moving = false;
}

void TImportAddressBookFrm::DeleteColumnClick()
{
    QTableWidget *g = ui->AdvGridList;
    // Nothing happens without a current cell.
    const int column = g->currentColumn();
    if (column < 0)
        return;
    g->removeColumn(column);
    widen();
    writeHeaders();
}

void TImportAddressBookFrm::DeleteRowClick()
{
    QTableWidget *g = ui->AdvGridList;
    QSet<int> selected;
    for (const QModelIndex &i : g->selectionModel()->selectedIndexes())
        selected.insert(i.row());
    // With fewer than two distinct rows selected, only the current row goes, if there is one.
    if (selected.size() < 2) {
        if (g->currentRow() >= 0)
            g->removeRow(g->currentRow());
    } else {
        QList<int> rows(selected.begin(), selected.end());
        // Rows are removed from the bottom up so that the lower row numbers stay valid.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int r : rows)
            g->removeRow(r);
    }
    showCount();
}

void TImportAddressBookFrm::EditModeClick()
{
    QTableWidget *g = ui->AdvGridList;
    // Any edit trigger counts as on. Switching on allows double-click, the edit key and typing.
    const bool wasOn = g->editTriggers() != QAbstractItemView::NoEditTriggers;
    g->setEditTriggers(wasOn ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
    m_panel1->setText(wasOn ? QString() : QStringLiteral("حالت ویرایش"));
    ui->EditModeAction->setChecked(!wasOn);
}

// Defaults to 20000 ms.
int TImportAddressBookFrm::ServerWaitMs = 20000;

const QString TImportAddressBookFrm::BusyText = QStringLiteral("در حال ثبت اطلاعات...");

bool TImportAddressBookFrm::importing() const
{
    return m_importing;
}

void TImportAddressBookFrm::setImporting(bool on)
{
    m_importing = on;
    // The grid stays as it was sent until the report says what went in.
    ui->AdvGridList->setEnabled(!on);
    ui->GetFileBtn->setEnabled(!on);
    ui->ConfirmBtn->setEnabled(!on);
    // The three grid actions follow the same state as the buttons.
    for (QAction *a : {ui->DeleteColumnAction, ui->DeleteRowAction, ui->EditModeAction})
        a->setEnabled(!on);
    m_panel1->setText(on ? BusyText : QString());
    if (on)
        BusyCursor();
    else
        NormalCursor();
}

void TImportAddressBookFrm::ConfirmBtnClick()
{
    // A second click while the worker runs is ignored.
    if (m_importing)
        return;
    QTableWidget *g = ui->AdvGridList;
    // Keeps the status text and the row count from before the import. Progress overwrites the
    // text, importDone puts it back on full success, and the cut message uses the count.
    const QString count = m_panel0->text();
    const int rows = g->rowCount();
    // One importer for the sheet: a batch that a confirm left unknown is
    // asked about by the next confirm before anything is sent.
    if (!m_importer)
        m_importer = std::make_shared<TAddressBookImporter>(CurUser ? CurUser->Pid : 0, ContactType);
    // Each row carries its id and the text of the first nineteen columns, blank where a cell has
    // no item. Any further columns are left out.
    QVector<TAddressBookImporter::Row> input;
    input.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < Fields && c < g->columnCount(); ++c)
            cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
        input.push_back({m_rowIds.value(r), cells});
    }

    // The sends, and after a lost reply the wait for the server, run on a
    // worker: the window shows how far it has come and every other window
    // answers meanwhile.
    setImporting(true);
    // The lambdas hold their own shared_ptrs to the importer and the mailbox, so both outlive the
    // window if it goes while the worker runs.
    std::shared_ptr<TAddressBookImporter> importer = m_importer;
    importer->serverWaitMs = ServerWaitMs;
    std::shared_ptr<Mailbox> mailbox = m_mailbox;
    // Delivered blocking: the worker waits until the panel shows "done / total" and progressed has
    // been emitted.
    importer->progress = [mailbox](int done, int total) {
        // A long list shows how far it has come, before the next batch goes.
        mailbox->deliver([done, total](TImportAddressBookFrm &w) {
            w.m_panel0->setText(QStringLiteral("%1 / %2").arg(done).arg(total));
            Q_EMIT w.progressed(done, total);
        }, true);
    };
    // Delivered without waiting, so the interface does not hold up the worker's wait for the
    // server.
    importer->waiting = [mailbox] {
        mailbox->deliver([](TImportAddressBookFrm &w) {
            w.m_panel0->setText(QStringLiteral("ارتباط با سرور قطع شد؛ در انتظار سرور..."));
        });
    };
    // input is moved into the worker. The report comes back queued, and importDone runs only if
    // the window still exists.
    DataCall::inBackground([importer, mailbox, input = std::move(input), count, rows] {
        const TAddressBookImporter::Report report = importer->Run(input);
        mailbox->deliver([report, count, rows](TImportAddressBookFrm &w) { w.importDone(report, count, rows); });
    });
}

void TImportAddressBookFrm::importDone(const TAddressBookImporter::Report &report, const QString &count, int rows)
{
    QTableWidget *g = ui->AdvGridList;
    // Re-enables the controls first, including ConfirmBtn, whose state the branches below set
    // again.
    setImporting(false);
    // Stays set across confirms within one showing, so done() can still report a change after a
    // later cut.
    m_addedSome = m_addedSome || !report.added.isEmpty();
    const int added = int(report.added.size());
    const int unknown = int(report.unknown.size());

    QString text;
    // Without a cut, the text reports either success or the number of failed rows. With a cut, the
    // text is built further down.
    if (!report.cut)
        text = report.failed == 0 ? QStringLiteral("اطلاعات با موفقیت ثبت گردید.")
                                  : QStringLiteral("اطلاعات ثبت گردید. تعداد ") + QString::number(report.failed)
                                        + QStringLiteral(" خطا در ثبت اطلاعات.");
    // Nothing is held back: the full result is shown, and the window closes with DlgResult 1.
    if (!report.cut && unknown == 0) {
        m_panel0->setText(count);
        ui->ConfirmBtn->setEnabled(false);
        // Every row went in: news, not a fault.
        ShowMsg(text, MsgOkOnly, report.failed == 0 ? IconInformation : IconError);
        DlgResult = 1;
        accept();
        return;
    }

    // The grid keeps what did not go in, so that confirming again adds just
    // that; the rows whose fate is unknown stay marked and are not sent until
    // the server tells.
    const QSet<int> wentIn(report.added.begin(), report.added.end());
    for (int r = g->rowCount() - 1; r >= 0; --r)
        if (wentIn.contains(m_rowIds.value(r)))
            g->removeRow(r);
    markUnknown(report.unknown);
    showCount();
    // Confirming stays possible while any row is left, marked ones included.
    ui->ConfirmBtn->setEnabled(g->rowCount() > 0);
    if (report.cut) {
        // The number of unsent rows follows from the totals. Of 100 rows with 40 added, 2 failed
        // and 10 unknown, 48 were never sent.
        text = QStringLiteral("ارتباط با سرور قطع شد و ورود اطلاعات متوقف گردید.\n"
                              "تعداد %1 ردیف ثبت گردید و %2 ردیف باقیمانده ثبت نشد.")
                   .arg(added)
                   .arg(rows - added - report.failed - unknown);
        if (report.failed > 0)
            text += QStringLiteral("\nتعداد %1 خطا در ثبت اطلاعات.").arg(report.failed);
    }
    if (unknown > 0)
        text += QStringLiteral("\n") + UnknownRowsText().arg(unknown);
    text += QStringLiteral("\nردیف‌های ثبت‌نشده در جدول مانده‌اند.");
    if (report.cut)
        text += report.logged ? QStringLiteral("\nرویداد در گزارش ثبت گردید.")
                              : QStringLiteral("\nرویداد در گزارش ثبت نشد: سرور در دسترس نیست.");
    ShowMsg(text, MsgOkOnly, IconError);
}

QString TImportAddressBookFrm::UnknownRowsText()
{
    return QStringLiteral("معلوم نیست %1 ردیف علامت‌خورده ثبت شده است یا نه؛ "
                          "تایید بعدی پیش از هر ارسالی وضعیت آنها را از سرور می‌پرسد و آنها دوباره ثبت نمی‌شوند.");
}

QString TImportAddressBookFrm::UnknownRowTip()
{
    return QStringLiteral("معلوم نیست این ردیف ثبت شده است یا نه؛ تا سرور پاسخ ندهد فرستاده نمی‌شود.");
}

bool TImportAddressBookFrm::rowMarked(int row) const
{
    // A row with no id reads as -1, which never matches a marked id because ids start at 0.
    return m_marked.contains(m_rowIds.value(row, -1));
}

void TImportAddressBookFrm::markUnknown(const QVector<int> &ids)
{
    QTableWidget *g = ui->AdvGridList;
    const QSet<int> now(ids.begin(), ids.end());
    // Only rows whose marking changes are touched. Cells without items get one, so that the whole
    // row is coloured.
    for (int r = 0; r < g->rowCount(); ++r) {
        const int id = m_rowIds.value(r);
        const bool mark = now.contains(id);
        if (mark == m_marked.contains(id))
            continue;
        for (int c = 0; c < g->columnCount(); ++c) {
            QTableWidgetItem *item = g->item(r, c);
            if (!item)
                g->setItem(r, c, item = new QTableWidgetItem);
            // Held back as they are: a changed text would not be what went in.
            item->setFlags(mark ? item->flags() & ~Qt::ItemIsEditable : item->flags() | Qt::ItemIsEditable);
            // Marked rows get a fixed background with black text. Clearing both data roles
            // restores the grid's defaults.
            item->setData(Qt::BackgroundRole, mark ? QVariant(QBrush(QColor(0xff, 0xe0, 0x82))) : QVariant());
            item->setData(Qt::ForegroundRole, mark ? QVariant(QBrush(Qt::black)) : QVariant());
            item->setToolTip(mark ? UnknownRowTip() : QString());
        }
    }
    // The new set replaces the old one; the loop above has already unmarked any ids no longer
    // reported unknown.
    m_marked = now;
}
