/*
 * Connects call tariffs to the shared catalogue window. design() supplies the captions, action
 * names and edit list, and each override moves data between the named edits and a TCallCost built
 * fresh from the given key, so the window keeps no record between calls. Tariffs hang under
 * extension categories: TExtensionCategory is read with 2 here, where the extension window reads
 * the same class with 1. categoryList and the header's column names point at that same category
 * table. No category insert, rename or delete is overridden.
 */
#include "ManageCallCosts.h"

#include "StoredProc.h"
#include "UnitCallCosts.h"
#include "UnitExtension.h"

#include <functional>

namespace {

// The second entry of each field is the edit's object name, which must match the names used by
// loadItem, fromEdits and setText below. categories is false here, and the header overrides no
// category commands.
TCatalogueFrm::Design design()
{
    TCatalogueFrm::Design d;
    d.objectName = QStringLiteral("ManageCallCostsFrm");
    d.caption = QStringLiteral("مدیریت تعرفه مکالمات");
    d.treeName = QStringLiteral("TreeViewGroupsExt");
    d.categories = false;
    d.newAction = QStringLiteral("NewCostAction");
    d.newCaption = QStringLiteral("تعرفه جديد");
    d.editAction = QStringLiteral("EditCostAction");
    d.editCaption = QStringLiteral("ويرايش تعرفه");
    d.deleteAction = QStringLiteral("DeleteCostAction");
    d.deleteCaption = QStringLiteral("حذف تعرفه");
    d.printCaption = QStringLiteral("چاپ ليست تعرفهها");
    const QString seconds = QStringLiteral("ثانیه");
    const QString rial = QStringLiteral("ریال");
    d.fields = {
        {QStringLiteral("پیش شماره:"), QStringLiteral("EditCallCostPreCode"), {}, 0, false, 8},
        {QStringLiteral("عنوان:"), QStringLiteral("EditCallCostName"), {}, 0, false, 50},
        {QStringLiteral("مدت زمان اولیه:"), QStringLiteral("EditTimeDuration"), seconds, 3, false},
        {QStringLiteral("هزینه زمان اولیه:"), QStringLiteral("EditPrice"), rial, 4, false},
        {QStringLiteral("مدت زمان اضافه:"), QStringLiteral("EditExtraTime"), seconds, 3, false},
        {QStringLiteral("هزینه زمان اضافه:"), QStringLiteral("EditExtraPrice"), rial, 4, false},
    };
    d.categoryReference = QStringLiteral("callcost_extensioncatid_fkey");
    return d;
}

// The tariff in the edits, read title first, then the prefix, then the four
// numbers; throws before anything is sent when a number is not a whole number.
TCallCost fromEdits(const std::function<QString(const QString &)> &text, const std::function<int(const QString &)> &number)
{
    TCallCost cost;
    // Name and prefix are saved trimmed, so " 021 " is stored as "021"; the four numbers come
    // through number() untrimmed.
    cost.CallCostName = TCatalogueFrm::trimmed(text(QStringLiteral("EditCallCostName")));
    cost.CallCostPreCode = TCatalogueFrm::trimmed(text(QStringLiteral("EditCallCostPreCode")));
    cost.TimeDuration = number(QStringLiteral("EditTimeDuration"));
    cost.Price = number(QStringLiteral("EditPrice"));
    cost.ExtraTime = number(QStringLiteral("EditExtraTime"));
    cost.ExtraPrice = number(QStringLiteral("EditExtraPrice"));
    return cost;
}

// The code in the log is CallCostID, the record's key, not the prefix the user typed.
QString logText(const TCallCost &cost)
{
    return QStringLiteral("تعرفه مکالمه با عنوان: ") + cost.CallCostName + QStringLiteral(" و کد: ")
           + QString::number(cost.CallCostID);
}

} // namespace

TManageCallCostsFrm::TManageCallCostsFrm(QWidget *parent) : TCatalogueFrm(design(), parent) {}

std::function<DataCall::Lists()> TManageCallCostsFrm::treeReader() const
{
    // Captures nothing, so the reader holds no pointer to the window and builds a fresh category
    // object each time it runs.
    return [] { return TExtensionCategory().ReadTree(2); };
}

void TManageCallCostsFrm::fillTrees(QTreeWidget *codes, QTreeWidget *names, const QString &rootTitle, DataCall::Lists &lists)
{
    // Passes the same 2 as treeReader, so the read and the fill agree on the tree they handle.
    TExtensionCategory().FillTree(codes, names, rootTitle, lists, 2);
}

bool TManageCallCostsFrm::loadItem(int key)
{
    TCallCost cost;
    cost.CallCostID = key;
    // A failed load returns before any edit is touched, so the edits keep what they showed before.
    if (!cost.Load())
        return false;
    setText(QStringLiteral("EditCallCostPreCode"), cost.CallCostPreCode);
    setText(QStringLiteral("EditCallCostName"), cost.CallCostName);
    // The four numbers are shown as plain integers, e.g. 60 becomes "60".
    setText(QStringLiteral("EditTimeDuration"), QString::number(cost.TimeDuration));
    setText(QStringLiteral("EditPrice"), QString::number(cost.Price));
    setText(QStringLiteral("EditExtraTime"), QString::number(cost.ExtraTime));
    setText(QStringLiteral("EditExtraPrice"), QString::number(cost.ExtraPrice));
    return true;
}

bool TManageCallCostsFrm::insertItem(int categoryKey, QString &log, std::optional<DbError> &refusal)
{
    TCallCost cost = fromEdits([this](const QString &name) { return text(name); },
                                  [this](const QString &name) { return number(name); });
    // The new tariff goes under the category key the base window passes in.
    cost.ExtensionCatID = categoryKey;
    if (!cost.Insert(&refusal))
        return false;
    log = logText(cost); // the key the insert returned (0 when it came back NULL)
    return true;
}

bool TManageCallCostsFrm::updateItem(int key, QString &log, QString &caption, std::optional<DbError> &refusal)
{
    TCallCost cost = fromEdits([this](const QString &name) { return text(name); },
                                  [this](const QString &name) { return number(name); });
    // The key comes from the caller, not the edits, so an update can only change the tariff
    // already chosen.
    cost.CallCostID = key;
    if (!cost.Update(&refusal))
        return false;
    log = logText(cost);
    // Built from the raw edit texts, not the trimmed values saved: prefix "021" and name "Tehran"
    // give the caption "021 Tehran".
    caption = text(QStringLiteral("EditCallCostPreCode")) + QLatin1Char(' ') + text(QStringLiteral("EditCallCostName"));
    return true;
}

bool TManageCallCostsFrm::deleteItem(int key)
{
    TCallCost cost;
    cost.CallCostID = key;
    // Only the key is set; the record's other fields stay at their defaults for Delete.
    return cost.Delete();
}

bool TManageCallCostsFrm::moveItem(int key, int categoryKey)
{
    TCallCost cost;
    cost.CallCostID = key;
    // Moves the tariff by key alone, without reading the edits.
    return cost.UpdateCategory(categoryKey);
}

std::function<std::unique_ptr<StoredProc>()> TManageCallCostsFrm::categoryList() const
{
    return [] { return TExtensionCategory().GetAll(); };
}
