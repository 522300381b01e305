#pragma once
// The trunk catalogue: the exchange's outside lines, sorted into categories.
// A trunk's code is the number by which the call records name it.

#include "DataCall.h"

#include <QString>

#include <memory>
#include <optional>

class QTreeWidget;
class DbError;
class StoredProc;

class TTrunksCategory
{
public:
    int TrunkCatID = 0;
    QString TrunkCatName;

    bool Load();
    bool Insert();
    bool Update();
    bool Delete(); // refused while the category still holds trunks
    std::unique_ptr<StoredProc> GetAll();
    std::unique_ptr<StoredProc> GetAllTrunks(int _TrunkCatID);
    // Rebuilds the trunk window's caption tree and its key tree: root,
    // categories, and each category's trunks as "name - telephone number".
    // False, the trees left as they were, when a list could not be read.
    bool LoadTree(QTreeWidget *TreeCodes, QTreeWidget *TreeNames, const QString &_RootTitle);
    // LoadTree in two steps: the reading (on any thread), then the filling.
    DataCall::Lists ReadTree();
    void FillTree(QTreeWidget *TreeCodes, QTreeWidget *TreeNames, const QString &_RootTitle, DataCall::Lists &Lists);
};

class TTrunks
{
public:
    int TrunkID = 0;
    QString TrunkName;
    int TrunkCode = 0;
    QString TrunkTelNumber;
    int TrunkCatID = 0;

    bool Load();
    // Refusal, when given, receives what the database refused the row for.
    bool Insert(std::optional<DbError> *Refusal = nullptr);
    bool Update(std::optional<DbError> *Refusal = nullptr); // never changes the category
    bool UpdateCategory(int NewTrunkCatID);
    bool Delete();
    std::unique_ptr<StoredProc> GetAll();
};
