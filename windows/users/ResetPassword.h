#pragma once
// The new-password window: takes a new password (typed twice) for another
// user; the user window reads it after the window closes and changes the
// password itself. Modal; its answer lands in DlgResult.
//
// Also the checks and texts that both password dialogs and the user window
// share: the password policy of the system parameters and the answers of
// TUsers::ChangePass.

#include "ImageModuleUnit.h"

#include <QDialog>

#include <memory>

class QLineEdit;
namespace Ui {
class TResetPasswordFrm;
}

namespace PasswordRules {

// The policy's least length ("PasswordLenght"; 0 without system parameters).
int leastLength();
// Whether the policy asks for letters, digits and punctuation ("PasswordComplex").
bool complexRequired();
// "كلمه رمز باید بیش از " (least length − 1) " حرف باشد."
QString tooShortText();
QString notComplexText();
QString repeatDiffersText();
// The message for a result of TUsers::ChangePass (0, 1, 2, anything else).
QString changeResultText(int result);

// The checks of a new password in both dialogs, in this order: empty (with
// `emptyText`), shorter than the policy, the repetition differs (letter case
// counts; it is emptied), not complex. A failure shows its message (OK only,
// error icon), focuses the field it names and answers false.
bool checkNewPassword(QLineEdit *password, QLineEdit *repeat, const QString &emptyText);

// Enter in a password edit, handled by the dialogs' event filters.
bool isEnter(QEvent *event);

} // namespace PasswordRules

class TResetPasswordFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TResetPasswordFrm(QWidget *parent = nullptr);
    ~TResetPasswordFrm() override;

    // The confirmed password, and forgetting it once it has been used.
    QString password() const;
    void forgetPassword();

public Q_SLOTS:
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    std::unique_ptr<Ui::TResetPasswordFrm> ui;
    TFormStyler AdvFormStyler1{this};
};
