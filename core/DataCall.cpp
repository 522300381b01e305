/*
 * Runs stored procedures through StoredProc. command() prepares one with a target's connection and
 * time-out, the procedure name and the caller's parameters. run() executes it, hands it to
 * readBack, and turns a DbError into false. verdict() adds an @Result out parameter and returns
 * it, or -1. open() returns a prepared and opened command for reading rows. scalar() returns an
 * empty QVariant on a DbError. inBackground() runs jobs on one shared, never-freed thread pool.
 */
#include "DataCall.h"

#include "UnitRelatedDBs.h"

#include <QRunnable>
#include <QThreadPool>

namespace DataCall {

namespace {

std::unique_ptr<StoredProc> command(const Target &target, const QString &procName, const Declare &declare)
{
    auto sp = std::make_unique<StoredProc>(target.connection);
    sp->setTimeout(target.timeout);
    sp->setProcName(procName);
    if (declare)
        declare(*sp);
    return sp;
}

} // namespace

Target program(int timeout)
{
    return Target{ConnStr[0], timeout};
}

bool run(const QString &procName, const Declare &declare, const ReadBack &readBack, std::optional<DbError> *error)
{
    return run(program(), procName, declare, readBack, error);
}

bool run(const Target &target, const QString &procName, const Declare &declare, const ReadBack &readBack,
         std::optional<DbError> *error)
{
    // Only DbError is caught; other exceptions reach the caller.
    try {
        const auto sp = command(target, procName, declare);
        sp->execProc();
        // readBack runs only after a successful execution, while the command still exists.
        if (readBack)
            readBack(*sp);
        return true;
    } catch (const DbError &e) {
        // The caller's error is written only on failure; on success it keeps its earlier value.
        if (error)
            *error = e;
        return false;
    }
}

int verdict(const QString &procName, const Declare &declare, const ReadBack &readBack, QString *sqlState)
{
    QVariant result;
    std::optional<DbError> error;
    const bool ran = run(procName, [&](StoredProc &sp) {
        declare(sp);
        // The out parameter is added after the caller's parameters.
        sp.addParam(QStringLiteral("@Result"), FieldType::Integer, ParamDir::Out);
    }, [&](const StoredProc &sp) {
        result = sp.paramValue(QStringLiteral("@Result"));
        if (readBack)
            readBack(sp);
    }, &error);
    // On success the state is set to an empty string, so a stale value never survives.
    if (sqlState)
        *sqlState = error ? error->sqlState() : QString();
    // A run returning 3 gives 3. A failed run or a null @Result gives -1, the same as a procedure
    // that itself returns -1.
    return ran && !result.isNull() ? result.toInt() : -1;
}

bool runNotingState(QString &sqlState, const QString &procName, const Declare &declare, const ReadBack &readBack)
{
    std::optional<DbError> error;
    const bool ran = run(procName, declare, readBack, &error);
    sqlState = error ? error->sqlState() : QString();
    return ran;
}

std::unique_ptr<StoredProc> open(const QString &procName, const Declare &declare)
{
    return open(program(), procName, declare);
}

std::unique_ptr<StoredProc> open(const Target &target, const QString &procName, const Declare &declare)
{
    auto sp = command(target, procName, declare);
    sp->tryOpen();
    return sp;
}

void inBackground(std::function<void()> job)
{
    // Never freed: at exit, a read stuck on an unreachable server is not
    // waited for. Each thread may wait a whole time-out on a silent server,
    // so there are enough for several windows opened meanwhile.
    static QThreadPool *const threads = [] {
        auto *pool = new QThreadPool;
        // At most 8 jobs run at once and later jobs queue. Threads idle for 30 seconds end.
        pool->setMaxThreadCount(8);
        pool->setExpiryTimeout(30000);
        return pool;
    }();
    threads->start(std::move(job));
}

QVariant scalar(const QString &procName, const Declare &declare)
{
    try {
        return command(program(), procName, declare)->execScalar();
    } catch (const DbError &) {
        return {};
    }
}

} // namespace DataCall
