/*
 * A window for managing user groups. It shows a grid of groups and, for the chosen group, a grid
 * of its members and a grid of its rights per facility, with five check-box kinds per facility.
 * tmpGroup holds the chosen group. Selecting a row goes through takeCurrentFromSelection, which
 * reads the members and then the rights through m_lists. Each change is sent with actor() to a
 * Guarded call whose verdict judged turns into a message; VerdictRightGone leads to rightsGone.
 * Code that fills or edits a grid raises m_loading through Busy, so the grids' change signals from
 * that code are ignored.
 */
#include "DefGroups.h"
#include "ui_DefGroups.h"

#include "shared/Application.h"
#include "FacilitiesList.h"
#include "General.h"
#include "ListLoad.h"
#include "shared/GridTools.h"
#include "GroupGrid.h"
#include "MsgKinds.h"
#include "RightsNow.h"
#include "SelectGroup.h"
#include "StoredProc.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>

namespace {

// Window and action codes passed to the activity log. LogOpened is written when the window is
// shown; the others are written through log().
constexpr int LogWindow = 102;
constexpr int LogOpened = 2;
constexpr int LogAdded = 3;
constexpr int LogChanged = 4;
constexpr int LogDeleted = 5;

const QString NameTitle = QStringLiteral("عنوان گروه:");
// Also given to InputText as the longest answer accepted, for both rename and new group.
constexpr int GroupNameLength = 50; // what the database keeps of a group's name
const QString DeleteQuestion = QStringLiteral("مورد انتخاب شده حذف گردد؟");
const QString SaveFailedText = QStringLiteral("خطا در ثبت اطلاعات.");
const QString NameTakenText = QStringLiteral("گروهی با نام «%1» وجود دارد؛ نام دیگری انتخاب نمایید.");
const QString NameRefusedText = QStringLiteral(
    "نام گروه تنها از حروف فارسی یا لاتین، ارقام، فاصله، نیم‌فاصله و نشانه‌های . _ - @ ( ) ساخته میشود و حروف "
    "فارسی و لاتین در یك كلمه با هم نمیآیند؛ نام دیگری انتخاب نمایید.");
const QString NotWithinRightsText = QStringLiteral("این گروه مجوزهایی دارد كه شما ندارید؛ مجاز به تغییر اعضای آن نمیباشید.");
const QString NotWithinRightsCopyText = QStringLiteral("این گروه مجوزهایی دارد كه شما ندارید؛ مجاز به انتقال مجوزهای آن نمیباشید.");
const QString ProtectedMembersText = QStringLiteral("تنها اعضای گروه «مدیر سیستم» مجاز به تغییر اعضای آن میباشند.");
const QString LockOutText = QStringLiteral("گروه «مدیر سیستم» بدون عضو فعال نمیماند؛ این كار انجام نشد.");
const QString ProtectedRightsText = QStringLiteral("تنها اعضای گروه «مدیر سیستم» مجاز به تغییر مجوزهای آن میباشند.");
const QString NotHeldText = QStringLiteral("مجوزی را كه خود ندارید نمیتوانید به گروهی بدهید.");
const QString NotHeldFacilitiesText = QStringLiteral("شما بر این امكانات هیچ مجوزی ندارید و مجاز به افزودن آنها نمیباشید: %1");
const QString KeepsRightsText =
    QStringLiteral("گروه «مدیر سیستم» همه مجوزهای مدیریت سیستم، كاربران و گروهها را نگه میدارد؛ این كار انجام نشد.");

// The activity log's words for the five kinds of right, by rights-grid column.
const QString KindTexts[] = {QStringLiteral("خواندن "), QStringLiteral("اضافه "), QStringLiteral("حذف "),
                             QStringLiteral("تغییر "), QStringLiteral("چاپ ")};

// Source fields of the rights grid. Grid column c shows the field at index c - 1, as the fill
// callback in LoadGroupPermissions reads it; for example, column 3 shows "Writing".
const QStringList PermissionColumns{QStringLiteral("FacilityName"), QStringLiteral("Reading"), QStringLiteral("Writing"),
                                    QStringLiteral("Deleting"), QStringLiteral("Modify"), QStringLiteral("Printing"),
                                    QStringLiteral("FacilityID")};

// Maps a kind column to its flag: 2 Reading, 3 Writing, 4 Deleting, 5 Modify. Any other column
// falls to Printing, so callers pass only kind columns.
bool &flagOf(TGroupsPermissions &p, int column)
{
    switch (column) {
    case 2: return p.Reading;
    case 3: return p.Writing;
    case 4: return p.Deleting;
    case 5: return p.Modify;
    default: return p.Printing;
    }
}

// The inclusive range of check-box columns. PermissionChanged, PermissionHeaderClicked and
// SetWholeColumn use it to ignore the name and id columns.
bool isKindColumn(int column)
{
    return column >= TDefGroupsFrm::ReadingCol && column <= TDefGroupsFrm::PrintingCol;
}

void setIcon(QAction *action, int image)
{
    if (ImageModule) // not created in some tests
        action->setIcon(ImageModule->ImageList_Small.Icon(image));
}

// Holds a flag up for the life of the guard, so that the grids' own change
// signals are told from the user's.
struct Busy
{
    // Keeps the earlier value and puts it back rather than clearing it. A guard opened while
    // another is active therefore leaves the flag raised until the outer one ends.
    explicit Busy(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Busy() { m_flag = m_was; }
    bool &m_flag;
    bool m_was;
};

} // namespace

TDefGroupsFrm::TDefGroupsFrm(QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TDefGroupsFrm>())
{
    // Window resources and the designer form are set up before any action or grid below is
    // touched.
    InitWindowResources();
    ui->setupUi(this);

    ui->NewGroupSBtn->setDefaultAction(ui->NewGroupAction);
    ui->DelGroupSBtn->setDefaultAction(ui->DelGroupAction);
    ui->NewUserSBtn->setDefaultAction(ui->AddUserAction);
    ui->DelUserSBtn->setDefaultAction(ui->DelUserAction);
    ui->NewPermissionSBtn->setDefaultAction(ui->AddPermissionAction);
    ui->DelPermissionSBtn->setDefaultAction(ui->DelPermissionAction);
    setIcon(ui->NewGroupAction, 0);
    setIcon(ui->DelGroupAction, 2);
    setIcon(ui->AddUserAction, 16);
    setIcon(ui->DelUserAction, 18);
    setIcon(ui->AddPermissionAction, 16);
    setIcon(ui->DelPermissionAction, 18);
    setIcon(ui->RenameItem, 1);
    setIcon(ui->TransferToItem, 36);
    if (ImageModule) {
        ui->DelAllUserSBtn->setIcon(ImageModule->ImageList_Small.Icon(47));
        ui->DelAllFacilitiesSBtn->setIcon(ImageModule->ImageList_Small.Icon(47));
    }

    // PopupMenu1 is the groups grid's context menu (copy rights elsewhere, rename). PopupMenu2 is
    // opened from a rights column header to check or clear that whole column.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ui->TransferToItem);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ui->RenameItem);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addAction(ui->SelectAllAction);
    PopupMenu2->addAction(ui->UnSelectAllAction);

    GroupGrid::prepare(ui->AdvGridListGroups, {GroupIDCol});
    GroupGrid::prepare(ui->AdvGridListUsers, {TblKeyCol});
    GroupGrid::prepare(ui->AdvGridListPermissions, {FacilityIDCol});
    GroupGrid::makeSortable(ui->AdvGridListGroups);
    GroupGrid::makeSortable(ui->AdvGridListUsers);
    // The name columns take the spare width, and the narrow columns are fitted to their text when
    // the grids are filled.
    ui->AdvGridListGroups->horizontalHeader()->setSectionResizeMode(GroupNameCol, QHeaderView::Stretch);
    ui->AdvGridListUsers->horizontalHeader()->setSectionResizeMode(LastNameCol, QHeaderView::Stretch);
    // Narrow box columns keep all five kinds in view beside the facility names.
    QHeaderView *kinds = ui->AdvGridListPermissions->horizontalHeader();
    kinds->setSectionResizeMode(FacilityNameCol, QHeaderView::Stretch);
    for (int c = ReadingCol; c <= PrintingCol; ++c) {
        kinds->setSectionResizeMode(c, QHeaderView::Fixed);
        kinds->resizeSection(c, 64);
    }
    ui->AdvGridListGroups->setContextMenuPolicy(Qt::CustomContextMenu);
    // One delegate is shared by the five kind columns. It is parented to the rights grid, which
    // therefore owns it.
    auto *boxes = new CenteredCheckDelegate(ui->AdvGridListPermissions);
    for (int c = ReadingCol; c <= PrintingCol; ++c)
        ui->AdvGridListPermissions->setItemDelegateForColumn(c, boxes);
    // Header clicks reach PermissionHeaderClicked, which opens PopupMenu2 for a kind column.
    ui->AdvGridListPermissions->horizontalHeader()->setSectionsClickable(true);

    connect(ui->AdvGridListGroups, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1->popup(ui->AdvGridListGroups->viewport()->mapToGlobal(pos));
    });
    // Current-cell moves made by the code run under m_loading and are skipped here. selectGroupRow
    // then calls takeCurrentFromSelection itself, so members and rights are read only once.
    connect(ui->AdvGridListGroups, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_loading)
            takeCurrentFromSelection();
    });
    // A double-click reaches RenameItemClick even when RenameItem is disabled, which is why that
    // method checks m_canRename itself.
    connect(ui->AdvGridListGroups, &QTableWidget::cellDoubleClicked, this, &TDefGroupsFrm::RenameItemClick);
    new GridSearch(ui->AdvGridListGroups, ui->GroupSearchEdit);

    connect(ui->RenameItem, &QAction::triggered, this, &TDefGroupsFrm::RenameItemClick);
    connect(ui->NewGroupAction, &QAction::triggered, this, &TDefGroupsFrm::NewGroupActionExecute);
    connect(ui->DelGroupAction, &QAction::triggered, this, &TDefGroupsFrm::DelGroupActionExecute);
    connect(ui->AddUserAction, &QAction::triggered, this, &TDefGroupsFrm::AddUserActionExecute);
    connect(ui->DelUserAction, &QAction::triggered, this, &TDefGroupsFrm::DelUserActionExecute);
    connect(ui->DelAllUserSBtn, &QToolButton::clicked, this, &TDefGroupsFrm::DelAllUserSBtnClick);
    connect(ui->AddPermissionAction, &QAction::triggered, this, &TDefGroupsFrm::AddPermissionActionExecute);
    connect(ui->DelPermissionAction, &QAction::triggered, this, &TDefGroupsFrm::DelPermissionActionExecute);
    connect(ui->DelAllFacilitiesSBtn, &QToolButton::clicked, this, &TDefGroupsFrm::DelAllFacilitiesSBtnClick);
    connect(ui->TransferToItem, &QAction::triggered, this, &TDefGroupsFrm::TransferToItemClick);
    // cellChanged fires for code changes as well as for clicks; PermissionChanged tells them apart
    // through m_loading.
    connect(ui->AdvGridListPermissions, &QTableWidget::cellChanged, this, &TDefGroupsFrm::PermissionChanged);
    connect(ui->AdvGridListPermissions->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TDefGroupsFrm::PermissionHeaderClicked);
    // Both actions work on the column that PermissionHeaderClicked stored in PopupMenu2's "tag"
    // property.
    connect(ui->SelectAllAction, &QAction::triggered, this, [this] { SetWholeColumn(true); });
    connect(ui->UnSelectAllAction, &QAction::triggered, this, [this] { SetWholeColumn(false); });

    // m_lists must exist before LoadGroups, which starts its read through it. The first read here
    // is not logged; logging happens when the window is shown.
    m_lists = new ListLoad(this);
    ApplyRights();
    LoadGroups(false);
}

TDefGroupsFrm::~TDefGroupsFrm() = default;

void TDefGroupsFrm::ApplyRights()
{
    // Called at construction and again from rightsGone, so the enabled state follows the rights
    // held now.
    const TFacility rights = CurUser ? CurUser->UserUtils : TFacility();
    ui->NewGroupAction->setEnabled(rights.Groups.pWrite);
    ui->DelGroupAction->setEnabled(rights.Groups.pDelete);
    // m_canRename is kept because the double-click path bypasses the disabled action.
    m_canRename = rights.Groups.pModify;
    ui->RenameItem->setEnabled(m_canRename);
    ui->AddUserAction->setEnabled(rights.DefGroupsUser.pWrite);
    ui->DelUserAction->setEnabled(rights.DefGroupsUser.pDelete);
    ui->DelAllUserSBtn->setEnabled(rights.DefGroupsUser.pDelete);
    // Changing a group's rights needs the rights' own modify right as well as
    // the members' one: a member administrator must not grant rights.
    m_canEditRights = rights.DefGroupsUser.pModify && rights.DefGroupsPermission.pModify;
    // The same flag decides in LoadGroupPermissions whether the check boxes can be clicked.
    ui->SelectAllAction->setEnabled(m_canEditRights);
    ui->UnSelectAllAction->setEnabled(m_canEditRights);
    ui->AddPermissionAction->setEnabled(rights.DefGroupsPermission.pWrite);
    ui->TransferToItem->setEnabled(rights.DefGroupsPermission.pWrite);
    ui->DelPermissionAction->setEnabled(rights.DefGroupsPermission.pDelete);
    ui->DelAllFacilitiesSBtn->setEnabled(rights.DefGroupsPermission.pDelete);
}

// Read when the window is made and again at each showing, off the interface
// thread, with the opening logged first (a read still running is superseded);
// the group shown before stays chosen while it is listed.
void TDefGroupsFrm::LoadGroups(bool logOpening)
{
    // pid -1 means the opening is not logged. The worker lambda takes copies of pid and machine
    // and does not touch CurUser or SysParams off the interface thread.
    const int pid = logOpening && SysParams && CurUser ? CurUser->Pid : -1;
    const TMachineInfo machine = SysParams ? SysParams->CurrentMachine : TMachineInfo();
    m_lists->start([pid, machine] {
        if (pid >= 0)
            TSysParams::Logging(machine, pid, LogWindow, LogOpened, QString());
        return DataCall::listsOf(TGroups().GetAll());
    }, [this](DataCall::Lists &lists) {
        // tmpGroup.GroupID is read when the result arrives. With no group chosen (0), or when the
        // chosen group is no longer listed, row 0 is selected.
        const int shown = tmpGroup.GroupID;
        int row = 0;
        {
            Busy busy(m_loading);
            QTableWidget *grid = ui->AdvGridListGroups;
            GroupGrid::fill(grid, *lists[0], {QStringLiteral("GroupName"), QStringLiteral("GroupID")});
            for (int r = 0; r < grid->rowCount(); ++r)
                if (shown != 0 && GroupGrid::text(grid, r, GroupIDCol).toInt() == shown)
                    row = r;
        }
        // reload is true so members and rights are read again even when the same group stays
        // chosen.
        selectGroupRow(row, true);
    });
}

// A group's members and rights are read again after each change to them, on
// the interface thread: what the change does next needs them.
bool TDefGroupsFrm::LoadGroupUsers()
{
    // The lambda works on its own copy of Persons, so the GroupID is set on tmpGroup first and
    // then copied in with it.
    tmpGroup.Persons.GroupID = tmpGroup.GroupID;
    TGroupsPersons persons = tmpGroup.Persons;
    const bool any = hasGroup();
    return m_lists->now([persons, any]() mutable {
        // With no group chosen, an empty result is used so the grid is cleared instead of left
        // showing the last group's members.
        return DataCall::listsOf(any ? persons.GetAll() : std::make_unique<StoredProc>());
    }, [this](DataCall::Lists &lists) {
        Busy busy(m_loading);
        GroupGrid::fill(ui->AdvGridListUsers, *lists[0],
                        {QStringLiteral("UserID"), QStringLiteral("FirstName"), QStringLiteral("LastName"), QStringLiteral("TblKey")});
        // Id and first name are fitted to their text; the last name column stretches, as set in
        // the constructor.
        for (int c : {UserIDCol, FirstNameCol})
            ui->AdvGridListUsers->resizeColumnToContents(c);
    });
}

void TDefGroupsFrm::LoadGroupPermissions()
{
    tmpGroup.Permissions.GroupID = tmpGroup.GroupID;
    TGroupsPermissions rights = tmpGroup.Permissions;
    const bool any = hasGroup();
    m_lists->now([rights, any]() mutable {
        return DataCall::listsOf(any ? rights.GetAll() : std::make_unique<StoredProc>());
    }, [this](DataCall::Lists &lists) {
        Busy busy(m_loading);
        // Each kind cell becomes a check box taken from the field at column - 1; for example,
        // column 2 reads "Reading". The boxes can be clicked only when m_canEditRights is set.
        GroupGrid::fill(ui->AdvGridListPermissions, *lists[0], PermissionColumns,
                        [this](QTableWidgetItem *item, int column, const StoredProc &row) {
                            if (isKindColumn(column))
                                GroupGrid::makeCheckBox(item, row.value(PermissionColumns.at(column - 1)).toBool(),
                                                        m_canEditRights);
                        });
    });
}

// ---- the current group ------------------------------------------------------

void TDefGroupsFrm::selectGroupRow(int row, bool reload)
{
    QTableWidget *grid = ui->AdvGridListGroups;
    // A row outside the grid leaves the current cell as it is; the current row, or row 0, is then
    // taken.
    if (row >= 0 && row < grid->rowCount()) {
        Busy busy(m_loading);
        // The move is made under Busy so the currentCellChanged handler stays quiet and the single
        // read below is the only one.
        grid->setCurrentCell(row, GroupNameCol);
    }
    takeCurrentFromSelection(reload);
}

void TDefGroupsFrm::takeCurrentFromSelection(bool reload)
{
    const QTableWidget *grid = ui->AdvGridListGroups;
    // With no current row, row 0 is used. An empty id cell gives 0 from toInt.
    const int row = grid->currentRow() >= 0 ? grid->currentRow() : 0;
    const int id = GroupGrid::text(grid, row, GroupIDCol).toInt();
    // Without reload, moving within the same row, or back to the same group, reads nothing again.
    const bool changed = reload || id != tmpGroup.GroupID;
    tmpGroup.GroupID = id;
    tmpGroup.GroupName = GroupGrid::text(grid, row, GroupNameCol);
    // Rights read after members that could not be read would hide that failure.
    if (changed && LoadGroupUsers())
        LoadGroupPermissions();
}

// ---- groups -------------------------------------------------------------------

void TDefGroupsFrm::RenameItemClick()
{
    // The right is checked here because the double-click path bypasses the action's enabled state.
    if (!m_canRename || !hasGroup())
        return;
    if (isProtected()) {
        ShowMsg(QStringLiteral("مجاز به تغییر نام این گروه نمیباشید."), MsgOkOnly, IconError);
        return;
    }
    const QString answer = InputText(NameTitle, tmpGroup.GroupName, ui->RenameItem->text(), GroupNameLength);
    // An empty answer, whether from a cancelled prompt or nothing typed, sends nothing.
    if (answer.isEmpty())
        return;
    TGroups renamed;
    renamed.GroupID = tmpGroup.GroupID;
    renamed.GroupName = answer;
    if (!renamed.Update()) {
        // The SQL state of the refusal decides which message refusedName shows.
        refusedName(renamed.LastSqlState, answer, renamed.GroupID);
        return;
    }
    // Logged before tmpGroup.GroupName is overwritten, so the entry carries both the old and the
    // new name.
    log(LogChanged, QStringLiteral("تغییر نام گروه ") + tmpGroup.GroupName + QStringLiteral(" به ") + answer);
    tmpGroup.GroupName = answer;
    QTableWidget *grid = ui->AdvGridListGroups;
    // The grid cell is renamed in place, found by id because the grid can be sorted; nothing is
    // read again.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (GroupGrid::text(grid, row, GroupIDCol).toInt() == renamed.GroupID)
            grid->item(row, GroupNameCol)->setText(answer);
}

void TDefGroupsFrm::NewGroupActionExecute()
{
    const QString answer = InputText(NameTitle, QString(), ui->NewGroupAction->text(), GroupNameLength);
    if (answer.isEmpty())
        return;
    TGroups group;
    group.GroupName = answer;
    if (!group.Insert()) {
        refusedName(group.LastSqlState, answer, 0);
        return;
    }
    QTableWidget *grid = ui->AdvGridListGroups;
    {
        Busy busy(m_loading);
        // An empty grid keeps a blank row, which is filled instead of adding one. For example, a
        // grid holding only that blank row has rowCount 1, and row 0 receives the new group.
        if (!GroupGrid::isEmpty(grid))
            grid->insertRow(grid->rowCount());
        const int row = grid->rowCount() - 1;
        // cells is indexed by the column constants themselves, so FixedCol, GroupNameCol and
        // GroupIDCol must be 0, 1 and 2 in that order.
        const QString cells[] = {QString(), answer, QString::number(group.GroupID)};
        for (int c : {int(GroupGrid::FixedCol), int(GroupNameCol), int(GroupIDCol)}) {
            auto *item = new QTableWidgetItem(cells[c]);
            // The cells are read-only; names change only through the InputText prompt.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid->setItem(row, c, item);
        }
    }
    log(LogAdded, answer);
    // The row is found again by id because a sortable grid may have moved it. Selecting it reads
    // the new group's empty members and rights.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (GroupGrid::text(grid, row, GroupIDCol).toInt() == group.GroupID)
            return selectGroupRow(row);
}

void TDefGroupsFrm::DelGroupActionExecute()
{
    if (!hasGroup())
        return;
    ShowMsg(DeleteQuestion, MsgOkCancel, IconQuestion);
    // ShowMsg leaves its answer in the shared DlgResult; only 1 goes on.
    if (DlgResult != 1)
        return;
    TGroups group;
    group.GroupID = tmpGroup.GroupID;
    if (!group.Delete()) {
        // Every failure of Delete shows this message, which blames data still tied to the group.
        ShowMsg(QStringLiteral("به دلیل وجود اطلاعات در مورد این گروه مجاز به حذف نمیباشید."), MsgOkOnly, IconError);
        return;
    }
    QTableWidget *grid = ui->AdvGridListGroups;
    int next = 0;
    {
        Busy busy(m_loading);
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (GroupGrid::text(grid, row, GroupIDCol).toInt() == group.GroupID) {
                // The last row is blanked rather than removed, so the grid keeps its blank row.
                // Otherwise the row at the same place is chosen next, or the last one: five rows,
                // row 4 deleted, leaves rowCount 4 and next = min(4, 3) = 3.
                if (grid->rowCount() < 2) {
                    GroupGrid::emptyRow(grid, row);
                } else {
                    grid->removeRow(row);
                    next = std::min(row, grid->rowCount() - 1);
                }
                break;
            }
        }
    }
    // Selecting the next row reads its members and rights, because its id differs from the deleted
    // one.
    selectGroupRow(next);
}

// ---- members ------------------------------------------------------------------

TFacilitiesListFrm *TDefGroupsFrm::picker()
{
    // Made on first use and kept. The same picker serves both the member list and the facility
    // list, loaded afresh before each exec.
    if (!m_facilitiesList)
        m_facilitiesList = new TFacilitiesListFrm(this);
    return m_facilitiesList;
}

void TDefGroupsFrm::AddUserActionExecute()
{
    // Asked before the picker opens, so a change certain to be refused asks nothing. Each insert
    // below is judged again.
    if (!hasGroup() || !mayChange(tmpGroup.GroupID, false))
        return;
    TFacilitiesListFrm *list = picker();
    list->LoadUsers(tmpGroup.GroupID);
    list->setWindowTitle(QStringLiteral("لیست كاربران"));
    list->exec();
    if (DlgResult != 1)
        return;
    for (const QString &pid : list->CheckedIDs()) {
        tmpGroup.Persons.GroupID = tmpGroup.GroupID;
        tmpGroup.Persons.Pid = pid;
        // Each chosen person is a separate guarded insert, judged on the acting user's rights at
        // that moment.
        const int verdict = tmpGroup.Persons.GuardedInsert(actor());
        if (verdict == VerdictDone) {
            log(LogAdded, QString::number(tmpGroup.GroupID) + QStringLiteral(" | افزودن كاربر ") + pid);
        } else if (verdict != VerdictFailed) {
            // Judged on the rights he holds now: the rest would be refused alike.
            LoadGroupUsers();
            judged(verdict, Subject::Members, tmpGroup.Persons.LastSqlState);
            return;
        }
    }
    LoadGroupUsers();
}

void TDefGroupsFrm::DelUserActionExecute()
{
    QTableWidget *grid = ui->AdvGridListUsers;
    if (!hasGroup() || GroupGrid::isEmpty(grid))
        return;
    if (!mayChange(tmpGroup.GroupID, false))
        return;
    // The row is taken before the question, since the dialog could move the focus.
    const int row = grid->currentRow() >= 0 ? grid->currentRow() : 0;
    ShowMsg(DeleteQuestion, MsgOkCancel, IconQuestion);
    if (DlgResult != 1)
        return;
    tmpGroup.Persons.GroupID = tmpGroup.GroupID;
    // TblKey picks out the membership row itself, not the person.
    tmpGroup.Persons.TblKey = GroupGrid::text(grid, row, TblKeyCol).toInt();
    if (!judged(tmpGroup.Persons.GuardedDeleteByKey(actor()), Subject::Members, tmpGroup.Persons.LastSqlState))
        return;
    log(LogDeleted, QString::number(tmpGroup.GroupID) + QStringLiteral(" | حذف كاربر: ") + GroupGrid::text(grid, row, FirstNameCol)
                        + QStringLiteral(" ") + GroupGrid::text(grid, row, LastNameCol));
    // On success the row is dropped locally instead of reading the grid again; the last row is
    // blanked, as for groups.
    if (grid->rowCount() < 2)
        GroupGrid::emptyRow(grid, 0);
    else
        grid->removeRow(row);
}

void TDefGroupsFrm::DelAllUserSBtnClick()
{
    if (!hasGroup() || !mayChange(tmpGroup.GroupID, false))
        return;
    ShowMsg(QStringLiteral("آیا همه كاربران این گروه حذف گردند؟"), MsgOkCancel, IconQuestion);
    if (DlgResult != 1)
        return;
    tmpGroup.Persons.GroupID = tmpGroup.GroupID;
    // Members are read again only when the server accepted the removal.
    if (judged(tmpGroup.Persons.GuardedDeleteByGroup(actor()), Subject::Members, tmpGroup.Persons.LastSqlState))
        LoadGroupUsers();
}

// ---- rights -------------------------------------------------------------------

void TDefGroupsFrm::AddPermissionActionExecute()
{
    if (!hasGroup())
        return;
    TFacilitiesListFrm *list = picker();
    list->LoadPermissions(tmpGroup.GroupID);
    list->setWindowTitle(QStringLiteral("لیست امكانات و مجوزها"));
    list->exec();
    if (DlgResult != 1)
        return;
    // A row gives nothing yet, but only a facility the user holds some right
    // on is one he could give anything on: those are listed together.
    const QStringList ids = list->CheckedIDs();
    const QStringList names = list->CheckedNames();
    QStringList refused;
    // ids and names come from the same picker in the same order, so index i names facility ids[i].
    // names.value(i) gives an empty name if the lists differ in length.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        tmpGroup.Permissions.GroupID = tmpGroup.GroupID;
        tmpGroup.Permissions.FacilityID = ids.at(i).toInt();
        const int verdict = tmpGroup.Permissions.GuardedInsert(actor());
        if (verdict == VerdictDone) {
            log(LogAdded, QString::number(tmpGroup.GroupID) + QStringLiteral(" | افزودن مجوز ") + ids.at(i));
        } else if (verdict == VerdictNotHeld) {
            // Facilities the user holds no right on are gathered and reported in one message after
            // the loop, and the loop carries on.
            refused << names.value(i);
        } else if (verdict != VerdictFailed) {
            // The protected group, or his rights gone: the rest would be refused alike.
            LoadGroupPermissions();
            judged(verdict, Subject::Rights, tmpGroup.Permissions.LastSqlState);
            return;
        }
    }
    // Rights are read once at the end, so every facility added is shown before any message.
    LoadGroupPermissions();
    if (!refused.isEmpty())
        ShowMsg(NotHeldFacilitiesText.arg(refused.join(QStringLiteral("، "))), MsgOkOnly, IconError);
}

void TDefGroupsFrm::DelPermissionActionExecute()
{
    QTableWidget *grid = ui->AdvGridListPermissions;
    if (!hasGroup() || GroupGrid::isEmpty(grid))
        return;
    // The protected group is refused before any database call.
    if (isProtected()) {
        ShowMsg(QStringLiteral("مجاز به حذف امكانات این گروه نمیباشید."), MsgOkOnly, IconError);
        return;
    }
    const int row = grid->currentRow() >= 0 ? grid->currentRow() : 0;
    const QString facility = GroupGrid::text(grid, row, FacilityIDCol);
    // A pre-check with the facility, so a removal sure to be refused asks no question.
    if (!mayChangeRights(facility.toInt(), 0, false))
        return;
    ShowMsg(DeleteQuestion, MsgOkCancel, IconQuestion);
    if (DlgResult != 1)
        return;
    tmpGroup.Permissions.GroupID = tmpGroup.GroupID;
    tmpGroup.Permissions.FacilityID = facility.toInt();
    if (!judged(tmpGroup.Permissions.GuardedDelete(actor()), Subject::Rights, tmpGroup.Permissions.LastSqlState))
        return;
    log(LogDeleted, QString::number(tmpGroup.GroupID) + QStringLiteral(" | حذف مجوز ") + facility);
    // Busy keeps PermissionChanged from acting on cells that emptyRow or removeRow touch.
    Busy busy(m_loading);
    if (grid->rowCount() < 2)
        GroupGrid::emptyRow(grid, 0);
    else
        grid->removeRow(row);
}

void TDefGroupsFrm::DelAllFacilitiesSBtnClick()
{
    if (!hasGroup())
        return;
    if (isProtected()) {
        ShowMsg(QStringLiteral("مجاز به حذف مجوزهای این گروه نمیباشید."), MsgOkOnly, IconError);
        return;
    }
    // Facility 0 asks about the group as a whole.
    if (!mayChangeRights(0, 0, false))
        return;
    ShowMsg(QStringLiteral("آیا همه مجوزهای این گروه حذف گردند؟"), MsgOkCancel, IconQuestion);
    if (DlgResult != 1)
        return;
    tmpGroup.Permissions.GroupID = tmpGroup.GroupID;
    // The grid is read again only when the server accepted the removal.
    if (judged(tmpGroup.Permissions.GuardedDeleteByGroup(actor()), Subject::Rights, tmpGroup.Permissions.LastSqlState))
        LoadGroupPermissions();
}

void TDefGroupsFrm::PermissionChanged(int row, int column)
{
    if (m_loading || !isKindColumn(column))
        return;
    QTableWidget *grid = ui->AdvGridListPermissions;
    QTableWidgetItem *box = grid->item(row, column);
    if (!GroupGrid::hasCheckBox(box))
        return;
    // status is the box's new state after the click; putBack restores the state it had before.
    const bool status = box->checkState() == Qt::Checked;
    const auto putBack = [&] {
        // Restored under Busy so that restoring the box does not re-enter this handler.
        Busy busy(m_loading);
        box->setCheckState(status ? Qt::Unchecked : Qt::Checked);
    };
    if (!m_canEditRights || !hasGroup()) {
        putBack();
        return;
    }
    const int facility = GroupGrid::text(grid, row, FacilityIDCol).toInt();
    // The kind number equals the field's index in PermissionColumns: column 2 gives kind 1,
    // "Reading".
    const int kind = column - 1;
    // Only the kind clicked is sent: the other boxes of the row may show what
    // another administrator has changed since.
    TGroupsPermissions &rights = tmpGroup.Permissions;
    rights.GroupID = tmpGroup.GroupID;
    rights.FacilityID = facility;
    const int verdict = rights.GuardedUpdateKind(actor(), kind, status);
    if (verdict != VerdictDone) {
        putBack(); // before the message covers the grid
        judged(verdict, Subject::Rights, rights.LastSqlState);
        return;
    }
    log(LogChanged, QString::number(tmpGroup.GroupID) + QStringLiteral(" | تغییر مجوز ") + KindTexts[column - ReadingCol]
                        + QString::number(facility));
    // The row is read back from the database, so all five boxes show what is stored, including
    // other kinds changed elsewhere.
    showStoredRow(row);
}

void TDefGroupsFrm::showStoredRow(int row)
{
    QTableWidget *grid = ui->AdvGridListPermissions;
    TGroupsPermissions stored;
    stored.GroupID = tmpGroup.GroupID;
    stored.FacilityID = GroupGrid::text(grid, row, FacilityIDCol).toInt();
    // If the row cannot be read, the boxes keep what the click left.
    if (!stored.Load())
        return;
    // Under Busy, so setting the boxes does not call PermissionChanged.
    Busy busy(m_loading);
    for (int c = ReadingCol; c <= PrintingCol; ++c)
        if (GroupGrid::hasCheckBox(grid->item(row, c)))
            grid->item(row, c)->setCheckState(flagOf(stored, c) ? Qt::Checked : Qt::Unchecked);
}

void TDefGroupsFrm::PermissionHeaderClicked(int column)
{
    if (!isKindColumn(column) || !m_canEditRights || !hasGroup())
        return;
    // The column is stored on the menu for SetWholeColumn, since the menu's actions carry no
    // argument.
    PopupMenu2->setProperty("tag", column);
    PopupMenu2->popup(QCursor::pos());
}

void TDefGroupsFrm::SetWholeColumn(bool status)
{
    // The rights are checked again because the menu's actions run later than the header click.
    const int column = PopupMenu2->property("tag").toInt();
    if (!isKindColumn(column) || !m_canEditRights || !hasGroup())
        return;
    QTableWidget *grid = ui->AdvGridListPermissions;
    {
        // Every box in the column is set first, under Busy, and the whole column is then sent in
        // one call.
        Busy busy(m_loading);
        for (int row = 0; row < grid->rowCount(); ++row)
            if (GroupGrid::hasCheckBox(grid->item(row, column)))
                grid->item(row, column)->setCheckState(status ? Qt::Checked : Qt::Unchecked);
    }
    tmpGroup.Permissions.GroupID = tmpGroup.GroupID;
    const int verdict = tmpGroup.Permissions.GuardedUpdateAll(actor(), column - 1, status);
    // When refused, the grid is read again so it shows what is stored, then the reason is shown.
    if (verdict != VerdictDone) {
        LoadGroupPermissions();
        judged(verdict, Subject::Rights, tmpGroup.Permissions.LastSqlState);
    }
}

void TDefGroupsFrm::TransferToItemClick()
{
    // With copy set, a verdict of 1 for the protected group still passes: copying its rights out
    // does not change its members.
    if (!hasGroup() || !mayChange(tmpGroup.GroupID, true))
        return;
    if (!m_selectGroup)
        m_selectGroup = new TSelectGroupFrm(this);
    m_selectGroup->exec();
    if (DlgResult != 1)
        return;
    // The chosen group's code is left in the shared SearchValue by the selection dialog.
    const int target = SearchValue.CodeVal.toInt();
    tmpGroup.Permissions.GroupID = tmpGroup.GroupID;
    if (!judged(tmpGroup.Permissions.GuardedCopyTo(actor(), target), Subject::Rights, tmpGroup.Permissions.LastSqlState))
        LoadGroupPermissions();
}

// ---- window -------------------------------------------------------------------

void TDefGroupsFrm::showEvent(QShowEvent *event)
{
    // Only shows the application itself makes read and log. A spontaneous show, such as restoring
    // a minimised window, does neither.
    if (!event->spontaneous())
        LoadGroups(true);
    QWidget::showEvent(event);
}

void TDefGroupsFrm::changeEvent(QEvent *event)
{
    // The application style is copied each time the window becomes active, so style changes made
    // elsewhere appear.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        AdvFormStyler1.CopyFrom(AppStyler());
    QWidget::changeEvent(event);
}

void TDefGroupsFrm::log(int action, const QString &text)
{
    // Nothing is logged without system parameters and a signed-in user.
    if (SysParams && CurUser)
        SysParams->Logging(CurUser->Pid, LogWindow, action, text);
}

void TDefGroupsFrm::failed()
{
    ShowMsg(SaveFailedText, MsgOkOnly, IconError);
}

// Nobody gives himself rights through a group: its members change, and its
// rights are copied elsewhere, only by someone who holds every right it
// holds; the protected group's members change only by one of them. The
// database judges by the rights stored now, not those read at sign-in.
bool TDefGroupsFrm::mayChange(int groupId, bool copy)
{
    TGroupsPersons members;
    members.GroupID = groupId;
    const int verdict = members.MayChange(actor());
    // 0 allows the change, 1 is the protected-group case, and a negative value is a failed check;
    // any other value means the group holds rights the user lacks.
    if (verdict == 0 || (copy && verdict == 1))
        return true;
    if (verdict < 0)
        failed();
    else if (verdict == 1)
        ShowMsg(ProtectedMembersText, MsgOkOnly, IconError);
    else
        ShowMsg(copy ? NotWithinRightsCopyText : NotWithinRightsText, MsgOkOnly, IconError);
    return false;
}

int TDefGroupsFrm::actor() const
{
    // 0 when no user is signed in.
    return CurUser ? CurUser->Pid : 0;
}

// Asked before a command that first asks a question or opens a picker,
// so that a change sure to be refused asks nothing: nobody gives a right he
// does not hold, and the protected group's rights change only by its
// members (see TGroupsPermissions::MayChange for the arguments). The change
// itself is judged again where it is made.
bool TDefGroupsFrm::mayChangeRights(int facility, int kind, bool status)
{
    // Only the group and facility are set on a fresh object, so tmpGroup.Permissions is left
    // untouched.
    TGroupsPermissions change;
    change.GroupID = tmpGroup.GroupID;
    change.FacilityID = facility;
    // No SQL state is passed; an unknown verdict shows the save-failed message, or the lock-out
    // message only when the state is LockOutState.
    return judged(change.MayChange(actor(), kind, status), Subject::Rights, QString());
}

bool TDefGroupsFrm::judged(int verdict, Subject subject, const QString &sqlState)
{
    const bool members = subject == Subject::Members;
    // Only VerdictDone returns true. Every other verdict shows exactly one message, or leads to
    // rightsGone, and returns false.
    switch (verdict) {
    case VerdictDone:
        return true;
    case VerdictProtected:
        ShowMsg(members ? ProtectedMembersText : ProtectedRightsText, MsgOkOnly, IconError);
        break;
    case VerdictNotHeld:
        ShowMsg(members ? NotWithinRightsText : NotHeldText, MsgOkOnly, IconError);
        break;
    case VerdictSourceNotHeld:
        ShowMsg(NotWithinRightsCopyText, MsgOkOnly, IconError);
        break;
    case VerdictRightGone:
        rightsGone();
        break;
    default:
        // LockOutState means the change would leave the protected group without an active member,
        // or without its administrative rights, depending on the subject.
        if (sqlState == LockOutState)
            ShowMsg(members ? LockOutText : KeepsRightsText, MsgOkOnly, IconError);
        else
            failed();
    }
    return false;
}

// His rights as they are now decide what the window offers; without the
// members' read right he may no longer see it.
void TDefGroupsFrm::rightsGone()
{
    // The window closes when no user is signed in or the members' read right is gone. Otherwise
    // the actions are re-enabled from the rights and the groups are read again.
    RightsNow::refused();
    if (!CurUser || !CurUser->UserUtils.DefGroupsUser.pRead) {
        close();
        return;
    }
    ApplyRights();
    // The group shown before stays selected if it is still listed, and reload reads its members
    // and rights again.
    LoadGroups(false); // keeps the group shown, and reads its rows again
}

bool TDefGroupsFrm::isProtected() const
{
    // False when no group is chosen, whatever ProtectedGroupID returns.
    return hasGroup() && tmpGroup.GroupID == TGroups::ProtectedGroupID();
}

// A name the database refused: taken, or not one a name may be. The server
// alone judges which names are the same (letter case, look-alike letters,
// invisible marks); the message names the group that holds it.
void TDefGroupsFrm::refusedName(const QString &sqlState, const QString &name, int ownId)
{
    // TakenState: the message names the group holding the name as the server reports it, falling
    // back to the trimmed typed name. ownId is 0 for a new group.
    if (sqlState == TakenState) {
        TGroups asked;
        asked.GroupID = ownId;
        const QString holder = asked.NameHolder(name).trimmed();
        ShowMsg(NameTakenText.arg(holder.isEmpty() ? name.trimmed() : holder), MsgOkOnly, IconError);
    }
    else if (sqlState == NameRefusedState)
        ShowMsg(NameRefusedText, MsgOkOnly, IconError);
}

