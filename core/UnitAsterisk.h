#pragma once
// The Asterisk server beside the exchange: the one row of parameters for
// reaching it (the SFTP endpoint of the call recordings, and a few values that
// are only stored) and its call-detail records with the call-survey queries.
// Both classes take the connection string they work on; every caller passes
// the program's own (ConnStr[0]). No operation shows a message: actions give
// False on any database error, queries give back an empty result set.

#include <QDateTime>
#include <QString>

#include <memory>

class StoredProc;

class TAsteriskSysParam
{
public:
    explicit TAsteriskSysParam(const QString &_ConnectionStr);

    QString IPAddress;               // at most 15 characters (a dotted IPv4 address)
    int ServicePort = 22;            // SSH/SFTP port
    QString UserName = QStringLiteral("root");
    QString UserPass;                // always in the protected text form; never converted here
    int ReloadPeriod = 60;           // minutes; only stored
    QString VoiceRootPath = QStringLiteral("/"); // the recording's file name is appended directly
    QString MySQLUser = QStringLiteral("root");
    QString MySQLPass;               // protected text form; only stored
    int MySQLPort = 3306;

    // Reads the row; outputs that come back NULL read as empty or 0 (not the
    // defaults above). On failure the fields keep their values.
    bool Load();
    // Writes the nine fields as they stand; a value longer than its column
    // (a protected password of more than 30 characters) is refused, never cut.
    bool Update();

private:
    QString ConnectionStr;
};

class TAsterisk_cdr
{
public:
    explicit TAsterisk_cdr(const QString &_ConnectionStr);

    int AcctId = 0;
    QDateTime calldate;
    QString clid;
    QString src;
    QString dst;
    QString dcontext;
    QString channel;
    QString dstchannel;
    QString lastapp;
    QString lastdata;
    int duration = 0;
    int billsec = 0;
    QString disposition;
    int amaflags = 0;
    QString accountcode;
    QString uniqueid;
    QString userfield;
    QString recordingfile;

    // Stores the record; AcctId takes the new key (NULL reads 0).
    bool Insert();
    // The answered surveys of [StartDate, EndDate]: whatever columns the
    // database gives, each to be shown under its name. Time-out 60 s.
    std::unique_ptr<StoredProc> GetSurveyReport(const QDateTime &StartDate, const QDateTime &EndDate);
    // One row per answer: "Cnt" and "userfieldDesc".
    std::unique_ptr<StoredProc> GetSurveyStats(const QDateTime &StartDate, const QDateTime &EndDate);
    // The moment of the newest record as "yyyy/MM/dd HH:mm:ss"; when there is
    // none or the database cannot say, the moment one calendar month ago.
    QString GetLast();

private:
    QString ConnectionStr;
};
