/*
 * Wraps a QTimer whose running state update recomputes after every real change: it runs only when
 * enabled with an interval above 0, and negative intervals are clamped to 0.
 */
#include "Timer.h"

Timer::Timer(QObject *parent) : Timer(1000, false, parent) {}

Timer::Timer(int interval, bool enabled, QObject *parent)
    : QObject(parent), m_interval(qMax(0, interval)), m_enabled(enabled)
{
    connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
    update();
}

void Timer::setInterval(int milliseconds)
{
    milliseconds = qMax(0, milliseconds);
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    update();
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

void Timer::update()
{
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}
