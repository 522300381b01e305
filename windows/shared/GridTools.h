#pragma once
// Small pieces the list windows share on top of QTableWidget: the search line
// under a grid and a check-box column whose boxes sit in the middle of their
// cells.

#include <QObject>
#include <QStyledItemDelegate>

class QLineEdit;
class QTableWidget;

// Typing into the line selects the first row, from the top, with a shown cell
// that contains the text (letter case aside); Enter goes on to the next such
// row and wraps round. Hidden columns are not searched.
class GridSearch : public QObject
{
    Q_OBJECT

public:
    GridSearch(QTableWidget *grid, QLineEdit *line);

    // The row found, from row `from` on (wrapping); -1 when none.
    int find(const QString &text, int from) const;

private:
    void select(int from);

    QTableWidget *m_grid;
    QLineEdit *m_line;
};

// Paints a checkable item's box centred in its cell and toggles it on a click
// anywhere in the cell (or the space key). Items without the checkable flag
// show nothing.
class CenteredCheckDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
