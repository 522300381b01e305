#pragma once
// A periodic timer with an on/off switch and an interval kept apart, where an
// interval of 0 means "never fires" whatever the switch says. A bare QTimer at
// interval 0 fires on every pass of the event loop instead, which would turn a
// "switched off by interval" timer into a busy loop.
//
// As with the switch of a form timer: setting the interval or the switch to the
// value it already has changes nothing; a new interval on a running timer
// starts its countdown again.

#include <QObject>
#include <QTimer>

class Timer : public QObject
{
    Q_OBJECT

public:
    explicit Timer(QObject *parent = nullptr);
    Timer(int interval, bool enabled, QObject *parent = nullptr);

    int interval() const { return m_interval; }
    void setInterval(int milliseconds);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // True when the timer will fire: switched on with an interval above 0.
    bool isArmed() const { return m_timer.isActive(); }

Q_SIGNALS:
    void timeout();

private:
    void update();

    QTimer m_timer;
    int m_interval = 1000;
    bool m_enabled = false;
};
