#pragma once
// The group window: the user groups, and for the group chosen in the list
// its members and its rights per facility. Modeless; created once and kept,
// closing only hides it. The group list is read when it is made and at each
// showing, off the interface thread (ListLoad); the group shown before stays
// chosen.
//
// The current group is always the selected row of the group list: every
// member and rights command, picker, check box and header command acts on
// the group that is shown. The protected group "مدیر سیستم" is known here,
// as everywhere, by its flag in the database, whatever it is called: it
// cannot be renamed, and its rights rows cannot be removed here. Every change
// of members and rights is judged where it is made, in the one call that
// makes it, against the signed-in user's rights as stored at that moment:
// nobody gives a right he does not hold himself, only its members change the
// protected group, and it keeps its rights on users, groups and rights
// whatever is asked. A check box sends only the kind clicked and then shows
// its row as stored.
//
// Rights (of CurUser, taken when the window is created and again when a
// change finds them taken away): 102 the group list, 104 the members, 103 the
// rights rows; the rights grid's check boxes and its header menu need the
// modify right of both 103 and 104.

#include "ImageModuleUnit.h"
#include "UnitGroups.h"

#include <QWidget>

#include <memory>

class ListLoad;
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

    explicit TDefGroupsFrm(QWidget *parent = nullptr);
    ~TDefGroupsFrm() override;

    void LoadGroups(bool logOpening);
    bool LoadGroupUsers(); // false when the members could not be read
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
    bool isProtected() const;
    TFacilitiesListFrm *picker();
    void log(int action, const QString &text);
    void failed();
    bool mayChange(int groupId, bool copy);
    int actor() const;
    bool mayChangeRights(int facility, int kind, bool status);
    enum class Subject { Members, Rights };
    // True for VerdictDone; else says why the change was not made (a failure
    // by its SQLSTATE) and, when his rights were taken away, shows the
    // window as they are now.
    bool judged(int verdict, Subject subject, const QString &sqlState);
    void rightsGone();
    void showStoredRow(int row);
    void refusedName(const QString &sqlState, const QString &name, int ownId);

    std::unique_ptr<Ui::TDefGroupsFrm> ui;
    TGroups tmpGroup;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    TFacilitiesListFrm *m_facilitiesList = nullptr;
    TSelectGroupFrm *m_selectGroup = nullptr;
    bool m_canEditRights = false;
    bool m_canRename = false;
    bool m_loading = false;
    ListLoad *m_lists = nullptr;
};
