/*
 * Builds a catalogue's visible caption tree and hidden key tree node for node in the same
 * pre-order, so a node is found in the other tree by its pre-order index. read() gathers the
 * category list, then one item list per category key in row order. fill() walks those lists in the
 * same order, pairing category row k with lists[k]. absoluteIndex() and nodeAt() walk the whole
 * tree, so each lookup takes time in proportion to the node count.
 */
#include "CatalogueTree.h"

#include "ImageModuleUnit.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>


namespace CatalogueTree {

namespace {

QTreeWidgetItem *addNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, int image)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, text);
    if (image >= 0) {
        // The index is stored under the role even when no icon can be set.
        item->setData(0, ImageIndexRole, image);
        if (ImageModule) // not created in some tests
            item->setIcon(0, ImageModule->ImageList_Small.Icon(image));
    }
    return item;
}

} // namespace

int absoluteIndex(const QTreeWidgetItem *item)
{
    if (!item || !item->treeWidget())
        return -1;
    int index = 0;
    // Pre-order: the root is 0, its first category 1, and that category's first item 2. A node not
    // found gives -1.
    for (QTreeWidgetItemIterator it(item->treeWidget()); *it; ++it, ++index)
        if (*it == item)
            return index;
    return -1;
}

QTreeWidgetItem *nodeAt(QTreeWidget *tree, int absoluteIndex)
{
    if (absoluteIndex < 0)
        return nullptr;
    QTreeWidgetItemIterator it(tree);
    for (int index = 0; *it && index < absoluteIndex; ++it)
        ++index;
    // An index past the last node leaves the iterator at its end, so the result is nullptr.
    return *it;
}

int nodeCount(QTreeWidget *tree)
{
    int count = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++count;
    return count;
}

DataCall::Lists read(std::unique_ptr<StoredProc> categories, const QString &categoryKeyColumn,
                     const Children &children)
{
    DataCall::Lists lists = DataCall::listsOf(std::move(categories));
    if (!DataCall::allRead(lists))
        return lists;
    StoredProc &each = *lists.front();
    QList<int> keys;
    // All keys are read before any child list is opened. first() then rewinds the categories so
    // that fill() starts from the first row.
    for (; !each.eof(); each.next())
        keys << each.text(categoryKeyColumn).toInt();
    each.first();
    for (int key : keys) {
        lists.push_back(children.list(key));
        // When a list fails it stays in lists as the last one, so the caller sees the failure
        // there.
        if (!DataCall::allRead(lists))
            break;
    }
    return lists;
}

void fill(QTreeWidget *treeCodes, QTreeWidget *treeNames, const QString &rootTitle, DataCall::Lists &lists,
          const QString &categoryKeyColumn, const QString &categoryNameColumn, const Children &children)
{
    treeCodes->clear();
    treeNames->clear();
    // The key tree's nodes never get icons (-1), and its root text is "0".
    QTreeWidgetItem *codesRoot = addNode(treeCodes, nullptr, QStringLiteral("0"), -1);
    QTreeWidgetItem *namesRoot = addNode(treeNames, nullptr, rootTitle, RootImage);

    StoredProc &categories = *lists.at(0);
    // i starts at 1 because lists[0] holds the categories themselves.
    for (size_t i = 1; !categories.eof(); categories.next(), ++i) {
        QTreeWidgetItem *codes = addNode(treeCodes, codesRoot, categories.text(categoryKeyColumn), -1);
        QTreeWidgetItem *names = addNode(treeNames, namesRoot, categories.text(categoryNameColumn), CategoryImage);
        StoredProc &items = *lists.at(i);
        for (; !items.eof(); items.next()) {
            addNode(treeCodes, codes, items.text(children.keyColumn), -1);
            addNode(treeNames, names, children.caption(items), children.image);
        }
    }

    treeCodes->setCurrentItem(codesRoot);
    treeNames->setCurrentItem(namesRoot);
}

} // namespace CatalogueTree
