/*
 * Binds the two Asterisk classes to their stored procedures on the connection string each object
 * was built with. declareRow declares the parameter row once, and its direction decides whether
 * Load reads the row or Update writes it; Load then copies each output back in the same order.
 * Call records are inserted with their new key read back, and the two survey queries share one
 * date-range declaration. GetLast falls back to a formatted moment one month back when the newest
 * record cannot be read.
 */
#include "UnitAsterisk.h"

#include "Clock.h"
#include "DataCall.h"
#include "FormatSettings.h"
#include "StoredProc.h"

namespace {

const QString IPAddress = QStringLiteral("@IPAddress");
const QString ServicePort = QStringLiteral("@ServicePort");
const QString UserName = QStringLiteral("@UserName");
const QString UserPass = QStringLiteral("@UserPass");
const QString ReloadPeriod = QStringLiteral("@ReloadPeriod");
const QString VoiceRootPath = QStringLiteral("@VoiceRootPath");
const QString MySQLUser = QStringLiteral("@MySQLUser");
const QString MySQLPass = QStringLiteral("@MySQLPass");
const QString MySQLPort = QStringLiteral("@MySQLPort");

// The nine parameters of the row, in their declared order.
void declareRow(StoredProc &sp, const TAsteriskSysParam &p, ParamDir dir)
{
    // The current member values go along in both directions; for Load they serve only as the
    // outputs' initial values.
    sp.addParam(IPAddress, FieldType::WideString, dir, 15, p.IPAddress);
    sp.addParam(ServicePort, FieldType::Integer, dir, 0, p.ServicePort);
    sp.addParam(UserName, FieldType::WideString, dir, 50, p.UserName);
    sp.addParam(UserPass, FieldType::WideString, dir, 80, p.UserPass);
    sp.addParam(ReloadPeriod, FieldType::Integer, dir, 0, p.ReloadPeriod);
    sp.addParam(VoiceRootPath, FieldType::WideString, dir, 50, p.VoiceRootPath);
    sp.addParam(MySQLUser, FieldType::WideString, dir, 50, p.MySQLUser);
    sp.addParam(MySQLPass, FieldType::WideString, dir, 80, p.MySQLPass);
    sp.addParam(MySQLPort, FieldType::Integer, dir, 0, p.MySQLPort);
}

void declareRange(StoredProc &sp, const QDateTime &start, const QDateTime &end)
{
    sp.addParam(QStringLiteral("@StartDate"), FieldType::DateTime, ParamDir::In, 0, start);
    sp.addParam(QStringLiteral("@EndDate"), FieldType::DateTime, ParamDir::In, 0, end);
}

} // namespace

TAsteriskSysParam::TAsteriskSysParam(const QString &_ConnectionStr) : ConnectionStr(_ConnectionStr) {}

// All nine are declared as outputs and read back after the call through textOut and intOut.
bool TAsteriskSysParam::Load()
{
    return DataCall::run(DataCall::Target{ConnectionStr}, QStringLiteral("SP_Asterisk_SysParam_Get"),
        [&](StoredProc &sp) { declareRow(sp, *this, ParamDir::Out); },
        [&](const StoredProc &sp) {
            // The :: prefix picks the file-scope parameter names, since the members of
            // TAsteriskSysParam have the same names.
            IPAddress = DataCall::textOut(sp, ::IPAddress);
            ServicePort = DataCall::intOut(sp, ::ServicePort);
            UserName = DataCall::textOut(sp, ::UserName);
            UserPass = DataCall::textOut(sp, ::UserPass);
            ReloadPeriod = DataCall::intOut(sp, ::ReloadPeriod);
            VoiceRootPath = DataCall::textOut(sp, ::VoiceRootPath);
            MySQLUser = DataCall::textOut(sp, ::MySQLUser);
            MySQLPass = DataCall::textOut(sp, ::MySQLPass);
            MySQLPort = DataCall::intOut(sp, ::MySQLPort);
        });
}

// The same nine parameters as inputs; nothing is read back.
bool TAsteriskSysParam::Update()
{
    return DataCall::run(DataCall::Target{ConnectionStr}, QStringLiteral("SP_Asterisk_SysParam_Update"),
                         [&](StoredProc &sp) { declareRow(sp, *this, ParamDir::In); });
}

// calldate starts at the moment of construction, so a record inserted without setting it carries
// the time the object was made.
TAsterisk_cdr::TAsterisk_cdr(const QString &_ConnectionStr)
    : calldate(Clock::now()), ConnectionStr(_ConnectionStr)
{
}

// AcctId is declared first, as an output with no value. The text helper declares each text as an
// 8-bit String of the given size, unlike the wide texts of the parameter row.
bool TAsterisk_cdr::Insert()
{
    return DataCall::run(DataCall::Target{ConnectionStr}, QStringLiteral("SP_Asterisk_CDR_Insert"),
        [&](StoredProc &sp) {
            sp.addParam(QStringLiteral("@AcctId"), FieldType::Integer, ParamDir::Out);
            sp.addParam(QStringLiteral("@calldate"), FieldType::DateTime, ParamDir::In, 0, calldate);
            const auto text = [&](const char *name, int size, const QString &value) {
                sp.addParam(QString::fromLatin1(name), FieldType::String, ParamDir::In, size, value);
            };
            text("@clid", 80, clid);
            text("@src", 80, src);
            text("@dst", 80, dst);
            text("@dcontext", 80, dcontext);
            text("@channel", 80, channel);
            text("@dstchannel", 80, dstchannel);
            text("@lastapp", 80, lastapp);
            text("@lastdata", 80, lastdata);
            sp.addParam(QStringLiteral("@duration"), FieldType::Integer, ParamDir::In, 0, duration);
            sp.addParam(QStringLiteral("@billsec"), FieldType::Integer, ParamDir::In, 0, billsec);
            text("@disposition", 45, disposition);
            sp.addParam(QStringLiteral("@amaflags"), FieldType::Integer, ParamDir::In, 0, amaflags);
            text("@accountcode", 20, accountcode);
            text("@uniqueid", 150, uniqueid);
            text("@userfield", 255, userfield);
            text("@recordingfile", 255, recordingfile);
        },
        [&](const StoredProc &sp) { AcctId = DataCall::intOut(sp, QStringLiteral("@AcctId")); });
}

std::unique_ptr<StoredProc> TAsterisk_cdr::GetSurveyReport(const QDateTime &StartDate, const QDateTime &EndDate)
{
    // Only the report passes 60 as the second value of its Target; the stats use the plain Target.
    return DataCall::open(DataCall::Target{ConnectionStr, 60}, QStringLiteral("SP_Asterisk_GetSurveyReport"),
                          [&](StoredProc &sp) { declareRange(sp, StartDate, EndDate); });
}

std::unique_ptr<StoredProc> TAsterisk_cdr::GetSurveyStats(const QDateTime &StartDate, const QDateTime &EndDate)
{
    return DataCall::open(DataCall::Target{ConnectionStr}, QStringLiteral("SP_Asterisk_GetSurveyStats"),
                          [&](StoredProc &sp) { declareRange(sp, StartDate, EndDate); });
}

// Calls the procedure directly and reads its return value as a scalar. A non-null value is
// returned as the database gave it; a NULL reply and a DbError both fall through to the month-back
// default.
QString TAsterisk_cdr::GetLast()
{
    try {
        StoredProc sp(ConnectionStr);
        sp.setProcName(QStringLiteral("GetAsterisk_Last_CDR"));
        sp.addParam(QStringLiteral("@RETURN_VALUE"), FieldType::WideString, ParamDir::Return, 30);
        const QVariant last = sp.execScalar();
        if (!last.isNull())
            return last.toString();
    } catch (const DbError &e) {
        // A month back is a sound start when the record cannot be read; the
        // reason still goes to the log.
        qWarning("last Asterisk record not read: %s", qPrintable(e.message()));
    }
    // "/" in the format is the program's date separator.
    QString format = QStringLiteral("yyyy/MM/dd HH:mm:ss");
    // Each "/" becomes the separator in quotes, so the format treats it as literal text; with "-"
    // as separator, "yyyy/MM/dd" becomes "yyyy'-'MM'-'dd".
    format.replace(u'/', QStringLiteral("'%1'").arg(FormatSettings.DateSeparator));
    // One calendar month back: addMonths keeps the day of the month and clamps it to the last day
    // when the earlier month is shorter.
    return Clock::now().addMonths(-1).toString(format);
}
