#include "Clock.h"

#include <mutex>

namespace {

// Read from worker threads too, so the replaceable source is guarded.
std::mutex sourceLock;
std::function<QDateTime()> source;

} // namespace

namespace Clock {

QDateTime now()
{
    {
        std::lock_guard guard(sourceLock);
        if (source)
            return source();
    }
    return QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setSource(std::function<QDateTime()> newSource)
{
    std::lock_guard guard(sourceLock);
    source = std::move(newSource);
}

void setFixed(const QDateTime &moment)
{
    setSource([moment] { return moment; });
}

void reset()
{
    setSource({});
}

} // namespace Clock
