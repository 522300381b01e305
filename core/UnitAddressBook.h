#pragma once
// The address book: one object is one contact entry, public (ContactType 1,
// seen by everyone with the public address-book right) or personal
// (ContactType 0, the entries of the person Pid). Every operation runs its own
// stored-procedure command on ConnStr[0]; failures become results (false, an
// empty list), never messages.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class StoredProc;

class TAddressBook
{
public:
    TAddressBook(); // keys and kind 0, texts empty, CreateDate now

    int TblKey = 0;
    int Pid = 0; // the owner: who added the entry
    QString FirstName;
    QString LastName;
    QString Email;
    QString Description;
    unsigned short ContactType = 0; // 1 public, 0 personal
    QString HomeAddress;
    QString HomeTel;
    QString MobilePhone;
    QString CompanyName;
    QString BusinessAddress;
    QString BusinessTel;
    QString BusinessFax;
    QDateTime CreateDate; // read back only
    QString HomeTel2;
    QString HomeTel3;
    QString MobilePhone2;
    QString MobilePhone3;
    QString BusinessTel2;
    QString BusinessTel3;
    QString BusinessTel4;
    QString BusinessTel5;

    // The entry TblKey. True also when no entry has that key: every field then
    // reads empty or zero. False when the command fails (fields untouched).
    bool Load();
    // Adds the entry; TblKey becomes the new key (0 when none came back).
    bool Insert();
    // Changes the texts of entry TblKey; never its owner or its kind.
    bool Update();
    bool Delete();
    // Every public entry; the personal entries of _Pid. Columns by name:
    // TblKey, FirstName, LastName, CompanyName, BusinessTel, BusinessFax,
    // MobilePhone, EMail, BusinessAddress and the other fields.
    std::unique_ptr<StoredProc> GetPublicAddress();
    std::unique_ptr<StoredProc> GetPrivateAddress(int _Pid);
};

// The import of many entries of one owner and kind, in batches: each batch is
// one call that adds its entries in one statement, with the outcome of one
// Insert per entry (an entry the database refuses stays out, the others go
// in). Every batch carries the import's key and its number, so that a batch
// whose reply was lost is never sent again: Recall() asks what became of it.
class TAddressBookImport
{
public:
    TAddressBookImport(int pid, int contactType); // a fresh key

    // Whether Insert would send the entry: every text within its size and
    // free of NUL characters.
    static bool Fits(const TAddressBook &entry);
    // The texts of an entry from a sheet's row, cell i into import field i
    // (first name, last name, mobile, e-mail, home telephone, home address,
    // company, work telephone, fax, work address, description, mobile 2-3,
    // home telephone 2-3, work telephone 2-5); missing cells empty.
    static void FillEntry(TAddressBook &entry, const QStringList &cells);

    struct Outcome
    {
        enum Kind {
            Done,    // the batch was carried out: `added` entries went in, `failed` stayed out
            Refused, // the database refused the batch as a whole: nothing went in
            Unsent,  // the server could not be reached: nothing was sent
            Lost,    // the connection broke with the batch sent: unknown
        } kind = Done;
        int added = 0;
        QVector<int> failed; // places in the batch, from 0
    };

    // Sends the next batch (its texts as they stand).
    Outcome Send(const QVector<TAddressBook> &entries);
    // What became of batch `batch` (the last one sent when not given), asked
    // without sending it again: Done (with its outcome) or Refused (it never
    // went in); Lost while that cannot be told (the server cannot be reached).
    Outcome Recall();
    Outcome Recall(int batch);

    QString key() const { return m_key; }
    int batches() const { return m_batch; } // the number of the last batch sent

private:
    QString m_key;
    int m_pid;
    int m_contactType;
    int m_batch = 0;
};
