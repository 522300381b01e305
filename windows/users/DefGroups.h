#pragma once
// The group window: the user groups, and for the group chosen in the list
// its members and its rights per facility. Modeless; created once and kept,
// closing only hides it.
//
// The current group is always the selected row of the group list: every
// member and rights command, picker, check box and header command acts on
// the group that is shown. The protected group "مدیر سیستم" is judged here by
// the name the database holds for it: it cannot be renamed, and its rights
// rows cannot be removed here. Group names are unique, so no other group can
// take its name. Who may change members and rights is asked of the database,
// which knows the protected group by its flag: nobody gives a right he does
// not hold himself, only its members change the protected group, and it
// keeps its rights on users, groups and rights whatever is asked. A check
// box sends only the kind clicked and then shows its row as stored.
//
// Rights (of CurUser, taken when the window is created): 102 the group list,
// 104 the members, 103 the rights rows; the rights grid's check boxes and its
// header menu need the modify right of both 103 and 104.

#include "ImageModuleUnit.h"
#include "UnitGroups.h"

#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QTableWidget;
class TFacilitiesListFrm;
class TSelectGroupFrm;

namespace Ui {
class TDefGroupsFrm;
}

class TDefGroupsFrm : public QWidget
{
    Q_OBJECT

public:
    // Grid columns; column 0 of each grid is the fixed, empty one.
    enum GroupColumn { GroupNameCol = 1, GroupIDCol = 2 };
    enum UserColumn { UserIDCol = 1, FirstNameCol = 2, LastNameCol = 3, TblKeyCol = 4 };
    // Columns 2 to 6 of the rights grid are the five kinds of right; the
    // column less one is the kind's "@PermitType".
    enum PermissionColumn { FacilityNameCol = 1, ReadingCol = 2, PrintingCol = 6, FacilityIDCol = 7 };

    static const QString ProtectedGroup;

    explicit TDefGroupsFrm(QWidget *parent = nullptr);
    ~TDefGroupsFrm() override;

    void LoadGroups();
    void LoadGroupUsers();
    void LoadGroupPermissions();

    // The current group (id 0 while the list is empty).
    const TGroups &currentGroup() const { return tmpGroup; }
    // The pickers, once they were first needed.
    TSelectGroupFrm *selectGroup() const { return m_selectGroup; }

    TFormStyler AdvFormStyler1{this};

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ApplyRights();
    // Makes the row the selected one and its group the current group; the
    // member and rights grids are read again when the group changed.
    void selectGroupRow(int row, bool reload = false);
    void takeCurrentFromSelection(bool reload = false);

    void RenameItemClick();
    void NewGroupActionExecute();
    void DelGroupActionExecute();
    void AddUserActionExecute();
    void DelUserActionExecute();
    void DelAllUserSBtnClick();
    void AddPermissionActionExecute();
    void DelPermissionActionExecute();
    void DelAllFacilitiesSBtnClick();
    void PermissionChanged(int row, int column);
    void PermissionHeaderClicked(int column);
    void SetWholeColumn(bool status);
    void TransferToItemClick();

    bool hasGroup() const { return tmpGroup.GroupID > 0; }
    bool isProtected() const { return tmpGroup.GroupName == ProtectedGroup; }
    TFacilitiesListFrm *picker();
    void log(int action, const QString &text);
    void failed();
    bool mayChange(int groupId, bool copy);
    int actor() const;
    int rightsChangeVerdict(int facility, int kind, bool status);
    bool mayChangeRights(int facility, int kind, bool status, const std::function<void()> &before = {});
    // True for 0; else says why the change is refused.
    bool rightsVerdict(int verdict);
    // A change the database refused: the protected group's rights, or a failure.
    void refusedChange(const QString &sqlState);
    void showStoredRow(int row);
    bool refuseTakenName(const QString &name, int ownId);

    std::unique_ptr<Ui::TDefGroupsFrm> ui;
    TGroups tmpGroup;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    TFacilitiesListFrm *m_facilitiesList = nullptr;
    TSelectGroupFrm *m_selectGroup = nullptr;
    bool m_canEditRights = false;
    bool m_canRename = false;
    bool m_loading = false;
};
