#pragma once
// A call as the call grids show it. The live call list and the search result
// show a call alike in their first thirteen columns (row number to cost);
// this reads those from a call list and formats them once for both.

#include <QByteArrayView>
#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <array>
#include <string_view>
#include <unordered_map>
#include <functional>
#include <vector>

class StoredProc;

namespace CallRows {

enum Column {
    ColRowNo,
    ColDate,
    ColTime,
    ColExtension,
    ColExtensionName,
    ColTrunk,
    ColTrunkTelNumber,
    ColDialedNumber,
    ColDialedName,
    ColDuration,
    ColCallTypeDesc,
    ColCallTypeIcon,
    ColCost,
    SharedColumns
};

// Small icon list indexes of the call-type column.
inline constexpr int ImageIncoming = 55, ImageOutgoing = 56, ImageNoAnswer = 57, ImageInternal = 59;

// The header text of a shared column.
QString header(int column);
// Whole seconds as the time of day that many seconds after midnight: a day or more wraps.
QString durationText(int seconds);
// The call-type icon: "NA" calls show the handset whatever their type; -1 for none.
int imageIndex(int callType, const QString &command);
// The index of a column of a list; throws std::runtime_error naming it when missing.
int column(const StoredProc &list, const char *name);

struct Call
{
    std::array<QString, SharedColumns> text; // ColRowNo and ColCallTypeIcon stay empty
    int id = 0;
    int seconds = 0;
    qint64 costUnits = 0;
    int image = -1;
};

// Texts that recur from call to call (dates, names, lines, durations,
// costs), each made once and shared by the rows that show it:
// reading a large list then costs a look-up per cell rather than a new
// string, and the rows take a fraction of the memory. A pool serves one read
// of one list: its keys point into that list's answer.
class TextPool
{
public:
    QString text(QByteArrayView utf8);
    QString duration(int seconds);
    QString cost(qint64 units);

private:
    std::unordered_map<std::string_view, QString> m_texts;
    QHash<int, QString> m_durations;
    QHash<qint64, QString> m_costs;
};

class Reader
{
public:
    // Looks every column up at once, so that a list of the wrong shape is
    // refused before any row is read.
    explicit Reader(const StoredProc &calls);
    // A call's texts, shared through the pool when one is given.
    Call read(int row, TextPool *pool = nullptr) const;

private:
    const StoredProc &m_calls;
    int m_id, m_date, m_time, m_extension, m_extensionName, m_trunk, m_trunkTel, m_dialed, m_dialedName,
        m_seconds, m_typeDesc, m_type, m_command, m_cost;
};

// The few longest texts of each column, kept as a grid's rows are read, so
// that the grid sizes its columns on them (GridFit::sizeColumns) instead of
// measuring every row. Length in characters stands in for width: the widest
// cell is among the longest few.
class LongestTexts
{
public:
    static constexpr int Kept = 6;

    void clear() { m_texts.clear(); }
    void add(int column, const QString &text);
    // Longest first; none for a column that got no text.
    QStringList texts(int column) const;

private:
    std::vector<QStringList> m_texts; // per column, longest first, at most Kept
};

// The grids' icons by image index, each made once from the icon source.
class IconCache
{
public:
    void setSource(std::function<QIcon(int)> source);
    QIcon icon(int image) const; // none for -1 or without a source

private:
    std::function<QIcon(int)> m_source;
    mutable QHash<int, QIcon> m_cache;
};

// Amounts read left to right inside the right-to-left grids, so that the
// minus of a negative cost stands on the number's left ("-3", not "3-").
class AmountDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace CallRows
