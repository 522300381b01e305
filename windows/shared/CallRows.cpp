/*
 * Turns rows of a call list into the shared grid columns. Reader looks up its column indexes once
 * and then builds a Call per row, taking texts through a TextPool when one is given. LongestTexts
 * keeps per-column samples for sizing, IconCache builds each icon once, and AmountDelegate lays
 * amounts out left to right.
 */
#include "CallRows.h"

#include "Currency.h"
#include "FormatSettings.h"
#include "StoredProc.h"

#include <QTime>

#include <stdexcept>

namespace CallRows {

QString header(int column)
{
    static const char16_t *const headers[SharedColumns] = {
        u"ردیف", u"تاریخ", u"ساعت", u"شماره داخلی", u"نام داخلی", u"پورت شهری", u"شماره خط شهری",
        u"شماره تلفن مخاطب", u"نام مخاطب", u"مدت مکالمه", u"نوع تماس", u"", u"هزینه مکالمه",
    };
    // Out-of-range columns get an empty text, and the icon column's header is empty.
    return column >= 0 && column < SharedColumns ? QString::fromUtf16(headers[column]) : QString();
}

QString durationText(int seconds)
{
    // For example, 3725 seconds formats as 1:02:05 and 90000 formats as 1:00:00, following
    // LongTimeFormat.
    return QTime(0, 0).addSecs(seconds).toString(FormatSettings.LongTimeFormat);
}

int imageIndex(int callType, const QString &command)
{
    // The "NA" command is checked before the type, so it overrides every call type.
    if (command == u"NA")
        return ImageNoAnswer;
    switch (callType) {
    case 0: return ImageIncoming;
    case 1: return ImageOutgoing;
    case 2: return ImageInternal;
    default: return -1;
    }
}

void LongestTexts::add(int column, const QString &text)
{
    if (column < 0)
        return;
    if (size_t(column) >= m_texts.size())
        m_texts.resize(size_t(column) + 1);
    QStringList &kept = m_texts[size_t(column)];
    // When six texts are already kept, a text no longer than the shortest is skipped, and an exact
    // duplicate is always skipped.
    if ((kept.size() == Kept && text.size() <= kept.back().size()) || kept.contains(text))
        return;
    auto at = kept.begin();
    while (at != kept.end() && at->size() >= text.size())
        ++at;
    kept.insert(at, text);
    if (kept.size() > Kept)
        kept.removeLast();
}

QStringList LongestTexts::texts(int column) const
{
    return column >= 0 && size_t(column) < m_texts.size() ? m_texts[size_t(column)] : QStringList();
}

int column(const StoredProc &list, const char *name)
{
    const int index = list.fieldIndex(QLatin1String(name));
    if (index < 0)
        throw std::runtime_error(std::string("the list has no column ") + name);
    return index;
}

Reader::Reader(const StoredProc &calls)
    : m_calls(calls),
      m_id(column(calls, "ID")),
      m_date(column(calls, "CallDateFa")),
      m_time(column(calls, "CallTime")),
      m_extension(column(calls, "Extension")),
      m_extensionName(column(calls, "ExtensionName")),
      m_trunk(column(calls, "Trunk")),
      m_trunkTel(column(calls, "TrunkTelNumber")),
      m_dialed(column(calls, "DialedNumber")),
      m_dialedName(column(calls, "DialedName")),
      m_seconds(column(calls, "SecDuration")),
      m_typeDesc(column(calls, "CallTypeDesc")),
      m_type(column(calls, "CallType")),
      m_command(column(calls, "Command")),
      m_cost(column(calls, "Cost"))
{
}

QString TextPool::text(QByteArrayView utf8)
{
    // The key views the list's own bytes; only the QString value is a new string, so the pool must
    // not outlive the list.
    const std::string_view key(utf8.data(), size_t(utf8.size()));
    auto it = m_texts.find(key);
    if (it == m_texts.end())
        it = m_texts.emplace(key, QString::fromUtf8(utf8)).first;
    return it->second;
}

QString TextPool::duration(int seconds)
{
    auto it = m_durations.find(seconds);
    if (it == m_durations.end())
        it = m_durations.insert(seconds, durationText(seconds));
    return *it;
}

QString TextPool::cost(qint64 units)
{
    auto it = m_costs.find(units);
    if (it == m_costs.end())
        it = m_costs.insert(units, Currency::fromUnits(units).formatGrouped());
    return *it;
}

// A cost that does not parse is read as 0 units.
Call Reader::read(int r, TextPool *pool) const
{
    // The time of day and the number are nearly always new: not pooled.
    const auto text = [&](int column) { return pool ? pool->text(m_calls.bytes(r, column)) : m_calls.text(r, column); };
    // NULL numbers read 0, as the grids always did.
    Call call;
    call.id = m_calls.bytes(r, m_id).toInt();
    call.seconds = m_calls.bytes(r, m_seconds).toInt();
    call.costUnits = Currency::parse(text(m_cost)).value_or(Currency()).units();
    call.image = imageIndex(m_calls.bytes(r, m_type).toInt(), text(m_command));
    call.text[ColDate] = text(m_date);
    // The time and the dialed number are read directly, bypassing the pool, so they do not grow
    // it.
    call.text[ColTime] = m_calls.text(r, m_time);
    call.text[ColExtension] = text(m_extension);
    call.text[ColExtensionName] = text(m_extensionName);
    call.text[ColTrunk] = text(m_trunk);
    call.text[ColTrunkTelNumber] = text(m_trunkTel);
    call.text[ColDialedNumber] = m_calls.text(r, m_dialed);
    call.text[ColDialedName] = text(m_dialedName);
    call.text[ColDuration] = pool ? pool->duration(call.seconds) : durationText(call.seconds);
    call.text[ColCallTypeDesc] = text(m_typeDesc);
    call.text[ColCost] = pool ? pool->cost(call.costUnits) : Currency::fromUnits(call.costUnits).formatGrouped();
    return call;
}

void IconCache::setSource(std::function<QIcon(int)> source)
{
    m_source = std::move(source);
    // Cached icons came from the old source, so they are cleared.
    m_cache.clear();
}

QIcon IconCache::icon(int image) const
{
    if (image < 0 || !m_source)
        return {};
    auto it = m_cache.find(image);
    if (it == m_cache.end())
        it = m_cache.insert(image, m_source(image));
    // An empty icon from the source is cached as well and is not asked for again.
    return *it;
}

void AmountDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The left-to-right direction is set after the base fills the option, so it overrides the
    // grid's right-to-left direction for this cell only.
    option->direction = Qt::LeftToRight;
}

} // namespace CallRows
