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
    if (!widget || !m_window->isVisible() || widget->window() != m_window)
        return false;
    return m_handler(static_cast<QKeyEvent *>(event));
}
