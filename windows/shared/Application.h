#pragma once
// The application object. Every event goes through notify(), where an
// exception that a handler let escape is caught and handed to the program's
// error handler instead of crossing the event loop.

#include <QApplication>

#include <exception>
#include <functional>

class TApplication : public QApplication
{
public:
    using ExceptionHandler = std::function<void(std::exception_ptr)>;

    TApplication(int &argc, char **argv);
    ~TApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // The main window installs its handler at creation; without one an
    // escaped error is written to the log and dropped.
    static void setExceptionHandler(ExceptionHandler handler);
    // Hands an error caught outside the event loop to the same handler.
    static void handleException(std::exception_ptr error);
};

// Loads the Persian translations of Qt's own dialogs (print, preview, file)
// from the system's Qt translations; true when found. Where they are not
// installed those dialogs stay in English.
bool LoadQtTranslations();

// Registers the windows' pictures (the library is static, so the program
// and the tests must ask for them).
void InitWindowResources();
