#include "UnitUsers.h"

#include "StoredProc.h"
#include "UnitRelatedDBs.h"

#include <array>
#include <utility>

namespace {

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
    return first + u' ' + last;
}

std::unique_ptr<StoredProc> openList(const QString &proc)
{
    auto sp = std::make_unique<StoredProc>(ConnStr[0]);
    sp->setProcName(proc);
    return sp;
}

} // namespace

TPermission *TFacility::byCode(int code)
{
    for (const auto &[c, member] : facilityCodes)
        if (c == code)
            return &(this->*member);
    return nullptr;
}

const TPermission *TFacility::byCode(int code) const
{
    return const_cast<TFacility *>(this)->byCode(code);
}

// "@UserID" and "@AccountStatus" only for the whole account: a person's own
// read leaves them alone. A NULL gender reads as male, a NULL status as inactive.
static bool readPersonInto(TPerson &person, QString *userId, bool *accountStatus)
{
    try {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Personnel_Get"));
        sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, person.Pid);
        sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::Out, 20);
        sp.addParam(QStringLiteral("@FirstName"), FieldType::WideString, ParamDir::Out, 20);
        sp.addParam(QStringLiteral("@LastName"), FieldType::WideString, ParamDir::Out, 40);
        sp.addParam(QStringLiteral("@EMailAddr"), FieldType::WideString, ParamDir::Out, 80);
        sp.addParam(QStringLiteral("@Gender"), FieldType::Boolean, ParamDir::Out);
        sp.addParam(QStringLiteral("@AccountStatus"), FieldType::Boolean, ParamDir::Out);
        sp.addParam(QStringLiteral("@TelNumber"), FieldType::WideString, ParamDir::Out, 20);
        sp.execProc();
        if (userId)
            *userId = sp.paramValue(QStringLiteral("@UserID")).toString();
        person.FirstName = sp.paramValue(QStringLiteral("@FirstName")).toString();
        person.LastName = sp.paramValue(QStringLiteral("@LastName")).toString();
        person.EMail = sp.paramValue(QStringLiteral("@EMailAddr")).toString();
        const QVariant gender = sp.paramValue(QStringLiteral("@Gender"));
        person.Gender = gender.isNull() ? true : gender.toBool();
        if (accountStatus)
            *accountStatus = sp.paramValue(QStringLiteral("@AccountStatus")).toBool();
        person.TelNumber = sp.paramValue(QStringLiteral("@TelNumber")).toString();
        person.FLName = fullName(person.FirstName, person.LastName);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool TPerson::LoadPersonInfo()
{
    return readPersonInto(*this, nullptr, nullptr);
}

bool TUsers::LoadInfo()
{
    return readPersonInto(*this, &UserID, &AccountStatus);
}

int TUsers::Validate(const QString &UID, const QString &UPass, bool LoadFlag)
{
    try {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Personnel_Validate"));
        sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::In, 20, UID);
        sp.addParam(QStringLiteral("@Password"), FieldType::WideString, ParamDir::In, 40, UPass);
        sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::Out);
        sp.execProc();
        const QVariant pid = sp.paramValue(QStringLiteral("@Pid"));
        Pid = pid.toInt();
        if (pid.isNull())
            return -1;
        if (Pid == 0)
            return 0;
        UserID = UID;
        Password = UPass;
        if (LoadFlag) {
            LoadPersonInfo();
            GetUserUtils();
        }
        return 1;
    } catch (const DbError &) {
        return -1;
    }
}

void TUsers::GetUserUtils()
{
    StoredProc sp(ConnStr[0]);
    sp.setProcName(QStringLiteral("SP_Personnel_GetPermissions"));
    sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::In, 20, UserID);
    sp.open();
    // By position: code, read, write, delete, modify, print.
    for (; !sp.eof(); sp.next()) {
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
    try {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Personnel_ChangePass"));
        sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::In, 20, UserID);
        sp.addParam(QStringLiteral("@NewPass"), FieldType::WideString, ParamDir::In, 40, NewPass);
        sp.addParam(QStringLiteral("@Result"), FieldType::Word, ParamDir::Out);
        sp.execProc();
        const QVariant result = sp.paramValue(QStringLiteral("@Result"));
        if (result.isNull())
            return -1;
        if (result.toInt() == 0)
            Password = NewPass;
        return result.toInt();
    } catch (const DbError &) {
        return -1;
    }
}

bool TUsers::Insert()
{
    try {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Personnel_Insert"));
        sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::Out);
        sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::In, 20, UserID);
        sp.addParam(QStringLiteral("@Password"), FieldType::WideString, ParamDir::In, 40, Password);
        sp.addParam(QStringLiteral("@FirstName"), FieldType::WideString, ParamDir::In, 20, FirstName);
        sp.addParam(QStringLiteral("@LastName"), FieldType::WideString, ParamDir::In, 40, LastName);
        sp.addParam(QStringLiteral("@EMailAddr"), FieldType::WideString, ParamDir::In, 80, EMail);
        sp.addParam(QStringLiteral("@AccountStatus"), FieldType::Boolean, ParamDir::In, 0, AccountStatus);
        sp.addParam(QStringLiteral("@Gender"), FieldType::Boolean, ParamDir::In, 0, Gender);
        sp.addParam(QStringLiteral("@TelNumber"), FieldType::WideString, ParamDir::In, 20, TelNumber);
        sp.execProc();
        Pid = sp.paramValue(QStringLiteral("@Pid")).toInt();
        return Pid != 0;
    } catch (const DbError &) {
        return false;
    }
}

bool TUsers::Update()
{
    try {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Personnel_Update"));
        sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, Pid);
        sp.addParam(QStringLiteral("@UserID"), FieldType::WideString, ParamDir::In, 20, UserID);
        sp.addParam(QStringLiteral("@FirstName"), FieldType::WideString, ParamDir::In, 20, FirstName);
        sp.addParam(QStringLiteral("@LastName"), FieldType::WideString, ParamDir::In, 40, LastName);
        sp.addParam(QStringLiteral("@AccountStatus"), FieldType::Boolean, ParamDir::In, 0, AccountStatus);
        sp.addParam(QStringLiteral("@EMailAddr"), FieldType::WideString, ParamDir::In, 80, EMail);
        sp.addParam(QStringLiteral("@Gender"), FieldType::Boolean, ParamDir::In, 0, Gender);
        sp.addParam(QStringLiteral("@TelNumber"), FieldType::WideString, ParamDir::In, 20, TelNumber);
        sp.execProc();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool TUsers::Delete()
{
    try {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Personnel_Delete"));
        sp.addParam(QStringLiteral("@Pid"), FieldType::WideString, ParamDir::In, 10, QString::number(Pid));
        sp.addParam(QStringLiteral("@RetVal"), FieldType::Boolean, ParamDir::Out);
        sp.execProc();
        return sp.paramValue(QStringLiteral("@RetVal")).toBool();
    } catch (const DbError &) {
        return false;
    }
}

std::unique_ptr<StoredProc> TUsers::GetAll(unsigned short _AccountStatus)
{
    auto sp = openList(QStringLiteral("SP_Personnel_GetAll"));
    sp->addParam(QStringLiteral("@AccountStatus"), FieldType::Word, ParamDir::In, 0, _AccountStatus);
    sp->tryOpen();
    return sp;
}

QString TUsers::GetFLName(int _Pid)
{
    try {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("SP_Personnel_GetFLName"));
        sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, _Pid);
        sp.addParam(QStringLiteral("@FLName"), FieldType::WideString, ParamDir::Out, 60);
        sp.execProc();
        return sp.paramValue(QStringLiteral("@FLName")).toString();
    } catch (const DbError &) {
        return {};
    }
}

QString TUsers::GetUserID(const QString &_PersonName)
{
    try {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("GetPersonnelUserIDByName;0"));
        sp.addParam(QStringLiteral("@RETURN_VALUE"), FieldType::WideString, ParamDir::Return, 20);
        sp.addParam(QStringLiteral("@PersonName"), FieldType::WideString, ParamDir::In, 50, _PersonName);
        return sp.execScalar().toString();
    } catch (const DbError &) {
        return {};
    }
}

int TUsers::GetPid(const QString &_PersonName)
{
    try {
        StoredProc sp(ConnStr[0]);
        sp.setProcName(QStringLiteral("GetPersonnelID;0"));
        sp.addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer, ParamDir::Return);
        sp.addParam(QStringLiteral("@PersonName"), FieldType::WideString, ParamDir::In, 50, _PersonName);
        return sp.execScalar().toInt();
    } catch (const DbError &) {
        return 0;
    }
}

std::unique_ptr<StoredProc> TUsers::GetAddressBookUsers()
{
    auto sp = openList(QStringLiteral("SP_Personnel_GetAddressBookUsers"));
    sp->tryOpen();
    return sp;
}

std::unique_ptr<StoredProc> TUsers::GetAllPermissions(int _Pid)
{
    auto sp = openList(QStringLiteral("SP_Personnel_GetAllPermissions"));
    sp->addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, _Pid);
    sp->tryOpen();
    return sp;
}
