/*
 * Maps trunk categories and trunks onto stored procedures, one per operation: each method declares
 * its parameters under the shared names below, and copies output parameters back into its own
 * fields. The tree methods work in order. ReadTree fetches the category rows and, through
 * treeItems, each category's trunks. FillTree then puts those lists into the two tree widgets.
 * LoadTree does both, but fills only when every list was read.
 */
#include "UnitTrunks.h"

#include "CatalogueTree.h"
#include "DataCall.h"

using namespace DataCall;

namespace {
// Parameter names shared by every category and trunk call, so a name is spelled once for all the
// procedures that use it.
const QString CatID = QStringLiteral("@TrunkCatID");
const QString CatName = QStringLiteral("@TrunkCatName");
const QString ID = QStringLiteral("@TrunkID");
const QString Name = QStringLiteral("@TrunkName");
const QString Code = QStringLiteral("@TrunkCode");
const QString TelNumber = QStringLiteral("@TrunkTelNumber");

// Name, code and telephone number, in their declared order.
void declareLine(StoredProc &sp, const TTrunks &t, ParamDir dir)
{
    // The direction comes from the caller: Out when Load reads the row, In when Insert or Update
    // sends it. The sizes 50 and 20 are the declared lengths of the text parameters.
    sp.addParam(Name, FieldType::WideString, dir, 50, t.TrunkName);
    sp.addParam(Code, FieldType::Integer, dir, 0, t.TrunkCode);
    sp.addParam(TelNumber, FieldType::WideString, dir, 20, t.TrunkTelNumber);
}
} // namespace

bool TTrunksCategory::Load()
{
    // TrunkCatID is sent and only the name comes back; the key is not re-read.
    return run(QStringLiteral("SP_TrunksCategory_Get"), [&](StoredProc &sp) {
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, TrunkCatID);
        sp.addParam(CatName, FieldType::WideString, ParamDir::Out, 50, TrunkCatName);
    }, [&](const StoredProc &sp) { TrunkCatName = textOut(sp, CatName); });
}

bool TTrunksCategory::Insert()
{
    return run(QStringLiteral("SP_TrunksCategory_Insert"), [&](StoredProc &sp) {
        // The key is an output: the new category's id is copied into TrunkCatID after the call.
        sp.addParam(CatID, FieldType::Integer, ParamDir::Out, 0, TrunkCatID);
        sp.addParam(CatName, FieldType::WideString, ParamDir::In, 50, TrunkCatName);
    }, [&](const StoredProc &sp) { TrunkCatID = intOut(sp, CatID); });
}

bool TTrunksCategory::Update()
{
    return run(QStringLiteral("SP_TrunksCategory_Update"), [&](StoredProc &sp) {
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, TrunkCatID);
        sp.addParam(CatName, FieldType::WideString, ParamDir::In, 50, TrunkCatName);
    });
}

bool TTrunksCategory::Delete()
{
    return run(QStringLiteral("SP_TrunksCategory_Delete"), [&](StoredProc &sp) {
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, TrunkCatID);
    });
}

std::unique_ptr<StoredProc> TTrunksCategory::GetAll()
{
    return open(QStringLiteral("SP_TrunksCategory_GetAll"));
}

std::unique_ptr<StoredProc> TTrunksCategory::GetAllTrunks(int _TrunkCatID)
{
    // The category key goes in as the argument, not TrunkCatID, so any object can list any
    // category's trunks.
    return open(QStringLiteral("SP_Trunks_GetByCategory"), [&](StoredProc &sp) {
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, _TrunkCatID);
    });
}

namespace {

// Describes the trunk level of the tree for both reading and filling, so the child key column and
// caption agree between the two. The caption joins name and number, so a trunk named Main with
// number 5550100 shows as "Main - 5550100".
CatalogueTree::Children treeItems()
{
    // The loader builds a fresh TTrunksCategory and captures nothing, so it depends on no object's
    // state; GetAllTrunks uses only its argument.
    return {[](int key) { return TTrunksCategory().GetAllTrunks(key); }, QStringLiteral("TrunkID"),
            [](const StoredProc &row) {
                return row.text(QStringLiteral("TrunkName")) + QStringLiteral(" - ")
                       + row.text(QStringLiteral("TrunkTelNumber"));
            },
            CatalogueTree::ItemImage};
}

} // namespace

DataCall::Lists TTrunksCategory::ReadTree()
{
    return CatalogueTree::read(GetAll(), QStringLiteral("TrunkCatID"), treeItems());
}

void TTrunksCategory::FillTree(QTreeWidget *TreeCodes, QTreeWidget *TreeNames, const QString &_RootTitle,
                               DataCall::Lists &Lists)
{
    CatalogueTree::fill(TreeCodes, TreeNames, _RootTitle, Lists, QStringLiteral("TrunkCatID"),
                        QStringLiteral("TrunkCatName"), treeItems());
}

bool TTrunksCategory::LoadTree(QTreeWidget *TreeCodes, QTreeWidget *TreeNames, const QString &_RootTitle)
{
    DataCall::Lists lists = ReadTree();
    // The widgets are touched only after every list was read, so a failed read leaves both trees
    // as they were.
    if (!DataCall::allRead(lists))
        return false;
    FillTree(TreeCodes, TreeNames, _RootTitle, lists);
    return true;
}

bool TTrunks::Load()
{
    return run(QStringLiteral("SP_Trunks_Get"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, TrunkID);
        declareLine(sp, *this, ParamDir::Out);
        // The category is read and inserted here, but Update leaves it out; moving a trunk goes
        // only through UpdateCategory.
        sp.addParam(CatID, FieldType::Integer, ParamDir::Out, 0, TrunkCatID);
    }, [&](const StoredProc &sp) {
        TrunkName = textOut(sp, Name);
        TrunkCode = intOut(sp, Code);
        TrunkTelNumber = textOut(sp, TelNumber);
        TrunkCatID = intOut(sp, CatID);
    });
}

// Refusal is handed on to run unchanged, together with the reader that stores the new TrunkID.
bool TTrunks::Insert(std::optional<DbError> *Refusal)
{
    return run(QStringLiteral("SP_Trunks_Insert"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::Out, 0, TrunkID);
        declareLine(sp, *this, ParamDir::In);
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, TrunkCatID);
    }, [&](const StoredProc &sp) { TrunkID = intOut(sp, ID); }, Refusal);
}

bool TTrunks::Update(std::optional<DbError> *Refusal)
{
    return run(QStringLiteral("SP_Trunks_Update"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, TrunkID);
        // No outputs: the empty reader reads nothing back after the update.
        declareLine(sp, *this, ParamDir::In);
    }, {}, Refusal);
}

bool TTrunks::UpdateCategory(int NewTrunkCatID)
{
    return run(QStringLiteral("SP_Trunks_UpdateCategory"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, TrunkID);
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, NewTrunkCatID);
    });
}

bool TTrunks::Delete()
{
    return run(QStringLiteral("SP_Trunks_Delete"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, TrunkID);
    });
}

std::unique_ptr<StoredProc> TTrunks::GetAll()
{
    return open(QStringLiteral("SP_Trunks_GetAll"));
}
