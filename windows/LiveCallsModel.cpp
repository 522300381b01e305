/*
 * Holds prepared call rows for a table view and answers its data and header requests from them.
 * load reads every record into a local vector before the reset, so an exception while reading
 * leaves m_rows unchanged; the new rows are then swapped in within one model reset. The model
 * reports at least one row, and cellText and data treat any row past m_rows as blank, which is how
 * the empty grid's single row is served.
 */
#include "LiveCallsModel.h"

#include "StoredProc.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>

using namespace CallRows;

LiveCallsModel::LiveCallsModel(QObject *parent) : QAbstractTableModel(parent) {}

void LiveCallsModel::load(StoredProc &calls)
{
    QVector<Call> rows;
    if (calls.isOpen()) { // a list that failed to open reads as empty
        const Reader reader(calls);
        rows.reserve(calls.recordCount());
        for (int r = 0; r < calls.recordCount(); ++r)
            rows.push_back(reader.read(r));
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void LiveCallsModel::setIconSource(std::function<QIcon(int)> source)
{
    m_icons.setSource(std::move(source));
    // Only the icon column's decoration changes, so views repaint that column without a reset;
    // with no rows there is nothing to announce.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, ColCallTypeIcon), index(rowCount() - 1, ColCallTypeIcon), {Qt::DecorationRole});
}

QVector<int> LiveCallsModel::longestRows(int column, int count) const
{
    QVector<int> best; // kept sorted, longest first
    auto length = [&](int row) { return m_rows[row].text[column].size(); };
    for (int r = 0; r < m_rows.size(); ++r) {
        // Once the list is full, a row no longer than the shortest kept row is skipped, so ties
        // keep the earlier row.
        if (best.size() == count && length(r) <= length(best.back()))
            continue;
        // Inserts before the first strictly shorter kept row. Example, count 2, lengths 3,5,5,4:
        // best becomes [0], then [1,0], then [1,2,0] trimmed to [1,2]; row 3 (4 is not more than
        // 5) is skipped.
        best.insert(std::find_if(best.begin(), best.end(), [&](int b) { return length(b) < length(r); }), r);
        if (best.size() > count)
            best.removeLast();
    }
    return best;
}

int LiveCallsModel::rowOfCall(int id) const
{
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].id == id)
            return r;
    return -1;
}

int LiveCallsModel::rowCount(const QModelIndex &parent) const
{
    // At least one row even with no calls, so the grid always shows its blank line.
    return parent.isValid() ? 0 : qMax(1, int(m_rows.size()));
}

int LiveCallsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString LiveCallsModel::cellText(int row, int column) const
{
    // The blank row gives empty text in every column, the row number included.
    if (row >= m_rows.size())
        return {};
    if (column == ColRowNo)
        return QString::number(row + 1);
    if (column == ColId)
        return QString::number(m_rows[row].id);
    return m_rows[row].text[column];
}

QVariant LiveCallsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row(), column = index.column();
    // -1 outside the icon column and on the blank row; a null icon from the cache below gives no
    // decoration.
    const int image = column == ColCallTypeIcon && row < m_rows.size() ? m_rows[row].image : -1;
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::TextAlignmentRole:
        if (column > ColRowNo && column < ColId)
            return int(Qt::AlignCenter);
        return {};
    case Qt::BackgroundRole:
        if (column == ColRowNo) // the fixed column looks like the header
            return QApplication::palette().button();
        return {};
    case ImageIndexRole:
        return column == ColCallTypeIcon ? QVariant(image) : QVariant();
    case Qt::DecorationRole: {
        const QIcon icon = m_icons.icon(image);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default:
        return {};
    }
}

QVariant LiveCallsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Same text as the row-number column, so the blank row has an empty vertical header.
    if (orientation == Qt::Vertical) { // the row numbers, as the grid's fixed column
        if (role == Qt::DisplayRole)
            return cellText(section, ColRowNo);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return header(section);
    if (role == Qt::TextAlignmentRole && section > ColRowNo)
        return int(Qt::AlignCenter);
    return {};
}
