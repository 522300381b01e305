/*
 * Implements the budget's counters: the constructor keeps four fifths of the byte limit (300 MiB
 * gives 251,658,240) and the thread's CPU time at start, and check throws on cancel or spent time.
 */
#include "ReadBudget.h"

#include <time.h>

namespace {

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

ReadBudget::ReadBudget(const std::atomic_bool *cancel, qint64 maxBytes, qint64 maxCpuMs)
    : m_cancel(cancel)
    , m_maxBytes(maxBytes / 5 * 4)
    , m_maxCpuNs(maxCpuMs * 1'000'000)
    , m_startNs(threadCpuNs())
{
}

void ReadBudget::hold(qint64 bytes)
{
    // Compared by subtraction, so a huge request cannot overflow m_held + bytes.
    if (bytes > m_maxBytes - m_held)
        throw Exceeded{Reason::Memory};
    m_held += bytes;
    step();
}

void ReadBudget::check()
{
    if (m_cancel && m_cancel->load(std::memory_order_relaxed))
        throw Exceeded{Reason::Cancelled};
    if (threadCpuNs() - m_startNs > m_maxCpuNs)
        throw Exceeded{Reason::Time};
}
