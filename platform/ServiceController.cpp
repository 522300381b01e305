/*
 * Answers whether a systemd service on this machine is running by running systemctl show and
 * reading two properties from its output. Every systemctl call goes through systemctl(). That uses
 * the runner stored by setRunner or, when none is stored, a fresh process runner on the systemctl
 * found in the system folders. state() first refuses other machines and malformed names, then maps
 * LoadState and ActiveState through stateFor to the state codes; any failure on the way gives
 * Unknown.
 */
#include "ServiceController.h"

#include <QHostInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

QString systemctlPath()
{
    // Only the system's own folders: the program never runs whatever
    // "systemctl" comes first on a PATH it does not control.
    const QString found = QStandardPaths::findExecutable(
        QStringLiteral("systemctl"),
        {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // When none of those folders has it, the fixed path is still returned, so starting it fails
    // and the caller gets an unfinished result; no other folder is searched.
    return found.isEmpty() ? QStringLiteral("/usr/bin/systemctl") : found;
}

ServiceController::Runner &currentRunner()
{
    // Built on first use and empty until setRunner stores one; systemctl() takes an empty runner
    // as the sign to run the real program.
    static ServiceController::Runner runner;
    return runner;
}

} // namespace

ServiceController::Runner ServiceController::processRunner(const QString &program, int timeoutMs)
{
    return [program, timeoutMs](const QStringList &arguments) {
        Result result;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SYSTEMD_PAGER"), QString());
        env.insert(QStringLiteral("SYSTEMD_COLORS"), QStringLiteral("0"));
        process.setProcessEnvironment(env);
        process.setProgram(program);
        process.setArguments(arguments);
        // With standard input on the null device, a systemctl that would ask for input reads
        // end-of-file at once instead of waiting out the time limit.
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
        // A result left as constructed (finished false, exit code -1) makes ok() false, so a
        // program that never starts, or hangs and is killed, counts as a failure.
        if (!process.waitForStarted(timeoutMs))
            return result;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(1000);
            return result;
        }
        result.finished = process.exitStatus() == QProcess::NormalExit;
        result.exitCode = process.exitCode();
        result.output = process.readAllStandardOutput();
        result.errorOutput = process.readAllStandardError();
        return result;
    };
}

void ServiceController::setRunner(Runner runner)
{
    currentRunner() = std::move(runner);
}

ServiceController::Result ServiceController::systemctl(const QStringList &arguments)
{
    const Runner &runner = currentRunner();
    if (runner)
        return runner(arguments);
    return processRunner(systemctlPath())(arguments);
}

QString ServiceController::unitName(const QString &serviceName)
{
    static const QString suffix = QStringLiteral(".service");
    return serviceName.endsWith(suffix) ? serviceName : serviceName + suffix;
}

bool ServiceController::isValidServiceName(const QString &serviceName)
{
    // One leading character from the plain set, then at most 200 more that may also be '.' or '-'.
    // That allows lengths 1 to 201, refuses the empty name, and refuses any name starting with '-'
    // or '.'.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_:@][A-Za-z0-9_:@.\\-]{0,200}$"));
    return plain.match(serviceName).hasMatch();
}

bool ServiceController::isThisMachine(const QString &machineName)
{
    return machineName.isEmpty() || machineName == QLatin1String(".")
        || machineName.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || machineName.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0;
}

int ServiceController::stateFor(const QString &loadState, const QString &activeState)
{
    // A unit systemd does not know, or output lacking LoadState, is Unknown whatever its
    // ActiveState. 'reloading' still counts as running and 'failed' as stopped: loaded with failed
    // gives 1.
    if (loadState.isEmpty() || loadState == QLatin1String("not-found"))
        return Unknown;
    if (activeState == QLatin1String("active") || activeState == QLatin1String("reloading"))
        return Running;
    if (activeState == QLatin1String("activating"))
        return StartPending;
    if (activeState == QLatin1String("deactivating"))
        return StopPending;
    if (activeState == QLatin1String("inactive") || activeState == QLatin1String("failed"))
        return Stopped;
    return Unknown;
}

int ServiceController::state(const QString &machineName, const QString &serviceName)
{
    if (!isThisMachine(machineName) || !isValidServiceName(serviceName))
        return Unknown;
    const Result result = systemctl({QStringLiteral("show"), QStringLiteral("--no-pager"),
                                     QStringLiteral("--property=LoadState,ActiveState"), QStringLiteral("--"),
                                     unitName(serviceName)});
    if (!result.ok())
        return Unknown;
    QString loadState, activeState;
    for (const QByteArray &line : result.output.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        // mid(10) and mid(12) skip exactly 'LoadState=' and 'ActiveState=': 'ActiveState=active'
        // leaves 'active'.
        if (text.startsWith(QLatin1String("LoadState=")))
            loadState = text.mid(10);
        else if (text.startsWith(QLatin1String("ActiveState=")))
            activeState = text.mid(12);
    }
    return stateFor(loadState, activeState);
}
