#include "BiffWorkbook.h"

#include <QBitArray>
#include <QHash>

#include <algorithm>
#include <cstring>

namespace BiffWorkbook {
namespace {

struct Bad
{
    Outcome outcome;
};

quint8 u8(const QByteArray &d, qint64 at)
{
    if (at < 0 || at >= d.size())
        throw Bad{Outcome::Damaged};
    return quint8(d[at]);
}

quint16 u16(const QByteArray &d, qint64 at)
{
    if (at < 0 || at + 2 > d.size())
        throw Bad{Outcome::Damaged};
    return quint16(uchar(d[at]) | uchar(d[at + 1]) << 8);
}

quint32 u32(const QByteArray &d, qint64 at)
{
    return quint32(u16(d, at)) | quint32(u16(d, at + 2)) << 16;
}

double f64(const QByteArray &d, qint64 at)
{
    const quint64 bits = quint64(u32(d, at)) | quint64(u32(d, at + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// ---- The compound file: sectors, chains, the directory. ----

class CompoundFile
{
public:
    CompoundFile(const QByteArray &file, ReadBudget &budget) : m_file(file), m_budget(budget)
    {
        if (m_file.size() < 512 || !m_file.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
            throw Bad{Outcome::Damaged};
        const int shift = u16(m_file, 0x1E);
        const int miniShift = u16(m_file, 0x20);
        if (u16(m_file, 0x1C) != 0xFFFE || (shift != 9 && shift != 12) || miniShift != 6)
            throw Bad{Outcome::Damaged};
        m_sector = 1 << shift;
        m_miniSector = 1 << miniShift;
        m_cutoff = u32(m_file, 0x38);

        // The allocation table: its sectors from the header and the DIFAT
        // chain. Each DIFAT and each table sector is taken once: a chain that
        // comes back on itself would list the same sectors over and over.
        QVector<quint32> fatSectors;
        QBitArray listed(sectorCount());
        auto list = [&](quint32 s) {
            if (s >= EndMarker)
                return;
            if (s >= quint32(listed.size()) || listed.testBit(int(s)))
                throw Bad{Outcome::Damaged};
            listed.setBit(int(s));
            fatSectors << s;
        };
        for (int i = 0; i < 109; ++i)
            list(u32(m_file, 0x4C + 4 * i));
        QBitArray difSeen(sectorCount());
        for (quint32 dif = u32(m_file, 0x44); dif < EndMarker;) {
            if (dif >= quint32(difSeen.size()) || difSeen.testBit(int(dif)))
                throw Bad{Outcome::Damaged};
            difSeen.setBit(int(dif));
            const qint64 at = offset(dif);
            for (int i = 0; i < m_sector / 4 - 1; ++i)
                list(u32(m_file, at + 4 * i));
            dif = u32(m_file, at + m_sector - 4);
            m_budget.step();
        }
        // The count the header gives is what a reader that trusts it walks.
        if (u32(m_file, 0x2C) != quint32(fatSectors.size()))
            throw Bad{Outcome::Damaged};
        m_budget.hold(qint64(fatSectors.size()) * m_sector);
        for (quint32 s : fatSectors) {
            const qint64 at = offset(s);
            for (int i = 0; i < m_sector / 4; ++i)
                m_fat << u32(m_file, at + 4 * i);
            m_budget.step();
        }
        m_claimed.resize(m_fat.size());

        m_directory = chain(m_fat, m_claimed, u32(m_file, 0x30), [this](quint32 s) { return sectorBytes(s); });
        if (m_directory.size() < 128)
            throw Bad{Outcome::Damaged};
        checkDirectory();
        const QByteArray miniFatBytes =
            chain(m_fat, m_claimed, u32(m_file, 0x3C), [this](quint32 s) { return sectorBytes(s); });
        m_budget.hold(miniFatBytes.size());
        for (qint64 i = 0; i + 4 <= miniFatBytes.size(); i += 4)
            m_miniFat << u32(miniFatBytes, i);
        m_miniClaimed.resize(m_miniFat.size());
        // The root entry's stream holds the small streams.
        m_miniStream = chain(m_fat, m_claimed, u32(m_directory, 0x74), [this](quint32 s) { return sectorBytes(s); });
    }

    // The small-stream cut-off that every writer uses, and that a reader may
    // take for granted.
    bool standardCutoff() const { return m_cutoff == 4096; }

    // The stream of that name in the root storage; false when there is none.
    bool stream(const QString &name, QByteArray &out)
    {
        for (qint64 e = 0; e + 128 <= m_directory.size(); e += 128) {
            m_budget.step();
            if (m_directory[e + 0x42] != 2)
                continue;
            const int nameBytes = u16(m_directory, e + 0x40);
            const QString entry = QString::fromUtf16(reinterpret_cast<const char16_t *>(m_directory.constData() + e),
                                                     nameBytes / 2 - 1);
            if (entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const quint32 start = u32(m_directory, e + 0x74);
            const quint32 size = u32(m_directory, e + 0x78);
            if (size < m_cutoff)
                out = chain(m_miniFat, m_miniClaimed, start, [this](quint32 s) {
                    const qint64 at = qint64(s) * m_miniSector;
                    if (at + m_miniSector > m_miniStream.size())
                        throw Bad{Outcome::Damaged};
                    return m_miniStream.mid(at, m_miniSector);
                });
            else
                out = chain(m_fat, m_claimed, start, [this](quint32 s) { return sectorBytes(s); });
            if (out.size() < qint64(size))
                throw Bad{Outcome::Damaged};
            out.truncate(size);
            return true;
        }
        return false;
    }

private:
    static constexpr quint32 EndMarker = 0xFFFFFFFA; // and above: free, end of chain, table sectors

    int sectorCount() const { return int((m_file.size() - 512) / m_sector) + 1; }

    qint64 offset(quint32 s) const
    {
        const qint64 at = (qint64(s) + 1) * m_sector;
        if (at + m_sector > m_file.size() + (m_sector - 512)) // a short last sector is common
            throw Bad{Outcome::Damaged};
        return at;
    }

    QByteArray sectorBytes(quint32 s) const
    {
        const qint64 at = offset(s);
        return m_file.mid(at, m_sector);
    }

    // Every entry as a reader that takes the directory at its word would see
    // it: a name of at most 31 characters ending in a zero, a known kind. The
    // older-format library copies names into fixed buffers.
    void checkDirectory() const
    {
        if (m_directory[0x42] != 5)
            throw Bad{Outcome::Damaged}; // the root comes first
        for (qint64 e = 0; e + 128 <= m_directory.size(); e += 128) {
            const int kind = m_directory[e + 0x42];
            const int nameBytes = u16(m_directory, e + 0x40);
            if (kind == 0 && nameBytes == 0)
                continue;
            if (kind != 1 && kind != 2 && kind != 5)
                throw Bad{Outcome::Damaged};
            if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0 || u16(m_directory, e + nameBytes - 2) != 0)
                throw Bad{Outcome::Damaged};
        }
    }

    // A chain of sectors through `table`. A sector belongs to one chain of
    // the file at most: `claimed` remembers every sector that any chain has
    // walked, so that neither a loop nor streams sharing their sectors make a
    // small file read as a large one.
    template<typename Read>
    QByteArray chain(const QVector<quint32> &table, QBitArray &claimed, quint32 start, Read read)
    {
        QByteArray out;
        for (quint32 s = start; s < EndMarker;) {
            if (s >= quint32(table.size()) || claimed.testBit(int(s)))
                throw Bad{Outcome::Damaged}; // a loop, a shared sector, or a sector past the table
            claimed.setBit(int(s));
            const QByteArray bytes = read(s);
            m_budget.hold(bytes.size());
            out += bytes;
            s = table[s];
        }
        return out;
    }

    const QByteArray &m_file;
    ReadBudget &m_budget;
    int m_sector = 512;
    int m_miniSector = 64;
    quint32 m_cutoff = 4096;
    QVector<quint32> m_fat;
    QVector<quint32> m_miniFat;
    QBitArray m_claimed;
    QBitArray m_miniClaimed;
    QByteArray m_directory;
    QByteArray m_miniStream;
};

// ---- Records ----

struct Record
{
    quint16 type = 0;
    QByteArray body;
    QVector<qint64> breaks; // where CONTINUE records joined the body
};

constexpr quint16 BOF = 0x0809, EOFRecord = 0x000A, CONTINUE = 0x003C, BOUNDSHEET = 0x0085, WINDOW1 = 0x003D,
                  DATEMODE = 0x0022, SST = 0x00FC, XF = 0x00E0, FORMAT = 0x041E, LABELSST = 0x00FD, LABEL = 0x0204,
                  RSTRING = 0x00D6, RK = 0x027E, MULRK = 0x00BD, NUMBER = 0x0203, BOOLERR = 0x0205, FORMULA = 0x0006,
                  STRING = 0x0207, FILEPASS = 0x002F, SHRFMLA = 0x04BC, ARRAY = 0x0221, TABLE = 0x0236;

class Records
{
public:
    Records(const QByteArray &stream, qint64 at, ReadBudget &budget) : m_stream(stream), m_at(at), m_budget(budget) {}

    bool next(Record &r)
    {
        m_budget.step();
        if (m_at + 4 > m_stream.size())
            return false;
        r.type = u16(m_stream, m_at);
        r.body = body();
        r.breaks.clear();
        while (m_at + 4 <= m_stream.size() && u16(m_stream, m_at) == CONTINUE) {
            m_budget.step();
            r.breaks << r.body.size();
            r.body += body();
        }
        // A record joined from many CONTINUE records can be as large as the stream.
        m_budget.release(m_record);
        m_record = r.body.size() + qint64(r.breaks.size()) * qint64(sizeof(qint64));
        m_budget.hold(m_record);
        return true;
    }
    ~Records() { m_budget.release(m_record); }
    Records(const Records &) = delete;
    Records &operator=(const Records &) = delete;

    // The type of the next record, 0 at the end.
    quint16 peek() const { return m_at + 4 <= m_stream.size() ? u16(m_stream, m_at) : 0; }

private:
    QByteArray body()
    {
        const int length = u16(m_stream, m_at + 2);
        if (m_at + 4 + length > m_stream.size())
            throw Bad{Outcome::Damaged};
        const QByteArray b = m_stream.mid(m_at + 4, length);
        m_at += 4 + length;
        return b;
    }

    const QByteArray &m_stream;
    qint64 m_at;
    ReadBudget &m_budget;
    qint64 m_record = 0;
};

// Reads texts out of a record body, minding where CONTINUE records broke it:
// characters that go on in a CONTINUE start with a fresh flags byte.
class TextReader
{
public:
    TextReader(const Record &r, qint64 at, int maxChars, ReadBudget &budget)
        : m_r(r), m_at(at), m_max(maxChars), m_budget(budget)
    {
    }

    qint64 at() const { return m_at; }
    bool atEnd() const { return m_at >= m_r.body.size(); }
    quint8 byte() { return quint8(need(1)[0]); }
    quint16 word() { return u16(need(2), 0); }
    quint32 dword() { return u32(need(4), 0); }
    void skip(qint64 n)
    {
        if (n < 0 || m_at + n > m_r.body.size())
            throw Bad{Outcome::Damaged};
        m_at += n;
    }

    // A string of `count` characters after a flags byte (8-bit or 16-bit),
    // with its rich-text runs and phonetic block skipped.
    QString string(qint64 count)
    {
        const quint8 flags = byte();
        const qint64 runs = flags & 0x08 ? word() : 0;
        const qint64 ext = flags & 0x04 ? qint64(dword()) : 0;
        QString text = chars(count, flags & 0x01);
        skip(4 * runs);
        skip(ext);
        return text;
    }

private:
    QByteArray need(qint64 n)
    {
        if (m_at + n > m_r.body.size())
            throw Bad{Outcome::Damaged};
        const QByteArray b = m_r.body.mid(m_at, n);
        m_at += n;
        return b;
    }

    QString chars(qint64 count, bool wide)
    {
        QString text;
        while (count > 0) {
            m_budget.step();
            // Breaks come in order; a record of many (empty) CONTINUE records
            // must not cost a walk over all of them for every string.
            const auto next = std::upper_bound(m_r.breaks.cbegin(), m_r.breaks.cend(), m_at);
            const qint64 end = next == m_r.breaks.cend() ? m_r.body.size() : *next;
            const qint64 width = wide ? 2 : 1;
            const qint64 here = std::min(count, (end - m_at) / width);
            for (qint64 i = 0; i < here; ++i) {
                const char16_t c = wide ? u16(m_r.body, m_at + 2 * i) : char16_t(uchar(m_r.body[m_at + i]));
                if (text.size() < m_max)
                    text += QChar(c);
            }
            m_at += here * width;
            count -= here;
            if (count > 0) {
                if (m_at != end || end >= m_r.body.size())
                    throw Bad{Outcome::Damaged};
                wide = byte() & 0x01; // the continuation says how it goes on
            }
        }
        return text;
    }

    const Record &m_r;
    qint64 m_at;
    int m_max;
    ReadBudget &m_budget;
};

// What a text read out of the file holds beside its place in a list (at
// most: a text of the string table that a cell shares is counted twice).
qint64 textBytes(const QString &text)
{
    return text.isEmpty() ? 0 : 32 + 2 * text.size();
}

// A stream that goes to the older-format library: whole records from a
// beginning of file, none longer than those formats allow. That library
// copies records into buffers of their size.
void checkOlderRecords(const CompoundFile &cf, const QByteArray &stream, ReadBudget &budget)
{
    if (!cf.standardCutoff())
        throw Bad{Outcome::Damaged};
    const quint16 type = stream.size() >= 4 ? u16(stream, 0) : 0;
    if (type != 0x0009 && type != 0x0209 && type != 0x0409 && type != BOF)
        throw Bad{Outcome::Damaged};
    for (qint64 at = 0; at + 4 <= stream.size();) {
        budget.step();
        const int length = u16(stream, at + 2);
        if (length > 2080 || at + 4 + length > stream.size())
            throw Bad{Outcome::Damaged};
        at += 4 + length;
    }
}

double rkValue(quint32 rk)
{
    double v;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return rk & 0x01 ? v / 100 : v;
}

QString errorCode(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#ERR");
    }
}

} // namespace

Outcome read(const QByteArray &file, int maxChars, qint64 maxCells, Sheet &sheet, ReadBudget &budget)
{
    sheet = Sheet{};
    try {
        CompoundFile cf(file, budget);
        QByteArray wb;
        if (!cf.stream(QStringLiteral("Workbook"), wb)) {
            // "Book": BIFF5 and older.
            if (!cf.stream(QStringLiteral("Book"), wb))
                throw Bad{Outcome::Damaged};
            checkOlderRecords(cf, wb, budget);
            return Outcome::NotBiff8;
        }
        if (wb.size() < 8 || u16(wb, 0) != BOF || u16(wb, 4) != 0x0600) {
            checkOlderRecords(cf, wb, budget);
            return Outcome::NotBiff8;
        }

        struct SheetEntry
        {
            quint32 at;
            int kind;
        };
        QVector<SheetEntry> sheets;
        int active = 0;
        QStringList sst;
        QVector<int> xfFormat;
        QHash<int, QString> formats;
        {
            Records records(wb, 0, budget);
            Record r;
            records.next(r); // BOF
            while (records.next(r) && r.type != EOFRecord) {
                switch (r.type) {
                case FILEPASS: // encrypted: what follows cannot be read
                    throw Bad{Outcome::Damaged};
                case BOUNDSHEET:
                    sheets.push_back(SheetEntry{u32(r.body, 0), u8(r.body, 5)});
                    break;
                case WINDOW1:
                    active = u16(r.body, 10);
                    break;
                case DATEMODE:
                    sheet.from1904 = u16(r.body, 0) == 1;
                    break;
                case XF:
                    xfFormat << u16(r.body, 2);
                    break;
                case FORMAT: {
                    TextReader t(r, 2, 255, budget);
                    const int id = u16(r.body, 0);
                    formats.insert(id, t.string(t.word()));
                    break;
                }
                case SST: {
                    TextReader t(r, 8, maxChars, budget);
                    const quint32 unique = u32(r.body, 4);
                    for (quint32 i = 0; i < unique && !t.atEnd(); ++i) {
                        budget.roomFor(sst);
                        sst << t.string(t.word());
                        budget.hold(textBytes(sst.last()));
                    }
                    break;
                }
                default:
                    break;
                }
            }
        }
        // The active tab, when it is a worksheet; else the first worksheet.
        int chosen = -1;
        if (active >= 0 && active < sheets.size() && sheets[active].kind == 0)
            chosen = active;
        for (int i = 0; chosen < 0 && i < sheets.size(); ++i)
            if (sheets[i].kind == 0)
                chosen = i;
        if (chosen < 0)
            return Outcome::Read;

        Records records(wb, sheets[chosen].at, budget);
        Record r;
        if (!records.next(r) || r.type != BOF)
            throw Bad{Outcome::Damaged};
        auto add = [&](Cell cell) {
            if (sheet.cells.size() >= maxCells)
                throw Bad{Outcome::TooLarge};
            budget.roomFor(sheet.cells);
            budget.hold(textBytes(cell.text)); // shared with the string table, or its own
            sheet.cells.push_back(std::move(cell));
        };
        auto number = [&](int row, int col, int xf, double v) {
            Cell c;
            c.kind = Cell::Number;
            c.row = row;
            c.col = col;
            c.number = v;
            const int id = xf >= 0 && xf < xfFormat.size() ? xfFormat[xf] : 0;
            if (formats.contains(id)) {
                c.format = -1;
                c.formatCode = formats.value(id);
            } else {
                c.format = id;
            }
            add(c);
        };
        auto text = [&](int row, int col, const QString &t) {
            Cell c;
            c.row = row;
            c.col = col;
            c.text = t;
            add(c);
        };
        int depth = 0; // charts and other substreams inside the sheet
        while (records.next(r)) {
            if (r.type == BOF) {
                ++depth;
                continue;
            }
            if (r.type == EOFRecord) {
                if (depth-- == 0)
                    break;
                continue;
            }
            if (depth > 0)
                continue;
            switch (r.type) {
            case LABELSST: {
                const quint32 i = u32(r.body, 6);
                if (i >= quint32(sst.size()))
                    throw Bad{Outcome::Damaged};
                text(u16(r.body, 0), u16(r.body, 2), sst[int(i)]);
                break;
            }
            case LABEL:
            case RSTRING: {
                TextReader t(r, 6, maxChars, budget);
                text(u16(r.body, 0), u16(r.body, 2), t.string(t.word()));
                break;
            }
            case RK:
                number(u16(r.body, 0), u16(r.body, 2), u16(r.body, 4), rkValue(u32(r.body, 6)));
                break;
            case MULRK: {
                const int row = u16(r.body, 0);
                const int first = u16(r.body, 2);
                const qint64 n = (r.body.size() - 6) / 6;
                for (qint64 i = 0; i < n; ++i)
                    number(row, first + int(i), u16(r.body, 4 + 6 * i), rkValue(u32(r.body, 6 + 6 * i)));
                break;
            }
            case NUMBER:
                number(u16(r.body, 0), u16(r.body, 2), u16(r.body, 4), f64(r.body, 6));
                break;
            case BOOLERR: {
                Cell c;
                c.row = u16(r.body, 0);
                c.col = u16(r.body, 2);
                const int value = u8(r.body, 6);
                if (u8(r.body, 7)) {
                    c.kind = Cell::Error;
                    c.text = errorCode(value);
                } else {
                    c.kind = Cell::Boolean;
                    c.number = value;
                }
                add(c);
                break;
            }
            case FORMULA: {
                const int row = u16(r.body, 0), col = u16(r.body, 2), xf = u16(r.body, 4);
                if (u16(r.body, 12) != 0xFFFF) {
                    number(row, col, xf, f64(r.body, 6));
                    break;
                }
                const int kind = u8(r.body, 6);
                Cell c;
                c.row = row;
                c.col = col;
                if (kind == 0) { // a text: in the STRING record that follows (after a shared formula's own)
                    Record s;
                    while (records.peek() == SHRFMLA || records.peek() == ARRAY || records.peek() == TABLE)
                        records.next(s);
                    if (records.peek() == STRING && records.next(s)) {
                        TextReader t(s, 0, maxChars, budget);
                        c.text = t.string(t.word());
                    } else {
                        c.kind = Cell::Unreadable;
                    }
                } else if (kind == 1) {
                    c.kind = Cell::Boolean;
                    c.number = u8(r.body, 8);
                } else if (kind == 2) {
                    c.kind = Cell::Error;
                    c.text = errorCode(u8(r.body, 8));
                } else if (kind != 3) { // 3: an empty text
                    c.kind = Cell::Unreadable;
                }
                add(c);
                break;
            }
            default:
                break;
            }
        }
        return Outcome::Read;
    } catch (const Bad &bad) {
        sheet = Sheet{};
        return bad.outcome;
    }
}

} // namespace BiffWorkbook
