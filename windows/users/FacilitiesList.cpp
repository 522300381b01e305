/*
 * A modal check-list picker whose rows arrive through ListLoad. load empties the list, starts the
 * read, and its callback adds one checkable row per result row, with the id in IdRole beside the
 * shown name. LoadPermissions and LoadUsers differ only in the read they pass and the name and id
 * columns they pick. Each programmatic show resets DlgResult to 0 and the select-all toggle, and
 * OK sets DlgResult to 1 before accepting. CheckedIDs and CheckedNames walk the same rows in the
 * same order, so their entries pair by index.
 */
#include "FacilitiesList.h"
#include "ui_FacilitiesList.h"

#include "shared/Application.h"
#include "General.h"
#include "ListLoad.h"
#include "StoredProc.h"
#include "UnitGroups.h"

#include <QMenu>
#include <QShowEvent>

namespace {
const QString SelectAllText = QStringLiteral("انتخاب همه");
const QString SelectNoneText = QStringLiteral("عدم انتخاب");
// SelectAllItem's tag: what the next click does.
constexpr int TickAll = 0;
constexpr int UntickAll = 1;
} // namespace

TFacilitiesListFrm::TFacilitiesListFrm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFacilitiesListFrm>())
{
    InitWindowResources();
    ui->setupUi(this);
    m_lists = new ListLoad(this);
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_popup->addAction(ui->SelectAllItem);
    connect(ui->ChkListBoxNames, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        m_popup->popup(ui->ChkListBoxNames->viewport()->mapToGlobal(pos));
    });
    connect(ui->SelectAllItem, &QAction::triggered, this, &TFacilitiesListFrm::SelectAllItemClick);
    connect(ui->OKBtn, &QPushButton::clicked, this, [this] {
        // Set before accept() so the caller finds 1 once the modal run returns; Cancel leaves the
        // 0 that showEvent put there.
        DlgResult = 1;
        accept();
    });
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TFacilitiesListFrm::~TFacilitiesListFrm() = default;

void TFacilitiesListFrm::load(ListLoad::Read read, const QString &nameColumn, const QString &idColumn)
{
    // Nothing is offered until the list has come: an empty list would read
    // as nothing left to add.
    ui->ChkListBoxNames->clear();
    // The list is emptied again when the answer comes, so only the rows of the read that answers
    // end up shown.
    m_lists->start(std::move(read), [this, nameColumn, idColumn](DataCall::Lists &lists) {
        // Only the first result list is used, and it is read to its end.
        StoredProc &list = *lists[0];
        ui->ChkListBoxNames->clear();
        for (; !list.eof(); list.next()) {
            auto *item = new QListWidgetItem(list.text(nameColumn), ui->ChkListBoxNames);
            item->setData(IdRole, list.text(idColumn));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        // An empty answer leaves both the list and the select-all action disabled, so the menu
        // cannot tick rows that do not exist.
        const bool any = ui->ChkListBoxNames->count() > 0;
        ui->ChkListBoxNames->setEnabled(any);
        ui->SelectAllItem->setEnabled(any);
    });
}

void TFacilitiesListFrm::LoadPermissions(int tmpGroupID)
{
    // The group id is captured by value, because the read runs later, off the interface thread.
    load([tmpGroupID] {
        TGroupsPermissions rights;
        rights.GroupID = tmpGroupID;
        return DataCall::listsOf(rights.GetNotUses());
    }, QStringLiteral("FacilityName"), QStringLiteral("FacilityID"));
}

void TFacilitiesListFrm::LoadUsers(int tmpGroupID)
{
    load([tmpGroupID] {
        TGroupsPersons members;
        members.GroupID = tmpGroupID;
        return DataCall::listsOf(members.GetNotUses());
    }, QStringLiteral("FLName"), QStringLiteral("Pid"));
}

// The index i matches the one CheckedNames uses, so the nth id belongs to the nth name.
QStringList TFacilitiesListFrm::CheckedIDs() const
{
    QStringList ids;
    for (int i = 0; i < ui->ChkListBoxNames->count(); ++i) {
        const QListWidgetItem *item = ui->ChkListBoxNames->item(i);
        if (item->checkState() == Qt::Checked)
            ids << item->data(IdRole).toString();
    }
    return ids;
}

QStringList TFacilitiesListFrm::CheckedNames() const
{
    QStringList names;
    for (int i = 0; i < ui->ChkListBoxNames->count(); ++i) {
        const QListWidgetItem *item = ui->ChkListBoxNames->item(i);
        if (item->checkState() == Qt::Checked)
            names << item->text();
    }
    return names;
}

void TFacilitiesListFrm::showEvent(QShowEvent *event)
{
    // Only a show made by the program resets these; a spontaneous one, such as a restore, keeps
    // the current answer and toggle.
    if (!event->spontaneous()) {
        DlgResult = 0;
        ui->SelectAllItem->setData(TickAll);
        ui->SelectAllItem->setText(SelectAllText);
    }
    QDialog::showEvent(event);
}

void TFacilitiesListFrm::SelectAllItemClick()
{
    // The tag, not the rows' states, decides what happens. The first click ticks every row and
    // makes the action untick all, and the second clears them all. Ticks made by hand in between
    // do not change the tag.
    const bool tick = ui->SelectAllItem->data().toInt() == TickAll;
    for (int i = 0; i < ui->ChkListBoxNames->count(); ++i)
        ui->ChkListBoxNames->item(i)->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    ui->SelectAllItem->setData(tick ? UntickAll : TickAll);
    ui->SelectAllItem->setText(tick ? SelectNoneText : SelectAllText);
}
