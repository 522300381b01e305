/*
 * Finds the program's databases. TRelatedDBs builds the built-in endpoint from the environment, a
 * machine-wide setting and compiled-in defaults, in that order. It then asks that built-in
 * database, through SP_RelatedDBs_Get and SP_RelatedDBs_GetAll, for each related database's
 * connection data, undoing the protected form of server, user and password on the way out. Load
 * and GetConnectionStr declare the same parameters through declareGetOutputs and differ only in
 * whether they return the parts or a finished connection string. CreateBackup uses both: Load to
 * see that the database is listed, and GetConnectionStr to reach it.
 */
#include "UnitRelatedDBs.h"

#include "DataCall.h"
#include "Settings.h"
#include "StoredProc.h"
#include "UnitSecurity.h"

#include <QDate>

// Filled by TSysParams::buildConnectionStrings, slot k from the k-th row of the related-database
// list; slots past the list's end keep what they held.
QString ConnStr[11];

namespace {

// The built-in endpoint: compiled-in defaults (the credentials in protected
// form) that a machine-wide setting (protected form too) and then the
// environment (in clear, for the set-up scripts and tests) override.
const QString DefaultServer = QStringLiteral("127.0.0.1,5432");
// Kept in the protected form that DecryptText reads; the constructor uses it only when neither the
// environment nor the setting gives a non-empty value.
const QString DefaultUserID = QStringLiteral("IDTGS22WqmG4bApo8iE1oaWjVhKPU/NL");
const QString DefaultPassword = QStringLiteral("ADTZSzKWnWGpbBRoqyFmocqjBRLJUw==");

// Reads only the machine-wide scope; pick treats an empty result as unset.
QString setting(const char *name)
{
    return Settings::readString(Settings::Scope::System, QLatin1String(name));
}

// A non-empty environment variable wins, then a non-empty setting, then the fallback. For example,
// with TIRVANTA_DB_SERVER unset and no BuiltInServer setting, the server is DefaultServer. Because
// empty counts as absent, neither source can set a field to empty.
QString pick(const char *env, const QString &fromSetting, const QString &fallback)
{
    const QString value = qEnvironmentVariable(env);
    if (!value.isEmpty())
        return value;
    return fromSetting.isEmpty() ? fallback : fromSetting;
}

} // namespace

TRelatedDBs::TRelatedDBs()
{
    DBInfo.DBType = 0;
    DBInfo.ServerName = pick("TIRVANTA_DB_SERVER", setting("BuiltInServer"), DefaultServer);
    // The setting is decrypted before pick sees it, so a setting that decrypts to empty falls
    // through to the default; the environment value is taken in clear.
    DBInfo.DBUserID = pick("TIRVANTA_DB_USER", DecryptText(setting("BuiltInUserID")), DecryptText(DefaultUserID));
    DBInfo.DBPassword = pick("TIRVANTA_DB_PASSWORD", DecryptText(setting("BuiltInPassword")), DecryptText(DefaultPassword));
    // The name is fixed; only the test set-up gives each test a database of its own.
    DBInfo.DBName = pick("TIRVANTA_DB_NAME", QString(), QStringLiteral("TirvantaDB"));
}

QString TRelatedDBs::builtInConnectionString() const
{
    return ConnectionInfo::build(DBInfo.DBPassword, DBInfo.DBUserID, DBInfo.DBName, DBInfo.ServerName);
}

namespace {

// One declaration list shared by Load and GetConnectionStr: the type as the only input, then five
// text outputs with their maximum lengths.
void declareGetOutputs(StoredProc &sp, unsigned short type)
{
    sp.addParam(QStringLiteral("@DBType"), FieldType::Word, ParamDir::In, 0, type);
    sp.addParam(QStringLiteral("@DBName"), FieldType::WideString, ParamDir::Out, 50);
    sp.addParam(QStringLiteral("@DBDescription"), FieldType::WideString, ParamDir::Out, 100);
    sp.addParam(QStringLiteral("@ServerName"), FieldType::WideString, ParamDir::Out, 100);
    sp.addParam(QStringLiteral("@DBUserID"), FieldType::WideString, ParamDir::Out, 50);
    sp.addParam(QStringLiteral("@DBPassword"), FieldType::WideString, ParamDir::Out, 80);
}

} // namespace

// DBType is always _DBType; the text fields are assigned only inside the read callback, so an
// empty DBName is what CreateBackup tests for. Name and description are read as stored, and the
// server and credentials are decrypted.
TDBInfo TRelatedDBs::Load(unsigned short _DBType)
{
    TDBInfo info;
    info.DBType = _DBType;
    DataCall::run(
        DataCall::Target{builtInConnectionString(), LookupTimeout}, QStringLiteral("SP_RelatedDBs_Get"), [&](StoredProc &sp) { declareGetOutputs(sp, _DBType); },
        [&](const StoredProc &sp) {
            info.DBName = DataCall::textOut(sp, QStringLiteral("@DBName"));
            info.DBDescription = DataCall::textOut(sp, QStringLiteral("@DBDescription"));
            info.ServerName = DecryptText(DataCall::textOut(sp, QStringLiteral("@ServerName")));
            info.DBUserID = DecryptText(DataCall::textOut(sp, QStringLiteral("@DBUserID")));
            info.DBPassword = DecryptText(DataCall::textOut(sp, QStringLiteral("@DBPassword")));
        });
    return info;
}

std::unique_ptr<StoredProc> TRelatedDBs::GetAll()
{
    // Opened on the built-in database rather than on ConnStr, because this list is what fills
    // ConnStr.
    auto sp = std::make_unique<StoredProc>(builtInConnectionString());
    sp->setTimeout(LookupTimeout);
    sp->setProcName(QStringLiteral("SP_RelatedDBs_GetAll"));
    try {
        sp->open();
    } catch (const DbError &e) {
        // Connection failures leave as DbError so the caller can tell an unreachable server from a
        // failed query; any other database error is recorded as type 2, number 100, and gives
        // nullptr.
        if (e.isConnectionError())
            throw;
        ErrHandler.ErrType = 2;
        ErrHandler.ErrNo = 100;
        ErrHandler.ErrMsg = e.message();
        return nullptr;
    }
    return sp;
}

// The same call as Load, joined into one connection string; connection stays empty unless the read
// callback runs.
QString TRelatedDBs::GetConnectionStr(int _DBType)
{
    QString connection;
    DataCall::run(
        DataCall::Target{builtInConnectionString(), LookupTimeout}, QStringLiteral("SP_RelatedDBs_Get"),
        [&](StoredProc &sp) { declareGetOutputs(sp, static_cast<unsigned short>(_DBType)); },
        [&](const StoredProc &sp) {
            connection = ConnectionInfo::build(DecryptText(DataCall::textOut(sp, QStringLiteral("@DBPassword"))),
                                               DecryptText(DataCall::textOut(sp, QStringLiteral("@DBUserID"))),
                                               DataCall::textOut(sp, QStringLiteral("@DBName")),
                                               DecryptText(DataCall::textOut(sp, QStringLiteral("@ServerName"))));
        });
    return connection;
}

// PostgreSQL has no backup statement: the related database's own "SP_Backup"
// writes the dump ("<name> yyyy-MM-dd.bak") into the folder as the server sees it.
bool TRelatedDBs::CreateBackup(const QString &_BackupPath, unsigned short _DBType)
{
    // An empty name, from a failed lookup or an unnamed row, stops the backup before any call to
    // the related database.
    const TDBInfo info = Load(_DBType);
    if (info.DBName.isEmpty())
        return false;
    // A dump takes as long as it takes.
    return DataCall::run(DataCall::Target{GetConnectionStr(_DBType), 0}, QStringLiteral("SP_Backup"),
                         [&](StoredProc &sp) {
                             // The path is used by the server, not opened here, and the parameter
                             // holds at most 100 characters.
                             sp.addParam(QStringLiteral("@Path"), FieldType::WideString, ParamDir::In, 100, _BackupPath);
                         });
}
