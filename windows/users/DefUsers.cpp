/*
 * Lists the users of one account status in a sortable grid and edits one user in the fields below,
 * in view, edit or new mode. ListLoad reads the list off the interface thread, and fillList then
 * selects the first row. Each change of row makes ShowUser read that user from the database into
 * tmpUser and the fields. Saving, deleting and resetting a password go through Guarded calls whose
 * verdicts decide the message; the grid is then patched in place with its signals blocked.
 * m_viewing, m_userLoaded and the visible commands decide in updateCommands what can be clicked.
 */
#include "DefUsers.h"
#include "ui_DefUsers.h"

#include "General.h"
#include "ListLoad.h"
#include "shared/GridTools.h"
#include "MsgKinds.h"
#include "ResetPassword.h"
#include "RightsNow.h"
#include "StoredProc.h"
#include "UnitSysParams.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>

namespace {

// The same window number the extension-access window logs under; the action number varies with
// each operation.
constexpr int LogWindow = 101;
// The account id that the delete command refuses outright, compared exactly against the stored
// user id.
const QString Administrator = QStringLiteral("Administrator");
const QString SaveFailedText = QStringLiteral("خطا در ثبت اطلاعات كاربر.");
const QString UserIdTakenText = QStringLiteral("شناسه كاربری «%1» قبلا ثبت شده است؛ شناسه دیگری انتخاب نمایید.");
const QString LastAdminText =
    QStringLiteral("این كاربر تنها عضو فعال گروه «مدیر سیستم» است و غیرفعال یا حذف نمیگردد.");
const QString OwnAccountText = QStringLiteral("مجاز به غیرفعال كردن حساب كاربری خود نمیباشید.");
const QString ProtectedAccountText = QStringLiteral(
    "این كاربر عضو گروه «مدیر سیستم» است؛ كلمه رمز، شناسه، فعال بودن و حذف او را تنها اعضای همین گروه تغییر میدهند.");
const QString UserIdRefusedText = QStringLiteral(
    "شناسه كاربری تنها از حروف فارسی یا لاتین، ارقام، فاصله، نیم‌فاصله و نشانه‌های . _ - @ ( ) ساخته میشود و حروف "
    "فارسی و لاتین در یك كلمه با هم نمیآیند؛ شناسه دیگری وارد نمایید.");
const QString RicherAccountText = QStringLiteral(
    "این كاربر از راه گروههایش مجوزهایی دارد كه شما ندارید؛ مجاز به تغییر كلمه رمز، شناسه، فعال بودن یا حذف او نمیباشید.");
const QString StaleText = QStringLiteral(
    "اطلاعات این كاربر پس از نمایش، از جای دیگری تغییر كرده است و ثبت نشد. اطلاعات تازه نمایش داده شد؛ در صورت نیاز دوباره ویرایش نمایید.");

// The message for a save the database refused, by its SQLSTATE.
QString saveFailedText(const TUsers &user)
{
    // Only these four SQLSTATEs get a text of their own; any other failure gets the general save
    // message. The taken-id text shows the id trimmed.
    if (user.LastSqlState == TakenState)
        return UserIdTakenText.arg(user.UserID.trimmed());
    if (user.LastSqlState == LockOutState)
        return LastAdminText;
    if (user.LastSqlState == StaleState)
        return StaleText;
    if (user.LastSqlState == NameRefusedState)
        return UserIdRefusedText;
    return SaveFailedText;
}
// An inactive user's row: light red under dark text of its own, so that it
// reads the same in every theme.
const QColor InactiveColour(250, 211, 211);
const QColor InactiveTextColour(Qt::black);

// Status 0 titles the inactive list and 1 the active list; any other value, such as the filter's
// 2, titles the list of all users.
QString listTitle(unsigned short status)
{
    switch (status) {
    case 0:
        return QStringLiteral("لیست كاربران غیرفعال سیستم");
    case 1:
        return QStringLiteral("لیست كاربران فعال سیستم");
    default:
        return QStringLiteral("لیست كلیه كاربران سیستم");
    }
}
const QString CountText = QStringLiteral("     تعداد: ");

// Nothing is logged without system parameters or a signed-in user.
void logEntry(int action, const QString &text)
{
    if (SysParams && CurUser)
        SysParams->Logging(CurUser->Pid, LogWindow, action, text);
}

// The log text of a user is its person id, a bar and its user id, so person 12 with user id op1
// gives "12 | op1".
QString textA(const TUsers &user)
{
    return QString::number(user.Pid) + QStringLiteral(" | ") + user.UserID;
}

// Grid cells keep the default item flags; only the alignment varies.
QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment = Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    return item;
}

} // namespace

TDefUsersFrm::TDefUsersFrm(QWidget *parent) : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TDefUsersFrm>())
{
    ui->setupUi(this);
    // The password group is shown only while a new user is being entered.
    ui->gbPassword->hide();
    m_lists = new ListLoad(this);

    QTableWidget *g = ui->AdvGridList;
    g->setColumnCount(ColumnCount);
    g->setHorizontalHeaderLabels({QString(), QStringLiteral("شناسه كاربری"), QStringLiteral("نام"),
                                  QStringLiteral("نام خانوادگی"), QStringLiteral("جنسيت"), QStringLiteral("رايانامه"),
                                  QStringLiteral("تلفن تماس"), QStringLiteral("Pid")});
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSortIndicatorShown(true);
    g->horizontalHeader()->setSectionsClickable(true);
    g->horizontalHeader()->setStretchLastSection(false);
    g->horizontalHeader()->setMinimumSectionSize(12);
    g->horizontalHeader()->setSectionResizeMode(ColEMail, QHeaderView::Stretch);
    g->setColumnHidden(ColPid, true);
    // Sorting moves whole rows, so each row keeps its person id.
    connect(g->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, g](int column) {
        // Clicks on the fixed column do not sort.
        if (column == ColFixed)
            return;
        QHeaderView *header = g->horizontalHeader();
        // A second click on the column that is sorted ascending sorts it descending; any other
        // click sorts ascending.
        const Qt::SortOrder order = header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
        header->setSortIndicator(column, order);
        g->sortItems(column, order);
    });
    connect(g, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) {
                // Moving to another cell of the same row reads nothing.
                if (row != previousRow)
                    rowChanged(row);
            });
    new GridSearch(g, ui->AdvGridListSearch);

    m_popup = new QMenu(this);
    m_filter = new QActionGroup(this);
    m_filter->setExclusive(true);
    // Each filter item carries the account status it lists as its data, and the group makes the
    // three items exclusive.
    const QList<QPair<QAction *, int>> filters = {
        {ui->ShowActiveUserItem, 1}, {ui->ShowInactiveUserItem, 0}, {ui->ShowAllUserItem, 2}};
    for (const auto &[item, tag] : filters) {
        item->setData(tag);
        m_filter->addAction(item);
        m_popup->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] {
            // The clicked item is checked again, so the checked filter always matches the list
            // that was read.
            item->setChecked(true);
            LoadUsers(static_cast<unsigned short>(item->data().toInt()));
        });
    }
    m_popup->addSeparator();
    m_popup->addAction(ui->ResetPasswordAction);
    m_popup->addSeparator();
    m_popup->addAction(ui->ViewPermissionsAction); // shows nothing yet
    connect(g, &QWidget::customContextMenuRequested, this,
            [this, g](const QPoint &at) { m_popup->popup(g->viewport()->mapToGlobal(at)); });

    connect(ui->NewBtn, &QPushButton::clicked, this, &TDefUsersFrm::NewBtnClick);
    connect(ui->EditBtn, &QPushButton::clicked, this, &TDefUsersFrm::EditBtnClick);
    connect(ui->DelBtn, &QPushButton::clicked, this, &TDefUsersFrm::DelBtnClick);
    connect(ui->OkBtn, &QPushButton::clicked, this, &TDefUsersFrm::OkBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TDefUsersFrm::CancelBtnClick);
    connect(ui->ResetPasswordAction, &QAction::triggered, this, &TDefUsersFrm::ResetPasswordActionExecute);

    // eventFilter handles Enter and the keyboard layout for these edits.
    for (QWidget *w : {static_cast<QWidget *>(ui->EditUserID), static_cast<QWidget *>(ui->EditFName),
                       static_cast<QWidget *>(ui->EditLName), static_cast<QWidget *>(ui->EditEmailAddr),
                       static_cast<QWidget *>(ui->EditTelNumber), static_cast<QWidget *>(ui->EditPass),
                       static_cast<QWidget *>(ui->EditPassConfirm)})
        w->installEventFilter(this);
    // This tab order is also the chain that moveFocusFrom follows when Enter is pressed in a
    // field.
    setTabOrder(ui->EditUserID, ui->EditFName);
    setTabOrder(ui->EditFName, ui->EditLName);
    setTabOrder(ui->EditLName, ui->EditEmailAddr);
    setTabOrder(ui->EditEmailAddr, ui->EditTelNumber);
    setTabOrder(ui->EditTelNumber, ui->ChkBoxStatus);
    setTabOrder(ui->ChkBoxStatus, ui->GenderFemale);
    setTabOrder(ui->GenderFemale, ui->GenderMale);
    setTabOrder(ui->GenderMale, ui->EditPass);
    setTabOrder(ui->EditPass, ui->EditPassConfirm);
    setTabOrder(ui->EditPassConfirm, ui->OkBtn);

    if (ImageModule) {
        const TImageList &icons = ImageModule->ImageList_Small;
        const QList<QPair<QPushButton *, int>> pictures = {
            {ui->NewBtn, 0}, {ui->EditBtn, 1}, {ui->DelBtn, 2}, {ui->OkBtn, 5}, {ui->CancelBtn, 4}};
        for (const auto &[b, index] : pictures)
            b->setIcon(icons.Icon(index));
        ui->ResetPasswordAction->setIcon(icons.Icon(32));
    }

    // Rights are applied first, so the updateCommands inside SetViewMode already sees which
    // commands are hidden.
    applyRights();
    SetViewMode(true);
}

TDefUsersFrm::~TDefUsersFrm() = default;

QTableWidget *TDefUsersFrm::grid() const
{
    return ui->AdvGridList;
}

void TDefUsersFrm::applyRights()
{
    const TPermission rights = CurUser ? CurUser->UserUtils.DefUser : TPermission{};
    // Each command's visibility follows one DefUser right: delete for Delete, write for New, and
    // modify for Edit, the new password and the rights view.
    ui->DelBtn->setVisible(rights.pDelete);
    ui->NewBtn->setVisible(rights.pWrite);
    ui->EditBtn->setVisible(rights.pModify);
    ui->ResetPasswordAction->setVisible(rights.pModify);
    ui->ViewPermissionsAction->setVisible(rights.pModify);
}

// Commands missing their right stay hidden and disabled; Edit, Delete and the
// new password need a user shown as stored.
void TDefUsersFrm::updateCommands()
{
    // isVisibleTo keeps a command that is hidden for lack of a right disabled as well. While
    // editing, the grid and its search take no input.
    ui->NewBtn->setEnabled(m_viewing && ui->NewBtn->isVisibleTo(this));
    ui->EditBtn->setEnabled(m_viewing && m_userLoaded && ui->EditBtn->isVisibleTo(this));
    ui->DelBtn->setEnabled(m_viewing && m_userLoaded && ui->DelBtn->isVisibleTo(this));
    ui->ResetPasswordAction->setEnabled(m_viewing && m_userLoaded);
    ui->OkBtn->setEnabled(!m_viewing);
    ui->CancelBtn->setEnabled(!m_viewing);
    ui->AdvGridList->setEnabled(m_viewing);
    ui->AdvGridListSearch->setEnabled(m_viewing);
}

void TDefUsersFrm::setUserLoaded(bool loaded)
{
    m_userLoaded = loaded;
    updateCommands();
}

void TDefUsersFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a show the application asks for reloads; a show that comes from the window system keeps
    // the list as it was.
    if (!event->spontaneous())
        FormShow();
}

void TDefUsersFrm::FormShow()
{
    ui->gbPassword->hide(); // a window closed while adding shows again viewing
    // Each showing reads the active list again and logs an opening with that read.
    loadUsers(1, true);
    SetKeyboardLayout(1);
    SetViewMode(true);
}

bool TDefUsersFrm::event(QEvent *event)
{
    // Each activation copies the application style anew.
    if (event->type() == QEvent::WindowActivate)
        AdvFormStyler1.CopyFrom(AppStyler());
    return QWidget::event(event);
}

void TDefUsersFrm::LoadUsers(unsigned short AccountStatus)
{
    loadUsers(AccountStatus, false);
}

// The opening is logged with the first read, off the interface thread and
// before anything in the window can be done.
void TDefUsersFrm::loadUsers(unsigned short AccountStatus, bool logOpening)
{
    // Nobody is counted until the list has come: a count of 0 would read as
    // a system without users.
    setWindowTitle(listTitle(AccountStatus));
    // A value of -1 tells the worker not to log. The person id and a copy of the machine info are
    // taken here, so the worker does not read SysParams.
    const int pid = logOpening && SysParams && CurUser ? CurUser->Pid : -1;
    const TMachineInfo machine = SysParams ? SysParams->CurrentMachine : TMachineInfo();
    m_lists->start([AccountStatus, pid, machine] {
        if (pid >= 0)
            TSysParams::Logging(machine, pid, LogWindow, 2, QString());
        // The worker returns the one set of users; the second callback fills the grid from
        // lists[0].
        return DataCall::listsOf(TUsers().GetAll(AccountStatus));
    }, [this, AccountStatus](DataCall::Lists &lists) { fillList(*lists[0], AccountStatus); });
}

void TDefUsersFrm::fillList(StoredProc &list, unsigned short AccountStatus)
{
    QTableWidget *g = ui->AdvGridList;
    StoredProc *set = &list;
    int count = 0;
    {
        // Signals stay blocked while rows are built and the first cell is made current, so
        // rowChanged runs once, explicitly, after the block ends.
        const QSignalBlocker block(g);
        g->clearContents();
        g->setRowCount(0);
        for (; !set->eof(); set->next(), ++count) {
            TUsers row;
            row.Pid = set->value(QStringLiteral("Pid")).toInt();
            row.UserID = set->text(QStringLiteral("UserID"));
            row.FirstName = set->text(QStringLiteral("FirstName"));
            row.LastName = set->text(QStringLiteral("LastName"));
            row.EMail = set->text(QStringLiteral("EMailAddr"));
            row.TelNumber = set->text(QStringLiteral("TelNumber"));
            // A NULL gender reads as true, which fillRow and ShowUser show as male.
            row.Gender = set->isNull(set->fieldIndex(QStringLiteral("Gender"))) || set->value(QStringLiteral("Gender")).toBool();
            row.AccountStatus = set->value(QStringLiteral("AccountStatus")).toBool();
            g->insertRow(count);
            fillRow(count, row);
            paintRow(count, row.AccountStatus);
        }
        // An empty list keeps one row of empty cells. Its empty person id marks it as nobody for
        // showCount, rowChanged and OkBtnClick.
        if (count == 0) {
            g->setRowCount(1);
            for (int c = 0; c < ColumnCount; ++c)
                g->setItem(0, c, cell(QString()));
        }
        // The status is stored before showCount runs, because showCount builds the title from it.
        m_listStatus = AccountStatus;
        showCount();
        g->setColumnHidden(ColPid, true);
        g->resizeColumnsToContents();
        g->setColumnWidth(ColFixed, 12);
        g->setCurrentCell(0, ColUserID);
    }
    rowChanged(0);
}

void TDefUsersFrm::fillRow(int row, const TUsers &user)
{
    QTableWidget *g = ui->AdvGridList;
    const Qt::Alignment centre = Qt::AlignCenter;
    g->setItem(row, ColFixed, cell(QString()));
    g->setItem(row, ColUserID, cell(user.UserID));
    g->setItem(row, ColFirstName, cell(user.FirstName));
    g->setItem(row, ColLastName, cell(user.LastName));
    // The gender cell holds 1 or 0 as text, so sorting by it groups each gender together; the icon
    // shows which one.
    QTableWidgetItem *gender = cell(user.Gender ? QStringLiteral("1") : QStringLiteral("0"), centre);
    if (ImageModule)
        gender->setIcon(ImageModule->ImageList_Small.Icon(user.Gender ? MaleIcon : FemaleIcon));
    g->setItem(row, ColGender, gender);
    g->setItem(row, ColEMail, cell(user.EMail, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter));
    g->setItem(row, ColTelNumber, cell(user.TelNumber, centre));
    g->setItem(row, ColPid, cell(QString::number(user.Pid)));
}

void TDefUsersFrm::paintRow(int row, bool active)
{
    // An active row keeps the theme's own cell and text colours (a white row
    // in the light themes): a fixed white under the theme's text would hide
    // it in a dark one.
    const QVariant background = active ? QVariant() : QVariant(QBrush(InactiveColour));
    // A null QVariant clears the role, so an active row falls back to the view's own palette.
    const QVariant text = active ? QVariant() : QVariant(QBrush(InactiveTextColour));
    for (int c = 0; c < ColumnCount; ++c)
        if (QTableWidgetItem *item = ui->AdvGridList->item(row, c)) {
            item->setData(Qt::BackgroundRole, background);
            item->setData(Qt::ForegroundRole, text);
        }
}

void TDefUsersFrm::showCount()
{
    // The one empty row of an empty list holds nobody and is not counted.
    const QTableWidget *g = ui->AdvGridList;
    int count = 0;
    for (int r = 0; r < g->rowCount(); ++r)
        if (const QTableWidgetItem *item = g->item(r, ColPid); item && !item->text().isEmpty())
            ++count;
    setWindowTitle(listTitle(m_listStatus) + CountText + QString::number(count));
}

int TDefUsersFrm::selectedPid() const
{
    // With no current row there is no item and 0 is returned, the same as for the empty row.
    const QTableWidgetItem *item = ui->AdvGridList->item(ui->AdvGridList->currentRow(), ColPid);
    return item ? item->text().toInt() : 0;
}

void TDefUsersFrm::rowChanged(int row)
{
    const QTableWidgetItem *item = ui->AdvGridList->item(row, ColPid);
    if (item && !item->text().isEmpty()) {
        // A row with a person id shows that user as stored now, not as the row shows him.
        ShowUser(item->text().toInt());
        return;
    }
    // The empty row: nobody is shown, and nothing can be changed.
    tmpUser = TUsers();
    ClearInputs();
    setUserLoaded(false);
}

void TDefUsersFrm::ShowUser(int Pid)
{
    tmpUser = TUsers();
    tmpUser.Pid = Pid;
    // A person that is gone reads as a row of NULLs: no user id.
    const bool loaded = tmpUser.LoadInfo() && !tmpUser.UserID.isEmpty();
    if (loaded) {
        ui->EditUserID->setText(tmpUser.UserID);
        ui->EditFName->setText(tmpUser.FirstName);
        ui->EditLName->setText(tmpUser.LastName);
        ui->EditEmailAddr->setText(tmpUser.EMail);
        ui->EditTelNumber->setText(tmpUser.TelNumber);
        ui->ChkBoxStatus->setChecked(tmpUser.AccountStatus);
        (tmpUser.Gender ? ui->GenderMale : ui->GenderFemale)->setChecked(true);
        ui->EditPass->clear();
        ui->EditPassConfirm->clear();
    } else {
        ClearInputs();
    }
    // m_userLoaded is set directly because the updateCommands inside SetViewMode applies it next.
    m_userLoaded = loaded;
    SetViewMode(true);
}

void TDefUsersFrm::ClearInputs()
{
    for (QLineEdit *edit : {ui->EditUserID, ui->EditFName, ui->EditLName, ui->EditEmailAddr, ui->EditTelNumber,
                            ui->EditPass, ui->EditPassConfirm})
        edit->clear();
    // A cleared form defaults to male and active, the values a new user starts with.
    ui->GenderMale->setChecked(true);
    ui->ChkBoxStatus->setChecked(true);
}

void TDefUsersFrm::SetViewMode(bool Viewing)
{
    m_viewing = Viewing;
    for (QLineEdit *edit : {ui->EditUserID, ui->EditFName, ui->EditLName, ui->EditEmailAddr, ui->EditTelNumber,
                            ui->EditPass, ui->EditPassConfirm})
        edit->setReadOnly(Viewing);
    ui->RGroupGender->setEnabled(!Viewing);
    ui->ChkBoxStatus->setEnabled(!Viewing);
    updateCommands();
}

bool TDefUsersFrm::ValidateInput()
{
    // Each refusal shows its message and puts the focus on the field that needs fixing.
    const auto refuse = [](const QString &text, QLineEdit *focus) {
        ShowMsg(text, MsgOkOnly, IconError);
        focus->setFocus();
        return false;
    };
    if (ui->EditUserID->text().trimmed().isEmpty())
        return refuse(QStringLiteral("لطفا شناسه كاربری را تعیین نمایید."), ui->EditUserID);
    const QString password = ui->EditPass->text();
    // EditMode 2 enters a new user, the only mode in which a password is checked here; EditMode 1
    // edits the user shown.
    if (EditMode == 2) {
        // The fixed floor of 4 is checked before the configured policy. With a policy minimum of
        // 8, a 3-character password gets the first message and a 6-character one gets the policy
        // message.
        if (password.length() < 4)
            return refuse(QStringLiteral("كلمه رمز نمیتواند از 4 حرف كمتر باشد."), ui->EditPass);
        // A new account meets the same policy as a changed password.
        if (password.length() < PasswordRules::leastLength())
            return refuse(PasswordRules::tooShortText(), ui->EditPass);
        if (PasswordRules::complexRequired() && !IsComplexPassword(password))
            return refuse(PasswordRules::notComplexText(), ui->EditPass);
    }
    // The confirmation must match the password in both modes.
    if (ui->EditPassConfirm->text() != password)
        return refuse(QStringLiteral("تایید گذر واژه را صحیح وارد كنید"), ui->EditPassConfirm);
    // Whoever is signed in keeps his own account usable: nobody locks
    // himself out.
    if (EditMode == 1 && CurUser && tmpUser.Pid == CurUser->Pid && !ui->ChkBoxStatus->isChecked()) {
        ShowMsg(OwnAccountText, MsgOkOnly, IconError);
        ui->ChkBoxStatus->setFocus();
        return false;
    }
    return true;
}

void TDefUsersFrm::NewBtnClick()
{
    // The command does nothing unless its button is enabled, which needs both its right and view
    // mode.
    if (!ui->NewBtn->isEnabled())
        return;
    SetViewMode(false);
    ClearInputs();
    ui->EditUserID->setFocus();
    // EditMode is set after the fields are cleared, and the password group is shown for a new user
    // only.
    EditMode = 2;
    ui->gbPassword->show();
}

void TDefUsersFrm::EditBtnClick()
{
    if (!ui->EditBtn->isEnabled())
        return;
    ui->EditUserID->setFocus();
    // Editing keeps the fields as shown and only makes them writable.
    EditMode = 1;
    SetViewMode(false);
}

void TDefUsersFrm::OkBtnClick()
{
    if (m_viewing || !ValidateInput())
        return;
    // Every field is copied into tmpUser. Pid stays that of the user shown unless a new user is
    // inserted.
    tmpUser.UserID = ui->EditUserID->text();
    tmpUser.Password = ui->EditPass->text();
    tmpUser.FirstName = ui->EditFName->text();
    tmpUser.LastName = ui->EditLName->text();
    tmpUser.AccountStatus = ui->ChkBoxStatus->isChecked();
    tmpUser.EMail = ui->EditEmailAddr->text();
    tmpUser.TelNumber = ui->EditTelNumber->text();
    tmpUser.Gender = ui->GenderMale->isChecked();

    QTableWidget *g = ui->AdvGridList;
    if (EditMode == 2) {
        // Pid 0 marks a new user. The password is dropped from tmpUser as soon as Insert returns,
        // whether or not it saved.
        tmpUser.Pid = 0;
        const bool saved = tmpUser.Insert();
        tmpUser.Password.clear();
        if (saved) {
            reloadStored(); // the id as stored (trimmed) and the row's version
            // The log entry uses the values as stored, read back by reloadStored.
            logEntry(3, textA(tmpUser));
            const QTableWidgetItem *first = g->item(0, ColPid);
            // A list holding only the empty row reuses row 0; otherwise the new user is appended
            // at the end, whatever the current sort.
            int row = 0;
            if (first && !first->text().isEmpty()) {
                row = g->rowCount();
                g->insertRow(row);
            }
            // Blocked so that making the row current does not run rowChanged and read the user a
            // second time.
            const QSignalBlocker block(g);
            fillRow(row, tmpUser);
            paintRow(row, tmpUser.AccountStatus);
            g->setCurrentCell(row, ColUserID);
            g->scrollToItem(g->item(row, ColUserID));
            ui->EditUserID->setText(tmpUser.UserID);
            ui->EditPass->clear();
            ui->EditPassConfirm->clear();
            // The new row holds a stored user, so Edit, Delete and the new password become
            // available once SetViewMode(true) runs below.
            m_userLoaded = true;
            showCount();
        } else {
            ShowMsg(saveFailedText(tmpUser), MsgOkOnly, IconError);
            // The typed values stay in view, but they are nobody's: nothing
            // may be changed, deleted or given a password until a user is shown.
            tmpUser = TUsers();
            m_userLoaded = false;
        }
    } else if (EditMode == 1) {
        // The row is taken before the call; the grid takes no input while editing, so it is still
        // the edited user's row.
        const int row = g->currentRow();
        // The server judges a new user id or active state (either way) by
        // the account's and the actor's rights as they are now.
        const int verdict = tmpUser.GuardedUpdate(CurUser ? CurUser->Pid : 0);
        // rightsGone leaves edit mode itself, so the return skips the shared ending below.
        if (verdict == VerdictRightGone) {
            rightsGone();
            return;
        }
        // Verdicts above VerdictDone are refusals by the account rules, and accountRefused words
        // them.
        if (verdict > VerdictDone) {
            accountRefused(verdict, SaveFailedText);
            // The editor keeps what was typed; what is stored stays.
            if (!reloadStored())
                m_userLoaded = false;
        } else if (verdict == VerdictDone) {
            // After a save, the fields and the row show the user as stored, such as a trimmed user
            // id.
            reloadStored();
            logEntry(4, textA(tmpUser));
            ui->EditUserID->setText(tmpUser.UserID);
            const QSignalBlocker block(g);
            fillRow(row, tmpUser);
            paintRow(row, tmpUser.AccountStatus);
        } else if (tmpUser.LastSqlState == StaleState) {
            // Changed elsewhere since it was shown: nothing is saved, and
            // the editor and the row show the user as now stored.
            ShowMsg(StaleText, MsgOkOnly, IconError);
            // ShowUser replaces the typed values and leaves edit mode; the row is rewritten only
            // when the user could be read.
            ShowUser(tmpUser.Pid);
            if (m_userLoaded) {
                const QSignalBlocker block(g);
                fillRow(row, tmpUser);
                paintRow(row, tmpUser.AccountStatus);
            }
        } else {
            // Any other failure is worded by its SQLSTATE.
            ShowMsg(saveFailedText(tmpUser), MsgOkOnly, IconError);
            // The editor keeps what was typed (Edit tries again); the guard of
            // Delete and the new password go by what is stored.
            if (!reloadStored())
                m_userLoaded = false;
        }
    }
    // Every path except a right gone ends here, back in view mode with the password group hidden.
    SetViewMode(true);
    ui->gbPassword->hide();
}

// tmpUser as stored now; false (tmpUser kept) when it cannot be read.
bool TDefUsersFrm::reloadStored()
{
    // A separate object keeps tmpUser unchanged when the read fails or returns no user id.
    TUsers stored;
    stored.Pid = tmpUser.Pid;
    if (!stored.LoadInfo() || stored.UserID.isEmpty())
        return false;
    tmpUser = stored;
    return true;
}

// Nobody takes over an account richer than his own: an administrator's
// account only a member of the protected group, any other only someone who
// holds every right its groups give it. Asked before a question is put; the
// change itself is judged again where it is made.
bool TDefUsersFrm::mayChangeAccount(const QString &failedText)
{
    // With nobody signed in, 0 is passed as the actor.
    const int verdict = tmpUser.MayChange(CurUser ? CurUser->Pid : 0);
    if (verdict == VerdictDone)
        return true;
    accountRefused(verdict, failedText);
    return false;
}

void TDefUsersFrm::accountRefused(int verdict, const QString &failedText)
{
    // VerdictProtected and VerdictNotHeld have texts of their own; any other refusal uses the
    // caller's text.
    const QString text = verdict == VerdictProtected ? ProtectedAccountText
                       : verdict == VerdictNotHeld   ? RicherAccountText
                                                     : failedText;
    ShowMsg(text, MsgOkOnly, IconError);
}

// His rights as they are now decide what the window offers; without the
// users' read right he may no longer see it.
void TDefUsersFrm::rightsGone()
{
    // RightsNow::refused runs first, so the check below sees CurUser's rights as they are now.
    RightsNow::refused();
    SetViewMode(true);
    ui->gbPassword->hide();
    // Without the read right the window closes. Otherwise the commands follow the new rights and
    // the current filter's list is read again.
    if (!CurUser || !CurUser->UserUtils.DefUser.pRead) {
        close();
        return;
    }
    applyRights();
    LoadUsers(m_listStatus);
}

void TDefUsersFrm::CancelBtnClick()
{
    if (m_viewing)
        return;
    // With a user row selected, that user is read again from the database; otherwise rowChanged
    // clears the fields for the empty row.
    const int pid = selectedPid();
    if (pid != 0)
        ShowUser(pid);
    else
        rowChanged(ui->AdvGridList->currentRow());
    SetViewMode(true);
    ui->gbPassword->hide();
}

void TDefUsersFrm::DelBtnClick()
{
    if (!ui->DelBtn->isEnabled() || selectedPid() == 0)
        return;
    // The account with exactly this user id is refused before any right is asked.
    if (tmpUser.UserID == Administrator) {
        ShowMsg(QStringLiteral("مجاز به حذف این كاربر نمیباشید."), MsgOkOnly, IconError);
        return;
    }
    // Asked before the question, so nobody confirms a delete that the account rules refuse.
    if (!mayChangeAccount(SaveFailedText))
        return;
    ShowMsg(QStringLiteral("مورد انتخاب شده حذف گردد؟"), MsgOkCancel, IconQuestion);
    // Only a DlgResult of 1 from the question goes on to the delete.
    if (DlgResult != 1)
        return;
    QTableWidget *g = ui->AdvGridList;
    // The person id for the delete is taken from the selected row.
    tmpUser.Pid = selectedPid();
    bool deleted = false;
    const int verdict = tmpUser.GuardedDelete(CurUser ? CurUser->Pid : 0, deleted);
    if (verdict == VerdictRightGone)
        return rightsGone();
    if (verdict > VerdictDone)
        return accountRefused(verdict, SaveFailedText);
    // A call that ran but deleted nothing means either the last active administrator, known by its
    // SQLSTATE, or another reason, whose message points to deactivating the account instead.
    if (!deleted) {
        if (tmpUser.LastSqlState == LockOutState) {
            ShowMsg(LastAdminText, MsgOkOnly, IconError);
            return;
        }
        ShowMsg(QStringLiteral("به علت وجود سابقه در سیستم، مجاز به حذف این كاربر نمیباشد. برای از كار انداختن مجوز ورود از بخش مربوطه استفاده نمایید."),
                MsgOkOnly, IconError);
        return;
    }
    logEntry(5, textA(tmpUser));
    int row = g->currentRow();
    {
        const QSignalBlocker block(g);
        // The last row turns into the empty row and loses any inactive colouring. Otherwise the
        // row is removed and the selection keeps its index, clamped, so removing row 4 of 5
        // selects the new last row, 3.
        if (g->rowCount() < 2) {
            for (int c = 0; c < ColumnCount; ++c) {
                g->setItem(0, c, cell(QString()));
            }
            paintRow(0, true);
            row = 0;
        } else {
            g->removeRow(row);
            row = qMin(row, g->rowCount() - 1);
        }
        g->setCurrentCell(row, ColUserID);
    }
    // The count and the fields follow once signals are restored; rowChanged shows the user now
    // selected or clears the fields.
    showCount();
    rowChanged(row);
}

void TDefUsersFrm::ResetPasswordActionExecute()
{
    // Runs only in view mode, with a stored user on a real row.
    if (!m_viewing || !m_userLoaded || selectedPid() == 0)
        return;
    if (!mayChangeAccount(PasswordRules::changeResultText(-1)))
        return;
    ShowMsg(QStringLiteral("آیا با تغییر كلمه رمز كاربر موافق هستید؟"), MsgOkCancel, IconQuestion);
    if (DlgResult != 1)
        return;
    // The password dialog is made on first use and then kept.
    if (!m_reset)
        m_reset = std::make_unique<TResetPasswordFrm>(this);
    // Both the dialog's acceptance and a DlgResult of 1 are needed to go on.
    if (m_reset->exec() != QDialog::Accepted || DlgResult != 1)
        return;
    const QString password = m_reset->password();
    // The dialog forgets the password as soon as it is copied, before the call is made.
    m_reset->forgetPassword();
    int result = -1;
    const int verdict = tmpUser.GuardedResetPass(CurUser ? CurUser->Pid : 0, password, result);
    if (verdict == VerdictRightGone)
        return rightsGone();
    if (verdict > VerdictDone)
        return accountRefused(verdict, PasswordRules::changeResultText(-1));
    // Only a result of 0 is logged, but every result, success included, is shown through
    // changeResultText.
    if (result == 0)
        logEntry(4, QStringLiteral("تغییر كلمه رمز برای ") + tmpUser.UserID + QStringLiteral(" | ") + QString::number(tmpUser.Pid));
    ShowMsg(PasswordRules::changeResultText(result), MsgOkOnly, IconError);
}

bool TDefUsersFrm::eventFilter(QObject *watched, QEvent *event)
{
    const auto is = [watched](QWidget *w) { return watched == w; };
    // Enter is consumed in every watched edit. It moves from the password to its confirmation,
    // from the confirmation to OK or else New, and from any other field to the next control that
    // can take the focus.
    if (PasswordRules::isEnter(event)) {
        if (is(ui->EditPass)) {
            ui->EditPassConfirm->setFocus();
        } else if (is(ui->EditPassConfirm)) {
            if (ui->OkBtn->isEnabled())
                ui->OkBtn->setFocus();
            else if (ui->NewBtn->isVisibleTo(this) && ui->NewBtn->isEnabled())
                ui->NewBtn->setFocus();
        } else {
            moveFocusFrom(static_cast<QWidget *>(watched));
        }
        return true;
    }
    // Focus on the user id, e-mail or either password switches to layout 2, and focus on the first
    // name switches to layout 1; leaving the user id or e-mail goes back to layout 1.
    if (event->type() == QEvent::FocusIn) {
        if (is(ui->EditUserID) || is(ui->EditEmailAddr) || is(ui->EditPass) || is(ui->EditPassConfirm))
            SetKeyboardLayout(2);
        else if (is(ui->EditFName))
            SetKeyboardLayout(1);
    } else if (event->type() == QEvent::FocusOut) {
        if (is(ui->EditUserID) || is(ui->EditEmailAddr))
            SetKeyboardLayout(1);
    }
    return QWidget::eventFilter(watched, event);
}

void TDefUsersFrm::moveFocusFrom(QWidget *edit)
{
    // The next control in tab order that can take the focus.
    QWidget *next = edit->nextInFocusChain();
    // The walk stops when it comes back to the edit, so a chain with no other candidate ends on
    // the edit itself instead of looping forever.
    while (next && next != edit && !(next->isVisibleTo(this) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)))
        next = next->nextInFocusChain();
    if (next)
        next->setFocus(Qt::TabFocusReason);
}
