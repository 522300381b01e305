#pragma once
// The program's one way to reach the database: a stored-procedure command.
//
// A command is made for one call: give it a connection string (the stored
// "Provider=SQLOLEDB.1;Password=…;User ID=…;Initial Catalog=…;Data Source=host[,port]"
// form), the procedure name and its parameters in their declared order, then
// run it as an action (execProc: outputs are read by name afterwards), open it
// as a query (open: the command itself is then the result set) or call a scalar
// function (execScalar). The database side is a PostgreSQL function with the
// procedure's exact name; OUT parameters come back as the columns of its one row.
//
// Errors raise DbError, which tells a connection failure from an error the
// database raised; data classes catch it and turn it into their results.
// Messages never carry the connection string or a parameter value.

#include "Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>
#include <stdexcept>

enum class FieldType { Integer, SmallInt, Word, Boolean, DateTime, Currency, WideString, String, VarBytes };
enum class ParamDir { In, Out, InOut, Return };

class DbError : public std::runtime_error
{
public:
    enum class Kind {
        Connection, // the server cannot be reached, or the connection broke; a
                    // request already sent is not sent again: it may have been done
        Database,   // the database raised an error (SQLSTATE in sqlState())
        Parameter,  // a value does not fit its declared type or size, or a text
                    // holds a NUL; nothing was sent
    };
    DbError(Kind kind, const QString &message, const QString &sqlState = {}, const QString &constraint = {});
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString sqlState() const { return m_sqlState; }
    // The table constraint that refused the row (a unique key, a reference),
    // so that a window can name the field; empty when the server named none.
    QString constraint() const { return m_constraint; }
    bool isConnectionError() const { return m_kind == Kind::Connection; }

private:
    Kind m_kind;
    QString m_message;
    QString m_sqlState;
    QString m_constraint;
};

struct ProcParam
{
    QString name;      // with its "@", as declared
    FieldType type = FieldType::Integer;
    ParamDir dir = ParamDir::In;
    int size = 0;      // characters for texts, 0 for the other types
    QVariant value;    // a null QVariant is NULL
};

// The parts of a stored connection string. A value holding ";" or starting
// with a quote is written in double quotes (a quote inside doubled) and read
// back whole; every other value stands as it is.
struct ConnectionInfo
{
    QString password;
    QString userId;
    QString database;
    QString server; // host or address, or an absolute socket folder
    QString port;   // empty: the default port

    static ConnectionInfo parse(const QString &connectionString);
    // "Provider=SQLOLEDB.1;Password=" password ";Persist Security Info=True;User ID=" user
    // ";Initial Catalog=" database ";Data Source=" server — the one stored form.
    static QString build(const QString &password, const QString &userId,
                         const QString &database, const QString &server);
};

class StoredProc
{
public:
    static constexpr int DefaultTimeout = 30;

    explicit StoredProc(const QString &connectionString = {});
    ~StoredProc();
    StoredProc(const StoredProc &) = delete;
    StoredProc &operator=(const StoredProc &) = delete;

    QString connectionString() const { return m_connectionString; }
    // Seconds; 0 means no limit. The server ends a command that runs longer
    // (a database error); an answer that has not come a few seconds after
    // that (a silent link, a stalled server) ends the call on this side: the
    // connection is dropped and the call fails as a broken connection.
    void setTimeout(int seconds) { m_timeout = seconds; }
    int timeout() const { return m_timeout; }
    void setProcName(const QString &name);
    QString procName() const { return m_procName; }
    // The procedure returns a cursor (a refcursor) instead of rows, because
    // its columns depend on its arguments; open() then reads that cursor, in
    // one transaction, as the result set.
    void setCursorResult(bool cursor) { m_cursorResult = cursor; }

    // Parameters in their declared order. The returned reference lives until
    // the next addParam/clearParams.
    ProcParam &addParam(const QString &name, FieldType type, ParamDir dir, int size = 0,
                        const QVariant &value = QVariant());
    void clearParams() { m_params.clear(); }
    const QVector<ProcParam> &params() const { return m_params; }
    // The parameter by name (without regard to case); throws std::out_of_range when missing.
    ProcParam &param(const QString &name);
    // An output's value after the run; a null QVariant when it came back NULL.
    QVariant paramValue(const QString &name) const;

    // Runs an action; the outputs come back into the out parameters.
    void execProc();
    // Runs a scalar function: SELECT "name"(inputs) — its value lands in the
    // "@RETURN_VALUE" parameter (added automatically when not declared) and is returned.
    QVariant execScalar();
    // Opens a list; afterwards the command reads as a result set.
    void open();
    void close();

    // Opens a list, catching a failure: the command then reads as an empty
    // result set and lastError() says why. Returns false on failure.
    bool tryOpen();
    // The error of the last run, if it failed.
    const DbError *lastError() const { return m_lastError ? &*m_lastError : nullptr; }

    // ---- result set -------------------------------------------------------
    bool isOpen() const;
    bool eof() const;               // true at once when nothing is open
    void next();
    void first();
    int recordCount() const;
    int recNo() const { return m_row; } // 0-based current row
    void setRecNo(int row) { m_row = row; }
    int fieldCount() const;
    QString fieldName(int column) const;
    int fieldIndex(const QString &name) const; // without regard to case; -1 when missing
    bool isNull(int column) const { return isNull(m_row, column); }
    bool isNull(int row, int column) const;
    // Typed value: int, qlonglong, bool, double, Currency, QDateTime, QDate,
    // QTime, QByteArray or QString; null when NULL or out of range.
    QVariant value(int column) const { return value(m_row, column); }
    QVariant value(int row, int column) const;
    QVariant value(const QString &name) const; // current row; throws std::out_of_range on an unknown name
    // The text as the server sent it (empty for NULL); cheapest for grids.
    QString text(int row, int column) const;
    QString text(const QString &name) const;
    // The bytes as the server sent them (UTF-8; empty for NULL), valid while
    // the result stays open: for reading many rows without a string per cell.
    QByteArrayView bytes(int row, int column) const;

    // The connection's application name: every connection made afterwards
    // carries it (the server keys the workstation's new-call mark on it).
    // Unless set, it is this workstation's: workstationName(machine, user).
    static void setApplicationName(const QString &name);
    static QString applicationName();
    // "user@machine" where that is printable ASCII within the server's 63
    // bytes; otherwise a readable head and a digest of the whole, so that
    // different workstations never share a name.
    static QString workstationName(const QString &machine, const QString &user);
    // Closes every idle pooled connection (the pool is the whole process's;
    // connections outlive the threads that used them).
    static void releaseIdleConnections();

private:
    struct Result;
    void run(const QString &sql, bool keepResult);
    void runOnce(const QString &sql, bool keepResult);
    QString callText(bool scalar) const;

    QString m_connectionString;
    QString m_procName;
    int m_timeout = DefaultTimeout;
    bool m_cursorResult = false;
    QVector<ProcParam> m_params;
    std::unique_ptr<Result> m_result;
    std::optional<DbError> m_lastError;
    int m_row = 0;
};
