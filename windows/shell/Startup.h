#pragma once
// The program's start: one copy per user, the theme module, the sign-in from
// the command line or through the login window (the main window is built
// while the login window waits, or before a command-line sign-in), then the
// message loop until the main window closes.

#include <QStringList>

// "VELMORA Tirvanta System": the title by which a running copy is found.
extern const QString ApplicationTitle;

// Runs the program with its command-line arguments (without the program's
// own name); returns the process's exit code. Needs the application object.
int ProgramStartup(const QStringList &arguments);
