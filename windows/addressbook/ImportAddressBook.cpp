#include "ImportAddressBook.h"

#include "FormatSettings.h"
#include "General.h"
#include "shared/GridSearchBar.h"
#include "ImageModuleUnit.h"
#include "MsgKinds.h"
#include "SpreadsheetReader.h"
#include "UnitAddressBook.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "ui_ImportAddressBook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSet>

#include <cmath>

namespace {

constexpr int Fields = 19;
constexpr int ShownAtFirst = 11;

// The address-book grid's headings (what its export writes) and the field each names.
const std::pair<const char16_t *, int> GridHeadings[] = {
    {u"نام", 0},         {u"نام خانوادگی", 1}, {u"نام سازمان/شركت", 6}, {u"تلفن", 7},
    {u"نمابر", 8},       {u"تلفن همراه", 2},   {u"پست الكترونیکی", 3},   {u"آدرس محل كار", 9},
};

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

bool whollyEmpty(const QStringList &row)
{
    for (const QString &cell : row)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

// The texts of one entry from a grid row, column i into field i.
void fillEntry(TAddressBook &a, const QStringList &cells)
{
    QString *fields[Fields] = {&a.FirstName, &a.LastName, &a.MobilePhone, &a.Email, &a.HomeTel,
                               &a.HomeAddress, &a.CompanyName, &a.BusinessTel, &a.BusinessFax,
                               &a.BusinessAddress, &a.Description, &a.MobilePhone2, &a.MobilePhone3,
                               &a.HomeTel2, &a.HomeTel3, &a.BusinessTel2, &a.BusinessTel3,
                               &a.BusinessTel4, &a.BusinessTel5};
    for (int i = 0; i < Fields; ++i)
        *fields[i] = i < cells.size() ? cells[i] : QString();
}

} // namespace

std::function<QString(QWidget *)> TImportAddressBookFrm::ChooseFile = [](QWidget *parent) {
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
    if (sheet.isEmpty()) {
        out << ImportHeaders();
        return out;
    }
    const QStringList &header = sheet.first();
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
        for (int c = 0; c < std::max<int>(Fields, header.size()); ++c)
            order << (c < header.size() ? c : -1);
    }
    for (int r = 0; r < sheet.size(); ++r) {
        QStringList row;
        row.reserve(order.size());
        for (int c : order)
            row << (c >= 0 && c < sheet[r].size() ? sheet[r][c] : QString());
        if (r > 0 && whollyEmpty(row))
            continue;
        out << row;
    }
    for (int c = 0; c < Fields; ++c)
        out[0][c] = ImportHeaders()[c];
    return out;
}

TImportAddressBookFrm::TImportAddressBookFrm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TImportAddressBookFrm>())
{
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
    g->setColumnCount(ShownAtFirst);
    g->setHorizontalHeaderLabels(ImportHeaders().mid(0, ShownAtFirst));
    g->setRowCount(1);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setSectionsMovable(true);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    connect(g->horizontalHeader(), &QHeaderView::sectionMoved, this, &TImportAddressBookFrm::columnMoved);
    connect(g, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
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

TImportAddressBookFrm::~TImportAddressBookFrm() = default;

QTableWidget *TImportAddressBookFrm::grid() const
{
    return ui->AdvGridList;
}

void TImportAddressBookFrm::done(int result)
{
    // Entries that went in before a cut are in the address book whatever the
    // user does next: its window reloads them once this one closes.
    if (m_addedSome)
        DlgResult = 1;
    QDialog::done(result);
}

void TImportAddressBookFrm::showEvent(QShowEvent *event)
{
    m_addedSome = false;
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
    for (int c = 0; c < Fields && c < g->columnCount(); ++c) {
        QTableWidgetItem *h = g->horizontalHeaderItem(c);
        if (!h)
            g->setHorizontalHeaderItem(c, h = new QTableWidgetItem);
        h->setText(ImportHeaders()[c]);
    }
}

void TImportAddressBookFrm::widen()
{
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
    BusyCursor();
    QVector<QStringList> sheet;
    QString error;
    const bool read = SpreadsheetReader::read(path, sheet, error);
    QTableWidget *g = ui->AdvGridList;
    if (!read) {
        ui->ConfirmBtn->setEnabled(false);
        m_menuAttached = false;
        resetGrid();
        NormalCursor();
        ShowMsg(error, MsgOkOnly, IconError);
        return false;
    }
    const QVector<QStringList> rows = LayoutSheet(sheet);
    const int width = int(rows.first().size());
    g->setUpdatesEnabled(false);
    g->clear();
    g->setColumnCount(width);
    g->setRowCount(int(rows.size()) - 1);
    g->setHorizontalHeaderLabels(rows.first());
    for (int r = 1; r < rows.size(); ++r)
        for (int c = 0; c < width; ++c)
            if (!rows[r][c].isEmpty())
                g->setItem(r - 1, c, new QTableWidgetItem(rows[r][c]));
    g->resizeColumnsToContents();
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
    if (m_moving)
        return;
    m_moving = true;
    QTableWidget *g = ui->AdvGridList;
    QHeaderView *header = g->horizontalHeader();
    header->moveSection(newVisual, oldVisual); // back: logical and visual order stay one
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
    if (selected.size() < 2) {
        if (g->currentRow() >= 0)
            g->removeRow(g->currentRow());
    } else {
        QList<int> rows(selected.begin(), selected.end());
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int r : rows)
            g->removeRow(r);
    }
    showCount();
}

void TImportAddressBookFrm::EditModeClick()
{
    QTableWidget *g = ui->AdvGridList;
    const bool wasOn = g->editTriggers() != QAbstractItemView::NoEditTriggers;
    g->setEditTriggers(wasOn ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
    m_panel1->setText(wasOn ? QString() : QStringLiteral("حالت ویرایش"));
    ui->EditModeAction->setChecked(!wasOn);
}

int TImportAddressBookFrm::ServerWaitMs = 20000;

void TImportAddressBookFrm::ConfirmBtnClick()
{
    QTableWidget *g = ui->AdvGridList;
    BusyCursor();
    ui->ConfirmBtn->setEnabled(false);
    ui->GetFileBtn->setEnabled(false);
    const QString count = m_panel0->text();
    const int pid = CurUser ? CurUser->Pid : 0;
    const int rows = g->rowCount();
    TAddressBookImport import(pid, ContactType);
    int failed = 0;
    QVector<int> added; // grid rows that went in
    QVector<TAddressBook> batch;
    QVector<int> batchRows;
    using Outcome = TAddressBookImport::Outcome;
    auto settle = [&](const Outcome &outcome) {
        if (outcome.kind == Outcome::Done) {
            const QSet<int> refused(outcome.failed.begin(), outcome.failed.end());
            for (int i = 0; i < batchRows.size(); ++i) {
                if (refused.contains(i))
                    ++failed;
                else
                    added << batchRows[i];
            }
        } else {
            failed += int(batchRows.size());
        }
        batch.clear();
        batchRows.clear();
    };
    // False when the connection was lost: the batch is then still in hand.
    bool unsent = false;
    auto send = [&]() {
        if (batch.isEmpty())
            return true;
        const Outcome outcome = import.Send(batch);
        if (outcome.kind == Outcome::Lost || outcome.kind == Outcome::Unsent) {
            unsent = outcome.kind == Outcome::Unsent;
            return false;
        }
        settle(outcome);
        return true;
    };

    bool cut = false;
    TAddressBook entry;
    entry.Pid = pid;
    entry.ContactType = static_cast<unsigned short>(ContactType);
    for (int r = 0; r < rows && !cut; ++r) {
        QStringList cells;
        for (int c = 0; c < Fields && c < g->columnCount(); ++c)
            cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
        fillEntry(entry, cells);
        // A row that Insert would refuse is counted here and never sent.
        if (!TAddressBookImport::Fits(entry)) {
            ++failed;
        } else {
            batch << entry;
            batchRows << r;
        }
        if ((r + 1) % BatchSize == 0 || r == rows - 1)
            cut = !send();
        // A long list shows how far it has come.
        if (!cut && (r + 1) % BatchSize == 0) {
            m_panel0->setText(QStringLiteral("%1 / %2").arg(r + 1).arg(rows));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (cut) {
        // Nothing more is sent. A batch sent on a connection that broke may
        // or may not have gone in; it is never sent again: once the server
        // answers, it says (and the import is logged then).
        m_panel0->setText(QStringLiteral("ارتباط با سرور قطع شد؛ در انتظار سرور..."));
        QElapsedTimer waited;
        waited.start();
        Outcome outcome = import.Recall();
        while (outcome.kind != Outcome::Done && outcome.kind != Outcome::Refused && waited.elapsed() < ServerWaitMs) {
            QEventLoop pause;
            QTimer::singleShot(500, &pause, &QEventLoop::quit);
            pause.exec(QEventLoop::ExcludeUserInputEvents);
            outcome = import.Recall();
        }
        const bool back = outcome.kind == Outcome::Done || outcome.kind == Outcome::Refused;
        const int unknown = !back && !unsent ? int(batchRows.size()) : 0;
        if (back && !unsent && outcome.kind == Outcome::Done)
            settle(outcome);
        if (!unknown) { // it never went in: those rows wait with the rest
            batch.clear();
            batchRows.clear();
        }
        const bool logged = back && SysParams
            && SysParams->Logging(pid, 220, 3, QStringLiteral("افزودن اطلاعات به کتابچه آدرس از طریق فراخوانی فایل"));

        // The grid keeps what did not go in, so that confirming again adds
        // just that.
        std::sort(added.begin(), added.end(), std::greater<int>());
        for (int r : added)
            g->removeRow(r);
        showCount();
        ui->GetFileBtn->setEnabled(true);
        ui->ConfirmBtn->setEnabled(g->rowCount() > 0);
        NormalCursor();
        QString text = QStringLiteral("ارتباط با سرور قطع شد و ورود اطلاعات متوقف گردید.\n"
                                      "تعداد %1 ردیف ثبت گردید و %2 ردیف باقیمانده ثبت نشد.")
                           .arg(added.size())
                           .arg(rows - int(added.size()) - failed - unknown);
        if (failed > 0)
            text += QStringLiteral("\nتعداد %1 خطا در ثبت اطلاعات.").arg(failed);
        if (unknown > 0)
            text += QStringLiteral("\nمعلوم نیست %1 ردیفی که در حال ارسال بود ثبت شده است یا نه؛ "
                                   "پیش از ثبت دوباره آنها، کتابچه آدرس را ببینید.")
                        .arg(unknown);
        text += QStringLiteral("\nردیف‌های ثبت‌نشده در جدول مانده‌اند.");
        text += logged ? QStringLiteral("\nرویداد در گزارش ثبت گردید.")
                       : QStringLiteral("\nرویداد در گزارش ثبت نشد: سرور در دسترس نیست.");
        m_addedSome = m_addedSome || !added.isEmpty();
        ShowMsg(text, MsgOkOnly, IconError);
        return;
    }

    m_panel0->setText(count);
    ui->GetFileBtn->setEnabled(true);
    NormalCursor();
    if (failed == 0)
        ShowMsg(QStringLiteral("اطلاعات با موفقیت ثبت گردید."), MsgOkOnly, IconError);
    else
        ShowMsg(QStringLiteral("اطلاعات ثبت گردید. تعداد ") + QString::number(failed)
                    + QStringLiteral(" خطا در ثبت اطلاعات."),
                MsgOkOnly, IconError);
    if (SysParams)
        SysParams->Logging(pid, 220, 3, QStringLiteral("افزودن اطلاعات به کتابچه آدرس از طریق فراخوانی فایل"));
    DlgResult = 1;
    accept();
}
