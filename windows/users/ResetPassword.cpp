/*
 * Password rules shared with other password windows, plus the modal new-password dialog. The
 * minimum length and the complexity demand come from SysParams; without SysParams there is no
 * minimum and no complexity check. checkNewPassword tests empty, length, repeat and complexity in
 * that order, showing one message and focusing the field at fault. In the dialog, Enter in the
 * first field moves to the repeat field and Enter there acts as OK. DlgResult is 1 only after an
 * accepted OK; the caller then reads password() and may call forgetPassword.
 */
#include "ResetPassword.h"
#include "ui_ResetPassword.h"

#include "General.h"
#include "MsgKinds.h"
#include "UnitSysParams.h"

#include <QKeyEvent>

namespace PasswordRules {

int leastLength()
{
    return SysParams ? SysParams->PasswordLenght : 0;
}

bool complexRequired()
{
    return SysParams && SysParams->PasswordComplex;
}

QString tooShortText()
{
    // With a least length of 8 the message names 7, which matches the test text.length() < 8 in
    // checkNewPassword.
    return QStringLiteral("كلمه رمز باید بیش از ") + QString::number(leastLength() - 1) + QStringLiteral(" حرف باشد.");
}

QString notComplexText()
{
    return QStringLiteral("كلمه رمز باید ترکیبی از حروف، عدد و نشانه باشد");
}

QString repeatDiffersText()
{
    return QStringLiteral("تكرار كلمه رمز صحیح نمی باشد.");
}

QString changeResultText(int result)
{
    // Codes 0, 1 and 2 have their own texts; every other code shares one general message.
    switch (result) {
    case 0:
        return QStringLiteral("كلمه رمز تغییر كرد.");
    case 1:
        return QStringLiteral("طول رمز کمتر از حد مجاز است.");
    case 2:
        return QStringLiteral("رمز وارد شده در سوابق موجود می باشد. لطفاً رمزی را وارد کنید که قبلا از آن استفاده نشده است.");
    default:
        return QStringLiteral("امكان تغییر كلمه رمز فعلا مقدور نمیباشد.");
    }
}

bool checkNewPassword(QLineEdit *password, QLineEdit *repeat, const QString &emptyText)
{
    const QString text = password->text();
    if (text.isEmpty()) {
        ShowMsg(emptyText, MsgOkOnly, IconError);
        password->setFocus();
        return false;
    }
    if (text.length() < leastLength()) {
        ShowMsg(tooShortText(), MsgOkOnly, IconError);
        password->setFocus();
        return false;
    }
    // On a mismatch only the repeat field is emptied, so the user retypes the repeat and keeps the
    // first entry.
    if (repeat->text() != text) {
        ShowMsg(repeatDiffersText(), MsgOkOnly, IconError);
        repeat->clear();
        repeat->setFocus();
        return false;
    }
    // Complexity is checked last, so a short or mismatched entry is reported first.
    if (complexRequired() && !IsComplexPassword(text)) {
        ShowMsg(notComplexText(), MsgOkOnly, IconError);
        password->setFocus();
        return false;
    }
    return true;
}

bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace PasswordRules

TResetPasswordFrm::TResetPasswordFrm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TResetPasswordFrm>())
{
    ui->setupUi(this);
    setModal(true);
    connect(ui->OKBtn, &QPushButton::clicked, this, &TResetPasswordFrm::OKBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TResetPasswordFrm::CancelBtnClick);
    connect(ui->RepeatPass, &QLineEdit::textChanged, this,
            [this](const QString &text) { ui->OKBtn->setEnabled(!text.isEmpty()); });
    ui->ChgPassword->installEventFilter(this);
    ui->RepeatPass->installEventFilter(this);
}

TResetPasswordFrm::~TResetPasswordFrm() = default;

QString TResetPasswordFrm::password() const
{
    return ui->ChgPassword->text();
}

void TResetPasswordFrm::forgetPassword()
{
    ui->ChgPassword->clear();
    ui->RepeatPass->clear();
}

void TResetPasswordFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    AdvFormStyler1.CopyFrom(AppStyler());
    // The layout set here is replaced by layout 1 in hideEvent when the program hides the dialog.
    SetKeyboardLayout(2);
    forgetPassword();
    ui->ChgPassword->setFocus();
    // Disabled explicitly because clearing an already empty repeat field emits no textChanged.
    ui->OKBtn->setEnabled(false);
    DlgResult = 0;
}

void TResetPasswordFrm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        SetKeyboardLayout(1);
}

bool TResetPasswordFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter is always consumed here. In the repeat field with OK disabled (repeat empty), it does
    // nothing.
    if (PasswordRules::isEnter(event)) {
        if (watched == ui->ChgPassword)
            ui->RepeatPass->setFocus();
        else if (ui->OKBtn->isEnabled())
            OKBtnClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TResetPasswordFrm::OKBtnClick()
{
    if (!PasswordRules::checkNewPassword(ui->ChgPassword, ui->RepeatPass,
                                         QStringLiteral("لطفا كلمه رمز را تعیین نمایید. گذر واژه نمی تواند تهی باشد.")))
        return;
    // done() keeps this 1 because accept() passes Accepted.
    DlgResult = 1;
    accept();
}

// Closed any other way than by OK (Esc, the title bar): no answer, even when
// a message box shown meanwhile left its own OK in DlgResult.
void TResetPasswordFrm::done(int r)
{
    if (r != QDialog::Accepted)
        DlgResult = 0;
    QDialog::done(r);
}

void TResetPasswordFrm::CancelBtnClick()
{
    // reject() passes Rejected to done(), which zeroes DlgResult again.
    DlgResult = 0;
    reject();
}
