/*
 * Keeps typed, named values in one of two INI files chosen by scope. A text and a number stay
 * apart because each name is put under a String or a DWord section. Every call opens the file
 * afresh through QSettings. Writes first check that the file can be written, then drop the value
 * of the other kind, so one name holds only one kind.
 */
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString TextGroup = QStringLiteral("String/");
const QString NumberGroup = QStringLiteral("DWord/");

bool canWrite(const QString &path)
{
    // Besides answering, it creates a missing folder, so a write can go to a file whose folder did
    // not exist yet.
    const QFileInfo file(path);
    if (file.exists())
        return file.isWritable();
    const QFileInfo dir(file.absolutePath());
    if (!dir.exists())
        return QDir().mkpath(file.absolutePath()) && QFileInfo(file.absolutePath()).isWritable();
    return dir.isWritable();
}

} // namespace

QString Settings::filePath(Scope scope)
{
    if (scope == Scope::User) {
        const QString path = qEnvironmentVariable("TIRVANTA_USER_SETTINGS");
        if (!path.isEmpty())
            return path;
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/TirvantaSys/TirvantaSys.ini");
    }
    const QString path = qEnvironmentVariable("TIRVANTA_SYSTEM_SETTINGS");
    return path.isEmpty() ? QStringLiteral("/etc/TirvantaSys/TirvantaSys.ini") : path;
}

QString Settings::readString(Scope scope, const QString &name)
{
    QSettings s(filePath(scope), QSettings::IniFormat);
    return s.value(TextGroup + name).toString();
}

int Settings::readInteger(Scope scope, const QString &name)
{
    QSettings s(filePath(scope), QSettings::IniFormat);
    bool ok = false;
    // A missing value, or text that is not a number, leaves ok false: 'abc' reads as -1 and '7' as
    // 7.
    const int value = s.value(NumberGroup + name).toInt(&ok);
    return ok ? value : -1;
}

bool Settings::readBool(Scope scope, const QString &name)
{
    QSettings s(filePath(scope), QSettings::IniFormat);
    bool ok = false;
    const int value = s.value(NumberGroup + name).toInt(&ok);
    // Any non-zero number is true: a stored 2 reads as true, and a missing value as false.
    return ok && value != 0;
}

bool Settings::exists(Scope scope, const QString &name)
{
    QSettings s(filePath(scope), QSettings::IniFormat);
    return s.contains(TextGroup + name) || s.contains(NumberGroup + name);
}

void Settings::writeString(Scope scope, const QString &name, const QString &value)
{
    const QString path = filePath(scope);
    if (!canWrite(path))
        return;
    QSettings s(path, QSettings::IniFormat);
    s.remove(NumberGroup + name);
    s.setValue(TextGroup + name, value);
}

void Settings::writeInteger(Scope scope, const QString &name, int value)
{
    const QString path = filePath(scope);
    if (!canWrite(path))
        return;
    QSettings s(path, QSettings::IniFormat);
    s.remove(TextGroup + name);
    s.setValue(NumberGroup + name, value);
}

void Settings::writeBool(Scope scope, const QString &name, bool value)
{
    writeInteger(scope, name, value ? 1 : 0);
}
