/*
 * Turns a stored-procedure call list into grid rows and serves them to Qt views. read() builds a
 * Loaded value without touching the model. It splits a large result across threads and counts the
 * totals and longest texts as it goes. take() swaps that value into the model inside a reset, so
 * views see the new rows at once. data() and cellText() answer from the prepared texts and format
 * only the row number and id. rowCount() reports at least one row, so an empty result shows a
 * blank one. sort() computes one numeric key per row, reorders the rows and moves persistent
 * indexes with them.
 */
#include "SearchCallsModel.h"

#include "Currency.h"
#include "StoredProc.h"

#include <QCollator>
#include <QThread>

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The columns after the ones every call grid shares.
const char16_t *const ownHeaders[int(SearchCallsModel::ColumnCount) - int(CallRows::SharedColumns)] = {
    u"نظرسنجی", u"فایل مکالمه", u"", u"",
};

} // namespace

SearchCallsModel::SearchCallsModel(QObject *parent) : QAbstractTableModel(parent) {}

// Both helpers forward to the shared call-grid code, so this grid formats durations and picks type
// images the same way as the other call grids.
QString SearchCallsModel::durationText(int seconds)
{
    return CallRows::durationText(seconds);
}

int SearchCallsModel::imageIndex(int callType, const QString &command)
{
    return CallRows::imageIndex(callType, command);
}

SearchCallsModel::Loaded SearchCallsModel::read(const StoredProc &calls)
{
    Loaded loaded;
    if (!calls.isOpen()) // a query that failed reads as an empty result
        return loaded;
    // Every column is looked up before any row is touched, so that a list of
    // the wrong shape leaves the grid as it was.
    const CallRows::Reader reader(calls);
    const int survey = CallRows::column(calls, "SurveyResult"), recording = CallRows::column(calls, "RecordingFile");
    const int type = CallRows::column(calls, "CallType"), command = CallRows::column(calls, "Command");

    // A large result is read in slices on several threads: its rows are
    // independent of each other, and on a search of 100,000 calls making
    // their texts is a good part of the wait after the server's answer. Each
    // slice shares its recurring texts through a pool of its own.
    struct Slice
    {
        CallRows::LongestTexts longest;
        qint64 seconds[3] = {0, 0, 0};
        int count[3] = {0, 0, 0};
        int missed = 0;
    };
    const int n = calls.recordCount();
    // There is one slice per 10,000 rows, at least one, and at most the ideal thread count capped
    // at 8. For 100,000 rows on an 8-thread machine, 100,000 / 10,000 = 10 is clamped to 8. For
    // 25,000 rows there are 2 slices. From 0 to 19,999 rows there is a single slice, and it runs
    // on this thread alone.
    const int slices = std::clamp(n / 10000, 1, std::clamp(QThread::idealThreadCount(), 1, 8));
    std::vector<Slice> parts(static_cast<size_t>(slices));
    // The rows are sized up front, so each slice writes only its own range of this array through
    // the raw pointer, with no lock and no reallocation while the threads run.
    loaded.rows.resize(n);
    Row *const rows = loaded.rows.data();
    const auto readSlice = [&](int s) {
        Slice &part = parts[size_t(s)];
        CallRows::TextPool pool;
        // Slice bounds are computed in 64 bits, so n times (s + 1) cannot overflow an int. With n
        // = 25,000 and 2 slices, slice 0 reads rows 0 to 12,499 and slice 1 reads rows 12,500 to
        // 24,999. The last slice always ends exactly at n.
        const int end = int(qint64(n) * (s + 1) / slices);
        for (int r = int(qint64(n) * s / slices); r < end; ++r) {
            CallRows::Call call = reader.read(r, &pool);
            const int callType = calls.bytes(r, type).toInt();
            // Only types 0, 1 and 2 feed the per-type counts and durations. A call of any other
            // type still counts toward the total, which is set from n below.
            if (callType >= 0 && callType <= 2) {
                ++part.count[callType];
                part.seconds[callType] += call.seconds;
            }
            // A type-0 call counts as missed when it has no talk time or when its command column
            // reads exactly NA.
            if (callType == 0 && (call.seconds == 0 || calls.bytes(r, command) == "NA"))
                ++part.missed;
            Row &row = rows[r];
            row.rowNo = r + 1;
            row.id = call.id;
            row.seconds = call.seconds;
            row.costUnits = call.costUnits;
            row.typeImage = call.image;
            // The shared columns' texts are moved from the reader's call into the row. The survey
            // and recording texts are then set on top of them.
            std::move(call.text.begin(), call.text.end(), row.text.begin());
            row.text[ColSurvey] = pool.text(calls.bytes(r, survey));
            row.text[ColRecordingFile] = calls.text(r, recording);
            // Longest texts are tracked per slice and merged after the join, because the slices
            // run at the same time.
            for (int c = ColDate; c <= ColSurvey; ++c)
                part.longest.add(c, row.text[c]);
        }
    };
    std::vector<std::thread> threads;
    for (int s = 1; s < slices; ++s)
        threads.emplace_back(readSlice, s);
    // Slice 0 runs on the calling thread while the others run on threads of their own. All of them
    // are joined before any slice's counts are read.
    readSlice(0);
    for (std::thread &t : threads)
        t.join();

    qint64 seconds[3] = {0, 0, 0};
    int count[3] = {0, 0, 0};
    int missed = 0;
    // Slice totals are summed in slice order, and each slice's longest texts are offered again to
    // the final list.
    for (const Slice &part : parts) {
        for (int t = 0; t < 3; ++t) {
            seconds[t] += part.seconds[t];
            count[t] += part.count[t];
        }
        missed += part.missed;
        for (int c = ColDate; c <= ColSurvey; ++c)
            for (const QString &text : part.longest.texts(c))
                loaded.longest.add(c, text);
    }
    TCallStats &totals = loaded.totals;
    totals.Valid = true;
    totals.DayCalls = n;
    totals.DayInCalls = count[0];
    totals.DayOutCalls = count[1];
    totals.DayInternalCalls = count[2];
    totals.DayMissCalls = missed;
    // The overall duration sums only the three counted types. The per-type durations use the same
    // hour, minute and second format.
    totals.CallsDuration = totalDurationText(seconds[0] + seconds[1] + seconds[2]);
    totals.InCallsDuration = totalDurationText(seconds[0]);
    totals.OutCallsDuration = totalDurationText(seconds[1]);
    totals.InternalCallsDuration = totalDurationText(seconds[2]);
    // The row-number column's widest text is that of n, because rowNo runs from 1 to n.
    loaded.longest.add(ColRowNo, QString::number(n));
    return loaded;
}

void SearchCallsModel::take(Loaded &loaded)
{
    beginResetModel();
    std::swap(m_rows, loaded.rows);
    std::swap(m_totals, loaded.totals);
    std::swap(m_longest, loaded.longest);
    endResetModel();
}

QString SearchCallsModel::totalDurationText(qint64 seconds)
{
    // Hours are neither padded nor wrapped at 24. For example, 3,725 seconds gives 1h02m05s, and
    // 90,000 seconds gives 25h00m00s.
    return QStringLiteral("%1h%2m%3s")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void SearchCallsModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_totals = TCallStats();
    m_longest.clear();
    endResetModel();
}

void SearchCallsModel::removeCall(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Removing the only row would leave rowCount at 1 (the blank row), which beginRemoveRows
    // cannot express, so the model is reset instead.
    if (m_rows.size() == 1) {
        clear(); // the grid keeps one data row, now empty
        return;
    }
    beginRemoveRows({}, row, row);
    m_rows.remove(row);
    endRemoveRows();
}

void SearchCallsModel::setIconSource(std::function<QIcon(int)> source)
{
    m_icons.setSource(std::move(source));
    // Any row's icons may change with the new source, so views are told to fetch the decoration
    // role again for the whole table. An empty model has only its blank row, which shows no icon.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::DecorationRole});
}

QString SearchCallsModel::cellText(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return {};
    const Row &r = m_rows[row];
    switch (column) {
    // The row number and id are formatted only when asked for; their text slots stay empty.
    case ColRowNo: return QString::number(r.rowNo);
    case ColId: return QString::number(r.id);
    default: return r.text[column];
    }
}

int SearchCallsModel::callId(int row) const
{
    // The blank row and any row past the end give id 0.
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : 0;
}

int SearchCallsModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat, so a valid parent gets 0 rows. Otherwise there is at least one row, so an
    // empty result still draws its blank row.
    return parent.isValid() ? 0 : qMax(1, int(m_rows.size()));
}

int SearchCallsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SearchCallsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row(), column = index.column();
    // filled is false only for the blank row of an empty model, which has no icons.
    const bool filled = row < m_rows.size();
    auto image = [&]() -> int {
        if (!filled)
            return -1;
        if (column == ColCallTypeIcon)
            return m_rows[row].typeImage;
        if (column == ColRecordingIcon)
            return m_rows[row].text[ColRecordingFile].isEmpty() ? -1 : ImageRecording;
        return -1;
    };
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::TextAlignmentRole:
        // Centred alignment covers the columns from ColDate to ColCost in the enum's order.
        if (column >= ColDate && column <= ColCost)
            return int(Qt::AlignCenter);
        return {};
    case ImageIndexRole:
        if (column == ColCallTypeIcon || column == ColRecordingIcon)
            return image();
        return {};
    case Qt::DecorationRole:
        // Every column is asked for a decoration. image() gives -1 for all but the two icon
        // columns, and m_icons turns the index into an icon.
        return m_icons.icon(image());
    default:
        return {};
    }
}

QVariant SearchCallsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The hidden id and recording-file columns take empty captions from ownHeaders.
    if (role == Qt::DisplayRole)
        return section < CallRows::SharedColumns ? CallRows::header(section)
                                                 : QString::fromUtf16(ownHeaders[section - CallRows::SharedColumns]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

std::function<qint64(const SearchCallsModel::Row &)> SearchCallsModel::textRanks(int column) const
{
    // Texts repeat (names, call types, dates), so each distinct text is
    // ranked once in Persian collation and the rows sort by rank.
    QHash<QString, qint64> rank;
    QStringList distinct;
    // Distinct texts are gathered in first-seen order, each entered once with a placeholder rank.
    for (const Row &r : m_rows)
        if (!rank.contains(r.text[column])) {
            rank.insert(r.text[column], 0);
            distinct << r.text[column];
        }
    // A column is plain when every distinct text holds only ASCII characters that are not letters.
    // An empty text counts as plain.
    const bool plain = std::all_of(distinct.cbegin(), distinct.cend(), [](const QString &t) {
        return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.unicode() < 0x80 && !c.isLetter(); });
    });
    // Plain texts are compared character by character, so "10" sorts before "9". Columns with
    // letters go through collator sort keys instead.
    if (plain) {
        // Digits and punctuation only (numbers, dates, times): the order of the characters.
        std::sort(distinct.begin(), distinct.end());
    } else {
        const QCollator collator{QLocale(QLocale::Persian, QLocale::Iran)};
        // Each distinct text gets its sort key once. Sorting the keys together with their indexes
        // then orders the texts without calling the collator for each comparison.
        QVector<std::pair<QCollatorSortKey, qsizetype>> keys;
        keys.reserve(distinct.size());
        for (qsizetype i = 0; i < distinct.size(); ++i)
            keys.push_back({collator.sortKey(distinct[i]), i});
        std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        QStringList ordered;
        ordered.reserve(distinct.size());
        for (const auto &k : keys)
            ordered << distinct[k.second];
        distinct = std::move(ordered);
    }
    // A text's rank is its place in the sorted list. The returned function looks the rank up for
    // each row, and a text missing from the map would rank 0.
    for (qsizetype i = 0; i < distinct.size(); ++i)
        rank[distinct[i]] = i;
    return [column, rank = std::move(rank)](const Row &r) { return rank.value(r.text[column]); };
}

void SearchCallsModel::sort(int column, Qt::SortOrder order)
{
    // Fewer than two rows, including the blank row of an empty result, need no sorting.
    if (m_rows.size() < 2 || column < 0 || column >= ColumnCount)
        return;

    // One key per row, computed once: numbers compare as numbers, texts in
    // Persian collation. Equal keys keep the order of the result, whichever
    // way the column is sorted.
    const qsizetype n = m_rows.size();
    QVector<qint64> numbers;
    auto numeric = [&](auto key) {
        numbers.resize(n);
        for (qsizetype i = 0; i < n; ++i)
            numbers[i] = key(m_rows[i]);
    };
    auto number = [](const QString &t) {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        // Text that does not parse as a whole number ranks as the largest key. For example,
        // extensions 105, empty and 99 sort ascending as 99, 105, then the empty cell.
        return ok ? v : std::numeric_limits<qint64>::max();
    };
    switch (column) {
    case ColRowNo: numeric([](const Row &r) { return qint64(r.rowNo); }); break;
    case ColId: numeric([](const Row &r) { return qint64(r.id); }); break;
    case ColExtension: numeric([&](const Row &r) { return number(r.text[ColExtension]); }); break;
    case ColTrunk: numeric([&](const Row &r) { return number(r.text[ColTrunk]); }); break;
    case ColDuration: numeric([](const Row &r) { return qint64(r.seconds); }); break;
    case ColCost: numeric([](const Row &r) { return r.costUnits; }); break;
    case ColCallTypeIcon: numeric([](const Row &r) { return qint64(r.typeImage); }); break;
    case ColRecordingIcon:
        // Rows without a recording file (0) sort before rows with one (1) in ascending order.
        numeric([](const Row &r) { return qint64(r.text[ColRecordingFile].isEmpty() ? 0 : 1); });
        break;
    default:
        // Every other column ranks its texts through textRanks.
        numeric(textRanks(column));
    }
    // -1, 0, 1 as row a's key stands to row b's.
    auto compare = [&](qsizetype a, qsizetype b) {
        return numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : 0;
    };
    const int sign = order == Qt::AscendingOrder ? 1 : -1;
    QVector<qsizetype> order_(n);
    std::iota(order_.begin(), order_.end(), 0);
    // Ties fall back to rowNo ascending whatever the sign, so equal keys keep the result's order
    // in both directions.
    std::sort(order_.begin(), order_.end(), [&](qsizetype a, qsizetype b) {
        const int c = sign * compare(a, b);
        return c != 0 ? c < 0 : m_rows[a].rowNo < m_rows[b].rowNo;
    });

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<Row> sorted;
    sorted.reserve(n);
    // newPlace maps each old row index to its new one. With order_ = {2, 0, 1}, old row 2 moves to
    // 0, old row 0 to 1, and old row 1 to 2.
    QVector<int> newPlace(n);
    for (qsizetype i = 0; i < n; ++i) {
        sorted.push_back(std::move(m_rows[order_[i]]));
        newPlace[order_[i]] = int(i);
    }
    m_rows = std::move(sorted);
    // The selection follows its row.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.push_back(i.row() < n ? index(newPlace[i.row()], i.column()) : i);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
