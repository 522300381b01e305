#pragma once
// The capture service as a systemd unit: its state, and the one place where
// systemctl is run. systemctl always gets an argument list, never a shell
// line; tests replace the runner.
//
// States use the codes of the service model the program was built around:
// 1 stopped, 2 start pending, 3 stop pending, 4 running; 0 when the state
// cannot be asked (no such unit, no systemd, systemctl missing or stuck).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class ServiceController
{
public:
    enum State { Unknown = 0, Stopped = 1, StartPending = 2, StopPending = 3, Running = 4 };

    struct Result
    {
        bool finished = false; // started and ended on its own within the time limit
        int exitCode = -1;
        QByteArray output;
        QByteArray errorOutput;
        bool ok() const { return finished && exitCode == 0; }
    };
    // Runs systemctl with these arguments.
    using Runner = std::function<Result(const QStringList &arguments)>;

    static constexpr int DefaultTimeoutMs = 10000;

    // A runner that starts `program` with the arguments and waits at most
    // timeoutMs for it (then kills it and reports it unfinished).
    static Runner processRunner(const QString &program, int timeoutMs = DefaultTimeoutMs);
    // Replaces the runner; an empty one restores the real systemctl.
    static void setRunner(Runner runner);
    static Result systemctl(const QStringList &arguments);

    // "X" names the unit "X.service"; a name already ending in ".service" stays.
    static QString unitName(const QString &serviceName);
    // Unit names are a plain character set; anything else is never passed on.
    static bool isValidServiceName(const QString &serviceName);
    // Only this machine can be asked: an empty name, "." or "localhost" or
    // this host's own name; any other machine gives 0.
    static bool isThisMachine(const QString &machineName);

    static int state(const QString &machineName, const QString &serviceName);
    // The state code for systemd's LoadState and ActiveState of a unit.
    static int stateFor(const QString &loadState, const QString &activeState);
};
