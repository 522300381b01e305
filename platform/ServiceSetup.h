#pragma once
// Registers, removes, starts and stops the capture service as a systemd
// unit. Every systemctl call goes through ServiceController's runner (an
// argument list, never a shell), so tests replace it there. Each step reports
// whether it worked and, when not, why.
//
// The unit file is written into $TIRVANTA_SYSTEMD_UNIT_DIR, by default
// /etc/systemd/system (which needs administrator rights).

#include <QString>

namespace ServiceSetup {

struct Outcome
{
    bool ok = false;
    QString error; // why not, for the log and the message's details
};

QString unitDirectory();
QString unitFilePath(const QString &serviceName);
// The unit's text: the service program started as it stands (quoted, with
// systemd's special characters escaped), started at boot once the network is up.
QString unitText(const QString &displayName, const QString &program);

// Writes the unit for `program`, reloads systemd and enables the unit.
Outcome install(const QString &serviceName, const QString &displayName, const QString &program);
// Disables the unit, removes its file and reloads systemd. A running service
// goes on until it is stopped.
Outcome remove(const QString &serviceName);
Outcome start(const QString &serviceName);
Outcome stop(const QString &serviceName);

} // namespace ServiceSetup
