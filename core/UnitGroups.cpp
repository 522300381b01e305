/*
 * Reads and changes groups, their members and their per-facility rights through stored procedures.
 * A right row is keyed by group and facility and holds five boolean kinds, listed once in the
 * Flags table so that load and update walk the same list. Small declare helpers add the parameter
 * sets the calls share. Plain calls return bool, and most changing ones record the database state
 * in LastSqlState through runNotingState. May... calls only ask for a verdict, while Guarded...
 * calls check the actor and make the change in one verdict call, also recording LastSqlState.
 */
#include "UnitGroups.h"

#include "DataCall.h"

using namespace DataCall;

namespace {
// Parameter names shared by the three classes' calls.
const QString GroupIDParam = QStringLiteral("@GroupID");
const QString GroupNameParam = QStringLiteral("@GroupName");
const QString FacilityIDParam = QStringLiteral("@FacilityID");
const QString TblKeyParam = QStringLiteral("@TblKey");
const QString PidParam = QStringLiteral("@Pid");
const QString RetValParam = QStringLiteral("@RetVal");

// One right kind: its parameter name and the matching bool member, read and written through the
// member pointer.
struct Flag
{
    QString param;
    bool TGroupsPermissions::*field;
};
// In their declared order, which is also the order of the kinds of right.
const Flag Flags[] = {
    {QStringLiteral("@Reading"), &TGroupsPermissions::Reading},
    {QStringLiteral("@Writing"), &TGroupsPermissions::Writing},
    {QStringLiteral("@Deleting"), &TGroupsPermissions::Deleting},
    {QStringLiteral("@Modify"), &TGroupsPermissions::Modify},
    {QStringLiteral("@Printing"), &TGroupsPermissions::Printing},
};

// The key of one right row: group plus facility.
void declareKey(StoredProc &sp, const TGroupsPermissions &p)
{
    sp.addParam(GroupIDParam, FieldType::Integer, ParamDir::In, 0, p.GroupID);
    sp.addParam(FacilityIDParam, FieldType::Integer, ParamDir::In, 0, p.FacilityID);
}

// Same Flags order for both directions, so Load and Update always cover the same five kinds.
void declareFlags(StoredProc &sp, const TGroupsPermissions &p, ParamDir dir)
{
    for (const Flag &f : Flags)
        sp.addParam(f.param, FieldType::Boolean, dir, 0, p.*f.field);
}

// Used by the calls that act on a whole group instead of one row.
void declareGroup(StoredProc &sp, int groupId)
{
    sp.addParam(GroupIDParam, FieldType::Integer, ParamDir::In, 0, groupId);
}

// The person on whose behalf a guarded call acts.
void declareActor(StoredProc &sp, int actor)
{
    sp.addParam(QStringLiteral("@ActorPid"), FieldType::Integer, ParamDir::In, 0, actor);
}

// Which kind of right (an integer) is set to which value.
void declareKind(StoredProc &sp, int permitType, bool status)
{
    sp.addParam(QStringLiteral("@PermitType"), FieldType::Integer, ParamDir::In, 0, permitType);
    sp.addParam(QStringLiteral("@Status"), FieldType::Boolean, ParamDir::In, 0, status);
}
} // namespace

// ---- TGroupsPermissions ----------------------------------------------------

bool TGroupsPermissions::Load()
{
    // The key goes in and the five flags come out.
    return run(QStringLiteral("SP_GroupsPermissions_Get"), [&](StoredProc &sp) {
        declareKey(sp, *this);
        declareFlags(sp, *this, ParamDir::Out);
    }, [&](const StoredProc &sp) {
        for (const Flag &f : Flags)
            this->*f.field = sp.paramValue(f.param).toBool(); // NULL reads False
    });
}

std::unique_ptr<StoredProc> TGroupsPermissions::GetAll()
{
    return open(QStringLiteral("SP_GroupsPermissions_GetAll"), [&](StoredProc &sp) { declareGroup(sp, GroupID); });
}

std::unique_ptr<StoredProc> TGroupsPermissions::GetNotUses()
{
    return open(QStringLiteral("SP_GroupsPermissions_GetNotUses"), [&](StoredProc &sp) { declareGroup(sp, GroupID); });
}

// Only the key is sent, so the new row's flags are whatever the procedure gives them.
bool TGroupsPermissions::Insert()
{
    return run(QStringLiteral("SP_GroupsPermissions_Insert"), [&](StoredProc &sp) { declareKey(sp, *this); });
}

bool TGroupsPermissions::Update()
{
    // Writes all five flags of one row. The database state of the run is noted in LastSqlState.
    return runNotingState(LastSqlState, QStringLiteral("SP_GroupsPermissions_Update"), [&](StoredProc &sp) {
        declareKey(sp, *this);
        declareFlags(sp, *this, ParamDir::In);
    });
}

// Sets one kind of right across every facility of the group.
bool TGroupsPermissions::UpdateAll(int _PermitType, bool _Status)
{
    return runNotingState(LastSqlState, QStringLiteral("SP_GroupsPermissions_UpdateAll"), [&](StoredProc &sp) {
        declareGroup(sp, GroupID);
        declareKind(sp, _PermitType, _Status);
    });
}

// Sets one kind of right on a single group-facility row.
bool TGroupsPermissions::UpdateKind(int _PermitType, bool _Status)
{
    return runNotingState(LastSqlState, QStringLiteral("SP_GroupsPermissions_UpdateKind"), [&](StoredProc &sp) {
        declareKey(sp, *this);
        declareKind(sp, _PermitType, _Status);
    });
}

bool TGroupsPermissions::Delete()
{
    return runNotingState(LastSqlState, QStringLiteral("SP_GroupsPermissions_Delete"), [&](StoredProc &sp) { declareKey(sp, *this); });
}

// Removes every right row of the group.
bool TGroupsPermissions::DeleteByGroup()
{
    return runNotingState(LastSqlState, QStringLiteral("SP_GroupsPermissions_DeleteByGroup"),
                          [&](StoredProc &sp) { declareGroup(sp, GroupID); });
}

// Copies this group's rights onto _ToGroupID.
bool TGroupsPermissions::CopyTo(int _ToGroupID)
{
    return run(QStringLiteral("SP_GroupsPermissions_CopyTo"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@FromGroupID"), FieldType::Integer, ParamDir::In, 0, GroupID);
        sp.addParam(QStringLiteral("@ToGroupID"), FieldType::Integer, ParamDir::In, 0, _ToGroupID);
    });
}

// Only asks whether _ActorPid may make this change and returns the verdict. Nothing is changed, so
// the plain or guarded call must follow.
int TGroupsPermissions::MayChange(int _ActorPid, int _PermitType, bool _Status)
{
    return verdict(QStringLiteral("SP_GroupsPermissions_MayChange"), [&](StoredProc &sp) {
        declareKey(sp, *this);
        declareKind(sp, _PermitType, _Status);
        sp.addParam(PidParam, FieldType::Integer, ParamDir::In, 0, _ActorPid);
    });
}

// Asks whether _ActorPid may copy this group's rights to _ToGroupID.
int TGroupsPermissions::MayCopy(int _ToGroupID, int _ActorPid)
{
    return verdict(QStringLiteral("SP_GroupsPermissions_MayCopy"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@FromGroupID"), FieldType::Integer, ParamDir::In, 0, GroupID);
        sp.addParam(QStringLiteral("@ToGroupID"), FieldType::Integer, ParamDir::In, 0, _ToGroupID);
        sp.addParam(PidParam, FieldType::Integer, ParamDir::In, 0, _ActorPid);
    });
}

int TGroupsPermissions::GuardedInsert(int _ActorPid)
{
    // Guarded calls pass {} for the reader unless a key comes back. They pass &LastSqlState so the
    // database state is kept as in runNotingState.
    return verdict(QStringLiteral("SP_GroupsPermissions_InsertGuarded"), [&](StoredProc &sp) {
        declareKey(sp, *this);
        declareActor(sp, _ActorPid);
    }, {}, &LastSqlState);
}

int TGroupsPermissions::GuardedUpdateKind(int _ActorPid, int _PermitType, bool _Status)
{
    return verdict(QStringLiteral("SP_GroupsPermissions_UpdateKindGuarded"), [&](StoredProc &sp) {
        declareKey(sp, *this);
        declareKind(sp, _PermitType, _Status);
        declareActor(sp, _ActorPid);
    }, {}, &LastSqlState);
}

int TGroupsPermissions::GuardedUpdateAll(int _ActorPid, int _PermitType, bool _Status)
{
    // Guarded counterpart of UpdateAll: one kind across the whole group.
    return verdict(QStringLiteral("SP_GroupsPermissions_UpdateAllGuarded"), [&](StoredProc &sp) {
        declareGroup(sp, GroupID);
        declareKind(sp, _PermitType, _Status);
        declareActor(sp, _ActorPid);
    }, {}, &LastSqlState);
}

int TGroupsPermissions::GuardedDelete(int _ActorPid)
{
    return verdict(QStringLiteral("SP_GroupsPermissions_DeleteGuarded"), [&](StoredProc &sp) {
        declareKey(sp, *this);
        declareActor(sp, _ActorPid);
    }, {}, &LastSqlState);
}

int TGroupsPermissions::GuardedDeleteByGroup(int _ActorPid)
{
    return verdict(QStringLiteral("SP_GroupsPermissions_DeleteByGroupGuarded"), [&](StoredProc &sp) {
        declareGroup(sp, GroupID);
        declareActor(sp, _ActorPid);
    }, {}, &LastSqlState);
}

int TGroupsPermissions::GuardedCopyTo(int _ActorPid, int _ToGroupID)
{
    // Guarded counterpart of CopyTo, with the same from and to parameters plus the actor.
    return verdict(QStringLiteral("SP_GroupsPermissions_CopyToGuarded"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@FromGroupID"), FieldType::Integer, ParamDir::In, 0, GroupID);
        sp.addParam(QStringLiteral("@ToGroupID"), FieldType::Integer, ParamDir::In, 0, _ToGroupID);
        declareActor(sp, _ActorPid);
    }, {}, &LastSqlState);
}

// ---- TGroupsPersons ---------------------------------------------------------

bool TGroupsPersons::Insert()
{
    // The new membership key comes back into TblKey. Here @Pid is sent as text of width 10.
    return runNotingState(LastSqlState, QStringLiteral("SP_GroupsPersons_Insert"), [&](StoredProc &sp) {
        sp.addParam(TblKeyParam, FieldType::Integer, ParamDir::Out, 0, TblKey);
        declareGroup(sp, GroupID);
        sp.addParam(PidParam, FieldType::WideString, ParamDir::In, 10, Pid);
    }, [&](const StoredProc &sp) { TblKey = intOut(sp, TblKeyParam); });
}

std::unique_ptr<StoredProc> TGroupsPersons::GetAll()
{
    return open(QStringLiteral("SP_GroupsPersons_GetAll"), [&](StoredProc &sp) { declareGroup(sp, GroupID); });
}

std::unique_ptr<StoredProc> TGroupsPersons::GetNotUses()
{
    return open(QStringLiteral("SP_GroupsPersons_GetNotUses"), [&](StoredProc &sp) { declareGroup(sp, GroupID); });
}

// Lists members together with their rights for one facility.
std::unique_ptr<StoredProc> TGroupsPersons::GetWithFacility(int _FacilityID)
{
    return open(QStringLiteral("SP_GroupsPersons_GetWithFacility"), [&](StoredProc &sp) {
        sp.addParam(FacilityIDParam, FieldType::Integer, ParamDir::In, 0, _FacilityID);
    });
}

// Here @Pid carries the acting person as an integer, not the member.
int TGroupsPersons::MayChange(int _ActorPid)
{
    return verdict(QStringLiteral("SP_GroupsPersons_MayChange"), [&](StoredProc &sp) {
        declareGroup(sp, GroupID);
        sp.addParam(PidParam, FieldType::Integer, ParamDir::In, 0, _ActorPid);
    });
}

int TGroupsPersons::GuardedInsert(int _ActorPid)
{
    // Same parameters as Insert plus the actor, and the new key is read back the same way.
    return verdict(QStringLiteral("SP_GroupsPersons_InsertGuarded"), [&](StoredProc &sp) {
        sp.addParam(TblKeyParam, FieldType::Integer, ParamDir::Out, 0, TblKey);
        declareGroup(sp, GroupID);
        sp.addParam(PidParam, FieldType::WideString, ParamDir::In, 10, Pid);
        declareActor(sp, _ActorPid);
    }, [&](const StoredProc &sp) { TblKey = intOut(sp, TblKeyParam); }, &LastSqlState);
}

int TGroupsPersons::GuardedDeleteByKey(int _ActorPid)
{
    // Removes one membership by its TblKey.
    return verdict(QStringLiteral("SP_GroupsPersons_DeleteByKeyGuarded"), [&](StoredProc &sp) {
        sp.addParam(TblKeyParam, FieldType::Integer, ParamDir::In, 0, TblKey);
        declareActor(sp, _ActorPid);
    }, {}, &LastSqlState);
}

int TGroupsPersons::GuardedDeleteByGroup(int _ActorPid)
{
    return verdict(QStringLiteral("SP_GroupsPersons_DeleteByGroupGuarded"), [&](StoredProc &sp) {
        declareGroup(sp, GroupID);
        declareActor(sp, _ActorPid);
    }, {}, &LastSqlState);
}

bool TGroupsPersons::Delete()
{
    // Removes the membership of this Pid in GroupID.
    return runNotingState(LastSqlState, QStringLiteral("SP_GroupsPersons_Delete"), [&](StoredProc &sp) {
        declareGroup(sp, GroupID);
        sp.addParam(PidParam, FieldType::WideString, ParamDir::In, 10, Pid);
    });
}

bool TGroupsPersons::DeleteByKey()
{
    // Removes by TblKey alone, so GroupID and Pid are not used.
    return runNotingState(LastSqlState, QStringLiteral("SP_GroupsPersons_DeleteByKey"), [&](StoredProc &sp) {
        sp.addParam(TblKeyParam, FieldType::Integer, ParamDir::In, 0, TblKey);
    });
}

bool TGroupsPersons::DeleteByGroup()
{
    // Removes all members of the group.
    return runNotingState(LastSqlState, QStringLiteral("SP_GroupsPersons_DeleteByGroup"), [&](StoredProc &sp) { declareGroup(sp, GroupID); });
}

// ---- TGroups ----------------------------------------------------------------

bool TGroups::Load()
{
    return run(QStringLiteral("SP_Groups_Get"), [&](StoredProc &sp) {
        declareGroup(sp, GroupID);
        sp.addParam(GroupNameParam, FieldType::WideString, ParamDir::Out, 50, GroupName);
    }, [&](const StoredProc &sp) { GroupName = textOut(sp, GroupNameParam); });
}

QString TGroups::NameHolder(const QString &name)
{
    // Stays empty when the run fails, and otherwise holds whatever @Holder returned for that name.
    // GroupID is sent with it.
    QString holder;
    run(QStringLiteral("SP_Groups_NameHolder"), [&](StoredProc &sp) {
        sp.addParam(GroupNameParam, FieldType::WideString, ParamDir::In, 50, name);
        declareGroup(sp, GroupID);
        sp.addParam(QStringLiteral("@Holder"), FieldType::WideString, ParamDir::Out, 50, QString());
    }, [&](const StoredProc &sp) { holder = textOut(sp, QStringLiteral("@Holder")); });
    return holder;
}

bool TGroups::Insert()
{
    return runNotingState(LastSqlState, QStringLiteral("SP_Groups_Insert"), [&](StoredProc &sp) {
        sp.addParam(GroupIDParam, FieldType::Integer, ParamDir::Out, 0, GroupID);
        sp.addParam(GroupNameParam, FieldType::WideString, ParamDir::In, 50, GroupName);
    }, [&](const StoredProc &sp) { GroupID = intOut(sp, GroupIDParam); });
}

bool TGroups::Update()
{
    return runNotingState(LastSqlState, QStringLiteral("SP_Groups_Update"), [&](StoredProc &sp) {
        declareGroup(sp, GroupID);
        sp.addParam(GroupNameParam, FieldType::WideString, ParamDir::In, 50, GroupName);
    });
}

bool TGroups::Delete()
{
    // Success needs both a completed run and a true @RetVal, so a group the procedure declined to
    // remove reports false.
    bool deleted = false;
    const bool ran = run(QStringLiteral("SP_Groups_Delete"), [&](StoredProc &sp) {
        declareGroup(sp, GroupID);
        sp.addParam(RetValParam, FieldType::Boolean, ParamDir::Out, 0, false);
    }, [&](const StoredProc &sp) { deleted = boolOut(sp, RetValParam); }); // NULL reads False
    return ran && deleted;
}

std::unique_ptr<StoredProc> TGroups::GetAll()
{
    return open(QStringLiteral("SP_Groups_GetAll"));
}

int TGroups::ProtectedGroupID()
{
    // Stays -1 when the run fails; otherwise it is the procedure's output.
    int id = -1;
    run(QStringLiteral("SP_Groups_GetProtected"), [&](StoredProc &sp) {
        // Declared with no width or input value, since only the output is read.
        sp.addParam(GroupIDParam, FieldType::Integer, ParamDir::Out);
    }, [&](const StoredProc &sp) { id = intOut(sp, GroupIDParam); });
    return id;
}
