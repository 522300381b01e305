#pragma once
// Filling a catalogue window's caption tree and its key tree side by side.

#include "StoredProc.h"

#include <QString>

#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;


// The two trees of a catalogue window: the visible one shows captions and
// icons, the hidden one holds each node's database key as its text, and the
// node with absolute (pre-order) index i stands for the same thing in both.
namespace CatalogueTree {

// Icons are image indexes into the theme module's small icon list; each node
// keeps its index under this role beside the icon itself.
constexpr int ImageIndexRole = Qt::UserRole + 1;
constexpr int RootImage = 42;
constexpr int CategoryImage = 45;
constexpr int TariffImage = 49;
constexpr int ItemImage = 52;

int absoluteIndex(const QTreeWidgetItem *item);
QTreeWidgetItem *nodeAt(QTreeWidget *tree, int absoluteIndex);
int nodeCount(QTreeWidget *tree);

struct Children
{
    std::function<std::unique_ptr<StoredProc>(int categoryKey)> list;
    QString keyColumn;
    std::function<QString(const StoredProc &row)> caption;
    int image = ItemImage;
};

// Rebuilds both trees: the root ("0" / rootTitle), one node per category of
// `categories` in its order with its children directly under it, and both
// roots selected at the end.
void load(QTreeWidget *treeCodes, QTreeWidget *treeNames, const QString &rootTitle,
          StoredProc &categories, const QString &categoryKeyColumn, const QString &categoryNameColumn,
          const Children &children);

} // namespace CatalogueTree
