// Shared views: texts of the other direction in a right-to-left tree.
#include "Shots.h"

#include <QTreeWidget>

namespace Shots {

namespace {

// A catalogue-like tree: Latin names and codes keep their own order among Persian ones.
void mixedDirectionTree(const QString &dir)
{
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    auto *root = new QTreeWidgetItem({QStringLiteral("تعرفه ها")});
    tree.addTopLevelItem(root);
    for (const QString &text : {QStringLiteral("099: QA Tariff"), QStringLiteral("021: تهران"), QStringLiteral("=1+2"),
                                QStringLiteral("QA (Main) 2"), QStringLiteral("خط QA Tariff 2")})
        root->addChild(new QTreeWidgetItem({text}));
    tree.expandAll();
    tree.resize(320, 180);
    tree.show();
    exposed(&tree);
    save(&tree, dir, QStringLiteral("MixedDirectionTree.png"));
}

} // namespace

QList<Scene> sharedScenes()
{
    return {{QStringLiteral("MixedDirectionTree"), mixedDirectionTree}};
}

} // namespace Shots
