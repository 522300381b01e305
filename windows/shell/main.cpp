/*
 * Prepares the process and the application, then runs the program; any exception that escapes goes
 * to the application's handler and exits with 1.
 */
#include "shared/Application.h"
#include "CoreDumps.h"
#include "FileSizeSignal.h"
#include "Startup.h"

int main(int argc, char *argv[])
{
    // Before any password is read or typed.
    DisableCoreDumps();
    IgnoreFileSizeSignal();
    TApplication app(argc, argv);
    LoadQtTranslations();
    try {
        return ProgramStartup(QCoreApplication::arguments().mid(1));
    } catch (...) {
        TApplication::handleException(std::current_exception());
        return 1;
    }
}
