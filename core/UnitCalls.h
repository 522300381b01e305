#pragma once
// The call records that the capture service writes, and every call query of
// the windows: today's live list and counters, the received raw lines, the
// search (all, missed, answered) and its totals, the statistics and traffic
// reports, the invoice totals and the new-call check.
//
// Result rules (the same for every operation):
// - A query returns its opened result set (a StoredProc the caller owns and
//   reads with eof()/next()/value(name)/text(row, col)). After any error the
//   set comes back unopened: it is at its end at once and reads as empty;
//   lastError() says why. Nothing is shown to the user.
// - A single-row read returns its record; after an error every count and
//   amount is 0 and every text empty.
// - An action returns true when the server ran it, false on any error.
// Columns are read by name without regard to case.
//
// Call row columns (GetAll, GetBy, GetMissCalls, GetAnsweredCalls, GetFrom,
// GetLast), in this order:
//   ID (integer), CallDateFa (Persian date text "1403/01/01"), CallTime
//   ("HH:mm:ss"), CallDateTime (date-time), Extension (integer),
//   ExtensionName (text, "" when the catalogue does not know it), Trunk
//   (integer, 0 for internal calls), TrunkTelNumber (text), DialedNumber
//   (text: the number dialled, the caller's number for incoming calls, the
//   other extension for internal ones), DialedName (text: the other
//   extension's name for internal calls, else ""), SecDuration (integer
//   seconds), Duration (the duration text, below), CallTypeDesc ("ورودی",
//   "خروجی", "داخلی"), CallType (0 incoming, 1 outgoing, 2 internal), Command
//   (text; "NA" marks an unanswered call), Cost (Currency), SurveyResult and
//   RecordingFile (texts, "" when there is none).
// GetAll lists the newest call first; the search lists are in call order.
//
// Definitions the server applies everywhere (lists, totals, reports, invoices):
// - missed: an incoming call with no talk time (SecDuration 0) or marked "NA";
//   answered: an incoming call that is not missed. Internal and outgoing calls
//   are neither.
// - city / inter-city / mobile (outside calls only; an internal call is none
//   of them), by the number: mobile when it starts with "09" or "9"; else
//   inter-city when it has more than 9 characters (trailing blanks not
//   counted); else city when it has 4 to 9; shorter numbers are none.
// - Duration texts: whole hours, "h", minutes and seconds in two digits each
//   with "m" and "s" ("0h02m05s", "125h00m07s").
// - Search ranges (GetBy, GetMissCalls, GetAnsweredCalls, GetStatsBy,
//   GetInvoice, the invoice list) run from FromDate to the end of ToDate's
//   minute, so a range "to 23:59" covers the last minute of the day. GetAll
//   runs from FromDate to ToDate, both included. Report ranges (GetReports,
//   the single-line and cost reports) run from StartDate up to but not
//   including EndDate.
//
// The search condition ("Criteria", at most 500 characters) is the text the
// search page builds over the aliases C (calls), E (extensions) and T
// (trunks). The server accepts only the fragments that page builds, joined by
// AND, and refuses anything else as an error (the query then reads empty):
//   (C.CallType = n)
//   (C.Extension = n)  (C.Extension IN (n,n,...))  (C.Extension BETWEEN n AND n)
//   the same three with C.Trunk
//   (E.ExtensionName = N'text')          a quote inside the text is doubled: N'O''Neil'
//   (T.TrunkTelNumber LIKE N'%text%')    (C.DialedNumber LIKE N'%text%')
//   (C.SecDuration op n)  (C.Cost op n)  op one of = > >= < <= <>
//   the three connection-type fragments (city, inter-city, mobile)
// where n is a whole number written in digits. An IN list may end with a comma.
//
// The new-call check keeps a mark per workstation on the server, keyed by the
// connection's application name (StoredProc::setApplicationName): each check
// returns the incoming calls stored since that workstation's previous check,
// each exactly once; the first check of a workstation returns nothing and
// starts from the newest call, and so does a check after a pause of more than
// a minute (the program was closed or cut off): a restart within the minute
// catches up on the calls in between. The name is the workstation's own
// ("user@machine") unless set otherwise. Every operation opens its own command; the
// check may run on a worker thread (the command's connection pool is the
// process's: a worker that lives for one check reuses its predecessor's
// connection).

#include "Currency.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class StoredProc;

// Counts of a period by direction, with their duration texts.
struct TCallStats
{
    bool Failed = false; // the query failed: every figure below reads 0 or empty
    int DayCalls = 0;
    int DayInCalls = 0;
    int DayOutCalls = 0;
    int DayInternalCalls = 0;
    int DayMissCalls = 0;
    QString CallsDuration;
    QString InCallsDuration;
    QString OutCallsDuration;
    QString InternalCallsDuration;
    // The figures were read; false when the query failed (the figures are zero then).
    bool Valid = false;
};

// Invoice totals of the outgoing calls of a range, overall and per class.
struct TCallInvoice
{
    bool Failed = false; // the query failed: every figure below reads 0 or empty
    int TotalCnt = 0;
    QString TotalDuration;
    Currency TotalCost;
    int CntCity = 0;
    QString DurationCity;
    Currency CostCity;
    int CntOutCity = 0;
    QString DurationOutCity;
    Currency CostOutCity;
    int CntMobile = 0;
    QString DurationMobile;
    Currency CostMobile;
};

class TCalls
{
public:
    using ResultSet = std::unique_ptr<StoredProc>;

    static constexpr int LiveListTimeout = 120; // seconds, GetAll with a person id
    static constexpr int NewCallTimeout = 5;    // seconds, CheckReceiveCall

    // Statistics report types of GetReports (the statistics page's list positions).
    enum ReportType : unsigned short {
        CountByExtensionAndType = 0,
        CountByTrunkAndType = 1,
        CountByExtension = 2,
        CountByTrunk = 3,
        CostByExtension = 4,
        CostByTrunk = 5,
        DurationByExtension = 6,
        DurationByTrunk = 7,
    };
    // GetStatsCosts: the ten extensions of least or of most cost.
    enum CostReportType : unsigned short { LeastCostly = 1, MostCostly = 2 };
    // Traffic report kinds: the slots of a day (hours), a week (days from the
    // report date, captions the day names), a Persian month (days) and a
    // Persian year (months, captions the month names). Each slot gives an
    // incoming row (CallType 0) and then an outgoing row (CallType 1), zero
    // counts included, in slot order.
    enum TrafficType : unsigned short { TrafficDay = 0, TrafficWeek = 1, TrafficMonth = 2, TrafficYear = 3 };

    TCalls();

    // One call record. The operations read only ID (Delete), Extension (the
    // extension reports) and Trunk (the trunk reports), and write only ID (Insert).
    int ID = 0;
    QString CallDate;
    QString CallTime;
    QDateTime CallDateTime;
    int Extension = 0; // the extension's number
    QString DialedNumber;
    QString OriginalNumber;
    int SecDuration = 0;
    QString Duration;
    QString Cost;
    int Trunk = 0; // the trunk's number
    unsigned short CallType = 0;
    bool Hide = false;
    QString Command;
    unsigned short GetType = 0;
    QString RecordingFile;
    QDateTime CreateDate;

    // ---- queries ----------------------------------------------------------
    // The live list: the calls of the range on the extensions granted to
    // person Pid (a person without grants sees none). Time-out 120 s.
    ResultSet GetAll(const QDateTime &FromDate, const QDateTime &ToDate, int Pid);
    // The same list's calls stored after the call AfterID (by key), in the
    // same order: what a shown list grows by. Time-out 120 s.
    ResultSet GetAllAfter(const QDateTime &FromDate, const QDateTime &ToDate, int Pid, int AfterID);
    // A text that changes when a call is taken away or person Pid's grants
    // change: a list grown by GetAllAfter is read again in full then. Empty
    // when it could not be read.
    std::optional<QString> GetLiveStamp(int Pid);
    // The raw exchange lines received on LogDate's day, oldest first: column CallLog.
    ResultSet GetLogs(const QDateTime &LogDate);
    // The search: every call, the missed calls, the answered calls of the
    // range that meet Criteria (empty: no condition).
    ResultSet GetBy(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria);
    ResultSet GetMissCalls(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria);
    ResultSet GetAnsweredCalls(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria);
    // New incoming calls since this workstation's last check: columns ID,
    // DialedNumber, DialedName, Extension, ExtensionName, CallTime, in call
    // order. Time-out 5 s.
    ResultSet CheckReceiveCall();
    // Statistics tables: columns with Persian headers, meant to be shown as
    // they come (see db/45_callstats.sql for each type's columns).
    ResultSet GetReports(const QDateTime &StartDate, const QDateTime &EndDate, unsigned short ReportType);
    // One extension (the object's Extension) / one trunk (the object's Trunk),
    // one row per Persian day of the range.
    ResultSet GetExtensionStatsReport(const QDateTime &StartDate, const QDateTime &EndDate);
    ResultSet GetTrunkStatsReport(const QDateTime &StartDate, const QDateTime &EndDate);
    ResultSet GetStatsCosts(const QDateTime &StartDate, const QDateTime &EndDate, unsigned short ReportType);
    // Traffic: columns Caption (text), CallType (0 or 1), Cnt (integer).
    // The extension and trunk forms use the object's Extension / Trunk.
    ResultSet GetTrafficReport(const QDateTime &ReportDate, unsigned short ReportType);
    ResultSet GetExtensionTrafficReport(const QDateTime &ReportDate, unsigned short ReportType);
    ResultSet GetTrunkTrafficReport(const QDateTime &ReportDate, unsigned short ReportType);
    // Counts per call type of the range (no caller in the program).
    ResultSet GetStatsReport(const QDateTime &StartDate, const QDateTime &EndDate);
    // Call rows from the call _ID on / the newest call (no caller in the program).
    ResultSet GetFrom(int _ID);
    ResultSet GetLast();

    // ---- single-row reads -------------------------------------------------
    // The counts of StatDate's day; the duration texts stay empty.
    TCallStats GetStats(const QDateTime &StatDate);
    // The totals of a search (the same range and condition as GetBy).
    TCallStats GetStatsBy(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria);
    // Invoice totals of one extension (_Trunk 0) or one trunk (_Extension 0);
    // 0 means "any".
    TCallInvoice GetInvoice(const QDateTime &FromDate, const QDateTime &ToDate, int _Extension, int _Trunk);

    // ---- actions ----------------------------------------------------------
    // Deletes the call ID; false also when there is no such call.
    bool Delete();
    // Stores one raw exchange line and the call it describes; ID := the new
    // call's key. The line's form is described in db/40_calls.sql.
    bool Insert(const QString &LogStr);

    // ---- the same operations on another database's connection string ------
    bool Insert(const QString &LogStr, const QString &DBConnection);
    ResultSet GetAll(const QDateTime &FromDate, const QDateTime &ToDate, const QString &DBConnection); // no person filter
    ResultSet GetFrom(int _ID, const QString &DBConnection);
    ResultSet GetLast(const QString &DBConnection);
    TCallStats GetStats(const QDateTime &StatDate, const QString &DBConnection);
    ResultSet GetBy(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria, const QString &DBConnection);
    ResultSet GetMissCalls(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria, const QString &DBConnection);
    ResultSet GetAnsweredCalls(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria, const QString &DBConnection);
    ResultSet GetReports(const QDateTime &StartDate, const QDateTime &EndDate, unsigned short ReportType, const QString &DBConnection);
    ResultSet GetStatsReport(const QDateTime &StartDate, const QDateTime &EndDate, const QString &DBConnection);
    ResultSet GetTrafficReport(const QDateTime &ReportDate, unsigned short ReportType, const QString &DBConnection);
    TCallStats GetStatsBy(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria, const QString &DBConnection);
    // The totals of a search as one row (columns TotalCnt, TotalDuration, InCnt,
    // InDuration, OutCnt, OutDuration, InternalCnt, InternalDuration, MissCnt),
    // for a printout that shows them as they come.
    ResultSet GetStatsListBy(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria, const QString &DBConnection);
    // The invoice rows of the extensions that Extensions names (numbers, ranges
    // "101-110" and lists "101,105", at most 50 characters), one per extension.
    ResultSet GetInvoiceList(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Extensions, const QString &DBConnection);
    ResultSet GetExtensionTrafficReport(const QDateTime &ReportDate, unsigned short ReportType, const QString &DBConnection);
    ResultSet GetTrunkTrafficReport(const QDateTime &ReportDate, unsigned short ReportType, const QString &DBConnection);
    ResultSet GetExtensionStatsReport(const QDateTime &StartDate, const QDateTime &EndDate, const QString &DBConnection);
    ResultSet GetTrunkStatsReport(const QDateTime &StartDate, const QDateTime &EndDate, const QString &DBConnection);
    ResultSet GetStatsCosts(const QDateTime &StartDate, const QDateTime &EndDate, unsigned short ReportType, const QString &DBConnection);
    // Writes one activity-log entry on DBConnection.
    bool SetLogging(int Pid, int LogForm, int LogAction, const QString &LogDesc, const QString &IPAddr,
                    const QString &EthernetAddress, const QString &DBConnection);
};
