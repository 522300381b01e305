#pragma once
// The tariff window: call tariffs under the extension categories, on the
// catalogue window design. Its categories are kept in the extension window,
// so it has no category commands.

#include "CatalogueWindow.h"

class TManageCallCostsFrm : public TCatalogueFrm
{
    Q_OBJECT

public:
    explicit TManageCallCostsFrm(QWidget *parent = nullptr);

protected:
    std::function<DataCall::Lists()> treeReader() const override;
    void fillTrees(QTreeWidget *codes, QTreeWidget *names, const QString &rootTitle, DataCall::Lists &lists) override;
    bool loadItem(int key) override;
    bool insertItem(int categoryKey, QString &log, std::optional<DbError> &refusal) override;
    bool updateItem(int key, QString &log, QString &caption, std::optional<DbError> &refusal) override;
    bool deleteItem(int key) override;
    bool moveItem(int key, int categoryKey) override;
    std::function<std::unique_ptr<StoredProc>()> categoryList() const override;
    QString categoryKeyColumn() const override { return QStringLiteral("ExtensionCatID"); }
    QString categoryNameColumn() const override { return QStringLiteral("ExtensionCatName"); }
};
