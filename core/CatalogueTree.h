#pragma once
// Filling a catalogue window's caption tree and its key tree side by side.

#include "DataCall.h"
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

// Reads what the trees show: `categories`, then each category's items in
// its order. Stops at the first list that fails (DataCall::firstError). Runs
// on any thread.
DataCall::Lists read(std::unique_ptr<StoredProc> categories, const QString &categoryKeyColumn,
                     const Children &children);

// Rebuilds both trees from what read() gave: the root ("0" / rootTitle), one
// node per category in its order with its items directly under it, and both
// roots selected at the end.
void fill(QTreeWidget *treeCodes, QTreeWidget *treeNames, const QString &rootTitle, DataCall::Lists &lists,
          const QString &categoryKeyColumn, const QString &categoryNameColumn, const Children &children);

} // namespace CatalogueTree
