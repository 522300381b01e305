#pragma once
// Today's calls as the live call grid shows them: one row per call in the
// order the server sends them, texts prepared once when the list is loaded so
// that painting and scrolling cost nothing. An empty list still shows one
// blank row, as every result grid of the program does.

#include "shared/CallRows.h"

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
    // Adds the rows of a list of new calls (in the server's order: newest
    // first), each where a full list would have it; calls already listed are
    // left alone. The rows already shown keep their place relative to one
    // another, so views keep their selection. Throws like load().
    void merge(StoredProc &calls);
    // The icon of an image index; without a source the grid shows no icons.
    void setIconSource(std::function<QIcon(int)> source);

    // True when the grid holds only its one blank row.
    bool isBlank() const { return m_rows.isEmpty(); }
    int callCount() const { return int(m_rows.size()); }
    // The row of the call with this id; -1 when it is not listed.
    int rowOfCall(int id) const;
    // The highest call id listed (0 for none): the list grows by the calls after it.
    int lastCallId() const { return m_lastId; }
    // The longest texts of a column, kept while the rows were read: the
    // widest cells, without measuring every row.
    QStringList longestTexts(int column) const { return m_longest.texts(column); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString cellText(int row, int column) const;

    // The list's order: time, then id, both descending.
    struct Key
    {
        QString at; // the server's date-time text, which sorts as the time it names
        int id = 0;
        bool before(const Key &other) const { return at != other.at ? at > other.at : id > other.id; }
    };
    // The rows of a list with their keys; throws when a column is missing.
    static void read(StoredProc &calls, QVector<CallRows::Call> &rows, QVector<Key> &keys);
    void keepLongest(const CallRows::Call &call);

    QVector<CallRows::Call> m_rows;
    QVector<Key> m_keys; // one per row
    int m_lastId = 0;
    CallRows::IconCache m_icons;
    CallRows::LongestTexts m_longest;
};
