/*
 * Accounts and people, handled through stored procedures on DataCall. readPersonInto is shared by
 * the person's own read and the whole account's read; the pointers it is given decide which
 * account fields it fills. Validate checks a sign-in and can then load the person and his rights.
 * Rights rows are mapped to TFacility members through the facilityCodes table. GetUserUtils reads
 * them by column position and throws; ReloadUserUtils reads them by column name and replaces all
 * rights at once. Insert, Update and Delete record the SQLSTATE in LastSqlState through
 * runNotingState. The Guarded calls return a Verdict and pass LastSqlState to DataCall::verdict.
 */
#include "UnitUsers.h"

#include "DataCall.h"
#include "UnitRelatedDBs.h"

#include <array>
#include <utility>

namespace {

// Facility code to TFacility member, one pair per member of the struct. A code missing here has no
// member, so its rights rows are skipped by both permission readers.
constexpr std::array<std::pair<int, TPermission TFacility::*>, 16> facilityCodes{{
    {100, &TFacility::SystemManagement},
    {101, &TFacility::DefUser},
    {102, &TFacility::Groups},
    {103, &TFacility::DefGroupsPermission},
    {104, &TFacility::DefGroupsUser},
    {109, &TFacility::InitValues},
    {110, &TFacility::ViewLogs},
    {113, &TFacility::CreateBackup},
    {115, &TFacility::BaseTables},
    {200, &TFacility::TirvantaSys},
    {210, &TFacility::Reports},
    {220, &TFacility::AddressBook},
    {221, &TFacility::PublicAdrress},
    {230, &TFacility::CallCentersManagement},
    {240, &TFacility::AsteriskManagement},
    {245, &TFacility::ReportSurvey},
}};

QString fullName(const QString &first, const QString &last)
{
    // The space is always added, so an empty last name leaves a trailing space.
    return first + u' ' + last;
}


} // namespace

using namespace DataCall;

TPermission *TFacility::byCode(int code)
{
    // Linear search of the table: code 113 gives &CreateBackup, and 105, not listed, gives
    // nullptr.
    for (const auto &[c, member] : facilityCodes)
        if (c == code)
            return &(this->*member);
    return nullptr;
}

const TPermission *TFacility::byCode(int code) const
{
    // Casts away const only to share the one search, which writes nothing through the pointer.
    return const_cast<TFacility *>(this)->byCode(code);
}

// "@UserID", "@AccountStatus" and the row's version only for the whole
// account: a person's own read leaves them alone. A NULL gender reads as
// male, a NULL status as inactive.
static bool readPersonInto(TPerson &person, QString *userId, bool *accountStatus, int *rowVersion)
{
    return DataCall::run(
        QStringLiteral("SP_Personnel_Get"),
        [&](StoredProc &sp) {
            // Every output is declared on every call; the null pointers only choose which values
            // are copied afterwards.
            sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, person.Pid);
            sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::Out, 20);
            sp.addParam(QStringLiteral("@FirstName"), FieldType::WideString, ParamDir::Out, 20);
            sp.addParam(QStringLiteral("@LastName"), FieldType::WideString, ParamDir::Out, 40);
            sp.addParam(QStringLiteral("@EMailAddr"), FieldType::WideString, ParamDir::Out, 80);
            sp.addParam(QStringLiteral("@Gender"), FieldType::Boolean, ParamDir::Out);
            sp.addParam(QStringLiteral("@AccountStatus"), FieldType::Boolean, ParamDir::Out);
            sp.addParam(QStringLiteral("@TelNumber"), FieldType::WideString, ParamDir::Out, 20);
            sp.addParam(QStringLiteral("@RowVersion"), FieldType::Integer, ParamDir::Out);
        },
        [&](const StoredProc &sp) {
            if (userId)
                *userId = textOut(sp, QStringLiteral("@UserID"));
            person.FirstName = textOut(sp, QStringLiteral("@FirstName"));
            person.LastName = textOut(sp, QStringLiteral("@LastName"));
            person.EMail = textOut(sp, QStringLiteral("@EMailAddr"));
            const QVariant gender = sp.paramValue(QStringLiteral("@Gender"));
            // NULL reads as true (male); any other value is converted as stored.
            person.Gender = gender.isNull() ? true : gender.toBool();
            if (accountStatus)
                *accountStatus = boolOut(sp, QStringLiteral("@AccountStatus"));
            person.TelNumber = textOut(sp, QStringLiteral("@TelNumber"));
            person.FLName = fullName(person.FirstName, person.LastName);
            if (rowVersion)
                *rowVersion = intOut(sp, QStringLiteral("@RowVersion"));
        });
}

bool TPerson::LoadPersonInfo()
{
    // The person's own read: user id, account status and row version are left alone.
    return readPersonInto(*this, nullptr, nullptr, nullptr);
}

bool TUsers::LoadInfo()
{
    // The whole account: also fills UserID, AccountStatus and the RowVersion that Update later
    // saves over.
    return readPersonInto(*this, &UserID, &AccountStatus, &RowVersion);
}

int TUsers::Validate(const QString &UID, const QString &UPass, bool LoadFlag)
{
    QVariant pid;
    std::optional<DbError> error;
    // The error is captured so that a parameter refusal can be told apart from a failed call.
    const bool ran = DataCall::run(
        QStringLiteral("SP_Personnel_Validate"),
        [&](StoredProc &sp) {
            sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::In, 20, UID);
            sp.addParam(QStringLiteral("@Password"), FieldType::WideString, ParamDir::In, 40, UPass);
            sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::Out);
        },
        [&](const StoredProc &sp) { pid = sp.paramValue(QStringLiteral("@Pid")); },
        &error);
    // An id or password longer than any account can hold is simply a wrong
    // one: the command refuses it before anything is sent.
    if (!ran && error && error->kind() == DbError::Kind::Parameter) {
        Pid = 0;
        return 0;
    }
    if (!ran)
        return -1;
    // Pid is set before the NULL check: a NULL key converts to 0, so Pid becomes 0 and the answer
    // is -1; a key of 0 means wrong credentials and answers 0.
    Pid = pid.toInt();
    if (pid.isNull())
        return -1;
    if (Pid == 0)
        return 0;
    // User id and password are kept only after a match.
    UserID = UID;
    Password = UPass;
    if (LoadFlag) {
        // LoadPersonInfo's result does not change the answer; only a DbError from GetUserUtils
        // turns a valid sign-in into -1.
        LoadPersonInfo();
        try {
            GetUserUtils();
        } catch (const DbError &) {
            return -1;
        }
    }
    return 1;
}

void TUsers::GetUserUtils()
{
    // Its own command on ConnStr[0] rather than DataCall, so a DbError reaches the caller, as
    // Validate expects.
    StoredProc sp(ConnStr[0]);
    sp.setProcName(QStringLiteral("SP_Personnel_GetPermissions"));
    sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::In, 20, UserID);
    sp.open();
    // By position: code, read, write, delete, modify, print.
    for (; !sp.eof(); sp.next()) {
        // Codes with no member are skipped, and facilities with no row keep the rights they had.
        TPermission *p = UserUtils.byCode(sp.value(0).toInt());
        if (!p)
            continue;
        p->pRead = sp.value(1).toBool();
        p->pWrite = sp.value(2).toBool();
        p->pDelete = sp.value(3).toBool();
        p->pModify = sp.value(4).toBool();
        p->pPrint = sp.value(5).toBool();
    }
}

int TUsers::ChangePass(const QString &NewPass)
{
    QVariant result;
    const bool ran = DataCall::run(
        QStringLiteral("SP_Personnel_ChangePass"),
        [&](StoredProc &sp) {
            sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::In, 20, UserID);
            sp.addParam(QStringLiteral("@NewPass"), FieldType::WideString, ParamDir::In, 40, NewPass);
            sp.addParam(QStringLiteral("@Result"), FieldType::Word, ParamDir::Out);
        },
        [&](const StoredProc &sp) { result = sp.paramValue(QStringLiteral("@Result")); });
    // A failed call or a NULL result gives -1. The cached password changes only on 0, so a refusal
    // such as 1 (too short) keeps the old one.
    if (!ran || result.isNull())
        return -1;
    if (result.toInt() == 0)
        Password = NewPass;
    return result.toInt();
}

bool TUsers::Insert()
{
    // runNotingState writes the failing SQLSTATE into LastSqlState, for example TakenState for a
    // user id another row has.
    const bool ran = DataCall::runNotingState(LastSqlState,
        QStringLiteral("SP_Personnel_Insert"),
        [&](StoredProc &sp) {
            sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::Out);
            sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::In, 20, UserID);
            sp.addParam(QStringLiteral("@Password"), FieldType::WideString, ParamDir::In, 40, Password);
            sp.addParam(QStringLiteral("@FirstName"), FieldType::WideString, ParamDir::In, 20, FirstName);
            sp.addParam(QStringLiteral("@LastName"), FieldType::WideString, ParamDir::In, 40, LastName);
            sp.addParam(QStringLiteral("@EMailAddr"), FieldType::WideString, ParamDir::In, 80, EMail);
            sp.addParam(QStringLiteral("@AccountStatus"), FieldType::Boolean, ParamDir::In, 0, AccountStatus);
            sp.addParam(QStringLiteral("@Gender"), FieldType::Boolean, ParamDir::In, 0, Gender);
            sp.addParam(QStringLiteral("@TelNumber"), FieldType::WideString, ParamDir::In, 20, TelNumber);
        },
        [&](const StoredProc &sp) { Pid = intOut(sp, QStringLiteral("@Pid")); });
    // An account counts as made only when its key came back.
    return ran && Pid != 0;
}

namespace {
// Shared by Update and GuardedUpdate so both send the same fields. A RowVersion of 0 or less is
// sent as NULL, the case the header says is refused.
void declareUpdate(StoredProc &sp, const TUsers &u)
{
    sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, u.Pid);
    sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::In, 20, u.UserID);
    sp.addParam(QStringLiteral("@FirstName"), FieldType::WideString, ParamDir::In, 20, u.FirstName);
    sp.addParam(QStringLiteral("@LastName"), FieldType::WideString, ParamDir::In, 40, u.LastName);
    sp.addParam(QStringLiteral("@AccountStatus"), FieldType::Boolean, ParamDir::In, 0, u.AccountStatus);
    sp.addParam(QStringLiteral("@EMailAddr"), FieldType::WideString, ParamDir::In, 80, u.EMail);
    sp.addParam(QStringLiteral("@Gender"), FieldType::Boolean, ParamDir::In, 0, u.Gender);
    sp.addParam(QStringLiteral("@TelNumber"), FieldType::WideString, ParamDir::In, 20, u.TelNumber);
    sp.addParam(QStringLiteral("@RowVersion"), FieldType::Integer, ParamDir::In, 0,
                u.RowVersion > 0 ? QVariant(u.RowVersion) : QVariant());
}

void declareActor(StoredProc &sp, int actor)
{
    sp.addParam(QStringLiteral("@ActorPid"), FieldType::Integer, ParamDir::In, 0, actor);
}
} // namespace

int TUsers::GuardedUpdate(int _ActorPid)
{
    // Writes nothing back; the verdict and LastSqlState carry the whole answer.
    return DataCall::verdict(QStringLiteral("SP_Personnel_UpdateGuarded"), [&](StoredProc &sp) {
        declareUpdate(sp, *this);
        declareActor(sp, _ActorPid);
    }, {}, &LastSqlState);
}

int TUsers::GuardedDelete(int _ActorPid, bool &deleted)
{
    // Cleared first, so a call that fails or is refused leaves deleted false.
    deleted = false;
    return DataCall::verdict(QStringLiteral("SP_Personnel_DeleteGuarded"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, Pid);
        declareActor(sp, _ActorPid);
        sp.addParam(QStringLiteral("@RetVal"), FieldType::Boolean, ParamDir::Out);
    }, [&](const StoredProc &sp) { deleted = boolOut(sp, QStringLiteral("@RetVal")); }, &LastSqlState);
}

int TUsers::GuardedResetPass(int _ActorPid, const QString &NewPass, int &passResult)
{
    QVariant result;
    const int verdict = DataCall::verdict(QStringLiteral("SP_Personnel_ResetPassGuarded"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, Pid);
        sp.addParam(QStringLiteral("@NewPass"), FieldType::WideString, ParamDir::In, 40, NewPass);
        declareActor(sp, _ActorPid);
        sp.addParam(QStringLiteral("@PassResult"), FieldType::Integer, ParamDir::Out);
    }, [&](const StoredProc &sp) { result = sp.paramValue(QStringLiteral("@PassResult")); }, &LastSqlState);
    // passResult is the procedure's answer only when the verdict is VerdictDone and the value is
    // not NULL; otherwise -1.
    passResult = verdict == VerdictDone && !result.isNull() ? result.toInt() : -1;
    return verdict;
}

bool TUsers::ReloadUserUtils()
{
    // By the person id: his user id may have been changed meanwhile.
    const auto set = GetAllPermissions(Pid);
    // On a read error the current rights are kept as they are.
    if (set->lastError())
        return false;
    // Filled into a fresh set, so a facility with no row ends with no rights, unlike GetUserUtils.
    // UserUtils is replaced only after the whole list was read.
    TFacility now;
    for (; !set->eof(); set->next()) {
        TPermission *p = now.byCode(set->value(QStringLiteral("FacilityID")).toInt());
        if (!p)
            continue;
        p->pRead = set->value(QStringLiteral("Reading")).toBool();
        p->pWrite = set->value(QStringLiteral("Writing")).toBool();
        p->pDelete = set->value(QStringLiteral("Deleting")).toBool();
        p->pModify = set->value(QStringLiteral("Modify")).toBool();
        p->pPrint = set->value(QStringLiteral("Printing")).toBool();
    }
    UserUtils = now;
    return true;
}

bool TUsers::Update()
{
    return DataCall::runNotingState(LastSqlState, QStringLiteral("SP_Personnel_Update"),
                                    [&](StoredProc &sp) { declareUpdate(sp, *this); });
}

int TUsers::MayChange(int _ActorPid)
{
    return DataCall::verdict(QStringLiteral("SP_Personnel_MayChange"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, Pid);
        sp.addParam(QStringLiteral("@ActorPid"), FieldType::Integer, ParamDir::In, 0, _ActorPid);
    });
}

bool TUsers::Delete()
{
    bool deleted = false;
    // The run's own result is not consulted: the answer is only RetVal, so a failed call returns
    // false through the initial value.
    DataCall::runNotingState(
        LastSqlState, QStringLiteral("SP_Personnel_Delete"),
        [&](StoredProc &sp) {
            // The key is sent as text of length 10, e.g. Pid 42 as "42".
            sp.addParam(QStringLiteral("@Pid"), FieldType::WideString, ParamDir::In, 10, QString::number(Pid));
            sp.addParam(QStringLiteral("@RetVal"), FieldType::Boolean, ParamDir::Out);
        },
        [&](const StoredProc &sp) { deleted = boolOut(sp, QStringLiteral("@RetVal")); });
    return deleted;
}

std::unique_ptr<StoredProc> TUsers::GetAll(unsigned short _AccountStatus)
{
    return DataCall::open(QStringLiteral("SP_Personnel_GetAll"), [&](StoredProc &sp) {
        // 0 inactive, 1 active, 2 all, as the header lists.
        sp.addParam(QStringLiteral("@AccountStatus"), FieldType::Word, ParamDir::In, 0, _AccountStatus);
    });
}

QString TUsers::GetFLName(int _Pid)
{
    QString name;
    // name stays empty when the call fails or returns no name.
    DataCall::run(
        QStringLiteral("SP_Personnel_GetFLName"),
        [&](StoredProc &sp) {
            sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, _Pid);
            sp.addParam(QStringLiteral("@FLName"), FieldType::WideString, ParamDir::Out, 60);
        },
        [&](const StoredProc &sp) { name = textOut(sp, QStringLiteral("@FLName")); });
    return name;
}

QString TUsers::GetUserID(const QString &_PersonName)
{
    // The answer is the procedure's return value, declared as a 20-character text parameter.
    return DataCall::scalar(QStringLiteral("GetPersonnelUserIDByName;0"), [&](StoredProc &sp) {
               sp.addParam(QStringLiteral("@RETURN_VALUE"), FieldType::WideString, ParamDir::Return, 20);
               sp.addParam(QStringLiteral("@PersonName"), FieldType::WideString, ParamDir::In, 50, _PersonName);
           })
        .toString();
}

int TUsers::GetPid(const QString &_PersonName)
{
    // The return value is converted with toInt, so a NULL answer becomes 0.
    return DataCall::scalar(QStringLiteral("GetPersonnelID;0"), [&](StoredProc &sp) {
               sp.addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer, ParamDir::Return);
               sp.addParam(QStringLiteral("@PersonName"), FieldType::WideString, ParamDir::In, 50, _PersonName);
           })
        .toInt();
}

std::unique_ptr<StoredProc> TUsers::GetAddressBookUsers()
{
    return DataCall::open(QStringLiteral("SP_Personnel_GetAddressBookUsers"));
}

std::unique_ptr<StoredProc> TUsers::GetAllPermissions(int _Pid)
{
    // Looked up by person id, which ReloadUserUtils relies on because a user id can change.
    return DataCall::open(QStringLiteral("SP_Personnel_GetAllPermissions"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, _Pid);
    });
}
