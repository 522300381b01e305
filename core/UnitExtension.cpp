/*
 * Reads and changes extension categories, extensions and per-person extension permissions through
 * stored procedures. Each method declares its parameters inside a lambda handed to run, open or
 * verdict, and an optional second lambda copies outputs back into the fields. run reports success
 * as a bool, open hands back a result set the caller owns, and verdict returns an int from the
 * guarded permission calls. LoadTree combines the category list with a per-category child query to
 * fill two tree widgets.
 */
#include "UnitExtension.h"

#include "CatalogueTree.h"
#include "DataCall.h"

using namespace DataCall;

namespace {
// Parameter names reused by both the category and the extension calls.
const QString CatID = QStringLiteral("@ExtensionCatID");
const QString CatName = QStringLiteral("@ExtensionCatName");
const QString ID = QStringLiteral("@ExtensionID");
const QString Name = QStringLiteral("@ExtensionName");
const QString Code = QStringLiteral("@ExtensionCode");
const QString PidParam = QStringLiteral("@Pid");
} // namespace

// ExtensionCatID picks the row; only the name comes back.
bool TExtensionCategory::Load()
{
    return run(QStringLiteral("SP_ExtensionCategory_Get"), [&](StoredProc &sp) {
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, ExtensionCatID);
        sp.addParam(CatName, FieldType::WideString, ParamDir::Out, 50, ExtensionCatName);
    }, [&](const StoredProc &sp) { ExtensionCatName = textOut(sp, CatName); });
}

// The name goes in, and the new key is written back into ExtensionCatID.
bool TExtensionCategory::Insert()
{
    return run(QStringLiteral("SP_ExtensionCategory_Insert"), [&](StoredProc &sp) {
        sp.addParam(CatID, FieldType::Integer, ParamDir::Out, 0, ExtensionCatID);
        sp.addParam(CatName, FieldType::WideString, ParamDir::In, 50, ExtensionCatName);
    }, [&](const StoredProc &sp) { ExtensionCatID = intOut(sp, CatID); });
}

bool TExtensionCategory::Update()
{
    return run(QStringLiteral("SP_ExtensionCategory_Update"), [&](StoredProc &sp) {
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, ExtensionCatID);
        sp.addParam(CatName, FieldType::WideString, ParamDir::In, 50, ExtensionCatName);
    });
}

bool TExtensionCategory::Delete()
{
    return run(QStringLiteral("SP_ExtensionCategory_Delete"), [&](StoredProc &sp) {
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, ExtensionCatID);
    });
}

std::unique_ptr<StoredProc> TExtensionCategory::GetAll()
{
    return open(QStringLiteral("SP_ExtensionCategory_GetAll"));
}

// Lists the extensions of the given category, not of this object's ExtensionCatID.
std::unique_ptr<StoredProc> TExtensionCategory::GetAllExtension(int _ExtensionCatID)
{
    return open(QStringLiteral("SP_Extension_GetByCategory"), [&](StoredProc &sp) {
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, _ExtensionCatID);
    });
}

// Lists the call tariffs grouped under that category.
std::unique_ptr<StoredProc> TExtensionCategory::GetAllCallCost(int _ExtensionCatID)
{
    return open(QStringLiteral("SP_CallCost_GetAll"), [&](StoredProc &sp) {
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, _ExtensionCatID);
    });
}

void TExtensionCategory::LoadTree(QTreeWidget *TreeCodes, QTreeWidget *TreeNames, const QString &_RootTitle,
                                  unsigned short _NodeType)
{
    // Describes one kind of child node: how to fetch a category's rows by key, which column is the
    // key, how to build the caption, and which image to show. For example, tariffs show "precode:
    // name".
    const CatalogueTree::Children tariffs{
        [this](int key) { return GetAllCallCost(key); }, QStringLiteral("CallCostID"),
        [](const StoredProc &row) {
            return row.text(QStringLiteral("CallCostPreCode")) + QStringLiteral(": ")
                   + row.text(QStringLiteral("CallCostName"));
        },
        CatalogueTree::TariffImage};
    // Extensions show "name - code".
    const CatalogueTree::Children extensions{
        [this](int key) { return GetAllExtension(key); }, QStringLiteral("ExtensionID"),
        [](const StoredProc &row) {
            return row.text(QStringLiteral("ExtensionName")) + QStringLiteral(" - ")
                   + row.text(QStringLiteral("ExtensionCode"));
        },
        CatalogueTree::ItemImage};

    // Held until load returns, because load reads the categories through a reference.
    const auto categories = GetAll();
    // Node type 2 hangs tariffs under the categories; any other value hangs extensions.
    CatalogueTree::load(TreeCodes, TreeNames, _RootTitle, *categories,
                        QStringLiteral("ExtensionCatID"), QStringLiteral("ExtensionCatName"),
                        _NodeType == 2 ? tariffs : extensions);
}

bool TExtension::Load()
{
    // ExtensionID picks the row; name, code and category come back.
    return run(QStringLiteral("SP_Extension_Get"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, ExtensionID);
        sp.addParam(Name, FieldType::WideString, ParamDir::Out, 50, ExtensionName);
        sp.addParam(Code, FieldType::Integer, ParamDir::Out, 0, ExtensionCode);
        sp.addParam(CatID, FieldType::Integer, ParamDir::Out, 0, ExtensionCatID);
    }, [&](const StoredProc &sp) {
        ExtensionName = textOut(sp, Name);
        ExtensionCode = intOut(sp, Code);
        ExtensionCatID = intOut(sp, CatID);
    });
}

bool TExtension::Insert(std::optional<DbError> *Refusal)
{
    // Refusal is passed through to run, which can record why the database refused the row.
    return run(QStringLiteral("SP_Extension_Insert"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::Out, 0, ExtensionID);
        sp.addParam(Name, FieldType::WideString, ParamDir::In, 50, ExtensionName);
        sp.addParam(Code, FieldType::Integer, ParamDir::In, 0, ExtensionCode);
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, ExtensionCatID);
    }, [&](const StoredProc &sp) { ExtensionID = intOut(sp, ID); }, Refusal);
}

bool TExtension::Update(std::optional<DbError> *Refusal)
{
    // The category is not sent, so moving an extension needs UpdateCategory. The empty {} means
    // there are no outputs to read.
    return run(QStringLiteral("SP_Extension_Update"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, ExtensionID);
        sp.addParam(Name, FieldType::WideString, ParamDir::In, 50, ExtensionName);
        sp.addParam(Code, FieldType::Integer, ParamDir::In, 0, ExtensionCode);
    }, {}, Refusal);
}

bool TExtension::UpdateCategory(int NewExtensionCatID)
{
    // Moves the extension given by ExtensionID to NewExtensionCatID, leaving its name and code as
    // they are.
    return run(QStringLiteral("SP_Extension_UpdateCategory"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, ExtensionID);
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, NewExtensionCatID);
    });
}

bool TExtension::Delete()
{
    return run(QStringLiteral("SP_Extension_Delete"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, ExtensionID);
    });
}

std::unique_ptr<StoredProc> TExtension::GetAll()
{
    return open(QStringLiteral("SP_Extension_GetAll"));
}

std::unique_ptr<StoredProc> TExtensionPermissions::Load()
{
    // Uses only Pid; the other fields of the object play no part.
    return open(QStringLiteral("SP_ExtensionPermissions_GetAll"), [&](StoredProc &sp) {
        sp.addParam(PidParam, FieldType::Integer, ParamDir::In, 0, Pid);
    });
}

std::unique_ptr<StoredProc> TExtensionPermissions::LoadNotUses()
{
    return open(QStringLiteral("SP_ExtensionPermissions_GetNotUses"), [&](StoredProc &sp) {
        sp.addParam(PidParam, FieldType::Integer, ParamDir::In, 0, Pid);
    });
}

// Grants every extension in the list to Pid in one call.
bool TExtensionPermissions::Insert(const QString &ExtensionIDs)
{
    return run(QStringLiteral("SP_ExtensionPermissions_Insert"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@ExtensionIDs"), FieldType::WideString, ParamDir::In, 200, ExtensionIDs);
        sp.addParam(PidParam, FieldType::Integer, ParamDir::In, 0, Pid);
    });
}

// Same data as Insert plus the acting person, who is checked and acted for in the same procedure.
// The int verdict replaces a bool.
int TExtensionPermissions::GuardedInsert(int _ActorPid, const QString &ExtensionIDs)
{
    return verdict(QStringLiteral("SP_ExtensionPermissions_InsertGuarded"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@ExtensionIDs"), FieldType::WideString, ParamDir::In, 200, ExtensionIDs);
        sp.addParam(PidParam, FieldType::Integer, ParamDir::In, 0, Pid);
        sp.addParam(QStringLiteral("@ActorPid"), FieldType::Integer, ParamDir::In, 0, _ActorPid);
    });
}

// Takes grant keys, not extension ids, and sends no @Pid. The keys alone identify the rows.
int TExtensionPermissions::GuardedDelete(int _ActorPid, const QString &TblKeys)
{
    return verdict(QStringLiteral("SP_ExtensionPermissions_DeleteGuarded"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@TblKeys"), FieldType::WideString, ParamDir::In, 100, TblKeys);
        sp.addParam(QStringLiteral("@ActorPid"), FieldType::Integer, ParamDir::In, 0, _ActorPid);
    });
}

// Removes the grant rows whose keys are listed, whoever they belong to.
bool TExtensionPermissions::Delete(const QString &TblKeys)
{
    return run(QStringLiteral("SP_ExtensionPermissions_Delete"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@TblKeys"), FieldType::WideString, ParamDir::In, 100, TblKeys);
    });
}
