#include "SpreadsheetReader.h"

#include "BiffWorkbook.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <QBuffer>

#include <freexl.h>
#include <minizip/unzip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

namespace {

const QString CannotOpen = QStringLiteral("فایل باز نشد.");
const QString Damaged = QStringLiteral("فایل خراب است یا قالب آن شناخته نشد.");
const QString TooLarge = QStringLiteral("فایل بزرگتر از حد مجاز است.");
const QString NotAFile = QStringLiteral("این نام یک فایل معمولی نیست و خوانده نمی‌شود.");
const QString OverMemory = QStringLiteral("خواندن این فایل بیش از %1 مگابایت حافظه می‌خواهد و انجام نشد.")
                               .arg(ReadBudget::MaxBytes / (1024 * 1024));
const QString OverTime = QStringLiteral("خواندن این فایل بیش از %1 ثانیه پردازش می‌خواهد و انجام نشد.")
                             .arg(ReadBudget::MaxCpuMs / 1000);
const QString Cancelled = QStringLiteral("خواندن فایل لغو شد.");
const QString OtherKind = QStringLiteral("این نوع فایل خوانده نمی‌شود؛ تنها فایل‌های Excel با پسوند xls یا xlsx خوانده می‌شوند.");

struct Failure
{
    QString message;
};

// A text cut to what a cell may hold.
QString capped(const char *utf8)
{
    // Four bytes at most to a character: enough bytes for the cap, never the whole text.
    const qint64 bytes = qint64(strnlen(utf8, size_t(SpreadsheetReader::MaxCellChars) * 4));
    return QString::fromUtf8(utf8, bytes).left(SpreadsheetReader::MaxCellChars);
}

struct Cell
{
    int row; // 0-based
    int col;
    QString text;
};

// What the reader holds for a text it keeps beside its place in a list, and
// for an entry of a small table.
qint64 heldText(const QString &text)
{
    return text.isEmpty() ? 0 : 32 + 2 * text.size();
}
constexpr qint64 HeldPerEntry = 256;

// ---- .xlsx ----

// Cuts every run of character data in a part's XML to MaxCellChars
// characters as the part is unpacked, so that no text longer than a cell may
// be is ever held whole: a hostile workbook can pack a string of tens of
// millions of characters into a few kilobytes. Markup passes unchanged (a tag
// longer than MaxTagBytes refuses the part); entities and UTF-8 sequences are
// kept or dropped whole; comments are emptied; CDATA sections are cut as text
// is.
class TextCap
{
public:
    static constexpr qint64 MaxTagBytes = 1 << 20;
    // No workbook part nests this deep or gives an element this many
    // attributes (namespace declarations included); the XML reader's cost
    // grows with both, and with the square of the attributes.
    static constexpr int MaxDepth = 256;
    static constexpr int MaxAttributes = 256;

    void feed(const char *data, qint64 size, QByteArray &out)
    {
        for (qint64 i = 0; i < size; ++i) {
            const char b = data[i];
            switch (m_state) {
            case State::Text:
                if (b == '<') {
                    m_state = State::Opening;
                    m_opening.clear();
                    out += b;
                } else {
                    text(b, out);
                }
                break;
            case State::Opening:
                // "<!--" and "<![CDATA[" tell themselves apart within 8 bytes.
                m_opening += b;
                if (m_opening == "!--") {
                    m_state = State::Comment;
                    m_tail.clear();
                    out += m_opening;
                } else if (m_opening == "![CDATA[") {
                    m_state = State::CData;
                    startRun();
                    out += m_opening;
                } else if (!QByteArray("![CDATA[").startsWith(m_opening) && !QByteArray("!--").startsWith(m_opening)) {
                    m_state = State::Tag;
                    m_tagBytes = 0;
                    m_quote = 0;
                    m_attributes = 0;
                    m_last = 0;
                    const QByteArray held = m_opening;
                    for (char h : held)
                        tag(h, out);
                }
                break;
            case State::Tag:
                tag(b, out);
                break;
            case State::Comment:
                if (ends(b, "-->")) {
                    out += "-->";
                    m_state = State::Text;
                    startRun();
                }
                break;
            case State::CData:
                if (ends(b, "]]>")) {
                    // What was dropped may have held the first "]]".
                    if (m_dropping)
                        out += "]]>";
                    else
                        out += b;
                    m_state = State::Text;
                    startRun();
                } else {
                    counted(b, out);
                }
                break;
            }
        }
    }

private:
    enum class State { Text, Opening, Tag, Comment, CData };

    void startRun()
    {
        m_chars = 0;
        m_dropping = false;
        m_inEntity = false;
        m_tail.clear();
    }

    void tag(char b, QByteArray &out)
    {
        if (++m_tagBytes > MaxTagBytes)
            throw Failure{TooLarge};
        if (m_tagBytes == 1)
            m_first = b;
        out += b;
        if (m_quote) {
            if (b == m_quote)
                m_quote = 0;
        } else if (b == '"' || b == '\'') {
            m_quote = b;
        } else if (b == '=') {
            if (++m_attributes > MaxAttributes)
                throw Failure{Damaged};
        } else if (b == '>') {
            if (m_first == '/')
                --m_depth;
            else if (m_first != '?' && m_first != '!' && m_last != '/' && ++m_depth > MaxDepth)
                throw Failure{Damaged};
            m_state = State::Text;
            startRun();
        }
        if (!m_quote)
            m_last = b;
    }

    // Character data outside markup: an entity counts as one character.
    void text(char b, QByteArray &out)
    {
        if (m_inEntity) {
            if (!m_dropping)
                out += b;
            if (b == ';')
                m_inEntity = false;
            return;
        }
        if (b == '&')
            m_inEntity = true;
        counted(b, out);
    }

    // A byte that starts a character decides for the whole character.
    void counted(char b, QByteArray &out)
    {
        if ((uchar(b) & 0xC0) != 0x80)
            m_dropping = ++m_chars > SpreadsheetReader::MaxCellChars;
        if (!m_dropping)
            out += b;
    }

    bool ends(char b, const char *terminator)
    {
        m_tail += b;
        if (m_tail.size() > 3)
            m_tail.remove(0, m_tail.size() - 3);
        return m_tail == terminator;
    }

    State m_state = State::Text;
    QByteArray m_opening;
    QByteArray m_tail;
    qint64 m_tagBytes = 0;
    char m_quote = 0;
    char m_first = 0; // of the tag: '/' closes, '?' and '!' open nothing
    char m_last = 0;  // before '>' outside quotes: '/' closes at once
    int m_attributes = 0;
    int m_depth = 0;
    qint64 m_chars = 0;
    bool m_dropping = false;
    bool m_inEntity = false;
};

// An unpacked part, charged to the budget while it is held.
class Part
{
public:
    explicit Part(ReadBudget &budget) : m_budget(budget) {}
    ~Part() { drop(); }
    Part(const Part &) = delete;
    Part &operator=(const Part &) = delete;

    // What the buffer has taken so far.
    void chargeTo(qint64 capacity)
    {
        if (capacity > m_charged) {
            m_budget.hold(capacity - m_charged);
            m_charged = capacity;
        }
    }
    void drop()
    {
        bytes = QByteArray();
        m_budget.release(m_charged);
        m_charged = 0;
    }

    QByteArray bytes;

private:
    ReadBudget &m_budget;
    qint64 m_charged = 0;
};

class Package
{
public:
    Package(const QString &path, ReadBudget &budget)
        : m_zip(unzOpen64(QFile::encodeName(path).constData()))
        , m_budget(budget)
    {
    }
    ~Package()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    bool isOpen() const { return m_zip != nullptr; }

    // The unpacked part; false when the package has no such part.
    bool part(const QString &name, Part &part)
    {
        part.drop();
        QByteArray &out = part.bytes;
        // 2: names compare without regard to case, as some writers vary it.
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK)
            return false;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw Failure{Damaged};
        if (info.uncompressed_size > quint64(SpreadsheetReader::MaxPartBytes))
            throw Failure{TooLarge};
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            throw Failure{Damaged};
        char buffer[65536];
        TextCap cap;
        qint64 unpacked = 0;
        for (;;) {
            const int n = unzReadCurrentFile(m_zip, buffer, sizeof buffer);
            if (n < 0) {
                unzCloseCurrentFile(m_zip);
                throw Failure{Damaged};
            }
            if (n == 0)
                break;
            // The size in the directory may lie: count what really comes out.
            unpacked += n;
            if (unpacked > SpreadsheetReader::MaxPartBytes) {
                unzCloseCurrentFile(m_zip);
                throw Failure{TooLarge};
            }
            try {
                cap.feed(buffer, n, out);
                part.chargeTo(out.capacity());
            } catch (...) {
                unzCloseCurrentFile(m_zip);
                throw;
            }
        }
        if (unzCloseCurrentFile(m_zip) != UNZ_OK) // a CRC mismatch shows here
            throw Failure{Damaged};
        return true;
    }

    void required(const QString &name, Part &out)
    {
        if (!part(name, out))
            throw Failure{Damaged};
    }

    ReadBudget &budget() const { return m_budget; }

private:
    unzFile m_zip;
    ReadBudget &m_budget;
};

// A reader that refuses document type declarations, and so every entity.
class Xml : public QXmlStreamReader
{
public:
    // Read through a device, the reader decodes the part a piece at a time
    // instead of holding all of it once more as UTF-16.
    Xml(const QByteArray &data, ReadBudget &budget) : m_budget(budget)
    {
        m_buffer.setData(data);
        m_buffer.open(QIODevice::ReadOnly);
        setDevice(&m_buffer);
    }

    TokenType next()
    {
        m_budget.step();
        return readNext();
    }

    bool nextStart()
    {
        while (!atEnd()) {
            const TokenType t = next();
            if (t == DTD || t == EntityReference)
                throw Failure{Damaged};
            if (t == StartElement)
                return true;
        }
        if (hasError())
            throw Failure{Damaged};
        return false;
    }

    QString attr(QLatin1String localName) const
    {
        for (const QXmlStreamAttribute &a : attributes())
            if (a.name() == localName)
                return a.value().toString();
        return {};
    }

    // The relationship id of <sheet r:id="...">, in either OOXML dialect.
    QString relationshipId() const
    {
        for (const QXmlStreamAttribute &a : attributes())
            if (a.name() == QLatin1String("id") && a.namespaceUri().contains(QLatin1String("relationships")))
                return a.value().toString();
        return {};
    }

    // The text of the current element, at most MaxCellChars characters
    // however many pieces (comments may part it) it comes in.
    QString elementText()
    {
        QString text;
        int depth = 1;
        while (depth > 0 && !atEnd()) {
            const TokenType t = next();
            if (t == DTD || t == EntityReference)
                throw Failure{Damaged};
            if (t == StartElement)
                ++depth;
            else if (t == EndElement)
                --depth;
            else if (t == Characters && depth == 1)
                append(text, this->text());
        }
        if (hasError())
            throw Failure{Damaged};
        return text;
    }

    static void append(QString &text, QStringView more)
    {
        if (text.size() < SpreadsheetReader::MaxCellChars)
            text += more.left(SpreadsheetReader::MaxCellChars - text.size());
    }

    // The text of every <t> inside the current element (a shared or inline
    // string), leaving out phonetic runs.
    QString stringItem()
    {
        QString text;
        int depth = 1;
        int phonetic = 0;
        while (depth > 0 && !atEnd()) {
            const TokenType t = next();
            if (t == DTD || t == EntityReference)
                throw Failure{Damaged};
            if (t == StartElement) {
                ++depth;
                if (name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (name() == QLatin1String("t") && phonetic == 0) {
                    append(text, elementText());
                    --depth;
                }
            } else if (t == EndElement) {
                --depth;
                if (name() == QLatin1String("rPh"))
                    --phonetic;
            }
        }
        if (hasError())
            throw Failure{Damaged};
        return text;
    }

private:
    QBuffer m_buffer;
    ReadBudget &m_budget;
};

// "xl/worksheets/sheet1.xml" from a relationship target and its base folder.
QString resolve(const QString &baseDir, const QString &target)
{
    QStringList parts;
    const QString joined = target.startsWith(u'/') ? target.mid(1) : baseDir + target;
    for (const QString &p : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
        {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(u'/');
}

QString folderOf(const QString &part)
{
    const int slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsOf(const QString &part)
{
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(folderOf(part).size()) + QStringLiteral(".rels");
}

struct Relationship
{
    QString type;
    QString target;
};

QHash<QString, Relationship> relationships(Package &zip, const QString &part)
{
    QHash<QString, Relationship> rels;
    Part data(zip.budget());
    if (!zip.part(relsOf(part), data))
        return rels;
    Xml xml(data.bytes, zip.budget());
    while (xml.nextStart())
        if (xml.name() == QLatin1String("Relationship"))
            zip.budget().hold(HeldPerEntry), rels.insert(xml.attr(QLatin1String("Id")),
                        {xml.attr(QLatin1String("Type")), resolve(folderOf(part), xml.attr(QLatin1String("Target")))});
    return rels;
}

enum class NumberKind { Number, Date, Time, DateTime };

NumberKind builtInKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return NumberKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return NumberKind::Time;
    if (id == 22)
        return NumberKind::DateTime;
    return NumberKind::Number;
}

// What a custom number format shows: the letters outside quoted text,
// escapes and [colour] sections decide.
NumberKind customKind(const QString &code)
{
    QString bare;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const int end = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (!inside.isEmpty() && (inside[0] == u'h' || inside[0] == u'm' || inside[0] == u's'))
                bare += inside; // elapsed time: [h]:mm
            i = end < 0 ? code.size() : end;
        } else if (c == u';') {
            break; // the positive section decides
        } else {
            bare += c.toLower();
        }
    }
    const bool date = bare.contains(u'y') || bare.contains(u'd');
    const bool time = bare.contains(u'h') || bare.contains(u's');
    if (date && time)
        return NumberKind::DateTime;
    if (date)
        return NumberKind::Date;
    if (time)
        return NumberKind::Time;
    if (bare.contains(u'm'))
        return NumberKind::Date; // "mmm" alone: a month
    return NumberKind::Number;
}

QVector<NumberKind> styleKinds(Package &zip, const QString &stylesPart)
{
    QVector<NumberKind> kinds;
    Part data(zip.budget());
    if (stylesPart.isEmpty() || !zip.part(stylesPart, data))
        return kinds;
    QHash<int, NumberKind> custom;
    Xml xml(data.bytes, zip.budget());
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto t = xml.next();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
            throw Failure{Damaged};
        if (t == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("numFmt"))
                zip.budget().hold(HeldPerEntry), custom.insert(xml.attr(QLatin1String("numFmtId")).toInt(), customKind(xml.attr(QLatin1String("formatCode"))));
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = xml.attr(QLatin1String("numFmtId")).toInt();
                zip.budget().hold(2 * qint64(sizeof(NumberKind)));
                kinds << custom.value(id, builtInKind(id));
            }
        } else if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    if (xml.hasError())
        throw Failure{Damaged};
    return kinds;
}

// "BC12" -> column 54, row 11 (0-based); false when it is not a reference.
bool cellRef(const QString &ref, int &row, int &col)
{
    int i = 0;
    qint64 c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > 16384)
            return false;
        ++i;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (i == 0 || !ok || r < 1 || r > 1048576)
        return false;
    row = r - 1;
    col = int(c) - 1;
    return true;
}

void readXlsx(const QString &path, QVector<Cell> &cells, ReadBudget &budget)
{
    Package zip(path, budget);
    if (!zip.isOpen())
        throw Failure{Damaged};
    // An OpenDocument file names its kind first thing.
    {
        Part mimetype(budget);
        if (zip.part(QStringLiteral("mimetype"), mimetype)
            && mimetype.bytes.startsWith("application/vnd.oasis.opendocument"))
            throw Failure{OtherKind};
    }

    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship &r : relationships(zip, QString()))
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = r.target;

    // The sheets in workbook order, the active one, the date system.
    QStringList sheetIds;
    int active = 0;
    bool from1904 = false;
    {
        Part workbook(budget);
        zip.required(workbookPart, workbook);
        Xml xml(workbook.bytes, budget);
        while (xml.nextStart()) {
            if (xml.name() == QLatin1String("sheet"))
                budget.hold(HeldPerEntry), sheetIds << xml.relationshipId();
            else if (xml.name() == QLatin1String("workbookView"))
                active = xml.attr(QLatin1String("activeTab")).toInt();
            else if (xml.name() == QLatin1String("workbookPr")) {
                const QString v = xml.attr(QLatin1String("date1904"));
                from1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            }
        }
    }
    if (sheetIds.isEmpty())
        throw Failure{Damaged};
    if (active < 0 || active >= sheetIds.size())
        active = 0;

    const auto rels = relationships(zip, workbookPart);
    QString stylesPart, stringsPart;
    for (const Relationship &r : rels) {
        if (r.type.endsWith(QLatin1String("/styles")))
            stylesPart = r.target;
        else if (r.type.endsWith(QLatin1String("/sharedStrings")))
            stringsPart = r.target;
    }
    if (!rels.contains(sheetIds[active]))
        throw Failure{Damaged};
    const QString sheetPart = rels.value(sheetIds[active]).target;

    // No sheet can use more strings than it may have cells.
    QStringList shared;
    Part strings(budget);
    if (!stringsPart.isEmpty() && zip.part(stringsPart, strings)) {
        Xml xml(strings.bytes, budget);
        while (xml.nextStart())
            if (xml.name() == QLatin1String("si")) {
                if (shared.size() >= SpreadsheetReader::MaxCells)
                    throw Failure{TooLarge};
                budget.roomFor(shared);
                shared << xml.stringItem();
                budget.hold(heldText(shared.last()));
            }
        if (xml.hasError())
            throw Failure{Damaged};
    }
    strings.drop();
    const QVector<NumberKind> kinds = styleKinds(zip, stylesPart);

    Part sheetData(budget);
    zip.required(sheetPart, sheetData);
    Xml xml(sheetData.bytes, budget);
    int row = -1;
    int nextCol = 0;
    qint64 cellElements = 0; // empty ones too: each costs its turn
    while (xml.nextStart()) {
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attr(QLatin1String("r")).toInt(&ok);
            if (ok && (r < 1 || r > 1048576))
                throw Failure{Damaged};
            row = ok ? r - 1 : row + 1;
            nextCol = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        if (++cellElements > SpreadsheetReader::MaxCells)
            throw Failure{TooLarge};
        int r = std::max(row, 0), c = nextCol;
        const QString ref = xml.attr(QLatin1String("r"));
        if (!ref.isEmpty() && !cellRef(ref, r, c))
            throw Failure{Damaged};
        if (c >= 16384)
            throw Failure{Damaged};
        nextCol = c + 1;
        const QString type = xml.attr(QLatin1String("t"));
        const int style = xml.attr(QLatin1String("s")).toInt();

        QString value;
        bool haveValue = false;
        QString inlineText;
        // The cell's children: <v>, <is>, <f>.
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const auto t = xml.next();
            if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
                throw Failure{Damaged};
            if (t == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("v")) {
                    value = xml.elementText();
                    haveValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = xml.stringItem();
                } else {
                    ++depth;
                }
            } else if (t == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        if (xml.hasError())
            throw Failure{Damaged};

        QString text;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = value.toInt(&ok);
            if (!haveValue || !ok || i < 0 || i >= shared.size())
                throw Failure{Damaged};
            text = shared[i];
        } else if (type == QLatin1String("inlineStr")) {
            text = inlineText;
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            text = value;
        } else if (type == QLatin1String("b")) {
            text = !haveValue ? QString() : value.trimmed() == QLatin1String("0") ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
        } else if (haveValue && !value.isEmpty()) {
            const NumberKind kind = style >= 0 && style < kinds.size() ? kinds[style] : NumberKind::Number;
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (kind != NumberKind::Number && ok)
                text = SpreadsheetReader::serialDate(number, from1904, kind != NumberKind::Time,
                                                     kind != NumberKind::Date);
            else
                text = SpreadsheetReader::plainNumber(value);
        }
        if (text.isEmpty())
            continue;
        if (cells.size() >= SpreadsheetReader::MaxCells)
            throw Failure{TooLarge};
        // A shared string's text is the table's, not the cell's own.
        budget.roomFor(cells);
        budget.hold(type == QLatin1String("s") ? 0 : heldText(text));
        cells.append({r, c, text});
    }
}

// ---- .xls ----

class Workbook
{
public:
    ~Workbook()
    {
        if (handle)
            freexl_close(handle);
    }
    const void *handle = nullptr;
};

QString xlsNumber(double v)
{
    char buffer[64];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, v);
    return SpreadsheetReader::plainNumber(QString::fromLatin1(buffer, int(res.ptr - buffer)));
}

// Workbooks older than BIFF8: their first sheet, through libfreexl. Only a
// file whose compound structure and record lengths BiffWorkbook has checked
// comes here: the library reads names and records into fixed buffers.
void readOldXls(const QString &path, QVector<Cell> &cells, ReadBudget &budget)
{
    Workbook book;
    // The library holds the workbook's stream and its strings.
    budget.hold(2 * QFileInfo(path).size());
    if (freexl_open(QFile::encodeName(path).constData(), &book.handle) != FREEXL_OK)
        throw Failure{Damaged};
    unsigned int sheets = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        throw Failure{Damaged};
    if (sheets == 0)
        return;
    if (freexl_select_active_worksheet(book.handle, 0) != FREEXL_OK)
        throw Failure{Damaged};
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(book.handle, &rows, &cols) != FREEXL_OK)
        throw Failure{Damaged};
    if (qint64(rows) * cols > SpreadsheetReader::MaxCells)
        throw Failure{TooLarge};
    budget.hold(qint64(rows) * cols * qint64(sizeof(FreeXL_CellValue)));
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            budget.step();
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(book.handle, r, c, &cell) != FREEXL_OK)
                throw Failure{Damaged};
            QString text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = xlsNumber(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = capped(cell.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: {
                // "YYYY-MM-DD[ HH:MM:SS]": the date part with "/".
                text = QString::fromUtf8(cell.value.text_value);
                text.replace(0, std::min<int>(10, text.size()), text.left(10).replace(u'-', u'/'));
                break;
            }
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(cell.value.text_value);
                break;
            default:
                break;
            }
            if (!text.isEmpty()) {
                budget.roomFor(cells);
                budget.hold(heldText(text));
                cells.append({int(r), int(c), text});
            }
        }
    }
}

// "C12" for row 11, column 2 (0-based).
QString cellName(int row, int col)
{
    QString letters;
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(row + 1);
}

// BIFF8 is read by our own BiffWorkbook rather than by libfreexl, which
// also reads it: the library gives no formula results (a formula cell comes
// back empty), does not say which sheet is the active one, and cannot open
// some of the files LibreOffice writes. The library is kept for the formats
// before BIFF8, which BiffWorkbook does not read.
void readXls(QFile &file, const QString &path, QVector<Cell> &cells, ReadBudget &budget)
{
    budget.hold(file.size());
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        throw Failure{CannotOpen};
    BiffWorkbook::Sheet sheet;
    switch (BiffWorkbook::read(bytes, SpreadsheetReader::MaxCellChars, SpreadsheetReader::MaxCells, sheet, budget)) {
    case BiffWorkbook::Outcome::Read:
        break;
    case BiffWorkbook::Outcome::NotBiff8:
        readOldXls(path, cells, budget);
        return;
    case BiffWorkbook::Outcome::Damaged:
        throw Failure{Damaged};
    case BiffWorkbook::Outcome::TooLarge:
        throw Failure{TooLarge};
    }
    QStringList unreadable;
    for (const BiffWorkbook::Cell &c : sheet.cells) {
        QString text;
        switch (c.kind) {
        case BiffWorkbook::Cell::Text:
        case BiffWorkbook::Cell::Error:
            text = c.text;
            break;
        case BiffWorkbook::Cell::Boolean:
            text = c.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            break;
        case BiffWorkbook::Cell::Number: {
            const NumberKind kind = c.format < 0 ? customKind(c.formatCode) : builtInKind(c.format);
            text = kind != NumberKind::Number
                ? SpreadsheetReader::serialDate(c.number, sheet.from1904, kind != NumberKind::Time, kind != NumberKind::Date)
                : xlsNumber(c.number);
            break;
        }
        case BiffWorkbook::Cell::Unreadable:
            unreadable << cellName(c.row, c.col);
            break;
        }
        if (!text.isEmpty()) {
            budget.roomFor(cells); // the text is the sheet's
            cells.append({c.row, c.col, text});
        }
    }
    if (!unreadable.isEmpty()) {
        // Nothing is read rather than a sheet with holes that nobody sees.
        const int shown = 10;
        QString list = QStringList(unreadable.mid(0, shown)).join(QStringLiteral("، "));
        if (unreadable.size() > shown)
            list += QStringLiteral(" و %1 خانهٔ دیگر").arg(unreadable.size() - shown);
        throw Failure{QStringLiteral("نتیجهٔ فرمول این خانه‌ها در فایل نیست و خوانده نشد: %1").arg(list)};
    }
}

} // namespace

QString SpreadsheetReader::plainNumber(const QString &number)
{
    static const QRegularExpression form(QStringLiteral("^\\s*([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]{1,4}))?\\s*$"));
    const auto m = form.match(number);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return number;
    const QString intPart = m.captured(2);
    QString digits = intPart + m.captured(3);
    const int exponent = m.captured(4).toInt();
    if (std::abs(exponent) > 400)
        return number;
    int point = int(intPart.size()) + exponent; // digits before the decimal point
    // Leading zeros move the point; trailing ones after it are dropped below.
    while (!digits.isEmpty() && digits[0] == u'0') {
        digits.remove(0, 1);
        --point;
    }
    if (digits.isEmpty())
        return QStringLiteral("0");
    QString whole, fraction;
    if (point <= 0) {
        whole = QStringLiteral("0");
        fraction = QString(-point, u'0') + digits;
    } else if (point >= digits.size()) {
        whole = digits + QString(point - digits.size(), u'0');
    } else {
        whole = digits.left(point);
        fraction = digits.mid(point);
    }
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString out = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    out += whole;
    if (!fraction.isEmpty())
        out += u'.' + fraction;
    return out;
}

QString SpreadsheetReader::serialDate(double serial, bool from1904, bool hasDate, bool hasTime)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) // beyond 9999/12/31
        return plainNumber(QString::number(serial, 'g', 17));
    qint64 seconds = std::llround(serial * 86400.0);
    qint64 days = seconds / 86400;
    seconds %= 86400;
    QDate base;
    if (from1904)
        base = QDate(1904, 1, 1);
    else if (days < 61)
        base = QDate(1899, 12, 31); // before the 1900 leap-year day that never was
    else
        base = QDate(1899, 12, 30);
    if (!from1904 && days == 60)
        days = 59; // "1900/02/29" shows as the day before
    const QDate date = base.addDays(days);
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600, 2, 10, QChar(u'0'))
                             .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                             .arg(seconds % 60, 2, 10, QChar(u'0'));
    if (!hasDate)
        return time;
    const QString day = date.toString(QStringLiteral("yyyy/MM/dd"));
    // A date-and-time format with no time of day shows the date alone.
    return hasTime && seconds != 0 ? day + u' ' + time : day;
}

bool SpreadsheetReader::read(const QString &path, QVector<QStringList> &rows, QString &error)
{
    ReadBudget budget;
    return read(path, rows, error, budget);
}

bool SpreadsheetReader::read(const QString &path, QVector<QStringList> &rows, QString &error, ReadBudget &budget)
{
    rows.clear();
    error.clear();
    try {
        // Opened once and checked on the descriptor: a named pipe or a device
        // would block the read for ever, and a name checked first and opened
        // afterwards may have changed meanwhile. The libraries open the same
        // file through the descriptor's name.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            throw Failure{CannotOpen};
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw Failure{CannotOpen};
        }
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            throw Failure{NotAFile};
        if (st.st_size > MaxFileBytes)
            throw Failure{TooLarge};
        const QString opened = QStringLiteral("/proc/self/fd/%1").arg(fd);
        const QByteArray magic = file.read(8);
        file.seek(0);
        QVector<Cell> cells;
        if (magic.startsWith("PK\x03\x04"))
            readXlsx(opened, cells, budget);
        else if (magic.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
            readXls(file, opened, cells, budget);
        else
            throw Failure{Damaged};

        if (cells.isEmpty())
            return true;
        int top = std::numeric_limits<int>::max(), left = top, bottom = -1, right = -1;
        for (const Cell &c : cells) {
            top = std::min(top, c.row);
            left = std::min(left, c.col);
            bottom = std::max(bottom, c.row);
            right = std::max(right, c.col);
        }
        const qint64 height = qint64(bottom) - top + 1, width = qint64(right) - left + 1;
        if (height * width > MaxCells)
            throw Failure{TooLarge};
        budget.hold(height * (width * qint64(sizeof(QString)) + 64));
        rows = QVector<QStringList>(int(height), QStringList(int(width), QString()));
        for (const Cell &c : cells) {
            budget.step();
            rows[c.row - top][c.col - left] = c.text;
        }
        budget.check();
        return true;
    } catch (const Failure &f) {
        rows.clear();
        error = f.message;
        return false;
    } catch (const ReadBudget::Exceeded &over) {
        rows.clear();
        error = over.reason == ReadBudget::Reason::Memory ? OverMemory
            : over.reason == ReadBudget::Reason::Time     ? OverTime
                                                          : Cancelled;
        return false;
    } catch (const std::bad_alloc &) {
        rows.clear();
        error = TooLarge;
        return false;
    }
}
