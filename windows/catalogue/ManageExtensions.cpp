/*
 * Connects extensions and their categories to the shared catalogue window. design() names the
 * window, its actions and two edits, and each override moves data between those edits and a
 * TExtension or TExtensionCategory built fresh from the given key. Extensions are read with
 * TExtensionCategory using 1, where the tariff window uses 2 on the same class. Unlike the tariff
 * window, this file implements category insert, rename and delete, each on an object that holds
 * only a key and a name.
 */
#include "ManageExtensions.h"

#include "StoredProc.h"
#include "UnitExtension.h"

#include <functional>

namespace {

// The code edit carries one more entry, a unique key name, and categoryReference names the
// category foreign key; both reach the base window through Design.
TCatalogueFrm::Design design()
{
    TCatalogueFrm::Design d;
    d.objectName = QStringLiteral("ManageExtensionsFrm");
    d.caption = QStringLiteral("مدیریت خطوط داخلی");
    d.treeName = QStringLiteral("TreeViewExtension");
    d.newAction = QStringLiteral("NewExtensionAction");
    d.newCaption = QStringLiteral("خط جديد");
    d.editAction = QStringLiteral("EditExtensionAction");
    d.editCaption = QStringLiteral("ويرايش اطلاعات");
    d.deleteAction = QStringLiteral("DeleteExtensionAction");
    d.deleteCaption = QStringLiteral("حذف خط");
    d.printCaption = QStringLiteral("چاپ ليست خطوط");
    d.fields = {
        {QStringLiteral("نام خط داخلی:"), QStringLiteral("EditExtensionName"), {}, 0, true, 50},
        {QStringLiteral("کد خط داخلی:"), QStringLiteral("EditExtensionCode"), {}, 0, false, 0,
         QStringLiteral("extension_extensioncode_key")},
    };
    d.categoryReference = QStringLiteral("extension_extensioncatid_fkey");
    return d;
}

// The extension in the edits; throws before anything is sent when the code
// is not a whole number.
TExtension fromEdits(const std::function<QString(const QString &)> &text, const std::function<int(const QString &)> &number)
{
    TExtension extension;
    // Only the name is trimmed; the code goes through number() and is stored as an integer.
    extension.ExtensionName = TCatalogueFrm::trimmed(text(QStringLiteral("EditExtensionName")));
    extension.ExtensionCode = number(QStringLiteral("EditExtensionCode"));
    return extension;
}

QString logText(const TExtension &extension)
{
    // The log shows ExtensionCode, the number typed by the user, not the database key ExtensionID.
    return QStringLiteral("خط داخلی با عنوان: ") + extension.ExtensionName + QStringLiteral(" و کد: ")
           + QString::number(extension.ExtensionCode);
}

} // namespace

TManageExtensionsFrm::TManageExtensionsFrm(QWidget *parent) : TCatalogueFrm(design(), parent) {}

std::function<DataCall::Lists()> TManageExtensionsFrm::treeReader() const
{
    // Captures nothing, so the reader keeps no pointer to the window and makes a new category
    // object on each run.
    return [] { return TExtensionCategory().ReadTree(1); };
}

void TManageExtensionsFrm::fillTrees(QTreeWidget *codes, QTreeWidget *names, const QString &rootTitle, DataCall::Lists &lists)
{
    // Uses the same 1 as treeReader, so the read and the fill agree on the tree.
    TExtensionCategory().FillTree(codes, names, rootTitle, lists, 1);
}

bool TManageExtensionsFrm::loadItem(int key)
{
    TExtension extension;
    extension.ExtensionID = key;
    // On a failed load the edits are left as they were and false goes back to the caller.
    if (!extension.Load())
        return false;
    setText(QStringLiteral("EditExtensionName"), extension.ExtensionName);
    setText(QStringLiteral("EditExtensionCode"), QString::number(extension.ExtensionCode));
    return true;
}

bool TManageExtensionsFrm::insertItem(int categoryKey, QString &log, std::optional<DbError> &refusal)
{
    TExtension extension = fromEdits([this](const QString &name) { return text(name); },
                                  [this](const QString &name) { return number(name); });
    // The new extension is placed under the category key given by the base window.
    extension.ExtensionCatID = categoryKey;
    if (!extension.Insert(&refusal))
        return false;
    log = logText(extension);
    return true;
}

bool TManageExtensionsFrm::updateItem(int key, QString &log, QString &caption, std::optional<DbError> &refusal)
{
    TExtension extension = fromEdits([this](const QString &name) { return text(name); },
                                  [this](const QString &name) { return number(name); });
    extension.ExtensionID = key;
    if (!extension.Update(&refusal))
        return false;
    log = logText(extension);
    // The caption is the raw name text, not the trimmed name that was stored.
    caption = text(QStringLiteral("EditExtensionName"));
    return true;
}

bool TManageExtensionsFrm::deleteItem(int key)
{
    TExtension extension;
    extension.ExtensionID = key;
    // Only ExtensionID is set; Delete gets a record whose other fields are defaults.
    return extension.Delete();
}

bool TManageExtensionsFrm::moveItem(int key, int categoryKey)
{
    TExtension extension;
    extension.ExtensionID = key;
    // Changes the category by key only; the edits are not read.
    return extension.UpdateCategory(categoryKey);
}

std::function<std::unique_ptr<StoredProc>()> TManageExtensionsFrm::categoryList() const
{
    return [] { return TExtensionCategory().GetAll(); };
}

bool TManageExtensionsFrm::insertCategory(const QString &name)
{
    TExtensionCategory category;
    category.ExtensionCatName = name;
    // Only the name is set; ExtensionCatID stays unset on the new category.
    return category.Insert();
}

bool TManageExtensionsFrm::updateCategory(int key, const QString &name)
{
    TExtensionCategory category;
    category.ExtensionCatID = key;
    category.ExtensionCatName = name;
    // Rename needs both the key, to find the row, and the new name.
    return category.Update();
}

bool TManageExtensionsFrm::deleteCategory(int key)
{
    TExtensionCategory category;
    category.ExtensionCatID = key;
    // Deletes by key alone; whatever UnitExtension does with extensions still in the category
    // decides the result.
    return category.Delete();
}
