#pragma once
// The user window: lists the program's users (active, inactive or all), and
// adds, changes and deletes them and gives another user a new password
// (through the new-password window). Created on first use and kept; it is
// not modal. The rights of the signed-in user's facility 101 decide at
// creation which commands it offers.
//
// The editor, `tmpUser` and the grid's selected row always name the same
// person: a new user's row is selected once it is saved, the row selected
// after a delete is shown, and a user that cannot be read leaves the editor
// empty with Edit, Delete and the new password unavailable.
//
// A member of the protected group "مدیر سیستم" gets a new password, a new
// user id, a new active state (either way) or is deleted only by a member of
// it, and any other user only by someone who holds every right the user's
// groups give him. Those changes are judged where they are made, in the call
// that makes them, against the signed-in user's rights as stored then (a
// right taken away since sign-in is said, and the window shows what he may
// still do, or closes). A save over a user that was changed elsewhere since
// it was shown is refused, said, and the user shown as stored.

#include "ImageModuleUnit.h"
#include "UnitUsers.h"

#include <QWidget>

#include <memory>

class QActionGroup;
class QMenu;
class QTableWidget;
class TResetPasswordFrm;
namespace Ui {
class TDefUsersFrm;
}

class TDefUsersFrm : public QWidget
{
    Q_OBJECT

public:
    // Grid columns.
    enum Column { ColFixed, ColUserID, ColFirstName, ColLastName, ColGender, ColEMail, ColTelNumber, ColPid, ColumnCount };
    static constexpr int MaleIcon = 28;
    static constexpr int FemaleIcon = 53;

    explicit TDefUsersFrm(QWidget *parent = nullptr);
    ~TDefUsersFrm() override;

    // 0 inactive, 1 active, 2 all.
    void LoadUsers(unsigned short AccountStatus);
    bool ValidateInput();
    void ClearInputs();
    void ShowUser(int Pid);
    void SetViewMode(bool Viewing);

    QTableWidget *grid() const;
    QMenu *popupMenu() const { return m_popup; }
    const TUsers &currentUser() const { return tmpUser; }
    // The new-password window, once the first use has made it.
    TResetPasswordFrm *resetPasswordWindow() const { return m_reset.get(); }

public Q_SLOTS:
    void NewBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void OkBtnClick();
    void CancelBtnClick();
    void ResetPasswordActionExecute();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void applyRights();
    void rowChanged(int row);
    void fillRow(int row, const TUsers &user);
    void paintRow(int row, bool active);
    int selectedPid() const; // 0 when the selected row holds nobody
    void showCount(); // the title with the number of users listed
    void setUserLoaded(bool loaded);
    void updateCommands();
    void moveFocusFrom(QWidget *edit);
    bool reloadStored();
    // Refused with a message (failedText when the database cannot answer).
    bool mayChangeAccount(const QString &failedText);
    // Says why the account may not be changed (a Verdict).
    void accountRefused(int verdict, const QString &failedText);
    void rightsGone();

    std::unique_ptr<Ui::TDefUsersFrm> ui;
    TUsers tmpUser;
    TFormStyler AdvFormStyler1{this};
    QMenu *m_popup = nullptr;
    QActionGroup *m_filter = nullptr;
    std::unique_ptr<TResetPasswordFrm> m_reset;
    bool m_viewing = true;
    unsigned short m_listStatus = 1; // the account status the list was loaded with
    bool m_userLoaded = false; // the editor shows tmpUser as the database holds it
};
