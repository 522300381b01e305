#pragma once
// The design the three catalogue windows share (trunks, extensions, call
// tariffs): the catalogue as a tree (root: the office; level 1: the
// categories; level 2: the items) beside a panel with the shown item's fields,
// a toolbar, a pop-up menu on the tree and a search line.
//
// A hidden key tree of the same shape (TreeViewCodes) holds every node's
// database key; each visible node also carries its key as item data, so a
// key never parts from its node. Commands always act on the node shown: the
// edits, the key of the shown item and the selected node belong together, and
// while an entry is being edited the tree keeps its selection.
//
// Each window gives its names, captions and fields (Design) and its data
// calls (the virtual functions below).

#include "DataCall.h"
#include "UnitUsers.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ListLoad;
class QAction;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class DbError;
class StoredProc;
namespace Ui { class TCatalogueFrm; }

class TCatalogueFrm : public QDialog
{
    Q_OBJECT

public:
    // The window code of the activity log.
    static constexpr int LogForm = 115;

    struct Field
    {
        QString label;
        QString edit;     // object name of the edit
        QString unit;     // a unit label after the edit, or ""
        int digits = 0;   // digits only, at most this many; 0: free text
        bool enterMovesOn = false;
        int length = 0;   // free text: at most this many characters (what the database keeps)
        QString unique{}; // the table's unique key on this field, which a refusal names
    };

    struct Design
    {
        QString objectName;
        QString caption;
        QString treeName;
        bool categories = true; // the category commands
        QString newAction, newCaption;
        QString editAction, editCaption;
        QString deleteAction, deleteCaption;
        QString printCaption;
        QList<Field> fields; // the first one's edit holds the shown item's key
        QString categoryReference; // the item's reference to its category, which a refusal names
    };

    // Node levels of the visible tree.
    enum Level { RootLevel = 0, CategoryLevel = 1, ItemLevel = 2 };

    ~TCatalogueFrm() override;

    QTreeWidget *tree() const;
    QTreeWidget *keyTree() const; // TreeViewCodes
    QLineEdit *edit(const QString &name) const;
    QAction *action(const QString &name) const;
    QMenu *popupMenu() const { return m_popup; }

    // 0 browsing, 1 editing the shown item, 2 entering a new item.
    int DataMode() const { return m_dataMode; }
    bool editing() const { return m_editing; }
    // The key of the item in the edits (the first edit's Tag); 0 when cleared.
    int shownKey() const;
    bool autoExpand() const { return m_autoExpand; }

    static int levelOf(const QTreeWidgetItem *node);
    // The key of a visible node.
    static int keyOf(const QTreeWidgetItem *node);

    // Text with leading and trailing blanks and control characters removed.
    static QString trimmed(const QString &text);
    // A whole number from trimmed text; otherwise throws EConvertError with a
    // message that names the field (its label) and what was typed.
    static int wholeNumber(const QString &text, const QString &field);

protected:
    TCatalogueFrm(const Design &design, QWidget *parent);

    // ---- what each window supplies ----

    // The reading of what the trees show (root, categories, items): it runs
    // on any thread, and may outlive the window. Then its lists are filled
    // into the key tree and the visible tree.
    virtual std::function<DataCall::Lists()> treeReader() const = 0;
    virtual void fillTrees(QTreeWidget *codes, QTreeWidget *names, const QString &rootTitle, DataCall::Lists &lists) = 0;
    // Puts the item's fields into the edits; false when it cannot be read.
    virtual bool loadItem(int key) = 0;
    // Reads the edits (throws EConvertError before anything is sent when a
    // number is not a whole number) and adds the item under categoryKey;
    // `log` gets the log entry's text, `refusal` what the database refused.
    virtual bool insertItem(int categoryKey, QString &log, std::optional<DbError> &refusal) = 0;
    // As insertItem, for the item `key`; `caption` gets the node's new caption.
    virtual bool updateItem(int key, QString &log, QString &caption, std::optional<DbError> &refusal) = 0;
    virtual bool deleteItem(int key) = 0;
    virtual bool moveItem(int key, int categoryKey) = 0;
    // The reading of the categories an item may move to (on any thread), with
    // their key and name columns.
    virtual std::function<std::unique_ptr<StoredProc>()> categoryList() const = 0;
    virtual QString categoryKeyColumn() const = 0;
    virtual QString categoryNameColumn() const = 0;
    // Category commands (windows with Design::categories).
    virtual bool insertCategory(const QString &) { return false; }
    virtual bool updateCategory(int, const QString &) { return false; }
    virtual bool deleteCategory(int) { return false; }

    // ---- shared steps the windows name after themselves ----

    // Reloads both trees, selects the root and applies the tree-click rules.
    // At a showing the trees are read off the interface thread (ListLoad);
    // after a change, before the next step, on it.
    void reload(bool atShowing = false);
    // Shows the item `key` in the edits; a failed read clears them and the key.
    bool showItem(int key);

    QString text(const QString &editName) const;
    // The whole number in an edit (wholeNumber, named by the edit's label).
    int number(const QString &editName) const;
    void setText(const QString &editName, const QString &value);

    void showEvent(QShowEvent *event) override;

private:
    void buildFields();
    void buildCommands();
    void applyRights();

    QTreeWidgetItem *current() const;
    void selectNode(QTreeWidgetItem *node);
    void currentChanged(QTreeWidgetItem *node, QTreeWidgetItem *previous);
    void treeClick();
    void ClearEdits();
    void SetEditMode(bool on);
    void writeLog(int action, const QString &text);
    void showRefusal(const std::optional<DbError> &refusal);

    void newItem();
    void editItem();
    void submit();
    void cancel();
    void deleteSelectedItem();
    void moveSelectedItem();
    void newCategory();
    void renameCategory();
    void deleteSelectedCategory();
    void search();
    void searchNext();
    bool matches(int index) const;
    void collapse();
    void expand();
    void switchAutoExpand();

    std::unique_ptr<Ui::TCatalogueFrm> ui;
    Design m_design;
    QList<QLineEdit *> m_edits;
    QMenu *m_popup = nullptr;
    TPermission m_rights;
    int m_dataMode = 0;
    bool m_editing = false;
    int m_searchFrom = 1;
    bool m_nextEnabled = false;
    bool m_autoExpand = false;
    bool m_placed = false;
    ListLoad *m_lists = nullptr;
};
