/*
 * Builds a search row for a QTableWidget that moves the table's current cell to the next or
 * previous cell containing the typed text, ignoring case. Both buttons and Enter go through find.
 * find walks the table as one flat sequence of cells, row by row, wraps at either end and skips
 * hidden rows and columns.
 */
#include "GridSearchBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

GridSearchBar::GridSearchBar(QTableWidget *grid, QWidget *parent)
    : QWidget(parent)
    , m_grid(grid)
    , m_caption(new QLabel(this))
    , m_edit(new QLineEdit(this))
    , m_next(new QPushButton(QStringLiteral("بعدی"), this))
    , m_previous(new QPushButton(QStringLiteral("قبلی"), this))
{
    // The bar's object name is built from the grid's, so each grid's bar can be told apart by
    // name.
    setObjectName(grid->objectName() + QStringLiteral("SearchBar"));
    m_edit->setObjectName(QStringLiteral("SearchEdit"));
    m_next->setObjectName(QStringLiteral("FindNextBtn"));
    m_previous->setObjectName(QStringLiteral("FindPreviousBtn"));
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("CloseSearchBtn"));
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(close);
    row->addWidget(m_caption);
    row->addWidget(m_edit, 1);
    row->addWidget(m_next);
    row->addWidget(m_previous);

    connect(m_next, &QPushButton::clicked, this, &GridSearchBar::findNext);
    connect(m_previous, &QPushButton::clicked, this, &GridSearchBar::findPrevious);
    connect(m_edit, &QLineEdit::returnPressed, this, &GridSearchBar::findNext);
    // Closing only hides the bar; open shows it again with the earlier text selected.
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
}

void GridSearchBar::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}

void GridSearchBar::open()
{
    show();
    m_edit->setFocus();
    m_edit->selectAll();
}

bool GridSearchBar::findNext()
{
    return find(1);
}

bool GridSearchBar::findPrevious()
{
    return find(-1);
}

bool GridSearchBar::find(int step)
{
    const QString text = m_edit->text();
    const int rows = m_grid->rowCount(), cols = m_grid->columnCount();
    if (text.isEmpty() || rows == 0 || cols == 0)
        return false;
    const int cells = rows * cols;
    // Cells are numbered row * cols + column. With no current row, a forward search starts at -1
    // and a backward one at cells, so the first step lands on the first or last cell. A current
    // column of -1 counts as 0.
    int at = m_grid->currentRow() < 0 ? (step > 0 ? -1 : cells)
                                      : m_grid->currentRow() * cols + std::max(0, m_grid->currentColumn());
    // Taking cells steps visits every cell once, the current one last, so a lone match in the
    // current cell is found again.
    for (int n = 0; n < cells; ++n) {
        // The double modulo keeps the index in range when stepping backwards: with 12 cells,
        // stepping -1 from 0 gives 11, which is row 2, column 3 when there are 4 columns.
        at = ((at + step) % cells + cells) % cells;
        const int r = at / cols, c = at % cols;
        if (m_grid->isColumnHidden(c) || m_grid->isRowHidden(r))
            continue;
        const QTableWidgetItem *item = m_grid->item(r, c);
        if (item && item->text().contains(text, Qt::CaseInsensitive)) {
            m_grid->setCurrentCell(r, c);
            m_grid->scrollToItem(item);
            return true;
        }
    }
    return false;
}
