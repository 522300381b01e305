#pragma once
// The one way a data class calls the database: declare the parameters, run
// the procedure, read the outputs, and turn a failure into the class's result.
//
//     bool TTrunks::Insert()
//     {
//         return DataCall::run(QStringLiteral("SP_Trunks_Insert"),
//             [&](StoredProc &sp) {
//                 sp.addParam(QStringLiteral("@TrunkName"), FieldType::WideString, ParamDir::In, 50, TrunkName);
//                 sp.addParam(QStringLiteral("@TrunkID"), FieldType::Integer, ParamDir::Out);
//             },
//             [&](const StoredProc &sp) { TrunkID = DataCall::intOut(sp, QStringLiteral("@TrunkID")); });
//     }
//
// Every call makes its own command; what the command class pools underneath
// is its own business.

#include "StoredProc.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace DataCall {

using Declare = std::function<void(StoredProc &)>;
using ReadBack = std::function<void(const StoredProc &)>;

// Where a call goes and how long it may take. Most calls go to the program's
// own database (ConnStr[0]) with the default time-out.
struct Target
{
    QString connection;
    int timeout = StoredProc::DefaultTimeout;
};
Target program(int timeout = StoredProc::DefaultTimeout);

// Runs an action: `declare` adds the parameters in their declared order,
// `readBack` copies the outputs into the fields. False on any database error
// (a refused parameter included); `error`, when given, receives it.
bool run(const QString &procName, const Declare &declare, const ReadBack &readBack = {},
         std::optional<DbError> *error = nullptr);
bool run(const Target &target, const QString &procName, const Declare &declare, const ReadBack &readBack = {},
         std::optional<DbError> *error = nullptr);

// Runs an action as run() does and leaves its SQLSTATE in `sqlState` (empty
// when it ran, or failed without one), for a caller that tells a refusal
// from a failure.
bool runNotingState(QString &sqlState, const QString &procName, const Declare &declare, const ReadBack &readBack = {});

// The "@Result" of a procedure that judges (may this be done?) and, for one
// that also acts, makes the change only when it answers 0; after the inputs
// `declare` adds, and before any other outputs `readBack` reads. -1 when
// the call fails or answers nothing; `sqlState`, when given, receives the
// failure's SQLSTATE (empty when it ran).
int verdict(const QString &procName, const Declare &declare, const ReadBack &readBack = {},
            QString *sqlState = nullptr);

// Opens a list; a failure leaves it empty (eof at once) and lastError() says why.
std::unique_ptr<StoredProc> open(const QString &procName, const Declare &declare = {});
std::unique_ptr<StoredProc> open(const Target &target, const QString &procName, const Declare &declare = {});

// Runs `job` off the interface thread, on one of a few threads kept for
// reads that may wait on the server (and on connections kept in the pool).
// The job must hand its outcome back itself (a queued call to a receiver
// that may be gone by then is dropped by Qt).
void inBackground(std::function<void()> job);

// Calls a scalar function; a null QVariant on any database error.
QVariant scalar(const QString &procName, const Declare &declare);

// Outputs that came back NULL read as 0, False or an empty text.
inline int intOut(const StoredProc &sp, const QString &name) { return sp.paramValue(name).toInt(); }
inline bool boolOut(const StoredProc &sp, const QString &name) { return sp.paramValue(name).toBool(); }
inline QString textOut(const StoredProc &sp, const QString &name) { return sp.paramValue(name).toString(); }

} // namespace DataCall
