#pragma once
// The extension catalogue (the exchange's inside lines, sorted into
// categories that also group the call tariffs) and which extensions each
// user may see in the live call list. An extension's code is the number by
// which the call records name it.

#include "Clock.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class QTreeWidget;
class DbError;
class StoredProc;

class TExtensionCategory
{
public:
    int ExtensionCatID = 0;
    QString ExtensionCatName;

    bool Load();
    bool Insert();
    bool Update();
    bool Delete(); // refused while the category still holds extensions or tariffs
    std::unique_ptr<StoredProc> GetAll();
    std::unique_ptr<StoredProc> GetAllExtension(int _ExtensionCatID);
    std::unique_ptr<StoredProc> GetAllCallCost(int _ExtensionCatID);
    // Rebuilds a caption tree and its key tree: root, categories, and under
    // each category its tariffs ("prefix: title") for node type 2, else its
    // extensions ("name - number").
    void LoadTree(QTreeWidget *TreeCodes, QTreeWidget *TreeNames, const QString &_RootTitle,
                  unsigned short _NodeType);
};

class TExtension
{
public:
    int ExtensionID = 0;
    QString ExtensionName;
    int ExtensionCode = 0;
    int ExtensionCatID = 0;

    bool Load();
    // Refusal, when given, receives what the database refused the row for.
    bool Insert(std::optional<DbError> *Refusal = nullptr);
    bool Update(std::optional<DbError> *Refusal = nullptr); // never changes the category
    bool UpdateCategory(int NewExtensionCatID);
    bool Delete();
    std::unique_ptr<StoredProc> GetAll();
};

// The access rows of one person (Pid); the other fields are never sent.
class TExtensionPermissions
{
public:
    int TblKey = 0;
    int ExtensionID = 0;
    int Pid = 0;
    QDateTime CreateDate = Clock::now();

    std::unique_ptr<StoredProc> Load();        // the extensions the person may see
    std::unique_ptr<StoredProc> LoadNotUses(); // the ones not granted yet
    // Lists of keys, each followed by a comma ("12,15,31,"). A list that is
    // not such a list, or longer than the procedure takes (200 characters of
    // extension ids, 100 of grant keys), fails whole.
    bool Insert(const QString &ExtensionIDs);
    bool Delete(const QString &TblKeys);
    // As Insert and Delete, by the person _ActorPid, judged and made in one
    // call (a Verdict of UnitUsers.h).
    int GuardedInsert(int _ActorPid, const QString &ExtensionIDs);
    int GuardedDelete(int _ActorPid, const QString &TblKeys);
};
