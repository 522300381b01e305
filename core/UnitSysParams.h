#pragma once
// The one row of system parameters, with the program's start-up work on the
// database side (formats, connection strings), the activity log, backups and
// the office logo. Failures become results; only the constructor records an
// error, in ErrHandler.

#include "StoredProc.h"
#include "UnitRelatedDBs.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

struct TCentralPhone
{
    int Model = 0;               // the model list's index plus 1; 0 none
    unsigned short PortType = 0; // 0 serial line, 1 network, 2 USB
    QString IPAddress;
    int PortNo = 0;
    QString UserID;
    QString Password;            // stored as plain text
};

struct TMachineInfo
{
    QString IPAddr;
    QString EthernetAddress; // "AA-BB-CC-DD-EE-FF"
};

class TSysParams
{
public:
    // Sets the program-wide formats and builds ConnStr from the related
    // databases; never throws (errors land in ErrHandler).
    TSysParams();

    int OfficeCode = 1;
    QString OfficeName;
    QString EOfficeName;
    QString OfficeAddress;
    QString OfficeTel;
    QString OfficeFax;
    QString AppVersion; // in clear
    bool PasswordComplex = false;
    short PasswordLenght = 4;
    short PasswordHistory = 0;
    short PasswordAge = 0;
    TCentralPhone CentralPhone;
    short InternalNoLength = 3;
    QString RemoveChar;
    QString CurYear;
    QString CurDate; // the server's Persian date, "yyyy/mm/dd"
    QString CurTime;
    TErrorHandler ErrHandler;
    TMachineInfo CurrentMachine;
    bool AsteriskSrv = false;
    QByteArray OfficeLogo; // a JPEG file's content

    bool Load();
    // Empty when the program's database is at the schema version this
    // program was built for; otherwise the message that says which is older.
    // A database that cannot be asked is left to the sign-in to report.
    QString SchemaMismatch() const;
    // The schema version this program was built for (db/upgrade's last step).
    static int SchemaVersion();
    // 0 the row was read, 3 it was not.
    int GetSysParams();
    bool Update();
    // One activity-log entry; a failure never stops the caller, which may
    // ask whether it was written (false: it was not).
    bool Logging(int Pid, int LogForm, int LogAction, const QString &LogDesc);
    // The same for this machine, on any thread: a window logs its opening
    // with the first read of its lists, off the interface thread.
    static bool Logging(const TMachineInfo &Machine, int Pid, int LogForm, int LogAction, const QString &LogDesc);
    std::unique_ptr<StoredProc> GetLogging_ByDate(const QDateTime &_Date);
    std::unique_ptr<StoredProc> GetLogging_ByCriteria(const QDateTime &_FromDate, const QDateTime &_ToDate,
                                                      const QString &_LogDesc, int _Pid);
    // Asks the database server to write a backup into Path (a folder as the
    // server sees it), and waits for as long as the dump takes: a real
    // database takes minutes, so no statement time-out applies. Callers with
    // a window run it off the interface thread; it touches no object's state.
    // Refused, when given, tells a folder the server does not permit (or a
    // path too long to send) from a dump that failed.
    static bool Backup(const QString &Path, bool *Refused = nullptr);
    // The folder that holds every folder the server permits backups in;
    // empty when it cannot be read. Touches no object's state either.
    static QString BackupRoot();
    // Writes the stored logo to _Filename, replacing it; no logo writes
    // nothing. Throws std::runtime_error when the file cannot be written.
    void SaveLogo(const QString &_Filename);
    bool SetLogo();

private:
    void GetLogo();
    void addRowParams(StoredProc &sp, ParamDir dir) const;
    void buildConnectionStrings();
};
