/*
 * Maps each tariff operation onto one stored procedure on the program's connection. declareTerms
 * declares the prefix, the title, the two periods and their prices in the same order for Load,
 * Insert and Update. Load and Insert also carry the category and Update does not, so
 * UpdateCategory is the one call that moves a tariff to another category.
 */
#include "UnitCallCosts.h"

#include "CatalogueTree.h"
#include "DataCall.h"

using namespace DataCall;

namespace {
const QString ID = QStringLiteral("@CallCostID");
const QString PreCode = QStringLiteral("@CallCostPreCode");
const QString Name = QStringLiteral("@CallCostName");
const QString Duration = QStringLiteral("@TimeDuration");
const QString PriceParam = QStringLiteral("@Price");
const QString Extra = QStringLiteral("@ExtraTime");
const QString ExtraPriceParam = QStringLiteral("@ExtraPrice");
const QString CatID = QStringLiteral("@ExtensionCatID");

// The prefix, the title and the two periods with their prices, in their
// declared order; the same in every procedure that carries them.
void declareTerms(StoredProc &sp, const TCallCost &c, ParamDir dir)
{
    sp.addParam(PreCode, FieldType::WideString, dir, 8, c.CallCostPreCode);
    sp.addParam(Name, FieldType::WideString, dir, 50, c.CallCostName);
    sp.addParam(Duration, FieldType::Integer, dir, 0, c.TimeDuration);
    sp.addParam(PriceParam, FieldType::Integer, dir, 0, c.Price);
    sp.addParam(Extra, FieldType::Integer, dir, 0, c.ExtraTime);
    sp.addParam(ExtraPriceParam, FieldType::Integer, dir, 0, c.ExtraPrice);
}
} // namespace

// The key goes in; the terms and the category come out and are copied back in declaration order
// after the call.
bool TCallCost::Load()
{
    return run(QStringLiteral("SP_CallCost_Get"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, CallCostID);
        declareTerms(sp, *this, ParamDir::Out);
        sp.addParam(CatID, FieldType::Integer, ParamDir::Out, 0, ExtensionCatID);
    }, [&](const StoredProc &sp) {
        CallCostPreCode = textOut(sp, PreCode);
        CallCostName = textOut(sp, Name);
        TimeDuration = intOut(sp, Duration);
        Price = intOut(sp, PriceParam);
        ExtraTime = intOut(sp, Extra);
        ExtraPrice = intOut(sp, ExtraPriceParam);
        ExtensionCatID = intOut(sp, CatID);
    });
}

// Refusal is handed on to run, so a caller can learn why the row was refused; CallCostID takes the
// new key from the output after the call.
bool TCallCost::Insert(std::optional<DbError> *Refusal)
{
    return run(QStringLiteral("SP_CallCost_Insert"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::Out, 0, CallCostID);
        declareTerms(sp, *this, ParamDir::In);
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, ExtensionCatID);
    }, [&](const StoredProc &sp) { CallCostID = intOut(sp, ID); }, Refusal);
}

// The empty read-back argument means nothing comes back from the update.
bool TCallCost::Update(std::optional<DbError> *Refusal)
{
    return run(QStringLiteral("SP_CallCost_Update"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, CallCostID);
        declareTerms(sp, *this, ParamDir::In);
    }, {}, Refusal);
}

bool TCallCost::Delete()
{
    return run(QStringLiteral("SP_CallCost_Delete"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, CallCostID);
    });
}

// Lists by this object's ExtensionCatID, so that field must be set before the call.
std::unique_ptr<StoredProc> TCallCost::GetAll()
{
    return open(QStringLiteral("SP_CallCost_GetAll"), [&](StoredProc &sp) {
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, ExtensionCatID);
    });
}

// Changes only the stored category; this object's ExtensionCatID keeps its old value.
bool TCallCost::UpdateCategory(int NewExtensionCatID)
{
    return run(QStringLiteral("SP_CallCost_UpdateCategory"), [&](StoredProc &sp) {
        sp.addParam(ID, FieldType::Integer, ParamDir::In, 0, CallCostID);
        sp.addParam(CatID, FieldType::Integer, ParamDir::In, 0, NewExtensionCatID);
    });
}
