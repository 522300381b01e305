/*
 * Connects trunks and trunk categories to the shared catalogue window. design() names three edits:
 * name, code and phone number. Each override moves data between those edits and a TTrunks or
 * TTrunksCategory built fresh from the given key. Trunks use TTrunksCategory, read and filled with
 * no tree argument, unlike the extension-based windows. Category insert, rename and delete are
 * implemented, each on an object that holds only a key and a name.
 */
#include "ManageTrunks.h"

#include "StoredProc.h"
#include "UnitTrunks.h"

#include <functional>

namespace {

// Field entries name the edits by the object names used in loadItem and fromEdits; the code edit
// also names the unique key on trunk codes, and the phone number allows 20 characters.
TCatalogueFrm::Design design()
{
    TCatalogueFrm::Design d;
    d.objectName = QStringLiteral("ManageTrunksFrm");
    d.caption = QStringLiteral("مدیریت خطوط شهری");
    d.treeName = QStringLiteral("TreeViewTrunks");
    d.newAction = QStringLiteral("NewTrunkAction");
    d.newCaption = QStringLiteral("خط جديد");
    d.editAction = QStringLiteral("EditTrunkAction");
    d.editCaption = QStringLiteral("ويرايش اطلاعات");
    d.deleteAction = QStringLiteral("DeleteTrunkAction");
    d.deleteCaption = QStringLiteral("حذف خط");
    d.printCaption = QStringLiteral("چاپ ليست خطوط");
    d.fields = {
        {QStringLiteral("نام خط شهری:"), QStringLiteral("EditTrunkName"), {}, 0, true, 50},
        {QStringLiteral("کد خط شهری:"), QStringLiteral("EditTrunkCode"), {}, 0, true, 0, QStringLiteral("trunks_trunkcode_key")},
        {QStringLiteral("شماره خط شهری:"), QStringLiteral("EditTrunkTelNumber"), {}, 0, false, 20},
    };
    d.categoryReference = QStringLiteral("trunks_trunkcatid_fkey");
    return d;
}

} // namespace

TManageTrunksFrm::TManageTrunksFrm(QWidget *parent) : TCatalogueFrm(design(), parent) {}

std::function<DataCall::Lists()> TManageTrunksFrm::treeReader() const
{
    // Captures nothing, so the reader makes its own TTrunksCategory and keeps no pointer to the
    // window.
    return [] { return TTrunksCategory().ReadTree(); };
}

void TManageTrunksFrm::fillTrees(QTreeWidget *codes, QTreeWidget *names, const QString &rootTitle, DataCall::Lists &lists)
{
    TTrunksCategory().FillTree(codes, names, rootTitle, lists);
}

bool TManageTrunksFrm::loadItem(int key)
{
    TTrunks trunk;
    trunk.TrunkID = key;
    // A failed load leaves the edits as they were and returns false.
    if (!trunk.Load())
        return false;
    setText(QStringLiteral("EditTrunkName"), trunk.TrunkName);
    setText(QStringLiteral("EditTrunkCode"), QString::number(trunk.TrunkCode));
    // The phone number is text, so a leading 0 is kept as typed.
    setText(QStringLiteral("EditTrunkTelNumber"), trunk.TrunkTelNumber);
    return true;
}

namespace {

// The trunk in the edits; throws before anything is sent when the code is
// not a whole number.
TTrunks fromEdits(const std::function<QString(const QString &)> &text, const std::function<int(const QString &)> &number)
{
    TTrunks trunk;
    trunk.TrunkName = TCatalogueFrm::trimmed(text(QStringLiteral("EditTrunkName")));
    trunk.TrunkCode = number(QStringLiteral("EditTrunkCode"));
    // Name and phone number are trimmed; the code is parsed as an integer.
    trunk.TrunkTelNumber = TCatalogueFrm::trimmed(text(QStringLiteral("EditTrunkTelNumber")));
    return trunk;
}

QString logText(const TTrunks &trunk)
{
    // The log carries name, code and phone number, so the record can be told apart even when names
    // repeat.
    return QStringLiteral("خط شهری با عنوان: ") + trunk.TrunkName + QStringLiteral(" و کد: ")
           + QString::number(trunk.TrunkCode) + QStringLiteral(" و شماره: ") + trunk.TrunkTelNumber;
}

} // namespace

bool TManageTrunksFrm::insertItem(int categoryKey, QString &log, std::optional<DbError> &refusal)
{
    TTrunks trunk = fromEdits([this](const QString &name) { return text(name); },
                                  [this](const QString &name) { return number(name); });
    // The new trunk goes under the category key given by the base window.
    trunk.TrunkCatID = categoryKey;
    if (!trunk.Insert(&refusal))
        return false;
    log = logText(trunk);
    return true;
}

bool TManageTrunksFrm::updateItem(int key, QString &log, QString &caption, std::optional<DbError> &refusal)
{
    TTrunks trunk = fromEdits([this](const QString &name) { return text(name); },
                                  [this](const QString &name) { return number(name); });
    trunk.TrunkID = key;
    if (!trunk.Update(&refusal))
        return false;
    log = logText(trunk);
    // The caption is the raw name text, not the trimmed name that was saved.
    caption = text(QStringLiteral("EditTrunkName"));
    return true;
}

bool TManageTrunksFrm::deleteItem(int key)
{
    TTrunks trunk;
    trunk.TrunkID = key;
    // Only TrunkID is set; the record's other fields stay at their defaults for Delete.
    return trunk.Delete();
}

bool TManageTrunksFrm::moveItem(int key, int categoryKey)
{
    TTrunks trunk;
    trunk.TrunkID = key;
    // Moves the trunk by key alone, without reading the edits.
    return trunk.UpdateCategory(categoryKey);
}

std::function<std::unique_ptr<StoredProc>()> TManageTrunksFrm::categoryList() const
{
    return [] { return TTrunksCategory().GetAll(); };
}

bool TManageTrunksFrm::insertCategory(const QString &name)
{
    TTrunksCategory category;
    category.TrunkCatName = name;
    // Only the name is set; TrunkCatID stays unset on the new category.
    return category.Insert();
}

bool TManageTrunksFrm::updateCategory(int key, const QString &name)
{
    TTrunksCategory category;
    category.TrunkCatID = key;
    // Rename sets the key to find the row and the new name to store.
    category.TrunkCatName = name;
    return category.Update();
}

bool TManageTrunksFrm::deleteCategory(int key)
{
    TTrunksCategory category;
    category.TrunkCatID = key;
    return category.Delete();
}
