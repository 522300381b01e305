/*
 * Implements the key preview with an event filter on the whole application that passes each key
 * press aimed at the window, or at any control inside it, to the handler. The preview is a child
 * of the window, so it goes when the window does.
 */
#include "KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TKeyPreview::TKeyPreview(QWidget *window, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
    // Installed on the application so that no control's own handling (a
    // button's Space, an edit's Enter) runs first.
    qApp->installEventFilter(this);
}

bool TKeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys for other top-level windows, or for this window while it is hidden, pass on untouched.
    if (!widget || !m_window->isVisible() || widget->window() != m_window)
        return false;
    return m_handler(static_cast<QKeyEvent *>(event));
}

TKeyPreview *TKeyPreview::confirmCancel(QWidget *window, std::function<void()> confirm,
                                        std::function<void()> cancel, bool spaceConfirms)
{
    return new TKeyPreview(window, [=](QKeyEvent *event) {
        switch (event->key()) {
        case Qt::Key_Escape: cancel(); return true;
        case Qt::Key_Space:
            // Without spaceConfirms, Space is left to the focused control, such as a button.
            if (!spaceConfirms)
                return false;
            [[fallthrough]];
        case Qt::Key_Return:
        case Qt::Key_Enter: confirm(); return true;
        default: return false;
        }
    });
}
