/*
 * Keeps the calls of StoredProc lists as rows, each with a parallel Key, and m_keys stays sorted
 * by Key::before. load replaces everything inside one model reset. merge inserts only calls not
 * yet listed, each at the place found by a binary search over the keys, with one insert
 * notification per call. Both paths update the highest id and the longest texts per column. The
 * model always reports at least one row, so an empty list shows a blank row that cellText leaves
 * empty.
 */
#include "LiveCallsModel.h"

#include "StoredProc.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>

using namespace CallRows;

LiveCallsModel::LiveCallsModel(QObject *parent) : QAbstractTableModel(parent) {}

void LiveCallsModel::read(StoredProc &calls, QVector<Call> &rows, QVector<Key> &keys)
{
    // A closed list leaves both vectors empty. load then resets to the blank row, and merge adds
    // nothing.
    if (!calls.isOpen()) // a list that failed to open reads as empty
        return;
    const Reader reader(calls);
    const int at = column(calls, "CallDateTime");
    rows.reserve(calls.recordCount());
    keys.reserve(calls.recordCount());
    for (int r = 0; r < calls.recordCount(); ++r) {
        rows.push_back(reader.read(r));
        // The key pairs the raw CallDateTime text with the call's id, which is what merge orders
        // new rows by.
        keys.push_back({calls.text(r, at), rows.back().id});
    }
}

void LiveCallsModel::load(StoredProc &calls)
{
    QVector<Call> rows;
    QVector<Key> keys;
    // Reading comes before beginResetModel, so a throw from read leaves the rows and the views
    // untouched.
    read(calls, rows, keys);
    beginResetModel();
    m_rows = std::move(rows);
    m_keys = std::move(keys);
    m_lastId = 0;
    m_longest.clear();
    for (const Call &call : m_rows) {
        m_lastId = qMax(m_lastId, call.id);
        keepLongest(call);
    }
    endResetModel();
}

void LiveCallsModel::merge(StoredProc &calls)
{
    QVector<Call> rows;
    QVector<Key> keys;
    read(calls, rows, keys);
    // With no calls, rowCount is already 1 for the blank row, so an insert would miscount it. A
    // full reload replaces the blank row instead.
    if (m_rows.isEmpty()) { // the blank row gives way to the calls
        if (!rows.isEmpty())
            load(calls);
        return;
    }
    for (int n = 0; n < rows.size(); ++n) {
        // Already listed calls are skipped by a linear scan over the rows.
        if (rowOfCall(rows[n].id) >= 0)
            continue;
        // New calls are nearly always the newest: look from the top.
        const int at = int(std::partition_point(m_keys.begin(), m_keys.end(),
                                                [&](const Key &k) { return k.before(keys[n]); })
                           - m_keys.begin());
        beginInsertRows({}, at, at);
        keepLongest(rows[n]);
        m_rows.insert(at, std::move(rows[n]));
        m_keys.insert(at, keys[n]);
        m_lastId = qMax(m_lastId, keys[n].id);
        endInsertRows();
    }
    // The row numbers below the new rows moved down.
    Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

void LiveCallsModel::setIconSource(std::function<QIcon(int)> source)
{
    m_icons.setSource(std::move(source));
    // The blank row has no icon to refresh.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, ColCallTypeIcon), index(rowCount() - 1, ColCallTypeIcon), {Qt::DecorationRole});
}

void LiveCallsModel::keepLongest(const Call &call)
{
    for (int c = 0; c < SharedColumns; ++c)
        m_longest.add(c, call.text[c]);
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
    return parent.isValid() ? 0 : qMax(1, int(m_rows.size()));
}

int LiveCallsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString LiveCallsModel::cellText(int row, int column) const
{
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
    // Off the icon column, and on the blank row, the image index is -1, and that is also what the
    // icon cache is asked for.
    const int image = column == ColCallTypeIcon && row < m_rows.size() ? m_rows[row].image : -1;
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::TextAlignmentRole:
        // All the shared columns after the row number are centred.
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
    if (orientation == Qt::Vertical) { // the row numbers, as the grid's fixed column
        if (role == Qt::DisplayRole)
            return cellText(section, ColRowNo);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    // Sections outside the model's columns are answered by the base class.
    if (section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return header(section);
    if (role == Qt::TextAlignmentRole && section > ColRowNo)
        return int(Qt::AlignCenter);
    return {};
}
