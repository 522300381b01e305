#pragma once
// Today's calls as the live call grid shows them: one row per call in the
// order the server sends them, texts prepared once when the list is loaded so
// that painting and scrolling cost nothing. An empty list still shows one
// blank row, as every result grid of the program does.

#include "CallRows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QVector>

#include <functional>

class StoredProc;

class LiveCallsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Columns 0 to 12 as every call grid shows them (CallRows), then the
    // call's id, which the grid keeps hidden.
    static constexpr int ColId = CallRows::SharedColumns, ColumnCount = ColId + 1;
    // Image index of the call-type icon in the small icon list (-1 for none),
    // on the icon column.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    explicit LiveCallsModel(QObject *parent = nullptr);

    // Replaces the rows with the rows of a call list. Throws
    // std::runtime_error, leaving the rows as they were, when the list lacks
    // a column the grid shows.
    void load(StoredProc &calls);
    // The icon of an image index; without a source the grid shows no icons.
    void setIconSource(std::function<QIcon(int)> source);

    // True when the grid holds only its one blank row.
    bool isBlank() const { return m_rows.isEmpty(); }
    int callCount() const { return int(m_rows.size()); }
    // The row of the call with this id; -1 when it is not listed.
    int rowOfCall(int id) const;
    // Indexes of up to `count` rows with the longest text in the column: the
    // widest cells, without measuring every row.
    QVector<int> longestRows(int column, int count) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString cellText(int row, int column) const;

    QVector<CallRows::Call> m_rows;
    CallRows::IconCache m_icons;
};
