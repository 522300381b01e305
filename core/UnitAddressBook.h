#pragma once
// The address book: one object is one contact entry, public (ContactType 1,
// seen by everyone with the public address-book right) or personal
// (ContactType 0, the entries of the person Pid). Every operation runs its own
// stored-procedure command on ConnStr[0]; failures become results (false, an
// empty list), never messages.

#include <QDateTime>
#include <QString>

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
