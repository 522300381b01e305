#pragma once
// A window that sees keys before its controls do: the handler gets every key
// press meant for the window or any control inside it (also controls added
// later) and returns true to consume it.

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

class TKeyPreview : public QObject
{
public:
    using Handler = std::function<bool(QKeyEvent *)>;

    TKeyPreview(QWidget *window, Handler handler);

    // The common dialog keys: Enter (and Space when asked) confirms, Esc
    // cancels; both are consumed.
    static TKeyPreview *confirmCancel(QWidget *window, std::function<void()> confirm,
                                      std::function<void()> cancel, bool spaceConfirms = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Handler m_handler;
};
