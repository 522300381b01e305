#pragma once
// Keeps a call grid's columns inside its window. The columns are sized to
// their contents elsewhere; when that is wider than the grid's viewport, the
// columns named here (free texts such as names, whose ends can be spared)
// give up width, each down to its header's width, so that the columns after
// them (duration, cost) stay in view without scrolling sideways. Follows the
// viewport as the window is resized.

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

class QTableView;

class GridFit : public QObject
{
public:
    GridFit(QTableView *grid, QList<int> shrinkable);

    // Sizes every shown column to its caption and to the widest of
    // `texts(column)`, the longest texts its model kept while it filled (a
    // few cells measured, whatever the rows), the `icons` columns to their
    // icon, each with `extra` pixels to spare; then fits them.
    void sizeColumns(const std::function<QStringList(int column)> &texts, const QSet<int> &icons, int extra);
    // Takes the widths the grid's columns have now as their natural widths
    // and fits them into the viewport.
    void columnsSized();
    // Fits the natural widths into the viewport again.
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *m_grid;
    // Kept from the start: while the grid is being destroyed its viewport
    // still sends events here, and the grid is no longer a table to ask.
    QObject *m_viewport;
    QList<int> m_shrinkable;
    QHash<int, int> m_natural;
    int m_fittedTo = -1; // the viewport width last fitted to
};
