/*
 * Runs program startup on the arguments after the program name; any escaping exception becomes
 * exit code 1.
 */
#include "Application.h"
#include "Startup.h"

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    LoadQtTranslations();
    try {
        return ProgramStartup(QCoreApplication::arguments().mid(1));
    } catch (...) {
        TApplication::handleException(std::current_exception());
        return 1;
    }
}
