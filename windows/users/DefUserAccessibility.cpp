/*
 * Fills two extension grids for the user picked in the combo box and moves ticked rows between
 * them through guarded server calls. Picking a user reads the granted grid, keyed by grant key,
 * and then the available grid, keyed by extension id. Each command collects the ticked keys of one
 * grid, cuts them into pieces with splitKeyList and hands them to sendInPieces, which logs each
 * piece, stops at the first piece that fails and always reads both grids again. The commands
 * follow the signed-in user's DefUser rights, set at creation and again when a piece finds a right
 * gone.
 */
#include "DefUserAccessibility.h"
#include "RightsNow.h"
#include "ui_DefUserAccessibility.h"

#include "General.h"
#include "shared/GridTools.h"
#include "MsgKinds.h"
#include "StoredProc.h"
#include "UnitExtension.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QHeaderView>
#include <QSignalBlocker>

namespace {

// Window number under which every entry of this window is logged; the users window logs under the
// same number.
constexpr int LogWindow = 101;
const QString NothingTickedText = QStringLiteral("لطفاً یک یا چند مورد را انتخاب نمایید.");
const QString FailedText = QStringLiteral("خطا در ثبت اطلاعات.");
const QString GrantedLogText = QStringLiteral("افزودن دسترسی به داخلیهای ");
// The stored wording of this entry says "cities"; reports search for it as it is.
const QString WithdrawnLogText = QStringLiteral("حذف دسترسی به شهرهای ");
// A log entry is built as the action text, then the piece exactly as sent, then this text, then
// the person id.
const QString ForUserText = QStringLiteral(" برای کاربر ");

// Cells that can be selected but neither edited nor ticked; the placeholder row is made only of
// these, which keeps it out of tickedKeys and headerClicked.
QTableWidgetItem *plainCell(const QString &text = QString())
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Both grids share this layout: the name column stretches, the key column stays hidden, and clicks
// on the header reach headerClicked.
void setupGrid(QTableWidget *grid, const QString &nameHeader)
{
    grid->setColumnCount(TDefUserAccessibilityFrm::ColumnCount);
    grid->setHorizontalHeaderLabels({QString(), QString(), nameHeader, QString()});
    grid->verticalHeader()->hide();
    grid->setItemDelegateForColumn(TDefUserAccessibilityFrm::ColCheck, new CenteredCheckDelegate(grid));
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setMinimumSectionSize(12);
    grid->horizontalHeader()->setSectionResizeMode(TDefUserAccessibilityFrm::ColName, QHeaderView::Stretch);
    grid->setColumnHidden(TDefUserAccessibilityFrm::ColKey, true);
}

} // namespace

TDefUserAccessibilityFrm::TDefUserAccessibilityFrm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TDefUserAccessibilityFrm>())
{
    ui->setupUi(this);
    setModal(true);
    setupGrid(ui->AdvGridExtenssions, QStringLiteral("شماره و نام داخلی"));
    setupGrid(ui->AdvGridPersonExts, QStringLiteral("شماره و نام داخلی قابل دسترس"));
    // Only the available grid gets a search box.
    new GridSearch(ui->AdvGridExtenssions, ui->AdvGridExtenssionsSearch);
    // The lambda captures its grid, so one handler serves both headers.
    for (QTableWidget *grid : {ui->AdvGridExtenssions, ui->AdvGridPersonExts})
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, grid](int column) { headerClicked(grid, column); });

    if (ImageModule) {
        ui->AddExtenssionAction->setIcon(ImageModule->ImageList_Small.Icon(16));
        ui->DelExtenssionAction->setIcon(ImageModule->ImageList_Small.Icon(18));
    }
    ui->AddExtenssionBtn->setDefaultAction(ui->AddExtenssionAction);
    ui->DelExtenssionBtn->setDefaultAction(ui->DelExtenssionAction);
    connect(ui->AddExtenssionAction, &QAction::triggered, this, &TDefUserAccessibilityFrm::AddExtenssionActionExecute);
    connect(ui->DelExtenssionAction, &QAction::triggered, this, &TDefUserAccessibilityFrm::DelExtenssionActionExecute);
    // activated fires only on a choice made by the user, so the programmatic clear and reset in
    // LoadUsers never load a grid.
    connect(ui->cbUsers, &QComboBox::activated, this, &TDefUserAccessibilityFrm::userChosen);

    AdvFormStyler1.CopyFrom(AppStyler());
    // LoadUsers leaves nobody chosen, so both grids stay empty until a user is picked.
    LoadUsers();
    applyRights();
}

void TDefUserAccessibilityFrm::applyRights()
{
    // Without a signed-in user a default-constructed TPermission decides. Adding needs the modify
    // right and removing needs the delete right of DefUser.
    const TPermission rights = CurUser ? CurUser->UserUtils.DefUser : TPermission{};
    ui->AddExtenssionAction->setEnabled(rights.pModify);
    ui->DelExtenssionAction->setEnabled(rights.pDelete);
}

TDefUserAccessibilityFrm::~TDefUserAccessibilityFrm() = default;

QComboBox *TDefUserAccessibilityFrm::users() const
{
    return ui->cbUsers;
}

QTableWidget *TDefUserAccessibilityFrm::availableGrid() const
{
    return ui->AdvGridExtenssions;
}

QTableWidget *TDefUserAccessibilityFrm::grantedGrid() const
{
    return ui->AdvGridPersonExts;
}

int TDefUserAccessibilityFrm::chosenPid() const
{
    // With no row chosen, currentData holds no usable value, so the guard returns 0 instead.
    return ui->cbUsers->currentIndex() < 0 ? 0 : ui->cbUsers->currentData().toInt();
}

void TDefUserAccessibilityFrm::LoadUsers()
{
    // The blocker keeps clear and addItem from emitting the box's signals while the list is
    // rebuilt.
    const QSignalBlocker block(ui->cbUsers);
    ui->cbUsers->clear();
    TUsers users;
    // Users are read with status 1, the tag the users window gives its active filter; each item's
    // data is the person id.
    for (auto set = users.GetAll(1); !set->eof(); set->next())
        ui->cbUsers->addItem(set->text(QStringLiteral("FirstName")) + u' ' + set->text(QStringLiteral("LastName")),
                             set->value(QStringLiteral("Pid")).toInt());
    // Index -1 leaves nobody chosen, so chosenPid stays 0 until a user is picked.
    ui->cbUsers->setCurrentIndex(-1);
}

void TDefUserAccessibilityFrm::userChosen(int index)
{
    if (index >= 0)
        LoadUserExtensions(ui->cbUsers->itemData(index).toInt());
}

void TDefUserAccessibilityFrm::LoadUserExtensions(int Pid)
{
    TExtensionPermissions perms;
    perms.Pid = Pid;
    // Granted rows carry their grant key, which the remove command sends.
    fillGrid(ui->AdvGridPersonExts, perms.Load(), QStringLiteral("TblKey"));
    // The available list is read after the granted one, for the same person id, so the two grids
    // always show the same user.
    LoadAvailableExtensions(Pid);
}

void TDefUserAccessibilityFrm::LoadAvailableExtensions(int Pid)
{
    TExtensionPermissions perms;
    perms.Pid = Pid;
    // Available rows carry the extension id, which the add command sends.
    fillGrid(ui->AdvGridExtenssions, perms.LoadNotUses(), QStringLiteral("ExtensionID"));
}

void TDefUserAccessibilityFrm::fillGrid(QTableWidget *grid, std::unique_ptr<StoredProc> set, const QString &keyColumn)
{
    // Every earlier row is dropped before the set is walked.
    grid->clearContents();
    grid->setRowCount(0);
    int row = 0;
    for (; !set->eof(); set->next(), ++row) {
        grid->insertRow(row);
        grid->setItem(row, ColFixed, plainCell());
        auto *box = new QTableWidgetItem;
        box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        box->setCheckState(Qt::Unchecked);
        grid->setItem(row, ColCheck, box);
        QTableWidgetItem *name = plainCell(set->text(QStringLiteral("ExtensionName")));
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        grid->setItem(row, ColName, name);
        grid->setItem(row, ColKey, plainCell(set->text(keyColumn)));
    }
    // An empty set still shows one row of plain cells, with no check box and an empty key.
    if (row == 0) {
        grid->setRowCount(1);
        for (int c = 0; c < ColumnCount; ++c)
            grid->setItem(0, c, plainCell());
    }
    grid->setColumnHidden(ColKey, true);
    // Widths are fixed after resizing to contents, so the narrow fixed and check columns do not
    // grow with their contents.
    grid->resizeColumnsToContents();
    grid->setColumnWidth(ColFixed, 12);
    grid->setColumnWidth(ColCheck, 32);
}

void TDefUserAccessibilityFrm::headerClicked(QTableWidget *grid, int column)
{
    // Only the check column's header acts, and only when the grid has rows.
    if (column != ColCheck || grid->rowCount() == 0)
        return;
    const QTableWidgetItem *first = grid->item(0, ColCheck);
    // The first row decides the new state: when it is ticked every box is cleared, otherwise every
    // box is ticked. The placeholder row has no checkable box, so the loop then changes nothing.
    const Qt::CheckState state = first && (first->flags() & Qt::ItemIsUserCheckable) && first->checkState() == Qt::Checked
        ? Qt::Unchecked
        : Qt::Checked;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QTableWidgetItem *box = grid->item(row, ColCheck);
        if (box && (box->flags() & Qt::ItemIsUserCheckable))
            box->setCheckState(state);
    }
}

QStringList TDefUserAccessibilityFrm::tickedKeys(const QTableWidget *grid) const
{
    QStringList keys;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem *box = grid->item(row, ColCheck);
        const QTableWidgetItem *key = grid->item(row, ColKey);
        // A row counts only when its box is checkable and ticked and its key is not empty, which
        // leaves out the placeholder row.
        if (box && (box->flags() & Qt::ItemIsUserCheckable) && box->checkState() == Qt::Checked && key
            && !key->text().isEmpty())
            keys << key->text();
    }
    return keys;
}

QStringList TDefUserAccessibilityFrm::splitKeyList(const QStringList &keys, int maxLength)
{
    QStringList pieces;
    QString piece;
    for (const QString &key : keys) {
        const QString item = key + u',';
        // A piece is closed before an item that would take it past maxLength. With keys 12, 345
        // and 6 and a maximum of 8, the first two items make 7 characters and the third would make
        // 9, so the pieces are "12,345," and "6,". The empty check means each piece takes at least
        // one item.
        if (!piece.isEmpty() && piece.length() + item.length() > maxLength) {
            pieces << piece;
            piece.clear();
        }
        piece += item;
    }
    // The last open piece is kept as well; an empty key list gives no pieces.
    if (!piece.isEmpty())
        pieces << piece;
    return pieces;
}

namespace {
// The signed-in person id, or 0 when nobody is signed in, handed to the guarded calls that judge
// each piece.
int actor()
{
    return CurUser ? CurUser->Pid : 0;
}
} // namespace

template <typename Send>
bool TDefUserAccessibilityFrm::sendInPieces(const QStringList &keys, int maxLength, int logAction,
                                            const QString &logText, Send send)
{
    // The person id is read once and used for every piece, every log entry and the final reload.
    const int pid = chosenPid();
    for (const QString &piece : splitKeyList(keys, maxLength)) {
        // A fresh TExtensionPermissions per piece carries only the person id; the lambda decides
        // between insert and delete.
        TExtensionPermissions perms;
        perms.Pid = pid;
        const int verdict = send(perms, piece);
        // Pieces sent before a failure stay stored and logged; the remaining pieces are not sent.
        if (verdict != VerdictDone) {
            if (verdict == VerdictRightGone) {
                // A right taken away since sign-in: RightsNow::refused runs first, and applyRights
                // then sets the commands from CurUser's rights.
                RightsNow::refused();
                applyRights();
            } else {
                ShowMsg(FailedText, MsgOkOnly, IconError);
            }
            // Both grids are read again, so they show what is stored after the partial change.
            LoadUserExtensions(pid);
            return false;
        }
        // A piece is logged only once its verdict is VerdictDone, and with the exact text that was
        // sent.
        if (SysParams && CurUser)
            SysParams->Logging(CurUser->Pid, LogWindow, logAction, logText + piece + ForUserText + QString::number(pid));
    }
    LoadUserExtensions(pid);
    return true;
}

void TDefUserAccessibilityFrm::AddExtenssionActionExecute()
{
    const QStringList keys = tickedKeys(ui->AdvGridExtenssions);
    if (keys.isEmpty()) {
        ShowMsg(NothingTickedText, MsgOkOnly, IconStop);
        return;
    }
    // Ticked available rows go as extension ids in pieces of at most MaxExtensionIdsText
    // characters, logged with action 3.
    sendInPieces(keys, MaxExtensionIdsText, 3, GrantedLogText,
                 [](TExtensionPermissions &perms, const QString &piece) { return perms.GuardedInsert(actor(), piece); });
}

void TDefUserAccessibilityFrm::DelExtenssionActionExecute()
{
    const QStringList keys = tickedKeys(ui->AdvGridPersonExts);
    if (keys.isEmpty()) {
        ShowMsg(NothingTickedText, MsgOkOnly, IconStop);
        return;
    }
    // Ticked granted rows go as grant keys in pieces of at most MaxTblKeysText characters, logged
    // with action 5.
    sendInPieces(keys, MaxTblKeysText, 5, WithdrawnLogText,
                 [](TExtensionPermissions &perms, const QString &piece) { return perms.GuardedDelete(actor(), piece); });
}
