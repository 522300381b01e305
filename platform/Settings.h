#pragma once
// The typed settings store that stands in for the registry keys
// "Software\TirvantaSys" of the current user (User scope) and of the default
// user (System scope, read by the capture service).
//
// Values keep their kind, as registry values do: a text and a number are
// stored apart, and reading one kind where the other is stored gives the
// missing value ("" for a text, -1 for an integer, false for a Boolean).
// Booleans are stored as numbers (non-zero is true), so a Boolean reads as an
// integer and the reverse.
//
// Files: $TIRVANTA_USER_SETTINGS (default ~/.config/TirvantaSys/TirvantaSys.ini)
// and $TIRVANTA_SYSTEM_SETTINGS (default /etc/TirvantaSys/TirvantaSys.ini).
// A write that cannot reach its file writes nothing and reports nothing.

#include <QString>

class Settings
{
public:
    enum class Scope { User, System };

    static QString filePath(Scope scope);

    static QString readString(Scope scope, const QString &name);
    static int readInteger(Scope scope, const QString &name);
    static bool readBool(Scope scope, const QString &name);
    static bool exists(Scope scope, const QString &name);

    static void writeString(Scope scope, const QString &name, const QString &value);
    static void writeInteger(Scope scope, const QString &name, int value);
    static void writeBool(Scope scope, const QString &name, bool value);
};
