/*
 * Maps each address-book operation onto one stored procedure. The field tables below give each
 * text parameter's name, member, size and width once, and the helpers declare, read back and
 * size-check entries from them, so Load, Insert, Update and the import all keep the same order.
 * Load declares the fields as outputs and copies them back after the call; Insert and Update send
 * them as inputs, and Insert reads the new key back. The import turns each batch into one JSON
 * array in ImportOrder, tagged with a per-import UUID and a batch counter, and turns the reply or
 * the connection error into an Outcome; Recall asks the database what became of a batch by that
 * key and number.
 */
#include "UnitAddressBook.h"

#include "DataCall.h"
#include "Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

using namespace DataCall;

namespace {

// Parameter names used by more than one procedure; each must match the name the procedure
// declares, character for character.
const QString Key = QStringLiteral("@TblKey");
const QString PidParam = QStringLiteral("@Pid");
const QString Kind = QStringLiteral("@ContactType");
const QString CreatedParam = QStringLiteral("@CreateDate");

// The texts of an entry in their declared order, split around the kind (and,
// when reading, the creation date), with their sizes. `narrow` marks the
// fields the read procedure declares as 8-bit text; the writing procedures
// declare every text wide.
struct TextField
{
    const char *name;
    // The member that holds the text, applied as entry.*field, so one table serves both for
    // reading an entry and for filling it.
    QString TAddressBook::*field;
    // The declared size in characters, which is also the limit that fits() checks.
    int size;
    bool narrow;
};

// Order matters: parameters are bound in table order, and the kind (and, in Load, the creation
// date) is declared between these groups, so moving a row from one table to another changes the
// call's parameter sequence.
const TextField BeforeKind[] = {
    {"@FirstName", &TAddressBook::FirstName, 30, false},
    {"@LastName", &TAddressBook::LastName, 50, false},
    {"@Email", &TAddressBook::Email, 80, true},
    {"@Description", &TAddressBook::Description, 500, false},
};
const TextField AfterKind[] = {
    {"@HomeAddress", &TAddressBook::HomeAddress, 100, false},
    {"@HomeTel", &TAddressBook::HomeTel, 15, true},
    {"@MobilePhone", &TAddressBook::MobilePhone, 15, true},
    {"@CompanyName", &TAddressBook::CompanyName, 80, false},
    {"@BusinessAddress", &TAddressBook::BusinessAddress, 100, false},
    {"@BusinessTel", &TAddressBook::BusinessTel, 15, true},
    {"@BusinessFax", &TAddressBook::BusinessFax, 30, true},
};
// These follow the creation date in Load's list; none is narrow, so Load reads them as wide text
// as well.
const TextField FurtherNumbers[] = {
    {"@HomeTel2", &TAddressBook::HomeTel2, 15, false},
    {"@HomeTel3", &TAddressBook::HomeTel3, 15, false},
    {"@MobilePhone2", &TAddressBook::MobilePhone2, 15, false},
    {"@MobilePhone3", &TAddressBook::MobilePhone3, 15, false},
    {"@BusinessTel2", &TAddressBook::BusinessTel2, 15, false},
    {"@BusinessTel3", &TAddressBook::BusinessTel3, 15, false},
    {"@BusinessTel4", &TAddressBook::BusinessTel4, 15, false},
    {"@BusinessTel5", &TAddressBook::BusinessTel5, 15, false},
};

// Adds one parameter per table row, in table order, with the member's current value. Only an Out
// parameter of a narrow field becomes an 8-bit String; every In parameter is WideString. Example:
// Email with Out is a String of size 80; with In it is a WideString of size 80.
template<size_t N>
void declare(StoredProc &sp, const TAddressBook &entry, const TextField (&fields)[N], ParamDir dir)
{
    for (const TextField &f : fields) {
        const FieldType type = dir == ParamDir::Out && f.narrow ? FieldType::String : FieldType::WideString;
        sp.addParam(QLatin1String(f.name), type, dir, f.size, entry.*f.field);
    }
}

// Copies each output back through the same member pointers that declare used, so it must be given
// the same table that was declared.
template<size_t N>
void readBack(const StoredProc &sp, TAddressBook &entry, const TextField (&fields)[N])
{
    for (const TextField &f : fields)
        entry.*f.field = textOut(sp, QLatin1String(f.name));
}

// Every text, kind and owner kept by Insert and Update, in the order of both
// procedures; the owner and the kind only when `withOwner`.
void declareContents(StoredProc &sp, const TAddressBook &entry, bool withOwner)
{
    // Insert passes the owner and the kind; Update passes withOwner false and leaves both out,
    // which is why Update cannot change either.
    if (withOwner)
        sp.addParam(PidParam, FieldType::Integer, ParamDir::In, 0, entry.Pid);
    declare(sp, entry, BeforeKind, ParamDir::In);
    if (withOwner)
        sp.addParam(Kind, FieldType::Word, ParamDir::In, 0, entry.ContactType);
    declare(sp, entry, AfterKind, ParamDir::In);
    declare(sp, entry, FurtherNumbers, ParamDir::In);
}

// The texts in the order of the import's columns (and of "@Rows").
QString TAddressBook::*const ImportOrder[] = {
    &TAddressBook::FirstName,    &TAddressBook::LastName,     &TAddressBook::MobilePhone,  &TAddressBook::Email,
    &TAddressBook::HomeTel,      &TAddressBook::HomeAddress,  &TAddressBook::CompanyName,  &TAddressBook::BusinessTel,
    &TAddressBook::BusinessFax,  &TAddressBook::BusinessAddress, &TAddressBook::Description, &TAddressBook::MobilePhone2,
    &TAddressBook::MobilePhone3, &TAddressBook::HomeTel2,     &TAddressBook::HomeTel3,     &TAddressBook::BusinessTel2,
    &TAddressBook::BusinessTel3, &TAddressBook::BusinessTel4, &TAddressBook::BusinessTel5,
};

// Returns false at the first text that is longer than its size or holds a NUL. Length is
// QString::size, counted in UTF-16 units; example: a 31-character FirstName fails against 30.
template<size_t N>
bool fits(const TAddressBook &entry, const TextField (&fields)[N])
{
    for (const TextField &f : fields) {
        const QString &text = entry.*f.field;
        if (text.size() > f.size || text.contains(QChar(0)))
            return false;
    }
    return true;
}

// Turns the comma list that the procedure returns into 0-based places, for example "1,3" into {0,
// 2}. Empty pieces are skipped, so an empty text gives an empty vector.
QVector<int> places(const QString &list)
{
    QVector<int> out;
    for (const QString &n : list.split(u',', Qt::SkipEmptyParts))
        out << n.toInt() - 1;
    return out;
}

// Shared by GetPublicAddress (owner 0, kind 1) and GetPrivateAddress (the given owner, kind 0).
std::unique_ptr<StoredProc> list(int pid, int kind)
{
    return open(QStringLiteral("SP_AddressBook_GetAll"), [&](StoredProc &sp) {
        sp.addParam(PidParam, FieldType::Integer, ParamDir::In, 0, pid);
        sp.addParam(Kind, FieldType::Word, ParamDir::In, 0, kind);
    });
}

} // namespace

TAddressBook::TAddressBook() : CreateDate(Clock::now()) {}

// The key goes in and every other column comes back as an output, in the procedure's order: owner,
// the texts before the kind, the kind, the texts after it, the creation date, then the further
// numbers. The current member values go along as the outputs' initial values.
bool TAddressBook::Load()
{
    return run(QStringLiteral("SP_AddressBook_Get"), [&](StoredProc &sp) {
        sp.addParam(Key, FieldType::Integer, ParamDir::In, 0, TblKey);
        sp.addParam(PidParam, FieldType::Integer, ParamDir::Out, 0, Pid);
        declare(sp, *this, BeforeKind, ParamDir::Out);
        sp.addParam(Kind, FieldType::Word, ParamDir::Out, 0, ContactType);
        declare(sp, *this, AfterKind, ParamDir::Out);
        sp.addParam(CreatedParam, FieldType::DateTime, ParamDir::Out, 0, CreateDate);
        declare(sp, *this, FurtherNumbers, ParamDir::Out);
    }, [&](const StoredProc &sp) {
        // Read back in the same order after the call; the cast narrows the kind to unsigned short,
        // so a value outside 0-65535 wraps.
        Pid = intOut(sp, PidParam);
        readBack(sp, *this, BeforeKind);
        ContactType = static_cast<unsigned short>(intOut(sp, Kind));
        readBack(sp, *this, AfterKind);
        CreateDate = sp.paramValue(CreatedParam).toDateTime(); // NULL: the null date-time
        readBack(sp, *this, FurtherNumbers);
    });
}

// TblKey is declared first, as an output, followed by the contents with owner and kind; after the
// call TblKey takes the key the procedure returned.
bool TAddressBook::Insert()
{
    return run(QStringLiteral("SP_AddressBook_Insert"), [&](StoredProc &sp) {
        sp.addParam(Key, FieldType::Integer, ParamDir::Out, 0, TblKey);
        declareContents(sp, *this, true);
    }, [&](const StoredProc &sp) { TblKey = intOut(sp, Key); });
}

// The key first, then the contents without owner and kind; nothing is read back.
bool TAddressBook::Update()
{
    return run(QStringLiteral("SP_AddressBook_Update"), [&](StoredProc &sp) {
        sp.addParam(Key, FieldType::Integer, ParamDir::In, 0, TblKey);
        declareContents(sp, *this, false);
    });
}

bool TAddressBook::Delete()
{
    return run(QStringLiteral("SP_AddressBook_Delete"), [&](StoredProc &sp) {
        sp.addParam(Key, FieldType::Integer, ParamDir::In, 0, TblKey);
    });
}

std::unique_ptr<StoredProc> TAddressBook::GetPublicAddress()
{
    return list(0, 1);
}

std::unique_ptr<StoredProc> TAddressBook::GetPrivateAddress(int _Pid)
{
    return list(_Pid, 0);
}

// The key is a new UUID without braces, 36 characters, which matches the size declared for
// @ImportKey. The batch counter starts at 0, so the first Send numbers its batch 1.
TAddressBookImport::TAddressBookImport(int pid, int contactType)
    : m_key(QUuid::createUuid().toString(QUuid::WithoutBraces)), m_pid(pid), m_contactType(contactType)
{
}

// Checks all three tables; the owner, kind and date are not texts and are not checked here.
bool TAddressBookImport::Fits(const TAddressBook &entry)
{
    return fits(entry, BeforeKind) && fits(entry, AfterKind) && fits(entry, FurtherNumbers);
}

// Walks ImportOrder with a running index: cell i goes to the i-th member, a row shorter than 19
// cells leaves the remaining texts empty, and cells after the 19th are ignored. Example: cells
// {"A", "B"} set FirstName and LastName and clear the other 17.
void TAddressBookImport::FillEntry(TAddressBook &entry, const QStringList &cells)
{
    int i = 0;
    for (QString TAddressBook::*field : ImportOrder) {
        entry.*field = i < cells.size() ? cells[i] : QString();
        ++i;
    }
}

// Builds one JSON array of rows, each row holding the 19 texts in ImportOrder, and compacts it
// into a single wide-text parameter with no declared size. The batch number is raised before the
// call, so a failed Send still uses up its number and a later Recall() asks about this very batch.
TAddressBookImport::Outcome TAddressBookImport::Send(const QVector<TAddressBook> &entries)
{
    QJsonArray rows;
    for (const TAddressBook &entry : entries) {
        QJsonArray row;
        for (QString TAddressBook::*field : ImportOrder)
            row.append(entry.*field);
        rows.append(row);
    }
    const QString json = QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    ++m_batch;
    Outcome out;
    // Filled by run when the call fails, so that a connection failure can be told apart from a
    // refusal.
    std::optional<DbError> error;
    const bool ok = run(QStringLiteral("SP_AddressBook_Import"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@ImportKey"), FieldType::String, ParamDir::In, 36, m_key);
        sp.addParam(QStringLiteral("@Batch"), FieldType::Integer, ParamDir::In, 0, m_batch);
        sp.addParam(PidParam, FieldType::Integer, ParamDir::In, 0, m_pid);
        sp.addParam(Kind, FieldType::Word, ParamDir::In, 0, m_contactType);
        sp.addParam(QStringLiteral("@Rows"), FieldType::WideString, ParamDir::In, 0, json);
        sp.addParam(QStringLiteral("@Added"), FieldType::Integer, ParamDir::Out);
        sp.addParam(QStringLiteral("@Failed"), FieldType::String, ParamDir::Out);
    }, [&](const StoredProc &sp) {
        // @Failed comes back as a comma list of 1-based row numbers; places makes them 0-based so
        // they index `entries`.
        out.added = intOut(sp, QStringLiteral("@Added"));
        out.failed = places(textOut(sp, QStringLiteral("@Failed")));
    }, &error);
    // Any failure that is not a connection error, including one for which no error was reported,
    // counts as Refused.
    if (!ok && error && error->isConnectionError())
        // A connection that could not be made carried nothing; one that broke
        // may have carried the batch.
        out.kind = error->sqlState() == u"08001" ? Outcome::Unsent : Outcome::Lost;
    else if (!ok)
        out.kind = Outcome::Refused;
    // On success the kind stays Done, with the counts read back.
    return out;
}

// Asks about the last batch sent; before any Send, m_batch is still 0.
TAddressBookImport::Outcome TAddressBookImport::Recall()
{
    return Recall(m_batch);
}

// A failed call leaves the answer unknown (Lost). A call that reports the batch as not done
// replaces the whole outcome with Refused and no counts, whatever counts were read.
TAddressBookImport::Outcome TAddressBookImport::Recall(int batch)
{
    Outcome out;
    bool done = false;
    const bool ok = run(QStringLiteral("SP_AddressBook_ImportResult"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@ImportKey"), FieldType::String, ParamDir::In, 36, m_key);
        sp.addParam(QStringLiteral("@Batch"), FieldType::Integer, ParamDir::In, 0, batch);
        sp.addParam(QStringLiteral("@Done"), FieldType::Boolean, ParamDir::Out);
        sp.addParam(QStringLiteral("@Added"), FieldType::Integer, ParamDir::Out);
        sp.addParam(QStringLiteral("@Failed"), FieldType::String, ParamDir::Out);
    }, [&](const StoredProc &sp) {
        done = boolOut(sp, QStringLiteral("@Done"));
        out.added = intOut(sp, QStringLiteral("@Added"));
        out.failed = places(textOut(sp, QStringLiteral("@Failed")));
    });
    if (!ok)
        out.kind = Outcome::Lost; // still unknown
    else if (!done)
        out = Outcome{Outcome::Refused, 0, {}};
    return out;
}
