/*
 * Shows a modal pick-one dialog whose grid holds a narrow fixed column, the titles and a hidden
 * code column. SelectFromList() makes or reparents the single dialog, sets its header, starts
 * load() and runs exec(). load() empties the grid and hands the read to ListLoad, whose callback
 * passes the first result set to LoadDataToGrid. LoadDataToGrid fills every cell, resets sorting
 * and calls fitTitles to widen the window. confirm() and cancel() write DlgResult and SearchValue,
 * which showEvent resets at each showing.
 */
#include "SelectFromList.h"
#include "ui_SelectFromList.h"

#include "ListLoad.h"

#include "Application.h"
#include "General.h"
#include "StoredProc.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

// A QPointer, so it reads null once the dialog is deleted along with the window that owns it.
QPointer<TSelectFromListFrm> SelectFromListFrm;

namespace {

// In pixels: the fixed column's width, the header's smallest section, and part of the width
// fitTitles reserves beside the titles.
constexpr int FixedColumnWidth = 15;

} // namespace

TSelectFromListFrm::TSelectFromListFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TSelectFromListFrm>())
{
    InitWindowResources();
    ui->setupUi(this);
    m_lists = new ListLoad(this);
    // Taken right after setupUi, before fitTitles resizes anything; it is the lower bound of every
    // later width.
    m_designWidth = width();

    QTableWidget *grid = ui->AdvGridList;
    // One row from the start, so the grid never opens without a row.
    grid->setRowCount(1);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    QHeaderView *header = grid->horizontalHeader();
    header->setMinimumSectionSize(FixedColumnWidth);
    header->setSectionResizeMode(FixedColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    grid->setColumnWidth(FixedColumn, FixedColumnWidth);
    connect(header, &QHeaderView::sectionClicked, this, &TSelectFromListFrm::sortByColumn);
    // Only a double click on a title confirms; the fixed and hidden columns do nothing.
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == TitleColumn)
            confirm();
    });

    // Typing searches again from the top, while Enter and the button search on from the row after
    // the current one.
    connect(ui->EditFind, &QLineEdit::textChanged, this, [this] { findFrom(0); });
    connect(ui->EditFind, &QLineEdit::returnPressed, this, [this] {
        findFrom(ui->AdvGridList->currentRow() + 1);
    });
    connect(ui->FindNextBtn, &QPushButton::clicked, this, [this] {
        findFrom(ui->AdvGridList->currentRow() + 1);
    });
    ui->OKBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok-apply")));
    ui->CancelBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-cancel")));
    connect(ui->OKBtn, &QPushButton::clicked, this, &TSelectFromListFrm::confirm);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TSelectFromListFrm::cancel);

    AdvFormStyler1.CopyFrom(AppStyler());
}

TSelectFromListFrm::~TSelectFromListFrm()
{
    // Clears the shared pointer only when it still names this dialog.
    if (SelectFromListFrm == this)
        SelectFromListFrm = nullptr;
}

QTableWidget *TSelectFromListFrm::AdvGridList() const
{
    return ui->AdvGridList;
}

void TSelectFromListFrm::SetColumnHeader(const QString &Text)
{
    ui->AdvGridList->horizontalHeaderItem(TitleColumn)->setText(Text);
}

void TSelectFromListFrm::LoadDataToGrid(std::unique_ptr<StoredProc> tmpDataSet, const QString &CodeFiled,
                                        const QString &DescField)
{
    QTableWidget *grid = ui->AdvGridList;
    // Rows keep the set's order until the user sorts them again.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_sortOrder = Qt::DescendingOrder;
    grid->clearContents();

    const int records = tmpDataSet ? tmpDataSet->recordCount() : 0;
    // An empty or null set still gets one row, which the next loop fills with empty items.
    grid->setRowCount(records > 0 ? records : 1);
    // Stops at the count or at the set's end, whichever comes first.
    for (int row = 0; row < records && !tmpDataSet->eof(); ++row, tmpDataSet->next()) {
        grid->setItem(row, TitleColumn, new QTableWidgetItem(tmpDataSet->text(DescField)));
        grid->setItem(row, CodeColumn, new QTableWidgetItem(tmpDataSet->text(CodeFiled)));
    }
    // Every cell of a row exists, so that a row reads back as texts (empty ones
    // included) whatever the set held.
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column : {FixedColumn, TitleColumn, CodeColumn})
            if (!grid->item(row, column))
                grid->setItem(row, column, new QTableWidgetItem);

    if (tmpDataSet)
        tmpDataSet->close();
    // The set is closed and freed here, so the caller keeps nothing of it.
    tmpDataSet.reset();

    grid->setColumnHidden(CodeColumn, true);
    grid->setColumnWidth(FixedColumn, FixedColumnWidth);
    // Row 0 is current, so confirming at once picks the first row.
    grid->setCurrentCell(0, TitleColumn);
    fitTitles();
}

void TSelectFromListFrm::fitTitles()
{
    QTableWidget *grid = ui->AdvGridList;
    // What the delegate asks for the widest title (its margins included).
    int widest = grid->horizontalHeader()->sectionSizeHint(TitleColumn);
    for (int row = 0; row < grid->rowCount(); ++row)
        widest = std::max(widest, grid->sizeHintForIndex(grid->model()->index(row, TitleColumn)).width());
    // Everything beside the title column: the window's margins, the grid's
    // frame, the fixed column and room for a scroll bar.
    ensurePolished();
    // Activated first, so grid->width() is the size the layout gives the grid right now.
    layout()->activate();
    const int besides = width() - grid->width() + 2 * grid->frameWidth() + FixedColumnWidth
        + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Nine tenths of the available screen width, or the design width when there is no screen.
    const int most = screen ? screen->availableGeometry().width() * 9 / 10 : m_designWidth;
    // The upper bound is raised to at least the design width, so that clamp's low bound never
    // exceeds its high one. For example, a design width of 400, 60 pixels beside the titles and a
    // widest title of 500 give 560, well under 1728 on a 1920-pixel screen.
    const int wanted = std::clamp(besides + widest, m_designWidth, std::max(m_designWidth, most));
    if (wanted != width())
        resize(wanted, height());
}

void TSelectFromListFrm::load(std::function<std::unique_ptr<StoredProc>()> read, const QString &CodeField,
                              const QString &DescField)
{
    // Nothing to pick until the list has come: an earlier caller's rows must
    // not answer this one.
    ui->AdvGridList->clearContents();
    // With zero rows, a confirm before the list arrives reads row 0, finds no items and returns
    // empty texts.
    ui->AdvGridList->setRowCount(0);
    m_lists->start([read = std::move(read)] { return DataCall::listsOf(read()); },
                   [this, CodeField, DescField](DataCall::Lists &lists) {
                       // Only the first result set is used.
                       LoadDataToGrid(std::move(lists[0]), CodeField, DescField);
                   });
}

void TSelectFromListFrm::showEvent(QShowEvent *event)
{
    // Cleared at every showing, so closing the window without confirming never returns the
    // previous caller's answer.
    DlgResult = 0;
    SearchValue.CodeVal = 0;
    SearchValue.DescVal.clear();

    // Centred on the window that asked (on the active one when none was named).
    QWidget *over = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (over && over != this)
        move(over->frameGeometry().center() - rect().center());
    ui->AdvGridList->setFocus();
    QDialog::showEvent(event);
}

void TSelectFromListFrm::confirm()
{
    QTableWidget *grid = ui->AdvGridList;
    // With no current row, the first row is taken; a missing cell gives empty text.
    const int row = grid->currentRow() >= 0 ? grid->currentRow() : 0;
    const auto cellText = [grid, row](int column) {
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    };
    DlgResult = 1;
    SearchValue.CodeVal = cellText(CodeColumn);
    SearchValue.DescVal = cellText(TitleColumn);
    SearchValue.HiddenVal.clear();
    accept();
}

void TSelectFromListFrm::cancel()
{
    DlgResult = 0;
    reject();
}

void TSelectFromListFrm::sortByColumn(int column)
{
    QTableWidget *grid = ui->AdvGridList;
    if (column == FixedColumn) {
        // A click on the fixed column only clears the indicator and sorts nothing.
        grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    // Each click on a sortable column flips the order, whichever column was sorted before.
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // Whole rows move, so each code stays beside its title; the current row
    // stays current wherever it lands.
    grid->sortItems(column, m_sortOrder);
    grid->horizontalHeader()->setSortIndicator(column, m_sortOrder);
    if (grid->currentItem())
        grid->scrollToItem(grid->currentItem());
}

bool TSelectFromListFrm::findFrom(int from)
{
    QTableWidget *grid = ui->AdvGridList;
    const QString text = ui->EditFind->text();
    const int rows = grid->rowCount();
    if (text.isEmpty() || rows == 0)
        return false;
    for (int step = 0; step < rows; ++step) {
        // Wraps round: with 5 rows and from 4, the rows tried are 4, 0, 1, 2 and 3. From equal to
        // the row count starts again at row 0.
        const int row = (from + step) % rows;
        const QTableWidgetItem *item = grid->item(row, TitleColumn);
        if (item && item->text().contains(text, Qt::CaseInsensitive)) {
            grid->setCurrentCell(row, TitleColumn);
            grid->scrollToItem(grid->item(row, TitleColumn));
            return true;
        }
    }
    return false;
}

bool SelectFromList(QWidget *parent, const QString &Header, std::function<std::unique_ptr<StoredProc>()> List,
                    const QString &CodeField, const QString &DescField)
{
    // It belongs to the window it opens over, so it is modal over that
    // window and goes with it; the next caller then makes it anew.
    QWidget *owner = parent ? parent->window() : nullptr;
    if (!SelectFromListFrm)
        SelectFromListFrm = new TSelectFromListFrm(owner);
    else if (SelectFromListFrm->parentWidget() != owner)
        SelectFromListFrm->setParent(owner, SelectFromListFrm->windowFlags());
    SelectFromListFrm->SetColumnHeader(Header);
    SelectFromListFrm->load(std::move(List), CodeField, DescField);
    // Blocks until confirm or cancel sets DlgResult and closes the dialog.
    SelectFromListFrm->exec();
    return DlgResult == 1;
}
