#pragma once
// The people who use the program, their accounts and what each may do.
// Every operation runs its own stored-procedure command on ConnStr[0];
// failures become results (false, -1, an empty list), never messages.

#include <QString>

#include <memory>

class StoredProc;

// SQLSTATEs that the people and group procedures answer with when they
// refuse: a user id or group name that another row has, a change that
// would leave the protected group "مدیر سیستم" without an active member, and
// a save over a row that was changed since it was read.
inline const QString TakenState = QStringLiteral("23505");
inline const QString LockOutState = QStringLiteral("TV001");
inline const QString StaleState = QStringLiteral("TV002");
// A user id or group name outside the letters, digits and marks a name may
// hold, or mixing Latin and Persian letters in one word.
inline const QString NameRefusedState = QStringLiteral("TV003");

// What a change judged where it is made answers (the "Guarded" operations
// below and in UnitGroups.h, UnitExtensions.h): the server reads the acting
// person's rights as they are at the change, not as they were at sign-in.
enum Verdict : int {
    VerdictFailed = -1,       // the call failed; LastSqlState says why
    VerdictDone = 0,          // judged and made
    VerdictProtected = 1,     // the protected group or one of its members, by an outsider
    VerdictNotHeld = 2,       // a right the actor does not hold
    VerdictRightGone = 3,     // the actor no longer holds the right the change needs
    VerdictSourceNotHeld = 4, // a copy from a group holding a right the actor does not hold
};

struct TPermission
{
    bool pRead = false;
    bool pWrite = false;
    bool pModify = false;
    bool pDelete = false;
    bool pPrint = false;
};

// One set of rights per facility; the codes are those of the rights rows
// and of the activity log's window codes.
struct TFacility
{
    TPermission SystemManagement;      // 100
    TPermission DefUser;               // 101
    TPermission Groups;                // 102
    TPermission DefGroupsPermission;   // 103
    TPermission DefGroupsUser;         // 104
    TPermission InitValues;            // 109
    TPermission ViewLogs;              // 110
    TPermission CreateBackup;          // 113
    TPermission BaseTables;            // 115
    TPermission TirvantaSys;           // 200
    TPermission Reports;               // 210
    TPermission AddressBook;           // 220
    TPermission PublicAdrress;         // 221
    TPermission CallCentersManagement; // 230
    TPermission AsteriskManagement;    // 240
    TPermission ReportSurvey;          // 245

    // The rights of a facility by its code; nullptr for a code not listed.
    TPermission *byCode(int code);
    const TPermission *byCode(int code) const;
};

class TPerson
{
public:
    TPerson() = default;
    virtual ~TPerson() = default;

    int Pid = 0;
    QString FirstName;
    QString LastName;
    QString FLName;
    bool Gender = true; // true male
    QString TelNumber;
    QString EMail;

    // Names, gender, telephone and e-mail of Pid; false on any error.
    bool LoadPersonInfo();
};

class TUsers : public TPerson
{
public:
    QString UserID;
    QString Password; // in clear: the one that signed in or was last set; never read from the database
    TFacility UserUtils;
    bool AccountStatus = true;
    TPerson *Parent = nullptr; // never set or used
    // The version of the row LoadInfo read; Update saves over that version
    // only (0: none read, and Update is refused).
    int RowVersion = 0;
    // The SQLSTATE of the last failed Insert, Update or Delete (empty after
    // one that ran): TakenState, LockOutState, StaleState.
    QString LastSqlState;

    // 1 valid, 0 wrong user id or password (Pid becomes 0), -1 error.
    int Validate(const QString &UID, const QString &UPass, bool LoadFlag);
    // Sets the rights of each facility the database lists; others keep theirs.
    // Throws DbError.
    void GetUserUtils();
    bool LoadInfo();
    // 0 changed, 1 too short, 2 used before, -1 error.
    int ChangePass(const QString &NewPass);
    bool Insert();
    // Refused with StaleState when the row changed since LoadInfo read it.
    bool Update();
    // Whether the person _ActorPid may give this account (Pid) a new
    // password, change its user id or active state, or delete it: 0 yes;
    // 1 no, it belongs to the protected group and he does not; 2 no, its
    // groups give it a right he does not hold; -1 error.
    int MayChange(int _ActorPid);
    // False also when the database refuses (the user has records).
    bool Delete();
    // The user window's changes by the person _ActorPid, judged and made in
    // one call (a Verdict). GuardedUpdate as Update; GuardedDelete sets
    // `deleted` as Delete answers; GuardedResetPass gives Pid a new password
    // and sets `passResult` as ChangePass answers.
    int GuardedUpdate(int _ActorPid);
    int GuardedDelete(int _ActorPid, bool &deleted);
    int GuardedResetPass(int _ActorPid, const QString &NewPass, int &passResult);
    // Reads the rights of Pid again, as his groups hold them now; false (the
    // rights kept) when they cannot be read.
    bool ReloadUserUtils();
    // 0 inactive, 1 active, 2 all.
    std::unique_ptr<StoredProc> GetAll(unsigned short _AccountStatus);
    QString GetFLName(int _Pid);
    QString GetUserID(const QString &_PersonName);
    int GetPid(const QString &_PersonName);
    std::unique_ptr<StoredProc> GetAddressBookUsers();
    std::unique_ptr<StoredProc> GetAllPermissions(int _Pid);
};
