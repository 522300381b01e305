/*
 * Holds two helpers for QTableWidget grids. GridSearch listens to a line edit and makes the first
 * matching row current. It searches again from row 0 on each edit, and from the row after the
 * current one on Enter. CenteredCheckDelegate paints a check box in the middle of a checkable
 * cell. It flips the cell's check state on a left-button release inside the cell or on the space
 * key.
 */
#include "GridTools.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>

// Parented to the line edit, so the search is destroyed along with it.
GridSearch::GridSearch(QTableWidget *grid, QLineEdit *line) : QObject(line), m_grid(grid), m_line(line)
{
    // textEdited fires only on the user's typing, so filling the line from code does not move the
    // selection.
    connect(line, &QLineEdit::textEdited, this, [this] { select(0); });
    // With no current row this starts at row 0, since currentRow() is then -1.
    connect(line, &QLineEdit::returnPressed, this, [this] { select(m_grid->currentRow() + 1); });
}

int GridSearch::find(const QString &text, int from) const
{
    const int rows = m_grid->rowCount();
    if (text.isEmpty() || rows == 0)
        return -1;
    for (int i = 0; i < rows; ++i) {
        // A negative start counts as 0, and a start past the end wraps: with 5 rows, from = 5
        // looks at row 0 first.
        const int row = (qMax(from, 0) + i) % rows;
        for (int column = 0; column < m_grid->columnCount(); ++column) {
            if (m_grid->isColumnHidden(column))
                continue;
            const QTableWidgetItem *item = m_grid->item(row, column);
            if (item && item->text().contains(text, Qt::CaseInsensitive))
                return row;
        }
    }
    return -1;
}

void GridSearch::select(int from)
{
    const int row = find(m_line->text(), from);
    if (row < 0)
        return;
    // Keeps the current column but never goes below 1, so the search never makes column 0 current.
    m_grid->setCurrentCell(row, qMax(m_grid->currentColumn(), 1));
    m_grid->scrollToItem(m_grid->item(row, 1));
}

namespace {

QRect checkRect(const QStyleOptionViewItem &option)
{
    QStyleOptionButton box;
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
    // Only the indicator's size comes from the style; the box is then centred in the cell,
    // following the cell's layout direction.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, indicator.size(), option.rect);
}

} // namespace

void CenteredCheckDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    const bool checkable = index.flags() & Qt::ItemIsUserCheckable;
    // The background and selection are drawn without the style's own check box or text, so only
    // the centred box shows.
    plain.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    plain.text.clear();
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
    if (!checkable)
        return;
    QStyleOptionButton box;
    box.rect = checkRect(option);
    box.state = QStyle::State_Enabled;
    if (!(option.state & QStyle::State_Enabled))
        box.state &= ~QStyle::State_Enabled;
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

bool CenteredCheckDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    // Cells that are not checkable, or are disabled, leave every event to the default handling.
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release outside the cell's rectangle, as at the end of a drag, changes nothing.
        toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonPress) {
        // The left button's press and double-click are consumed here so the view does nothing else
        // with them; only the release flips the state.
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton; // the release toggles
    } else if (event->type() == QEvent::KeyPress) {
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    }
    if (!toggle)
        return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The state only ever flips between checked and unchecked; any stored state other than checked
    // counts as unchecked and becomes checked.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
