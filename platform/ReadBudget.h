#pragma once
// What reading one file from outside may cost: the memory the reader holds,
// the processor time its thread spends, and the user's cancel. A crafted
// workbook of a few hundred kilobytes can otherwise ask for gigabytes or
// minutes; every reader charges what it keeps and calls step() in each of its
// loops, so that no input can take it past the budget unnoticed.
//
// Memory is counted, not measured: the readers charge the buffers, tables and
// texts they build (what a sanitizer or another thread allocates meanwhile
// must not fail a read), and they bound their transient working memory by
// their own limits. The count stops at four fifths of the budget: the rest
// is for what it leaves out (the parsers' working memory, a vector's old
// buffer while it grows, the allocator's slack). Time is the reading thread's own processor time, so that
// a busy machine does not refuse an honest file.

#include <QtGlobal>

#include <algorithm>
#include <atomic>

class ReadBudget
{
public:
    static constexpr qint64 MaxBytes = 300LL * 1024 * 1024;
    static constexpr qint64 MaxCpuMs = 15'000;

    enum class Reason { Memory, Time, Cancelled };
    // Thrown when the budget is spent or the read was cancelled.
    struct Exceeded
    {
        Reason reason;
    };

    explicit ReadBudget(const std::atomic_bool *cancel = nullptr, qint64 maxBytes = MaxBytes,
                        qint64 maxCpuMs = MaxCpuMs);

    // The reader is about to hold `bytes` more.
    void hold(qint64 bytes);
    void release(qint64 bytes) { m_held -= bytes; }
    qint64 held() const { return m_held; }

    // Room for one more element in `v`, charged before the vector grows
    // (by doubling, as it would on its own).
    template<typename Vector>
    void roomFor(Vector &v)
    {
        if (v.size() < v.capacity())
            return;
        const qint64 more = std::max<qint64>(64, v.capacity());
        hold(more * qint64(sizeof(typename Vector::value_type)));
        v.reserve(v.capacity() + more);
    }

    // Once per turn of a reader's loop; looks at the clock and the cancel now
    // and then (reading the clock costs more than a turn of most loops).
    void step()
    {
        if (++m_steps % 4096 == 0)
            check();
    }
    void check();

private:
    const std::atomic_bool *m_cancel;
    qint64 m_maxBytes;
    qint64 m_maxCpuNs;
    qint64 m_startNs;
    qint64 m_held = 0;
    quint64 m_steps = 0;
};
