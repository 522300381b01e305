#pragma once
// How the program finds its databases: a built-in database holds the list of
// related databases, whose connection data is kept in protected form.

#include <QString>

#include <memory>

class StoredProc;

// The last error of a data object.
class TErrorHandler
{
public:
    int ErrNo = 0;
    QString ErrMsg;
    short ErrType = -1; // -1 none; 2 database error; above 0: an error is recorded
};

struct TDBInfo
{
    unsigned short DBType = 0;
    QString DBName;
    QString DBDescription;
    QString ServerName; // in clear
    QString DBUserID;   // in clear
    QString DBPassword; // in clear
};

// The program-wide connection strings, one per related-database row in the
// order the server lists them; slot 0 is the program's own database.
extern QString ConnStr[11];

class TRelatedDBs
{
public:
    static constexpr int LookupTimeout = 20;

    TRelatedDBs();

    TDBInfo DBInfo;            // the built-in database
    TErrorHandler ErrHandler;  // error of GetAll

    TDBInfo Load(unsigned short _DBType);
    // The opened list, or nullptr after a database error (recorded in
    // ErrHandler). A connection failure is thrown to the caller as DbError.
    std::unique_ptr<StoredProc> GetAll();
    QString GetConnectionStr(int _DBType);
    bool CreateBackup(const QString &_BackupPath, unsigned short _DBType);

    // The built-in database's connection string.
    QString builtInConnectionString() const;
};
