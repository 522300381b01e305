#pragma once
// The change-own-password dialog: the signed-in user gives the current
// password and a new one twice. Not modal; its answer lands in DlgResult.
//
// The current password is checked by the database (the sign-in check on an
// account object of its own, which must come back as the signed-in person),
// never against a copy kept in memory.

#include "ImageModuleUnit.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TChgPasswordDlg;
}

class TChgPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TChgPasswordDlg(QWidget *parent = nullptr);
    ~TChgPasswordDlg() override;

public Q_SLOTS:
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    void FormShow();
    // The typed current password against the database; a wrong one or one
    // that cannot be checked has been reported when this answers false.
    bool currentPasswordConfirmed();

    std::unique_ptr<Ui::TChgPasswordDlg> ui;
    TFormStyler AdvFormStyler1{this};
};
