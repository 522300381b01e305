/*
 * Lets the logged-in user change their password: the current one must pass TUsers::Validate and
 * belong to the same Pid, then the new one and its repeat go through PasswordRules before
 * CurUser->ChangePass runs. Enter moves from the current field to the new one and the repeat, and
 * submits from the repeat; OK is enabled only while the repeat is non-empty. DlgResult is 1 only
 * after a successful change and 0 otherwise.
 */
#include "ChangePass.h"
#include "ui_ChangePass.h"

#include "General.h"
#include "MsgKinds.h"
#include "ResetPassword.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QShowEvent>

namespace {

const QString WrongCurrentText = QStringLiteral("كلمه رمز فعلی صحیح نمی باشد.");
const QString EmptyText = QStringLiteral("لطفا كلمه رمز را تعیین نمایید. كلمه رمز نمی تواند تهی باشد.");
const QString ChangedLogText = QStringLiteral("تغییر کلمه رمز");

// The hourglass for as long as the object lives.
struct BusyScope
{
    // The cursor comes back on every way out of the scope, early returns included.
    BusyScope() { BusyCursor(); }
    ~BusyScope() { NormalCursor(); }
};

} // namespace

TChgPasswordDlg::TChgPasswordDlg(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TChgPasswordDlg>())
{
    ui->setupUi(this);
    connect(ui->OKBtn, &QPushButton::clicked, this, &TChgPasswordDlg::OKBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TChgPasswordDlg::CancelBtnClick);
    connect(ui->RepeatPass, &QLineEdit::textChanged, this,
            [this](const QString &text) { ui->OKBtn->setEnabled(!text.isEmpty()); });
    for (QLineEdit *edit : {ui->Password, ui->ChgPassword, ui->RepeatPass})
        edit->installEventFilter(this);
}

TChgPasswordDlg::~TChgPasswordDlg() = default;

void TChgPasswordDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the program asks for reset the fields, not ones the window system reports, such
    // as restoring a minimised window.
    if (!event->spontaneous())
        FormShow();
}

void TChgPasswordDlg::FormShow()
{
    AdvFormStyler1.CopyFrom(AppStyler());
    BusyScope busy;
    SetKeyboardLayout(2);
    ui->Password->setEnabled(true);
    ui->Password->clear();
    ui->ChgPassword->clear();
    ui->RepeatPass->clear();
    ui->Password->setFocus();
    ui->OKBtn->setEnabled(false);
    DlgResult = 0;
}

bool TChgPasswordDlg::currentPasswordConfirmed()
{
    int answer = -1;
    if (CurUser) {
        TUsers check;
        answer = check.Validate(CurUser->UserID, ui->Password->text(), false);
        // A valid password that belongs to another Pid counts as wrong.
        if (answer == 1 && check.Pid != CurUser->Pid)
            answer = 0;
    }
    if (answer == 1)
        return true;
    if (answer == 0) {
        ShowMsg(WrongCurrentText, MsgOkOnly, IconStop);
        ui->Password->clear();
    } else {
        // The server could not say: not a wrong password, and nothing changes.
        ShowMsg(PasswordRules::changeResultText(-1), MsgOkOnly, IconError);
    }
    ui->Password->setFocus();
    return false;
}

bool TChgPasswordDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Only Enter is handled here; every other event goes on unchanged.
    if (!PasswordRules::isEnter(event))
        return QDialog::eventFilter(watched, event);
    if (watched == ui->Password) {
        if (currentPasswordConfirmed()) {
            ui->ChgPassword->clear();
            ui->ChgPassword->setFocus();
        }
    } else if (watched == ui->ChgPassword) {
        ui->RepeatPass->setFocus();
    } else if (ui->OKBtn->isEnabled()) {
        OKBtnClick();
    }
    // Enter is always consumed, so it never reaches the dialog's default button.
    return true;
}

void TChgPasswordDlg::OKBtnClick()
{
    // The current password is checked again here, as OK can be pressed without Enter in the first
    // field.
    if (!currentPasswordConfirmed())
        return;
    if (!PasswordRules::checkNewPassword(ui->ChgPassword, ui->RepeatPass, EmptyText))
        return;
    int result = -1;
    {
        BusyScope busy;
        result = CurUser->ChangePass(ui->ChgPassword->text());
    }
    // Only a change with result 0 is logged, and only when SysParams exists.
    if (result == 0 && SysParams)
        SysParams->Logging(CurUser->Pid, 400, 4, ChangedLogText);
    // The result's text is shown for success too; only result 0 goes on to clear the fields and
    // accept.
    ShowMsg(PasswordRules::changeResultText(result), MsgOkOnly, IconError);
    if (result != 0)
        return;
    ui->Password->clear();
    ui->ChgPassword->clear();
    ui->RepeatPass->clear();
    DlgResult = 1;
    accept();
}

void TChgPasswordDlg::done(int r)
{
    // Escape and closing the window end here as well, so every ending but acceptance leaves
    // DlgResult 0.
    if (r != QDialog::Accepted)
        DlgResult = 0;
    QDialog::done(r);
}

void TChgPasswordDlg::CancelBtnClick()
{
    DlgResult = 0;
    reject();
}
