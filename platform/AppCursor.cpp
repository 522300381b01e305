/*
 * Wraps Qt's override-cursor stack so that busy and normal act as one switch; each function does
 * nothing when no GUI application exists.
 */
#include "AppCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace AppCursor {

void setBusy()
{
    if (!qGuiApp)
        return;
    // Replacing the top entry instead of pushing keeps the stack one entry deep, however often
    // this runs.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void setNormal()
{
    if (!qGuiApp)
        return;
    // Pops every entry, including any pushed outside these functions.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

bool isBusy()
{
    const QCursor *cursor = qGuiApp ? QGuiApplication::overrideCursor() : nullptr;
    return cursor && cursor->shape() == Qt::WaitCursor;
}

} // namespace AppCursor
