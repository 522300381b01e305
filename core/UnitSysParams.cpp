/*
 * Holds the system parameter row and the program-wide services around it. Construction sets the
 * date and time formats and fills ConnStr from the related-database list. Load and Update share
 * one parameter list from addRowParams, declared as outputs for the read and as inputs for the
 * write. The other methods are single procedure calls: the schema version check, activity log
 * writes and queries, a server-side backup and its folder, and the office logo kept as bytes.
 */
#include "UnitSysParams.h"

#include "Clock.h"
#include "FormatSettings.h"
#include "DataCall.h"
#include "StoredProc.h"
#include "UnitSecurity.h"

#include <QSaveFile>

#include <stdexcept>

// The two office names start as built-in texts that a successful Load replaces with the stored
// ones.
TSysParams::TSysParams()
    : OfficeName(QStringLiteral("نرم افزار گزارشگیری و کنترل تماس تلفن های سانترال ولمورا")),
      EOfficeName(QStringLiteral("VELMORA Tirvanta System")),
      CurTime(Clock::now().time().toString(FormatSettings.LongTimeFormat))
{
    // The formats are set on the shared FormatSettings before buildConnectionStrings and any later
    // call.
    FormatSettings.ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    FormatSettings.LongTimeFormat = QStringLiteral("HH:mm:ss");
    FormatSettings.DateSeparator = QStringLiteral("/");
    FormatSettings.ThousandSeparator = QStringLiteral(",");
    buildConnectionStrings();
}

// Slot k := the k-th related database; at most eleven are used.
void TSysParams::buildConnectionStrings()
{
    // Nothing escapes the constructor: a nullptr list and any std::exception are both recorded in
    // ErrHandler as type 2, number 100, each with its own message.
    try {
        TRelatedDBs related;
        std::unique_ptr<StoredProc> list = related.GetAll();
        // nullptr means GetAll met a database error other than a failed connection; ConnStr keeps
        // what it held.
        if (!list) {
            ErrHandler.ErrMsg = QStringLiteral("خطا در برقراری ارتباط با سرور. RelatedDB");
            ErrHandler.ErrNo = 100;
            ErrHandler.ErrType = 2;
            return;
        }
        // Stops at the list's end or after slot 10, whichever comes first, so rows past the
        // eleventh are ignored. Example: a three-row list fills slots 0, 1 and 2 and leaves 3 to
        // 10 untouched. DBName is used as stored; the other three parts are decrypted.
        for (int k = 0; !list->eof() && k < 11; list->next(), ++k)
            ConnStr[k] = ConnectionInfo::build(DecryptText(list->text(QStringLiteral("DBPassword"))),
                                               DecryptText(list->text(QStringLiteral("DBUserID"))),
                                               list->text(QStringLiteral("DBName")),
                                               DecryptText(list->text(QStringLiteral("ServerName"))));
    } catch (const std::exception &) {
        ErrHandler.ErrNo = 100;
        ErrHandler.ErrType = 2;
        ErrHandler.ErrMsg = QStringLiteral("خطا در فراخوانی");
    }
}

// The row's parameters in their declared order: outputs for the read
// (created holding the fields' values), inputs for the update, which has no
// version and no server clock.
void TSysParams::addRowParams(StoredProc &sp, ParamDir dir) const
{
    // Only ParamDir::Out counts as a read; any other direction declares the update's list, without
    // AppVersion, CurDate and CurTime.
    const bool read = dir == ParamDir::Out;
    sp.addParam(QStringLiteral("@OfficeName"), FieldType::WideString, dir, 160, OfficeName);
    sp.addParam(QStringLiteral("@EOfficeName"), FieldType::WideString, dir, 160, EOfficeName);
    sp.addParam(QStringLiteral("@OfficeAddress"), FieldType::WideString, dir, 200, OfficeAddress);
    sp.addParam(QStringLiteral("@OfficeTel"), FieldType::WideString, dir, 30, OfficeTel);
    sp.addParam(QStringLiteral("@OfficeFax"), FieldType::WideString, dir, 30, OfficeFax);
    // Declared without a value: it only receives, and Load decrypts what comes back.
    if (read)
        sp.addParam(QStringLiteral("@AppVersion"), FieldType::WideString, dir, 32);
    sp.addParam(QStringLiteral("@PasswordComplex"), FieldType::Boolean, dir, 0, PasswordComplex);
    sp.addParam(QStringLiteral("@PasswordLenght"), FieldType::SmallInt, dir, 0, PasswordLenght);
    sp.addParam(QStringLiteral("@PasswordHistory"), FieldType::SmallInt, dir, 0, PasswordHistory);
    sp.addParam(QStringLiteral("@PasswordAge"), FieldType::SmallInt, dir, 0, PasswordAge);
    sp.addParam(QStringLiteral("@CentralPhoneModel"), FieldType::Integer, dir, 0, CentralPhone.Model);
    sp.addParam(QStringLiteral("@PortType"), FieldType::Word, dir, 0, CentralPhone.PortType);
    sp.addParam(QStringLiteral("@CentralPhoneIPAddress"), FieldType::WideString, dir, 253, CentralPhone.IPAddress);
    sp.addParam(QStringLiteral("@CentralPhonePortNo"), FieldType::Integer, dir, 0, CentralPhone.PortNo);
    sp.addParam(QStringLiteral("@CentralPhoneUserID"), FieldType::WideString, dir, 30, CentralPhone.UserID);
    sp.addParam(QStringLiteral("@CentralPhonePass"), FieldType::WideString, dir, 50, CentralPhone.Password);
    sp.addParam(QStringLiteral("@InternalNoLength"), FieldType::SmallInt, dir, 0, InternalNoLength);
    sp.addParam(QStringLiteral("@RemoveChar"), FieldType::WideString, dir, 10, RemoveChar);
    sp.addParam(QStringLiteral("@AsteriskSrv"), FieldType::Boolean, dir, 0, AsteriskSrv);
    if (read) {
        sp.addParam(QStringLiteral("@CurDate"), FieldType::String, dir, 10, CurDate);
        sp.addParam(QStringLiteral("@CurTime"), FieldType::String, dir, 12, CurTime);
    }
}

// The fields are assigned only inside the read callback, so they change only when the outputs are
// read. CurYear is the first four characters of the server's date, for example "1403/05/12" gives
// "1403".
bool TSysParams::Load()
{
    return DataCall::run(
        QStringLiteral("SP_SysParam_Get"),
        [&](StoredProc &sp) {
            // OfficeCode selects the row and is the only input.
            sp.addParam(QStringLiteral("@OfficeCode"), FieldType::Integer, ParamDir::In, 0, OfficeCode);
            addRowParams(sp, ParamDir::Out);
        },
        [&](const StoredProc &sp) {
            auto out = [&sp](const char *name) { return sp.paramValue(QLatin1String(name)); };
            OfficeName = out("@OfficeName").toString();
            EOfficeName = out("@EOfficeName").toString();
            OfficeAddress = out("@OfficeAddress").toString();
            OfficeTel = out("@OfficeTel").toString();
            OfficeFax = out("@OfficeFax").toString();
            // The only text of the row kept in protected form.
            AppVersion = DecryptText(out("@AppVersion").toString());
            PasswordComplex = out("@PasswordComplex").toBool();
            PasswordLenght = short(out("@PasswordLenght").toInt());
            PasswordHistory = short(out("@PasswordHistory").toInt());
            PasswordAge = short(out("@PasswordAge").toInt());
            CentralPhone.Model = out("@CentralPhoneModel").toInt();
            CentralPhone.PortType = static_cast<unsigned short>(out("@PortType").toUInt());
            CentralPhone.IPAddress = out("@CentralPhoneIPAddress").toString();
            CentralPhone.PortNo = out("@CentralPhonePortNo").toInt();
            CentralPhone.UserID = out("@CentralPhoneUserID").toString();
            CentralPhone.Password = out("@CentralPhonePass").toString();
            InternalNoLength = short(out("@InternalNoLength").toInt());
            RemoveChar = out("@RemoveChar").toString();
            AsteriskSrv = out("@AsteriskSrv").toBool();
            CurDate = out("@CurDate").toString();
            CurTime = out("@CurTime").toString();
            CurYear = CurDate.left(4);
        });
}

int TSysParams::SchemaVersion()
{
    return TIRVANTA_SCHEMA_VERSION;
}

// Returns a message for the user when the database's schema version differs from SchemaVersion; it
// is empty when they match or when the check could not be made.
QString TSysParams::SchemaMismatch() const
{
    std::optional<DbError> error;
    int version = 0;
    const bool ran = DataCall::run(
        QStringLiteral("SP_SchemaVersion"),
        [](StoredProc &sp) { sp.addParam(QStringLiteral("@Version"), FieldType::Integer, ParamDir::Out); },
        [&](const StoredProc &sp) { version = DataCall::intOut(sp, QStringLiteral("@Version")); }, &error);
    // No such function: a database made before versions were kept.
    if (!ran && !(error && error->sqlState() == QLatin1String("42883")))
        return {};
    if (version < SchemaVersion())
        return QStringLiteral("پایگاه داده با نسخه‌ای قدیمی‌تر از این برنامه ساخته شده است (نسخه ساختار %1، "
                              "این برنامه به نسخه %2 نیاز دارد). مدیر سیستم باید پیش از ورود، پایگاه داده را "
                              "ارتقا دهد (scripts/db upgrade).")
            .arg(version)
            .arg(SchemaVersion());
    // A newer database asks for a newer program rather than an upgrade.
    if (version > SchemaVersion())
        return QStringLiteral("پایگاه داده با نسخه‌ای جدیدتر از این برنامه ساخته شده است (نسخه ساختار %1، "
                              "این برنامه نسخه %2 را می‌شناسد). نسخه جدید برنامه را نصب کنید.")
            .arg(version)
            .arg(SchemaVersion());
    return {};
}

// A status-code form of Load: 0 when loaded, 3 when not.
int TSysParams::GetSysParams()
{
    return Load() ? 0 : 3;
}

// Sends the row Load reads, except the three read-only outputs; OfficeCode chooses which row
// changes.
bool TSysParams::Update()
{
    return DataCall::run(QStringLiteral("SP_SysParam_Update"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@OfficeCode"), FieldType::Integer, ParamDir::In, 0, OfficeCode);
        addRowParams(sp, ParamDir::In);
    });
}

// Fills the address fields from CurrentMachine, so callers pass only the entry itself.
bool TSysParams::Logging(int Pid, int LogForm, int LogAction, const QString &LogDesc)
{
    return Logging(CurrentMachine, Pid, LogForm, LogAction, LogDesc);
}

bool TSysParams::Logging(const TMachineInfo &Machine, int Pid, int LogForm, int LogAction, const QString &LogDesc)
{
    // The log never stops the program: a failed entry is dropped.
    return DataCall::run(QStringLiteral("SP_Logging_Insert"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, Pid);
        sp.addParam(QStringLiteral("@LogForm"), FieldType::Integer, ParamDir::In, 0, LogForm);
        sp.addParam(QStringLiteral("@LogAction"), FieldType::Integer, ParamDir::In, 0, LogAction);
        sp.addParam(QStringLiteral("@LogDesc"), FieldType::WideString, ParamDir::In, 400, LogDesc);
        // Fifteen characters fit the longest dotted IPv4 text.
        sp.addParam(QStringLiteral("@IPAddress"), FieldType::WideString, ParamDir::In, 15, Machine.IPAddr);
        sp.addParam(QStringLiteral("@EthernetAddress"), FieldType::WideString, ParamDir::In, 20, Machine.EthernetAddress);
    });
}

std::unique_ptr<StoredProc> TSysParams::GetLogging_ByDate(const QDateTime &_Date)
{
    return DataCall::open(QStringLiteral("SP_Logging_GetByDate"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@Date"), FieldType::DateTime, ParamDir::In, 0, _Date);
    });
}

std::unique_ptr<StoredProc> TSysParams::GetLogging_ByCriteria(const QDateTime &_FromDate, const QDateTime &_ToDate,
                                                              const QString &_LogDesc, int _Pid)
{
    return DataCall::open(QStringLiteral("SP_Logging_GetByCriteria"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@FromDate"), FieldType::DateTime, ParamDir::In, 0, _FromDate);
        sp.addParam(QStringLiteral("@ToDate"), FieldType::DateTime, ParamDir::In, 0, _ToDate);
        // The search text may hold 50 characters, while an entry is written with up to 400.
        sp.addParam(QStringLiteral("@LogDesc"), FieldType::WideString, ParamDir::In, 50, _LogDesc);
        sp.addParam(QStringLiteral("@Pid"), FieldType::Integer, ParamDir::In, 0, _Pid);
    });
}

// Backs up through DataCall::program(0) with a path the server interprets. Refused, when given,
// separates a rejected request from other failures: true for a parameter error raised before
// sending or for SQLSTATE 42501, and false when the call ran or failed for any other reason.
bool TSysParams::Backup(const QString &Path, bool *Refused)
{
    std::optional<DbError> error;
    const bool done = DataCall::run(DataCall::program(0), QStringLiteral("SP_Backup"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@Path"), FieldType::WideString, ParamDir::In, 100, Path);
    }, {}, &error);
    // The server refuses a folder it does not permit (insufficient_privilege);
    // a path too long for the parameter is refused before it is sent.
    if (Refused)
        *Refused = error && (error->kind() == DbError::Kind::Parameter || error->sqlState() == QStringLiteral("42501"));
    return done;
}

// Asks the server for its backup folder; root stays empty unless the read callback runs.
QString TSysParams::BackupRoot()
{
    QString root;
    DataCall::run(QStringLiteral("SP_Backup_GetRoot"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@Root"), FieldType::WideString, ParamDir::Out, 4000);
    }, [&](const StoredProc &sp) { root = DataCall::textOut(sp, QStringLiteral("@Root")); });
    return root;
}

void TSysParams::GetLogo()
{
    const auto sp = DataCall::open(QStringLiteral("SP_SysParam_GetLogo"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@OfficeCode"), FieldType::Integer, ParamDir::In, 0, OfficeCode);
    });
    // Cleared before reading, so a missing row leaves it empty instead of holding an earlier logo.
    OfficeLogo.clear();
    if (!sp->eof())
        OfficeLogo = sp->value(sp->fieldIndex(QStringLiteral("OfficeLogo"))).toByteArray();
}

// Reloads the logo first, so any OfficeLogo not yet saved is replaced by the stored one. An empty
// logo writes nothing and leaves an existing file in place. A failed open, a short write or a
// failed commit throws std::runtime_error with the file name and Qt's error text.
void TSysParams::SaveLogo(const QString &_Filename)
{
    GetLogo();
    if (OfficeLogo.isEmpty())
        return;
    // Written whole or not at all: a reader never sees half a picture.
    QSaveFile file(_Filename);
    if (!file.open(QIODevice::WriteOnly) || file.write(OfficeLogo) != OfficeLogo.size() || !file.commit())
        throw std::runtime_error("the office logo cannot be written to " + _Filename.toStdString() + ": "
                                 + file.errorString().toStdString());
}

// Stores whatever OfficeLogo holds, including an empty array.
bool TSysParams::SetLogo()
{
    return DataCall::run(QStringLiteral("SP_SysParam_SetLogo"), [&](StoredProc &sp) {
        sp.addParam(QStringLiteral("@OfficeCode"), FieldType::Integer, ParamDir::In, 0, OfficeCode);
        sp.addParam(QStringLiteral("@OfficeLogo"), FieldType::VarBytes, ParamDir::In, 0, OfficeLogo);
    });
}
