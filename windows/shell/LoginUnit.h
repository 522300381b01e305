#pragma once
// The login window: a user id and a password, checked against the database.
// It makes sure the system parameters and their connection strings exist,
// validates the credentials into CurUser and, on success, loads the
// system-parameters row. Created once and shown modally each time it is
// needed; its answer lands in DlgResult (1 signed in, 0 otherwise).
//
// The main window shows it again when closing asks for the exit password
// (ConfirmExit): then the typed account is checked on an object of its own
// and must be the signed-in user's, so that a wrong entry never changes who
// is signed in.

#include <QDialog>

#include <memory>

namespace Ui {
class TLoginFrm;
}

class TLoginFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TLoginFrm(QWidget *parent = nullptr);
    ~TLoginFrm() override;

    // Shows the window for the exit password; DlgResult says whether the
    // signed-in user's own password was given.
    int ConfirmExit();

public slots:
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void FormHide();
    void setControlsEnabled(bool enabled);
    void rejectEntry(const QString &message);

    std::unique_ptr<Ui::TLoginFrm> ui;
    bool m_exitCheck = false;
    bool m_escapePressed = false;
};

// Created by the entry point and kept for the life of the program.
extern TLoginFrm *LoginFrm;
