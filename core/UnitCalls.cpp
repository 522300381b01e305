/*
 * Builds every call-log query and action on a stored-procedure command, either on the program's
 * connection (ConnStr[0]) or on a connection string the caller passes. The helpers in the
 * anonymous namespace do the work once: command creates the command with its time-out, the add
 * functions bind the inputs, and opened tries to open each list before handing it over. The TCalls
 * methods only choose the procedure, the connection and, for the line reports, the object's
 * Extension or Trunk. Single-row results go through DataCall::run and are read back into
 * TCallStats or TCallInvoice, whose Valid or Failed flag records whether the call ran.
 */
#include "UnitCalls.h"

#include "Clock.h"
#include "DataCall.h"
#include "StoredProc.h"
#include "UnitRelatedDBs.h"

#include <optional>

namespace {

// Converts the Latin-1 procedure and parameter names; every name in this file passes through it.
QString S(const char *text) { return QString::fromLatin1(text); }

// A command for one call of one procedure.
std::unique_ptr<StoredProc> command(const QString &connection, const char *proc, int timeout = StoredProc::DefaultTimeout)
{
    // Only created and named here: the caller adds the parameters and then opens or executes the
    // command.
    auto sp = std::make_unique<StoredProc>(connection);
    sp->setTimeout(timeout);
    sp->setProcName(S(proc));
    return sp;
}

void addDate(StoredProc &sp, const char *name, const QDateTime &value)
{
    sp.addParam(S(name), FieldType::DateTime, ParamDir::In, 0, value);
}

void addInt(StoredProc &sp, const char *name, int value)
{
    sp.addParam(S(name), FieldType::Integer, ParamDir::In, 0, value);
}

// Report and cost types go through here as unsigned short.
void addWord(StoredProc &sp, const char *name, unsigned short value)
{
    sp.addParam(S(name), FieldType::Word, ParamDir::In, 0, value);
}

// The start is bound before the end; callers choose the names, either @FromDate/@ToDate or
// @StartDate/@EndDate.
void addRange(StoredProc &sp, const char *from, const char *to, const QDateTime &a, const QDateTime &b)
{
    addDate(sp, from, a);
    addDate(sp, to, b);
}

// Opens the list; a failure leaves it unopened (it reads as empty).
TCalls::ResultSet opened(std::unique_ptr<StoredProc> sp)
{
    // The command is returned whether or not it opened.
    sp->tryOpen();
    return sp;
}

// The range plus a criteria text of up to 500 characters; the by-criteria, missed, answered and
// stats-list queries all use it.
TCalls::ResultSet search(const QString &connection, const char *proc, const QDateTime &from, const QDateTime &to,
                         const QString &criteria)
{
    auto sp = command(connection, proc);
    addRange(*sp, "@FromDate", "@ToDate", from, to);
    sp->addParam(S("@Criteria"), FieldType::WideString, ParamDir::In, 500, criteria);
    return opened(std::move(sp));
}

// Unlike the other builders, this returns the command unopened, so callers can add more
// parameters; each caller opens it afterwards.
TCalls::ResultSet range(const QString &connection, const char *proc, const QDateTime &start, const QDateTime &end)
{
    auto sp = command(connection, proc);
    addRange(*sp, "@StartDate", "@EndDate", start, end);
    return sp;
}

// A report whose columns depend on its type comes back through a cursor.
TCalls::ResultSet reports(const QString &connection, const QDateTime &start, const QDateTime &end, unsigned short type)
{
    // Bound in the order start, end, type; the cursor flag has to be set before opened runs the
    // command.
    auto sp = range(connection, "SP_Calls_GetReports", start, end);
    addWord(*sp, "@ReportType", type);
    sp->setCursorResult(true);
    return opened(std::move(sp));
}

// param names the line's parameter, @Extension or @Trunk, and is bound after the range.
TCalls::ResultSet lineStats(const QString &connection, const char *proc, const char *param, int line,
                            const QDateTime &start, const QDateTime &end)
{
    auto sp = range(connection, proc, start, end);
    addInt(*sp, param, line);
    return opened(std::move(sp));
}

TCalls::ResultSet costs(const QString &connection, const QDateTime &start, const QDateTime &end, unsigned short type)
{
    auto sp = range(connection, "SP_Calls_GetStats_Costs", start, end);
    // Same shape as reports but without the cursor; here the type parameter is named @RepType.
    addWord(*sp, "@RepType", type);
    return opened(std::move(sp));
}

// line: nullptr for all lines, else the parameter that names the line.
TCalls::ResultSet traffic(const QString &connection, const char *proc, const QDateTime &date, unsigned short type,
                          const char *lineParam = nullptr, int line = 0)
{
    // Date, then type, then the line only when lineParam is given; with a null lineParam the line
    // value is unused.
    auto sp = command(connection, proc);
    addDate(*sp, "@ReportDate", date);
    addWord(*sp, "@ReportType", type);
    if (lineParam)
        addInt(*sp, lineParam, line);
    return opened(std::move(sp));
}

TCalls::ResultSet from(const QString &connection, int id)
{
    auto sp = command(connection, "SP_Calls_GetFrom");
    addInt(*sp, "@ID", id);
    return opened(std::move(sp));
}

int outInt(const StoredProc &sp, const char *name) { return sp.paramValue(S(name)).toInt(); } // NULL reads 0
QString outText(const StoredProc &sp, const char *name) { return sp.paramValue(S(name)).toString(); }
// Gives a default Currency unless the output holds exactly a Currency, so a NULL or a value of
// another type reads as Currency().
Currency outMoney(const StoredProc &sp, const char *name)
{
    const QVariant v = sp.paramValue(S(name));
    return v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>() : Currency();
}

// The day's five counts are declared as outputs starting at 0; Valid records whether the call ran,
// and when it did not, the counts keep the values TCallStats starts with.
TCallStats stats(const QString &connection, const QDateTime &date)
{
    TCallStats r;
    r.Valid = DataCall::run(
        DataCall::Target{connection}, S("SP_Calls_GetStats"),
        [&](StoredProc &sp) {
            addDate(sp, "@StatDate", date);
            for (const char *out : {"@CallsCnt", "@InCnt", "@OutCnt", "@InternalCnt", "@MissCnt"})
                sp.addParam(S(out), FieldType::Integer, ParamDir::Out, 0, 0);
        },
        [&](const StoredProc &sp) {
            r.DayCalls = outInt(sp, "@CallsCnt");
            r.DayInCalls = outInt(sp, "@InCnt");
            r.DayOutCalls = outInt(sp, "@OutCnt");
            r.DayInternalCalls = outInt(sp, "@InternalCnt");
            r.DayMissCalls = outInt(sp, "@MissCnt");
        });
    return r;
}

// Reads only the first row of the criteria query. No row leaves Valid false; durations are taken
// as the text the procedure formats.
TCallStats statsBy(const QString &connection, const QDateTime &from, const QDateTime &to, const QString &criteria)
{
    TCallStats r;
    auto sp = search(connection, "SP_Calls_GetStatsByCriteria", from, to, criteria);
    if (sp->eof())
        return r;
    // fieldIndex finds each column by name, so the column order of the result does not matter.
    auto count = [&](const char *name) { return sp->value(0, sp->fieldIndex(S(name))).toInt(); };
    auto text = [&](const char *name) { return sp->text(0, sp->fieldIndex(S(name))); };
    r.DayCalls = count("TotalCnt");
    r.DayInCalls = count("InCnt");
    r.DayOutCalls = count("OutCnt");
    r.DayInternalCalls = count("InternalCnt");
    r.DayMissCalls = count("MissCnt");
    r.CallsDuration = text("TotalDuration");
    r.InCallsDuration = text("InDuration");
    r.OutCallsDuration = text("OutDuration");
    r.InternalCallsDuration = text("InternalDuration");
    r.Valid = true;
    return r;
}

// id is the caller's ID member, updated in place. Success needs both a run that worked and a
// positive key, so a reply of NULL or 0 counts as a failed insert.
bool insert(const QString &connection, int &id, const QString &line)
{
    const bool ran = DataCall::run(
        DataCall::Target{connection}, S("SP_Calls_Insert"),
        [&](StoredProc &sp) {
            sp.addParam(S("@ID"), FieldType::Integer, ParamDir::Out, 0, id);
            sp.addParam(S("@LogStr"), FieldType::WideString, ParamDir::In, 200, line);
        },
        [&](const StoredProc &sp) { id = outInt(sp, "@ID"); });
    return ran && id > 0;
}

TCalls::ResultSet allCalls(const QString &connection, const QDateTime &from, const QDateTime &to,
                           std::optional<int> pid)
{
    // A pid selects the live list, with LiveListTimeout and an @Pid input; without one the default
    // time-out applies and no @Pid is bound.
    auto sp = command(connection, "SP_Calls_GetAll", pid ? TCalls::LiveListTimeout : StoredProc::DefaultTimeout);
    addRange(*sp, "@FromDate", "@ToDate", from, to);
    if (pid)
        addInt(*sp, "@Pid", *pid);
    return opened(std::move(sp));
}

TCalls::ResultSet last(const QString &connection)
{
    return opened(command(connection, "SP_Calls_GetLast"));
}

TCalls::ResultSet statsReport(const QString &connection, const QDateTime &start, const QDateTime &end)
{
    return opened(range(connection, "SP_Calls_GetStatsReport", start, end));
}

} // namespace

// CreateDate is initialized from CallDateTime, so both hold the same moment; this relies on
// CallDateTime being declared before CreateDate in the class.
TCalls::TCalls() : CallDateTime(Clock::now()), CreateDate(CallDateTime) {}

TCalls::ResultSet TCalls::GetAll(const QDateTime &FromDate, const QDateTime &ToDate, int Pid)
{
    // The int converts to an engaged optional, so this overload always takes the live-list path.
    return allCalls(ConnStr[0], FromDate, ToDate, Pid);
}

TCalls::ResultSet TCalls::GetAllAfter(const QDateTime &FromDate, const QDateTime &ToDate, int Pid, int AfterID)
{
    // Like the live list, with @AfterID bound last and the same longer time-out.
    auto sp = command(ConnStr[0], "SP_Calls_GetAllAfter", LiveListTimeout);
    addRange(*sp, "@FromDate", "@ToDate", FromDate, ToDate);
    addInt(*sp, "@Pid", Pid);
    addInt(*sp, "@AfterID", AfterID);
    return opened(std::move(sp));
}

// nullopt only when the call failed; a NULL stamp comes back as an empty string, not as nullopt.
std::optional<QString> TCalls::GetLiveStamp(int Pid)
{
    QString stamp;
    const bool ran = DataCall::run(
        DataCall::Target{ConnStr[0]}, S("SP_Calls_GetLiveStamp"),
        [&](StoredProc &sp) {
            addInt(sp, "@Pid", Pid);
            sp.addParam(S("@Stamp"), FieldType::WideString, ParamDir::Out, 100, QString());
        },
        [&](const StoredProc &sp) { stamp = outText(sp, "@Stamp"); });
    if (!ran)
        return std::nullopt;
    return stamp;
}

TCalls::ResultSet TCalls::GetLogs(const QDateTime &LogDate)
{
    auto sp = command(ConnStr[0], "SP_CallsLog_GetByDate");
    addDate(*sp, "@LogDate", LogDate);
    return opened(std::move(sp));
}

TCalls::ResultSet TCalls::GetBy(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria)
{
    return search(ConnStr[0], "SP_Calls_GetByCriteria", FromDate, ToDate, Criteria);
}

TCalls::ResultSet TCalls::GetMissCalls(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria)
{
    return search(ConnStr[0], "SP_Calls_GetAllMissed", FromDate, ToDate, Criteria);
}

TCalls::ResultSet TCalls::GetAnsweredCalls(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria)
{
    return search(ConnStr[0], "SP_Calls_GetAllAnswered", FromDate, ToDate, Criteria);
}

TCalls::ResultSet TCalls::CheckReceiveCall()
{
    // No parameters; only the time-out, NewCallTimeout, differs from the plain lists.
    return opened(command(ConnStr[0], "SP_Calls_CheckReceiveCall", NewCallTimeout));
}

TCalls::ResultSet TCalls::GetReports(const QDateTime &StartDate, const QDateTime &EndDate, unsigned short ReportType)
{
    return reports(ConnStr[0], StartDate, EndDate, ReportType);
}

TCalls::ResultSet TCalls::GetExtensionStatsReport(const QDateTime &StartDate, const QDateTime &EndDate)
{
    return lineStats(ConnStr[0], "SP_Calls_GetStatsReport_ByExtension", "@Extension", Extension, StartDate, EndDate);
}

TCalls::ResultSet TCalls::GetTrunkStatsReport(const QDateTime &StartDate, const QDateTime &EndDate)
{
    return lineStats(ConnStr[0], "SP_Calls_GetStatsReport_ByTrunk", "@Trunk", Trunk, StartDate, EndDate);
}

TCalls::ResultSet TCalls::GetStatsCosts(const QDateTime &StartDate, const QDateTime &EndDate, unsigned short ReportType)
{
    return costs(ConnStr[0], StartDate, EndDate, ReportType);
}

TCalls::ResultSet TCalls::GetTrafficReport(const QDateTime &ReportDate, unsigned short ReportType)
{
    return traffic(ConnStr[0], "SP_Calls_GetTrafficReport", ReportDate, ReportType);
}

TCalls::ResultSet TCalls::GetExtensionTrafficReport(const QDateTime &ReportDate, unsigned short ReportType)
{
    return traffic(ConnStr[0], "SP_Calls_GetTrafficReport_ByExtension", ReportDate, ReportType, "@Extension", Extension);
}

TCalls::ResultSet TCalls::GetTrunkTrafficReport(const QDateTime &ReportDate, unsigned short ReportType)
{
    return traffic(ConnStr[0], "SP_Calls_GetTrafficReport_ByTrunk", ReportDate, ReportType, "@Trunk", Trunk);
}

TCalls::ResultSet TCalls::GetStatsReport(const QDateTime &StartDate, const QDateTime &EndDate)
{
    return statsReport(ConnStr[0], StartDate, EndDate);
}

TCalls::ResultSet TCalls::GetFrom(int _ID)
{
    return from(ConnStr[0], _ID);
}

TCalls::ResultSet TCalls::GetLast()
{
    return last(ConnStr[0]);
}

TCallStats TCalls::GetStats(const QDateTime &StatDate)
{
    return stats(ConnStr[0], StatDate);
}

TCallStats TCalls::GetStatsBy(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria)
{
    return statsBy(ConnStr[0], FromDate, ToDate, Criteria);
}

TCallInvoice TCalls::GetInvoice(const QDateTime &FromDate, const QDateTime &ToDate, int _Extension, int _Trunk)
{
    TCallInvoice r;
    // Runs on DataCall::program(). Failed is true when the call did not run, and the fields then
    // keep TCallInvoice's starting values.
    r.Failed = !DataCall::run(
        DataCall::program(), S("SP_Calls_GetInvoice"),
        [&](StoredProc &sp) {
            addRange(sp, "@FromDate", "@ToDate", FromDate, ToDate);
            addInt(sp, "@Extension", _Extension);
            addInt(sp, "@Trunk", _Trunk);
            // Count, duration text and cost of all calls, then of each class.
            for (const char *name : {"@TotalCnt", "@TotalDuration", "@TotalCost", "@CntCity", "@DurationCity",
                                     "@CostCity", "@CntOutCity", "@DurationOutCity", "@CostOutCity", "@CntMobile",
                                     "@DurationMobile", "@CostMobile"}) {
                const QString n = S(name);
                // The type is chosen from the name, with "Cnt" checked first: "@CntOutCity" is an
                // integer, "@DurationCity" a WideString of 12, and "@CostMobile", holding neither
                // word, a Currency.
                if (n.contains(QLatin1String("Cnt")))
                    sp.addParam(n, FieldType::Integer, ParamDir::Out, 0, 0);
                else if (n.contains(QLatin1String("Duration")))
                    sp.addParam(n, FieldType::WideString, ParamDir::Out, 12, QString());
                else
                    sp.addParam(n, FieldType::Currency, ParamDir::Out, 0, QVariant::fromValue(Currency()));
            }
        },
        [&](const StoredProc &sp) {
            r.TotalCnt = outInt(sp, "@TotalCnt");
            r.TotalDuration = outText(sp, "@TotalDuration");
            r.TotalCost = outMoney(sp, "@TotalCost");
            r.CntCity = outInt(sp, "@CntCity");
            r.DurationCity = outText(sp, "@DurationCity");
            r.CostCity = outMoney(sp, "@CostCity");
            r.CntOutCity = outInt(sp, "@CntOutCity");
            r.DurationOutCity = outText(sp, "@DurationOutCity");
            r.CostOutCity = outMoney(sp, "@CostOutCity");
            r.CntMobile = outInt(sp, "@CntMobile");
            r.DurationMobile = outText(sp, "@DurationMobile");
            r.CostMobile = outMoney(sp, "@CostMobile");
        });
    return r;
}

bool TCalls::Delete()
{
    // Uses the run overload without a target, unlike the other calls in this file.
    return DataCall::run(S("SP_Calls_Delete"), [&](StoredProc &sp) { addInt(sp, "@ID", ID); });
}

bool TCalls::Insert(const QString &LogStr)
{
    // ID receives the new key; see insert for when this counts as success.
    return insert(ConnStr[0], ID, LogStr);
}

// ---- the connection-string family -------------------------------------------

bool TCalls::Insert(const QString &LogStr, const QString &DBConnection)
{
    return insert(DBConnection, ID, LogStr);
}

TCalls::ResultSet TCalls::GetAll(const QDateTime &FromDate, const QDateTime &ToDate, const QString &DBConnection)
{
    // The connection-string form passes no pid, so it is the plain list with the default time-out.
    return allCalls(DBConnection, FromDate, ToDate, std::nullopt);
}

TCalls::ResultSet TCalls::GetFrom(int _ID, const QString &DBConnection)
{
    return from(DBConnection, _ID);
}

TCalls::ResultSet TCalls::GetLast(const QString &DBConnection)
{
    return last(DBConnection);
}

TCallStats TCalls::GetStats(const QDateTime &StatDate, const QString &DBConnection)
{
    return stats(DBConnection, StatDate);
}

TCalls::ResultSet TCalls::GetBy(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria,
                                const QString &DBConnection)
{
    return search(DBConnection, "SP_Calls_GetByCriteria", FromDate, ToDate, Criteria);
}

TCalls::ResultSet TCalls::GetMissCalls(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria,
                                       const QString &DBConnection)
{
    return search(DBConnection, "SP_Calls_GetAllMissed", FromDate, ToDate, Criteria);
}

TCalls::ResultSet TCalls::GetAnsweredCalls(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria,
                                           const QString &DBConnection)
{
    return search(DBConnection, "SP_Calls_GetAllAnswered", FromDate, ToDate, Criteria);
}

TCalls::ResultSet TCalls::GetReports(const QDateTime &StartDate, const QDateTime &EndDate, unsigned short ReportType,
                                     const QString &DBConnection)
{
    return reports(DBConnection, StartDate, EndDate, ReportType);
}

TCalls::ResultSet TCalls::GetStatsReport(const QDateTime &StartDate, const QDateTime &EndDate, const QString &DBConnection)
{
    return statsReport(DBConnection, StartDate, EndDate);
}

TCalls::ResultSet TCalls::GetTrafficReport(const QDateTime &ReportDate, unsigned short ReportType,
                                           const QString &DBConnection)
{
    return traffic(DBConnection, "SP_Calls_GetTrafficReport", ReportDate, ReportType);
}

TCallStats TCalls::GetStatsBy(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria,
                              const QString &DBConnection)
{
    return statsBy(DBConnection, FromDate, ToDate, Criteria);
}

TCalls::ResultSet TCalls::GetStatsListBy(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria,
                                         const QString &DBConnection)
{
    // The same procedure that statsBy reads, but here the caller gets the whole list instead of
    // the first row.
    return search(DBConnection, "SP_Calls_GetStatsByCriteria", FromDate, ToDate, Criteria);
}

TCalls::ResultSet TCalls::GetInvoiceList(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Extensions,
                                         const QString &DBConnection)
{
    auto sp = command(DBConnection, "SP_Calls_GetInvoiceList");
    addRange(*sp, "@FromDate", "@ToDate", FromDate, ToDate);
    // Extensions is a single text of up to 50 characters, passed as given.
    sp->addParam(S("@Extension"), FieldType::WideString, ParamDir::In, 50, Extensions);
    return opened(std::move(sp));
}

TCalls::ResultSet TCalls::GetExtensionTrafficReport(const QDateTime &ReportDate, unsigned short ReportType,
                                                    const QString &DBConnection)
{
    // Still uses this object's Extension; only the connection comes from the caller.
    return traffic(DBConnection, "SP_Calls_GetTrafficReport_ByExtension", ReportDate, ReportType, "@Extension", Extension);
}

TCalls::ResultSet TCalls::GetTrunkTrafficReport(const QDateTime &ReportDate, unsigned short ReportType,
                                                const QString &DBConnection)
{
    return traffic(DBConnection, "SP_Calls_GetTrafficReport_ByTrunk", ReportDate, ReportType, "@Trunk", Trunk);
}

TCalls::ResultSet TCalls::GetExtensionStatsReport(const QDateTime &StartDate, const QDateTime &EndDate,
                                                  const QString &DBConnection)
{
    return lineStats(DBConnection, "SP_Calls_GetStatsReport_ByExtension", "@Extension", Extension, StartDate, EndDate);
}

TCalls::ResultSet TCalls::GetTrunkStatsReport(const QDateTime &StartDate, const QDateTime &EndDate,
                                              const QString &DBConnection)
{
    return lineStats(DBConnection, "SP_Calls_GetStatsReport_ByTrunk", "@Trunk", Trunk, StartDate, EndDate);
}

TCalls::ResultSet TCalls::GetStatsCosts(const QDateTime &StartDate, const QDateTime &EndDate, unsigned short ReportType,
                                        const QString &DBConnection)
{
    return costs(DBConnection, StartDate, EndDate, ReportType);
}

bool TCalls::SetLogging(int Pid, int LogForm, int LogAction, const QString &LogDesc, const QString &IPAddr,
                        const QString &EthernetAddress, const QString &DBConnection)
{
    // Writes one log entry on the given connection: the IP text can be up to 15 characters and the
    // hardware address up to 20.
    return DataCall::run(DataCall::Target{DBConnection}, S("SP_Logging_Insert"), [&](StoredProc &sp) {
        addInt(sp, "@Pid", Pid);
        addInt(sp, "@LogForm", LogForm);
        addInt(sp, "@LogAction", LogAction);
        sp.addParam(S("@LogDesc"), FieldType::WideString, ParamDir::In, 400, LogDesc);
        sp.addParam(S("@IPAddress"), FieldType::WideString, ParamDir::In, 15, IPAddr);
        sp.addParam(S("@EthernetAddress"), FieldType::WideString, ParamDir::In, 20, EthernetAddress);
    });
}
