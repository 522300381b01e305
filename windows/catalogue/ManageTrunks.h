/*
 * Declares the trunk window on TCatalogueFrm, with the same hooks as the extension window but
 * bound to trunk categories.
 */
#pragma once
// The trunk window: trunk categories and trunks (the exchange's outside
// lines), on the catalogue window design.

#include "CatalogueWindow.h"

class TManageTrunksFrm : public TCatalogueFrm
{
    Q_OBJECT

public:
    explicit TManageTrunksFrm(QWidget *parent = nullptr);

protected:
    std::function<DataCall::Lists()> treeReader() const override;
    void fillTrees(QTreeWidget *codes, QTreeWidget *names, const QString &rootTitle, DataCall::Lists &lists) override;
    bool loadItem(int key) override;
    bool insertItem(int categoryKey, QString &log, std::optional<DbError> &refusal) override;
    bool updateItem(int key, QString &log, QString &caption, std::optional<DbError> &refusal) override;
    bool deleteItem(int key) override;
    bool moveItem(int key, int categoryKey) override;
    std::function<std::unique_ptr<StoredProc>()> categoryList() const override;
    // These are TTrunksCategory's own column names, where the other two windows name the extension
    // category columns.
    QString categoryKeyColumn() const override { return QStringLiteral("TrunkCatID"); }
    QString categoryNameColumn() const override { return QStringLiteral("TrunkCatName"); }
    // Category commands report only success as a bool, without the log text or refusal the item
    // commands return.
    bool insertCategory(const QString &name) override;
    bool updateCategory(int key, const QString &name) override;
    bool deleteCategory(int key) override;
};
