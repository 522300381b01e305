#pragma once
// The calls a search found, as the result grid shows them. Each row keeps its
// call id and recording file with it (the grid's hidden columns), so sorting
// by a header click, deleting or reading the selected row always finds the
// row's own key. Texts are prepared once when the list is loaded, so that a
// large result paints and scrolls without work; an empty result still shows
// one blank row, as every result grid of the program does.

#include "shared/CallRows.h"
#include "UnitCalls.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QVector>

#include <array>
#include <functional>

class StoredProc;

class SearchCallsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Columns 0 to 12 as every call grid shows them, then the search's own.
    using enum CallRows::Column;
    enum Column {
        ColSurvey = CallRows::SharedColumns,
        ColRecordingIcon,
        ColId,            // hidden
        ColRecordingFile, // hidden
        ColumnCount
    };
    // Image index in the small icon list (-1 for none), on the two icon columns.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;
    static constexpr int ImageIncoming = 55, ImageOutgoing = 56, ImageNoAnswer = 57, ImageInternal = 59,
                         ImageRecording = 68;

    explicit SearchCallsModel(QObject *parent = nullptr);

private:
    struct Row
    {
        std::array<QString, ColumnCount> text; // the icon and number columns stay empty
        int rowNo = 0;       // place in the result, from 1
        int id = 0;
        int seconds = 0;
        qint64 costUnits = 0;
        int typeImage = -1;
    };

public:
    // A call list read into the grid's rows, with its totals and longest
    // texts. Reading touches no model or widget, so a search reads its list
    // on its worker and the model takes the rows at once (take()).
    struct Loaded
    {
        QVector<Row> rows;
        TCallStats totals;
        CallRows::LongestTexts longest;
    };
    // Reads a call list, in its order; a list that failed reads as no rows.
    // Throws std::runtime_error when the list lacks a column the grid shows.
    static Loaded read(const StoredProc &calls);
    // Shows the rows read. Afterwards `loaded` holds the rows shown before:
    // freeing a large result takes time, which the caller may spend elsewhere.
    void take(Loaded &loaded);
    void clear();
    // Removes one row; the last row left is emptied instead, as the grid keeps
    // one data row.
    void removeCall(int row);
    void setIconSource(std::function<QIcon(int)> source);

    // The totals of the calls loaded, counted while they were read, as the
    // search's totals count them: per call type, the missed (incoming with no
    // talk time or not answered, "NA"), and the talk time; as of the last load.
    const TCallStats &totals() const { return m_totals; }
    // The longest texts of a column, kept while the rows were read: the
    // widest cells, without measuring every row.
    QStringList longestTexts(int column) const { return m_longest.texts(column); }
    // Seconds as the totals show them: whole hours, "h", minutes, "m", seconds, "s".
    static QString totalDurationText(qint64 seconds);

    bool isBlank() const { return m_rows.isEmpty(); }
    int callCount() const { return int(m_rows.size()); }
    // The text of a cell as the grid shows it ("" past the rows).
    QString cellText(int row, int column) const;
    int callId(int row) const;

    static QString durationText(int seconds);
    static int imageIndex(int callType, const QString &command);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::function<qint64(const Row &)> textRanks(int column) const;

    QVector<Row> m_rows;
    TCallStats m_totals;
    CallRows::IconCache m_icons;
    CallRows::LongestTexts m_longest;
};
