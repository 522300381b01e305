/*
 * Builds the shared catalogue dialog. The constructor makes one labelled edit per Design field and
 * one action per command, and each derived window supplies the data calls. Showing the dialog
 * returns it to browsing and reloads both trees. The reload pairs every visible node with its key
 * and ends in treeClick, which loads or clears the edits by the node's level and then runs
 * applyRights to recompute every command's enabled state. Item commands run through m_dataMode (1
 * edit, 2 new) and SetEditMode, and submit acts on that mode.
 */
#include "CatalogueWindow.h"
#include "ui_CatalogueWindow.h"

#include "shared/Application.h"
#include "CatalogueTree.h"
#include "EntryDlgBox.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "ListLoad.h"
#include "MsgKinds.h"
#include "shared/SelectFromList.h"
#include "StoredProc.h"
#include "UnitDueDate.h"
#include "UnitSysParams.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

const QString SaveFailedText = QStringLiteral("خطا در ثبت اطلاعات.");
const QString DeleteQuestionText = QStringLiteral("مورد انتخاب شده حذف گردد؟");
const QString HasChildrenText = QStringLiteral("به دلیل وجود زیر ساختار برای این مورد، مجاز به حذف نمیباشید.");
const QString CategoryDeleteFailedText = QStringLiteral("امكان حذف میسر نمیباشد.");
const QString CategoryTitle = QStringLiteral(":عنوان گروه");
const QString CategoryHeader = QStringLiteral("عنوان گروه");
constexpr int CategoryNameLength = 50; // what the database keeps of a category's name

// The item-data role under which each visible node carries its database key. keyOf reads it back,
// so a node without it yields 0.
constexpr int KeyRole = Qt::UserRole + 10;

// Log actions.
constexpr int LogAdded = 3;
// Passed to writeLog as the action code: LogAdded after an insert, LogChanged after an update or a
// move, LogDeleted after an item delete.
constexpr int LogChanged = 4;
constexpr int LogDeleted = 5;

// A field's label as a message names it: without its colon.
QString fieldName(const QString &label)
{
    QString name = label.trimmed();
    // Trailing colons are cut after trimming, so "Code:" becomes "Code". A space before the colon
    // stays: "Code :" becomes "Code ".
    while (name.endsWith(u':'))
        name.chop(1);
    return name;
}

QIcon mediumIcon(int index)
{
    // Without the image module the icon is null, and the actions are still created.
    return ImageModule ? ImageModule->ImageList_Medium.Icon(index) : QIcon();
}

} // namespace

TCatalogueFrm::TCatalogueFrm(const Design &design, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TCatalogueFrm>()), m_design(design)
{
    InitWindowResources();
    ui->setupUi(this);
    m_lists = new ListLoad(this);
    setObjectName(design.objectName);
    setWindowTitle(design.caption);
    ui->TreeViewNames->setObjectName(design.treeName);
    // The key tree never shows; it only keeps each node's key in the same shape as the visible
    // tree.
    ui->TreeViewCodes->hide();
    ui->Splitter1->setStretchFactor(0, 0);
    // Extra width goes to the second pane; the first keeps its size.
    ui->Splitter1->setStretchFactor(1, 1);
    if (ImageModule)
        ui->TreeViewNames->setIconSize(QSize(ImageModule->ImageList_Small.Width(), ImageModule->ImageList_Small.Height()));

    buildFields();
    buildCommands();

    connect(ui->TreeViewNames, &QTreeWidget::currentItemChanged, this, &TCatalogueFrm::currentChanged);
    connect(ui->TreeViewNames, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_popup->popup(ui->TreeViewNames->viewport()->mapToGlobal(at));
    });
    connect(ui->EditSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_nextEnabled = false;
        action(QStringLiteral("SearchNextAction"))->setEnabled(false);
        action(QStringLiteral("SearchAction"))->setEnabled(!text.isEmpty());
    });
    connect(ui->EditSearch, &QLineEdit::returnPressed, this, &TCatalogueFrm::search);

    if (CurUser)
        m_rights = CurUser->UserUtils.BaseTables;
    // Runs after buildFields and buildCommands, because it sets the edits read-only and
    // applyRights finds the actions by name. With no current node yet, every level-bound command
    // starts disabled.
    SetEditMode(false);
}

TCatalogueFrm::~TCatalogueFrm() = default;

// ---- building ----------------------------------------------------------------

void TCatalogueFrm::buildFields()
{
    int row = 0;
    for (const Field &field : m_design.fields) {
        auto *label = new QLabel(field.label, this);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(field.edit);
        // Tag 0 means that no item is shown. shownKey reads the first edit's Tag.
        edit->setProperty("Tag", 0);
        label->setBuddy(edit);
        ui->FieldsLayout->addWidget(label, row, 0);
        if (field.length > 0)
            edit->setMaxLength(field.length);
        if (field.digits > 0) {
            // When both digits and length are set, digits wins, because it is applied second.
            edit->setMaxLength(field.digits);
            // Typed and pasted text alike: ASCII digits only.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            // Digits read left to right even in a right-to-left form.
            edit->setLayoutDirection(Qt::LeftToRight);
            edit->setMaximumWidth(80);
        }
        // Without a unit the edit spans columns 1 and 2; otherwise the unit label takes column 2.
        if (field.unit.isEmpty()) {
            ui->FieldsLayout->addWidget(edit, row, 1, 1, 2);
        } else {
            ui->FieldsLayout->addWidget(edit, row, 1);
            ui->FieldsLayout->addWidget(new QLabel(field.unit, this), row, 2);
        }
        m_edits << edit;
        ++row;
    }
    ui->FieldsLayout->setColumnStretch(1, 1);
    for (int i = 0; i < m_edits.size(); ++i) {
        // Enter moves focus to the next edit only where the field asks for it. The last field has
        // no next edit, so its flag does nothing.
        if (!m_design.fields[i].enterMovesOn || i + 1 >= m_edits.size())
            continue;
        QLineEdit *next = m_edits[i + 1];
        // The next edit is the context object, so the connection ends with it.
        connect(m_edits[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
}

void TCatalogueFrm::buildCommands()
{
    struct Command
    {
        QString name;
        QString caption;
        int icon;
        // A null run leaves the action without a handler.
        void (TCatalogueFrm::*run)();
    };
    const Command commands[] = {
        {QStringLiteral("DefGroupAction"), QStringLiteral("تعیین گروه"), 21, &TCatalogueFrm::newCategory},
        {QStringLiteral("EditGroupAction"), QStringLiteral("ویرایش گروه"), 24, &TCatalogueFrm::renameCategory},
        {QStringLiteral("DeleteGroupAction"), QStringLiteral("حذف گروه"), 23, &TCatalogueFrm::deleteSelectedCategory},
        {m_design.newAction, m_design.newCaption, 14, &TCatalogueFrm::newItem},
        {m_design.editAction, m_design.editCaption, 17, &TCatalogueFrm::editItem},
        {m_design.deleteAction, m_design.deleteCaption, 15, &TCatalogueFrm::deleteSelectedItem},
        {QStringLiteral("MoveUpAction"), QStringLiteral("انتقال به ..."), 25, &TCatalogueFrm::moveSelectedItem},
        {QStringLiteral("PrintAction"), m_design.printCaption, 6, nullptr}, // prints nothing yet
        {QStringLiteral("SubmitAction"), QStringLiteral("تاييد"), 10, &TCatalogueFrm::submit},
        {QStringLiteral("CancelAction"), QStringLiteral("انصراف"), 11, &TCatalogueFrm::cancel},
        {QStringLiteral("CollapseAction"), QStringLiteral("بستن شاخهها"), 13, &TCatalogueFrm::collapse},
        {QStringLiteral("ExpandAction"), QStringLiteral("باز كردن شاخهها"), 12, &TCatalogueFrm::expand},
        {QStringLiteral("AutoExpandAction"), QStringLiteral("باز شدن خودكار"), 48, &TCatalogueFrm::switchAutoExpand},
        {QStringLiteral("SearchAction"), QStringLiteral("جستجو"), 30, &TCatalogueFrm::search},
        {QStringLiteral("SearchNextAction"), QStringLiteral("مورد بعدی"), 51, &TCatalogueFrm::searchNext},
    };
    for (const Command &c : commands) {
        // Without categories the group actions are never created, so looking them up returns null.
        // applyRights skips null actions, and the toolbar and menu add them only under the same
        // condition.
        if (!m_design.categories && c.name.endsWith(QLatin1String("GroupAction")))
            continue;
        // Parented to the dialog, which is what lets action() find it by object name among the
        // dialog's direct children.
        auto *a = new QAction(mediumIcon(c.icon), c.caption, this);
        a->setObjectName(c.name);
        if (c.run)
            connect(a, &QAction::triggered, this, c.run);
        addAction(a);
    }

    QToolBar *bar = ui->ToolBar1;
    // Looks each action up by name, so every name passed must be one created above.
    const auto add = [this](QWidget *to, const QString &name) { to->addAction(action(name)); };
    if (m_design.categories)
        add(bar, QStringLiteral("DefGroupAction"));
    for (const QString &name : {m_design.newAction, m_design.editAction, m_design.deleteAction,
                                QStringLiteral("MoveUpAction"), QStringLiteral("SubmitAction"),
                                QStringLiteral("CancelAction"), QStringLiteral("PrintAction")})
        add(bar, name);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    if (m_design.categories) {
        for (const char *name : {"DefGroupAction", "EditGroupAction", "DeleteGroupAction"})
            add(m_popup, QLatin1String(name));
        m_popup->addSeparator();
    }
    for (const QString &name : {m_design.newAction, m_design.editAction, m_design.deleteAction})
        add(m_popup, name);
    m_popup->addSeparator();
    add(m_popup, QStringLiteral("MoveUpAction"));
    m_popup->addSeparator();
    add(m_popup, QStringLiteral("PrintAction"));
    m_popup->addSeparator();
    QMenu *treeMenu = m_popup->addMenu(QStringLiteral("درختواره"));
    treeMenu->setObjectName(QStringLiteral("TreeMenu"));
    for (const char *name : {"CollapseAction", "ExpandAction", "AutoExpandAction"})
        add(treeMenu, QLatin1String(name));

    ui->SearchBtn->setDefaultAction(action(QStringLiteral("SearchAction")));
    ui->SearchNextBtn->setDefaultAction(action(QStringLiteral("SearchNextAction")));
    // Search waits for typed text, and Next waits for a first match; the search line's textChanged
    // handler and applyRights turn them on.
    action(QStringLiteral("SearchAction"))->setEnabled(false);
    action(QStringLiteral("SearchNextAction"))->setEnabled(false);
}

// ---- accessors ---------------------------------------------------------------

QTreeWidget *TCatalogueFrm::tree() const
{
    return ui->TreeViewNames;
}

QTreeWidget *TCatalogueFrm::keyTree() const
{
    return ui->TreeViewCodes;
}

QLineEdit *TCatalogueFrm::edit(const QString &name) const
{
    // The search line is not in m_edits, so it is matched by name first.
    if (name == QLatin1String("EditSearch"))
        return ui->EditSearch;
    for (QLineEdit *e : m_edits)
        if (e->objectName() == name)
            return e;
    // No match gives null; text, setText and number dereference the result, so they need a real
    // edit name.
    return nullptr;
}

QAction *TCatalogueFrm::action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

int TCatalogueFrm::shownKey() const
{
    // Needs at least one Design field. The key lives in the first edit's Tag: showItem sets it and
    // ClearEdits resets it to 0.
    return m_edits.first()->property("Tag").toInt();
}

int TCatalogueFrm::levelOf(const QTreeWidgetItem *node)
{
    int level = 0;
    // Counts the steps up to a top-level item: the root is 0, a category 1, an item 2. A null node
    // also gives 0, so callers that must tell null apart test it separately.
    for (; node && node->parent(); node = node->parent())
        ++level;
    return level;
}

int TCatalogueFrm::keyOf(const QTreeWidgetItem *node)
{
    // Null, or a node without key data, gives 0, which callers treat as no key.
    return node ? node->data(0, KeyRole).toInt() : 0;
}

QTreeWidgetItem *TCatalogueFrm::current() const
{
    return ui->TreeViewNames->currentItem();
}

QString TCatalogueFrm::trimmed(const QString &text)
{
    qsizetype from = 0, to = text.size();
    // Cuts by code point: space and every C0 control character. For example, "\t12 \n" becomes
    // "12", while a no-break space stays.
    while (from < to && text.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 0x20)
        --to;
    return text.mid(from, to - from);
}

int TCatalogueFrm::wholeNumber(const QString &text, const QString &field)
{
    const QString t = trimmed(text);
    bool ok = false;
    // QString::toInt accepts an optional sign and base-10 digits only, so " -42 " gives -42.
    // "4.2", "12a" and anything beyond int's range all fail and throw below.
    const int value = t.toInt(&ok);
    if (ok)
        return value;
    const QString name = fieldName(field);
    // The field comes first, so the line reads right to left; what was typed
    // keeps its own direction inside it.
    const QString message = t.isEmpty()
        ? QStringLiteral("«%1» خالی است؛ یک عدد صحیح وارد کنید.").arg(name)
        : QStringLiteral("در «%1» مقدار «\u2068%2\u2069» عدد صحیح نیست؛ یک عدد صحیح وارد کنید.").arg(name, t);
    throw EConvertError(message.toStdString());
}

QString TCatalogueFrm::text(const QString &editName) const
{
    return edit(editName)->text();
}

int TCatalogueFrm::number(const QString &editName) const
{
    QString label;
    for (const Field &field : m_design.fields)
        if (field.edit == editName)
            label = field.label;
    // An edit with no Design field gets an empty label, so the message names no field. If several
    // fields share the edit name, the last one's label is used.
    return wholeNumber(text(editName), label);
}

void TCatalogueFrm::setText(const QString &editName, const QString &value)
{
    edit(editName)->setText(value);
}

// ---- showing and reloading -----------------------------------------------------

void TCatalogueFrm::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        m_placed = true;
    }
    // A window closed while editing opens browsing again, so that nothing typed
    // then can be sent for a node the reload no longer shows.
    m_dataMode = 0;
    SetEditMode(false);
    reload(true);
    QDialog::showEvent(event);
}

void TCatalogueFrm::reload(bool atShowing)
{
    const std::function<DataCall::Lists()> read = treeReader();
    auto fill = [this](DataCall::Lists &lists) {
        QTreeWidget *names = ui->TreeViewNames;
        {
            // Signals are blocked while the trees are rebuilt and the root selected, so
            // currentItemChanged does not fire for each step. treeClick then runs once,
            // explicitly.
            const QSignalBlocker block(names);
            fillTrees(ui->TreeViewCodes, names, SysParams ? SysParams->OfficeName : QString(), lists);
            // Each visible node takes its key along.
            QTreeWidgetItemIterator codes(ui->TreeViewCodes);
            for (QTreeWidgetItemIterator it(names); *it && *codes; ++it, ++codes)
                (*it)->setData(0, KeyRole, (*codes)->text(0).toInt());
            names->expandAll();
            names->setCurrentItem(names->topLevelItem(0));
        }
        names->setFocus();
        treeClick();
    };
    if (atShowing)
        m_lists->start(read, fill);
    else
        m_lists->now(read, fill);
}

bool TCatalogueFrm::showItem(int key)
{
    if (!loadItem(key)) {
        // A failed read also resets Tag to 0, so applyRights disables edit, delete and move for
        // that node.
        ClearEdits();
        return false;
    }
    m_edits.first()->setProperty("Tag", key);
    return true;
}

// ---- tree --------------------------------------------------------------------

void TCatalogueFrm::selectNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // setCurrentItem on the node that is already current emits no change signal, so treeClick is
    // called directly.
    if (node == current())
        treeClick();
    else
        ui->TreeViewNames->setCurrentItem(node); // currentChanged applies the rules
}

void TCatalogueFrm::currentChanged(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    // With auto-expand, the previous node collapses unless the new node lies beneath it. Moving
    // from category A to one of its items keeps A open; moving to category B closes A.
    if (m_autoExpand && node) {
        bool leftForChild = false;
        for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
            leftForChild |= p == previous;
        if (previous && !leftForChild)
            previous->setExpanded(false);
        node->setExpanded(true);
    }
    treeClick();
}

void TCatalogueFrm::treeClick()
{
    QTreeWidgetItem *node = current();
    // Keeps the key tree's selection on the node at the same position. deleteSelectedItem relies
    // on this to check the key node's children.
    ui->TreeViewCodes->setCurrentItem(
        CatalogueTree::nodeAt(ui->TreeViewCodes, CatalogueTree::absoluteIndex(node)));
    if (levelOf(node) == ItemLevel && node)
        showItem(keyOf(node));
    else
        ClearEdits();
    applyRights();
}

void TCatalogueFrm::ClearEdits()
{
    // Clears every line-edit descendant except the search line, not only m_edits.
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        if (e->objectName() == QLatin1String("EditSearch"))
            continue;
        e->clear();
        e->setProperty("Tag", 0);
    }
}

// Every command's state follows from the rights taken at creation, edit mode
// and the node shown.
void TCatalogueFrm::applyRights()
{
    const QTreeWidgetItem *node = current();
    // Without a node the level is -1, so no level test passes and only the level-free commands can
    // be on.
    const int level = node ? levelOf(node) : -1;
    const bool browsing = !m_editing;
    const bool itemShown = level == ItemLevel && shownKey() != 0;
    const auto set = [this](const QString &name, bool on) {
        if (QAction *a = action(name))
            a->setEnabled(on);
    };
    set(QStringLiteral("DefGroupAction"), browsing && m_rights.pWrite);
    set(QStringLiteral("EditGroupAction"), browsing && m_rights.pModify && level == CategoryLevel);
    set(QStringLiteral("DeleteGroupAction"), browsing && m_rights.pDelete && level == CategoryLevel);
    set(m_design.newAction, browsing && m_rights.pWrite && (level == CategoryLevel || level == ItemLevel));
    set(m_design.editAction, browsing && m_rights.pModify && itemShown);
    set(m_design.deleteAction, browsing && m_rights.pDelete && itemShown);
    set(QStringLiteral("MoveUpAction"), browsing && m_rights.pModify && itemShown);
    set(QStringLiteral("PrintAction"), browsing && m_rights.pPrint);
    set(QStringLiteral("SubmitAction"), m_editing);
    set(QStringLiteral("CancelAction"), m_editing);
    set(QStringLiteral("SearchAction"), browsing && !ui->EditSearch->text().isEmpty());
    set(QStringLiteral("SearchNextAction"), browsing && m_nextEnabled);
}

void TCatalogueFrm::SetEditMode(bool on)
{
    m_editing = on;
    for (QLineEdit *e : m_edits)
        e->setReadOnly(!on);
    // The search line is frozen during editing, just as the tree is.
    ui->EditSearch->setReadOnly(on);
    // The selection holds still while an entry is edited.
    ui->TreeViewNames->setEnabled(!on);
    applyRights();
}

void TCatalogueFrm::writeLog(int action, const QString &text)
{
    if (SysParams)
        SysParams->Logging(CurUser ? CurUser->Pid : 0, LogForm, action, text);
}

// ---- item commands -------------------------------------------------------------

void TCatalogueFrm::newItem()
{
    const int level = levelOf(current());
    if (m_editing || !current() || level == RootLevel)
        return;
    m_dataMode = 2;
    SetEditMode(true);
    // Clearing comes after the mode switch, so Tag is 0 and shownKey reads 0 while a new item is
    // typed.
    ClearEdits();
    m_edits.first()->setFocus();
}

void TCatalogueFrm::editItem()
{
    if (m_editing || levelOf(current()) != ItemLevel || shownKey() == 0)
        return;
    m_dataMode = 1;
    SetEditMode(true);
    m_edits.first()->setFocus();
}

void TCatalogueFrm::submit()
{
    if (!m_editing)
        return;
    // A save the database refuses keeps the window editing what was typed, so
    // that the user can mend the field the message names, or cancel.
    try {
        QTreeWidgetItem *node = current();
        std::optional<DbError> refusal;
        if (m_dataMode == 2) {
            const int level = levelOf(node);
            // The target category is the selected category, or the parent of a selected item. Any
            // other node gives 0, which fails at once with the general message, since nothing was
            // refused.
            const int category = level == CategoryLevel ? keyOf(node)
                               : level == ItemLevel     ? keyOf(node->parent())
                                                        : 0;
            QString log;
            if (category == 0 || !insertItem(category, log, refusal)) {
                showRefusal(refusal);
                return;
            }
            m_dataMode = 0;
            // Edit mode ends before reload, so the reloaded tree is enabled and can take the new
            // selection.
            SetEditMode(false);
            writeLog(LogAdded, log);
            reload();
        } else if (m_dataMode == 1) {
            const int key = shownKey();
            QString log, caption;
            if (key == 0 || !updateItem(key, log, caption, refusal)) {
                showRefusal(refusal);
                return;
            }
            m_dataMode = 0;
            SetEditMode(false);
            // The caption is changed in place with no reload. The node is still the edited one,
            // because the tree was disabled during editing.
            node->setText(0, caption);
            writeLog(LogChanged, log);
        }
    } catch (...) {
        // A number that is not a whole number: nothing was sent, and the typed
        // values stay for the user to mend.
        TApplication::handleException(std::current_exception());
    }
}

// The failure message; when the database named the key it refused, a second
// line names the field, which takes the cursor.
void TCatalogueFrm::showRefusal(const std::optional<DbError> &refusal)
{
    const QString constraint = refusal ? refusal->constraint() : QString();
    QString why;
    QLineEdit *field = nullptr;
    // Finds the field whose unique key the database named; if several match, the last one wins.
    // For example, a refusal naming field 0's key gives the general line plus a duplicate line,
    // and edit 0 takes the cursor with its text selected.
    for (int i = 0; i < m_design.fields.size() && !constraint.isEmpty(); ++i) {
        if (m_design.fields[i].unique != constraint)
            continue;
        why = QStringLiteral("«%1» تکراری است.").arg(fieldName(m_design.fields[i].label));
        field = m_edits[i];
    }
    // A refusal of the category reference replaces any field line.
    if (!constraint.isEmpty() && constraint == m_design.categoryReference)
        why = QStringLiteral("گروه این مورد دیگر وجود ندارد.");
    ShowMsg(why.isEmpty() ? SaveFailedText : SaveFailedText + u'\n' + why, MsgOkOnly, IconError);
    if (field) {
        field->setFocus();
        field->selectAll();
    }
}

void TCatalogueFrm::cancel()
{
    SetEditMode(false);
    // Reloads the shown item from the database, or clears the edits, which drops whatever was
    // typed.
    treeClick();
}

void TCatalogueFrm::deleteSelectedItem()
{
    QTreeWidgetItem *node = current();
    const int key = shownKey();
    if (m_editing || levelOf(node) != ItemLevel || key == 0)
        return;
    ShowMsg(DeleteQuestionText, MsgOkCancel, IconQuestion);
    // DlgResult is set by ShowMsg; only a result of 1 goes on.
    if (DlgResult != 1)
        return;
    QTreeWidgetItem *keyNode = ui->TreeViewCodes->currentItem();
    if (keyNode && keyNode->childCount() > 0) {
        ShowMsg(HasChildrenText, MsgOkOnly, IconError);
        return;
    }
    if (!deleteItem(key))
        return;
    // Logged before the nodes are deleted, because the entry needs the node's caption.
    writeLog(LogDeleted, QString::number(key) + QStringLiteral(" | ") + node->text(0));
    {
        const QSignalBlocker block(ui->TreeViewNames);
        // The key node and the visible node are removed together, so both trees keep the same
        // shape for the positional pairing. Signals stay blocked during the deletes, and treeClick
        // runs once afterwards for the node that became current.
        delete keyNode;
        delete node;
    }
    ui->TreeViewNames->setFocus();
    treeClick();
}

void TCatalogueFrm::moveSelectedItem()
{
    QTreeWidgetItem *node = current();
    if (m_editing || levelOf(node) != ItemLevel)
        return;
    // SelectFromList leaves the chosen row in SearchValue.
    if (!SelectFromList(this, CategoryHeader, categoryList(), categoryKeyColumn(), categoryNameColumn()))
        return;
    // The list's empty row answers an empty code: nothing chosen.
    bool isNumber = false;
    const int category = SearchValue.CodeVal.toString().toInt(&isNumber);
    if (!isNumber)
        return;
    const QString caption = node->text(0);
    const QString title = SearchValue.DescVal;
    ShowMsg(QStringLiteral("آیا از انتقال «") + caption + QStringLiteral("» به زیرمجموعه «") + title
                + QStringLiteral("» اطمینان دارید؟"),
            MsgOkCancel, IconQuestion);
    if (DlgResult != 1)
        return;
    // The item's key comes from the visible node's data, not from the edits.
    const int key = keyOf(node);
    if (!moveItem(key, category))
        return;
    writeLog(LogChanged, QString::number(key) + QStringLiteral(" | انتقال «") + caption
                             + QStringLiteral("» به زیرمجموعه «") + title + QStringLiteral("»"));
    // A reload is needed because the item must appear under its new category.
    reload();
}

// ---- category commands ---------------------------------------------------------

namespace {

// The input box for a category title; free entry, whatever its last use was.
// Returns false when it was cancelled.
bool askCategoryTitle(const QString &preset, QString &title)
{
    if (!EntryDlgBoxFrm)
        EntryDlgBoxFrm = new TEntryDlgBoxFrm;
    // Other uses of the box may set another entry type, so free entry is set every time.
    EntryDlgBoxFrm->EntryType = etFree;
    EntryDlgBoxFrm->LbTitle()->setText(CategoryTitle);
    EntryDlgBoxFrm->setWindowTitle(QString(CategoryTitle).remove(u':').trimmed());
    EntryDlgBoxFrm->EditBox()->setMaxLength(CategoryNameLength);
    EntryDlgBoxFrm->EditBox()->setText(preset);
    EntryDlgBoxFrm->exec();
    if (DlgResult != 1)
        return false;
    title = EntryDlgBoxFrm->EditBox()->text();
    return true;
}

} // namespace

void TCatalogueFrm::newCategory()
{
    if (m_editing || !m_design.categories)
        return;
    // A refused title comes back in the box, to be mended or cancelled.
    QString title;
    // The same string is both the preset and the result, so each retry reopens the box with the
    // last title typed. The loop ends on success or on cancel.
    while (askCategoryTitle(title, title)) {
        if (insertCategory(title)) {
            reload();
            return;
        }
        ShowMsg(SaveFailedText, MsgOkOnly, IconError);
    }
}

void TCatalogueFrm::renameCategory()
{
    QTreeWidgetItem *node = current();
    if (m_editing || !m_design.categories || levelOf(node) != CategoryLevel)
        return;
    QString title = node->text(0);
    while (askCategoryTitle(title, title)) {
        if (updateCategory(keyOf(node), title)) {
            // A rename changes only the caption, so the node is updated in place without a reload.
            node->setText(0, title);
            return;
        }
        ShowMsg(SaveFailedText, MsgOkOnly, IconError);
    }
}

void TCatalogueFrm::deleteSelectedCategory()
{
    QTreeWidgetItem *node = current();
    if (m_editing || !m_design.categories || levelOf(node) != CategoryLevel)
        return;
    ShowMsg(QStringLiteral("آیا با حذف «") + node->text(0) + QStringLiteral("» موافقید؟"), MsgOkCancel,
            IconQuestion);
    if (DlgResult != 1)
        return;
    if (deleteCategory(keyOf(node)))
        reload();
    else
        ShowMsg(CategoryDeleteFailedText, MsgOkOnly, IconError);
}

// ---- search and tree commands ----------------------------------------------------

bool TCatalogueFrm::matches(int index) const
{
    const QTreeWidgetItem *node = CatalogueTree::nodeAt(ui->TreeViewNames, index);
    // Case-sensitive substring match against the node at that position in the tree's order.
    return node && node->text(0).contains(ui->EditSearch->text(), Qt::CaseSensitive);
}

void TCatalogueFrm::search()
{
    if (m_editing || ui->EditSearch->text().isEmpty())
        return;
    const int count = CatalogueTree::nodeCount(ui->TreeViewNames);
    // Stops at the first match, selects it and records where Next should resume. When nothing
    // matches, the selection and Next's state stay as they were.
    for (int index = 1; index < count; ++index) { // the root is never a match
        if (!matches(index))
            continue;
        selectNode(CatalogueTree::nodeAt(ui->TreeViewNames, index));
        ui->TreeViewNames->setFocus();
        m_nextEnabled = true;
        m_searchFrom = index + 1;
        // Selecting the node has already run applyRights through treeClick, before m_nextEnabled
        // was set, so the rights are applied again.
        applyRights();
        return;
    }
}

void TCatalogueFrm::searchNext()
{
    if (m_editing || ui->EditSearch->text().isEmpty())
        return;
    const int count = CatalogueTree::nodeCount(ui->TreeViewNames);
    if (m_searchFrom >= count)
        return;
    for (int index = m_searchFrom; index < count; ++index) {
        // Next turns off unless a later match is found. With matches at 3 and 7 among 10 nodes:
        // search selects 3 (from 4), Next selects 7 (from 8), then Next scans 8 and 9, finds
        // nothing and disables itself.
        if (!matches(index)) {
            m_nextEnabled = false;
            continue;
        }
        selectNode(CatalogueTree::nodeAt(ui->TreeViewNames, index));
        ui->TreeViewNames->setFocus();
        m_nextEnabled = true;
        m_searchFrom = index + 1;
        break;
    }
    applyRights();
}

void TCatalogueFrm::collapse()
{
    ui->TreeViewNames->collapseAll();
    // The root stays open, so the categories remain visible.
    if (QTreeWidgetItem *root = ui->TreeViewNames->topLevelItem(0))
        root->setExpanded(true);
}

void TCatalogueFrm::expand()
{
    // Expanding all turns auto-expand off; otherwise the next selection change would start
    // collapsing branches.
    m_autoExpand = false;
    ui->TreeViewNames->expandAll();
}

void TCatalogueFrm::switchAutoExpand()
{
    // Collapses first, so auto-expand starts from a closed tree.
    collapse();
    m_autoExpand = true;
}
