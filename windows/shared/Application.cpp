/*
 * Sets up the application-wide pieces: an event dispatcher that catches exceptions, one error
 * handler shared by all, a single load of Qt's own Persian translations, and a single registration
 * of the window resources. The handler is stored in a function-local static, so it can be set
 * before or after the application object exists.
 */
#include "Application.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <QtDebug>

namespace {

TApplication::ExceptionHandler &handler()
{
    static TApplication::ExceptionHandler h;
    return h;
}

} // namespace

bool LoadQtTranslations()
{
    // The installed translator is remembered, so later calls return true without loading again.
    static QTranslator *qt = nullptr;
    if (qt)
        return true;
    // The translator is parented to qApp, so the application object owns it once it is installed.
    auto *translator = new QTranslator(qApp);
    // "qt_fa" names the catalogues of the Qt modules (qtbase, qtmultimedia, ...).
    if (!translator->load(QStringLiteral("qt_fa"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    qt = translator;
    return true;
}

void InitWindowResources()
{
    // A function-local static is initialized only once, so repeated calls register the resources
    // once.
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

TApplication::~TApplication() = default;

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException(std::current_exception());
        // False tells the caller that the event was not handled.
        return false;
    }
}

void TApplication::setExceptionHandler(ExceptionHandler h)
{
    handler() = std::move(h);
}

void TApplication::handleException(std::exception_ptr error)
{
    // The handler shows messages; an error raised inside it must not escape either.
    try {
        if (handler()) {
            handler()(error);
            return;
        }
        // With no handler, the error is rethrown so that its message can be written to the log.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning("unhandled error: %s", e.what());
    } catch (...) {
        qWarning("unhandled error");
    }
}
