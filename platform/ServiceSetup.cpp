/*
 * Installs, removes, starts and stops a systemd unit for a given program, writing the unit file
 * itself and leaving every systemctl run to ServiceController. Each public step checks the service
 * name with the same rule that state() uses. It then takes its steps in a fixed order and stops at
 * the first that fails. The returned Outcome's error names the systemctl verb and, when systemctl
 * gave them, its exit code and error text.
 */
#include "ServiceSetup.h"

#include "ServiceController.h"

#include <QDir>
#include <QSaveFile>

namespace ServiceSetup {

namespace {

Outcome failed(const QString &why)
{
    return {false, why};
}

Outcome systemctl(const QStringList &arguments)
{
    const ServiceController::Result r = ServiceController::systemctl(arguments);
    if (r.ok())
        return {true, {}};
    // Example: enable exiting with 1 and nothing on stderr gives 'systemctl enable: exit 1'; a
    // time-out or a crash gives 'systemctl enable: did not finish'.
    if (!r.finished)
        return failed(QStringLiteral("systemctl %1: did not finish").arg(arguments.value(0)));
    const QString detail = QString::fromUtf8(r.errorOutput).trimmed();
    return failed(QStringLiteral("systemctl %1: exit %2%3")
                      .arg(arguments.value(0))
                      .arg(r.exitCode)
                      .arg(detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
}

Outcome checkName(const QString &serviceName)
{
    if (ServiceController::isValidServiceName(serviceName))
        return {true, {}};
    return failed(QStringLiteral("not a service name"));
}

// One argument of ExecStart: double-quoted, with the characters that systemd
// would read as escapes, specifiers or variables taken literally.
QString quoteForExec(const QString &path)
{
    // Backslash and double quote get a backslash in front, while '%' and '$' are doubled: '/opt/a
    // b/run%1' becomes '"/opt/a b/run%%1"'.
    QString quoted;
    for (const QChar c : path) {
        if (c == u'\\' || c == u'"')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        else if (c == u'$')
            quoted += u'$';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

} // namespace

QString unitDirectory()
{
    const QString dir = qEnvironmentVariable("TIRVANTA_SYSTEMD_UNIT_DIR");
    return dir.isEmpty() ? QStringLiteral("/etc/systemd/system") : dir;
}

QString unitFilePath(const QString &serviceName)
{
    return QDir(unitDirectory()).filePath(ServiceController::unitName(serviceName));
}

QString unitText(const QString &displayName, const QString &program)
{
    // Both values go in through one multi-argument arg() call, so text inserted for %1 is not
    // scanned again for %2.
    return QStringLiteral("[Unit]\n"
                          "Description=%1\n"
                          "Wants=network-online.target\n"
                          "After=network-online.target postgresql.service\n"
                          "\n"
                          "[Service]\n"
                          "Type=simple\n"
                          "ExecStart=%2\n"
                          "Restart=on-failure\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
        .arg(displayName, quoteForExec(program));
}

Outcome install(const QString &serviceName, const QString &displayName, const QString &program)
{
    if (Outcome named = checkName(serviceName); !named.ok)
        return named;
    // A line break in either value would end the ExecStart or Description line and begin another
    // line of the unit, so both are refused; a '%' in the display name would be read by systemd as
    // a specifier.
    if (program.contains(u'\n') || program.contains(u'\r') || !QDir::isAbsolutePath(program))
        return failed(QStringLiteral("the service program's path cannot be used"));
    if (displayName.contains(u'\n') || displayName.contains(u'%'))
        return failed(QStringLiteral("the display name cannot be used"));

    // QSaveFile writes to a temporary file, and only commit() puts it at the unit path, so a
    // failed write leaves any earlier unit file as it was.
    QSaveFile file(unitFilePath(serviceName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return failed(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    file.write(unitText(displayName, program).toUtf8());
    if (!file.commit())
        return failed(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));

    // systemd reads the new file only after daemon-reload, so the reload comes before enable; the
    // unit is enabled for boot but not started here.
    if (Outcome reload = systemctl({QStringLiteral("daemon-reload")}); !reload.ok)
        return reload;
    return systemctl({QStringLiteral("enable"), QStringLiteral("--"), ServiceController::unitName(serviceName)});
}

Outcome remove(const QString &serviceName)
{
    if (Outcome named = checkName(serviceName); !named.ok)
        return named;
    const QString path = unitFilePath(serviceName);
    if (!QFile::exists(path))
        return failed(QStringLiteral("the service is not registered"));
    // Disable runs while the unit file still exists; a failed disable returns before the file is
    // touched, so the unit stays registered.
    if (Outcome disable = systemctl({QStringLiteral("disable"), QStringLiteral("--"),
                                     ServiceController::unitName(serviceName)});
        !disable.ok)
        return disable;
    if (QFile file(path); !file.remove())
        return failed(QStringLiteral("cannot remove %1: %2").arg(path, file.errorString()));
    return systemctl({QStringLiteral("daemon-reload")});
}

Outcome start(const QString &serviceName)
{
    if (Outcome named = checkName(serviceName); !named.ok)
        return named;
    // The '--' ends the options, so the unit name is always read as a name.
    return systemctl({QStringLiteral("start"), QStringLiteral("--"), ServiceController::unitName(serviceName)});
}

Outcome stop(const QString &serviceName)
{
    if (Outcome named = checkName(serviceName); !named.ok)
        return named;
    return systemctl({QStringLiteral("stop"), QStringLiteral("--"), ServiceController::unitName(serviceName)});
}

} // namespace ServiceSetup
