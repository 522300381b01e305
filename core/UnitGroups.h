#pragma once
// User groups: a group's members and its rights on the program's facilities
// (five flags per facility it has a row for). A user's own rights are read
// through TUsers; the database derives them from these rows.
//
// Every operation runs its own command on ConnStr[0]. Actions answer false on
// any failure and leave the fields that an output would have set alone; lists
// that fail come back empty.

#include "Clock.h"

#include <QDateTime>
#include <QString>

#include <memory>

class StoredProc;

class TGroupsPermissions
{
public:
    int GroupID = 0;
    int FacilityID = 0;
    bool Reading = false;
    bool Writing = false;
    bool Deleting = false;
    bool Modify = false;
    bool Printing = false;
    // The SQLSTATE of the last failed change (empty after one that ran):
    // LockOutState when it would have taken from the protected group a right
    // it keeps.
    QString LastSqlState;

    bool Load(); // a facility without a row loads as five False flags
    std::unique_ptr<StoredProc> GetAll();     // "FacilityName", the five flags, "FacilityID"
    std::unique_ptr<StoredProc> GetNotUses(); // facilities without a row: "FacilityName", "FacilityID"
    bool Insert();                            // a new row, every flag False
    bool Update();
    // One kind of right on every row of the group: 1 read, 2 write, 3 delete,
    // 4 modify, 5 print.
    bool UpdateAll(int _PermitType, bool _Status);
    // One kind of right on this row; the other four stay as stored.
    bool UpdateKind(int _PermitType, bool _Status);
    bool Delete();
    bool DeleteByGroup();
    // Gives group _ToGroupID every right this group holds; it loses none of its own.
    bool CopyTo(int _ToGroupID);

    // Whether the person _ActorPid may make a change to this group's rights:
    // _PermitType 1 to 5 one kind on the row of FacilityID (0: on every row),
    // 0 the row itself; _Status True gives, False takes away. 0 yes; 1 no, it
    // is the protected group and he is not in it; 2 no, it gives a right he
    // does not hold himself; -1 error.
    int MayChange(int _ActorPid, int _PermitType, bool _Status);
    // Whether he may copy this group's rights into _ToGroupID: 0, 1, 2 and -1
    // as MayChange, judged on the group that receives them.
    int MayCopy(int _ToGroupID, int _ActorPid);

    // The group window's changes by the person _ActorPid, judged and made in
    // one call (a Verdict of UnitUsers.h), as Insert, UpdateKind, UpdateAll,
    // Delete, DeleteByGroup and CopyTo do them.
    int GuardedInsert(int _ActorPid);
    int GuardedUpdateKind(int _ActorPid, int _PermitType, bool _Status);
    int GuardedUpdateAll(int _ActorPid, int _PermitType, bool _Status);
    int GuardedDelete(int _ActorPid);
    int GuardedDeleteByGroup(int _ActorPid);
    int GuardedCopyTo(int _ActorPid, int _ToGroupID);
};

class TGroupsPersons
{
public:
    int TblKey = 0;
    int GroupID = 0;
    QString Pid; // the person id as its decimal text
    QDateTime CreateDate = Clock::now(); // never sent or read
    // The SQLSTATE of the last failed insert or removal (empty after one that
    // ran): LockOutState when it would have left the protected group without
    // an active member.
    QString LastSqlState;

    bool Insert();
    std::unique_ptr<StoredProc> GetAll();     // "UserID", "FirstName", "LastName", "TblKey"
    std::unique_ptr<StoredProc> GetNotUses(); // people not in the group: "FLName", "Pid"
    std::unique_ptr<StoredProc> GetWithFacility(int _FacilityID);
    // Whether the person _ActorPid may change this group's members or copy
    // its rights elsewhere: 0 yes; 2 no, the group holds a right he does not
    // hold; 1 no, it is the protected group and he is not in it; -1 error.
    int MayChange(int _ActorPid);
    // As Insert, DeleteByKey and DeleteByGroup, by the person _ActorPid,
    // judged and made in one call (a Verdict of UnitUsers.h).
    int GuardedInsert(int _ActorPid);
    int GuardedDeleteByKey(int _ActorPid);
    int GuardedDeleteByGroup(int _ActorPid);
    bool Delete();
    bool DeleteByKey();
    bool DeleteByGroup();
};

class TGroups
{
public:
    int GroupID = 0;
    QString GroupName;
    // The SQLSTATE of the last failed Insert or Update (empty after one that
    // ran): TakenState when another group has the name.
    QString LastSqlState;
    // The caller sets each child's GroupID before using it: creating a group
    // object does not copy its own into them.
    TGroupsPermissions Permissions;
    TGroupsPersons Persons;

    bool Load();
    bool Insert();
    bool Update();
    // False when the database refuses (the group still has members or rights)
    // and when the call fails alike.
    bool Delete();
    std::unique_ptr<StoredProc> GetAll(); // "GroupName", "GroupID"
    // The name of the group other than GroupID whose name the server takes
    // for `name` (the one that refused it as taken); empty when none or on
    // error.
    QString NameHolder(const QString &name);
    // The id of the protected group "مدیر سیستم", found by its flag whatever
    // it is called now; 0 when there is none, -1 on error.
    static int ProtectedGroupID();
};
