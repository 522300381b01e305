/*
 * Declares the extension window on TCatalogueFrm, with the same hooks as the tariff window plus
 * the three category commands.
 */
#pragma once
// The extension window: extension categories and extensions (the exchange's
// inside lines), on the catalogue window design.

#include "CatalogueWindow.h"

class TManageExtensionsFrm : public TCatalogueFrm
{
    Q_OBJECT

public:
    explicit TManageExtensionsFrm(QWidget *parent = nullptr);

protected:
    std::function<DataCall::Lists()> treeReader() const override;
    void fillTrees(QTreeWidget *codes, QTreeWidget *names, const QString &rootTitle, DataCall::Lists &lists) override;
    bool loadItem(int key) override;
    bool insertItem(int categoryKey, QString &log, std::optional<DbError> &refusal) override;
    bool updateItem(int key, QString &log, QString &caption, std::optional<DbError> &refusal) override;
    bool deleteItem(int key) override;
    bool moveItem(int key, int categoryKey) override;
    std::function<std::unique_ptr<StoredProc>()> categoryList() const override;
    // These are the same columns the tariff window names, since both windows list
    // TExtensionCategory rows.
    QString categoryKeyColumn() const override { return QStringLiteral("ExtensionCatID"); }
    QString categoryNameColumn() const override { return QStringLiteral("ExtensionCatName"); }
    // Category commands take only a key or a name and report success as a bool. Unlike the item
    // commands, they give back no log text and no refusal.
    bool insertCategory(const QString &name) override;
    bool updateCategory(int key, const QString &name) override;
    bool deleteCategory(int key) override;
};
