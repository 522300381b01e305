/*
 * Routes open requests either to a handler held in a function-local static or to the desktop.
 * Local files go through a waited-on xdg-open process, and other URLs go through QDesktopServices.
 */
#include "Opener.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

// How long the opener may take to answer before its program is taken to be running.
constexpr int AnswerWaitMs = 5000;

Opener::Handler &handler()
{
    static Opener::Handler h;
    return h;
}

// UnknownError is QProcess's value for no error, so success needs no error, a normal exit and exit
// code 0.
bool succeeded(const QProcess &process)
{
    return process.error() == QProcess::UnknownError && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

bool openFile(const QString &file, const std::function<void()> &refusedLater)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // Not parented: an opener that outlives the wait runs on, and its own
    // finish disposes of it.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({file});
    process->setStandardInputFile(QProcess::nullDevice());
    QEventLoop wait;
    QObject::connect(process, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(process, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    QTimer::singleShot(AnswerWaitMs, &wait, &QEventLoop::quit);
    process->start();
    // A process that failed to start is already NotRunning with FailedToStart, so there is no wait
    // and succeeded() gives false.
    if (process->state() != QProcess::NotRunning)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    // Still running after the wait or the AnswerWaitMs timer, the opener is taken as having opened
    // the file; its late finish reports any refusal and frees the process.
    if (process->state() != QProcess::NotRunning) {
        QObject::connect(process, &QProcess::finished, process, [process, refusedLater] {
            if (!succeeded(*process) && refusedLater)
                refusedLater();
            process->deleteLater();
        });
        return true;
    }
    const bool opened = succeeded(*process);
    process->deleteLater();
    return opened;
}

} // namespace

namespace Opener {

bool open(const QUrl &url, const std::function<void()> &refusedLater)
{
    // A set handler answers every request, and refusedLater is never called in that case.
    if (handler())
        return handler()(url);
    if (url.isLocalFile())
        return openFile(url.toLocalFile(), refusedLater);
    return QDesktopServices::openUrl(url);
}

void setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace Opener
