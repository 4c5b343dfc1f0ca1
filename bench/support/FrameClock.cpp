/*
 * Each timer beat compares wall time and thread CPU time with the previous beat and keeps the
 * largest differences.
 */
#include "support/FrameClock.h"

#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>

namespace mivora::bench {

FrameClock::FrameClock(bool listGaps)
    : m_listGaps(listGaps)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
}

void FrameClock::start()
{
    m_longestNs = 0;
    m_cpuInLongestNs = 0;
    m_busiestNs = 0;
    m_clock.start();
    m_last = 0;
    m_lastCpu = threadCpuNs();
    m_timer.start();
}

void FrameClock::stop()
{
    // A last beat closes the gap still open, so a stall just before the stop counts too.
    beat();
    m_timer.stop();
}

void FrameClock::beat()
{
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 cpu = threadCpuNs();
    if (m_listGaps && now - m_last > 8000000)
        std::fprintf(stderr, "gap %.1f ms cpu %.1f ms at %.3f s\n", double(now - m_last) / 1e6,
            double(cpu - m_lastCpu) / 1e6, double(now) / 1e9);
    if (now - m_last > m_longestNs) {
        m_longestNs = now - m_last;
        m_cpuInLongestNs = cpu - m_lastCpu;
    }
    // Tracked apart from the longest gap: with gaps of 40 ms (2 ms CPU) and 12 ms (11 ms CPU), the
    // longest is 40 and the busiest 11.
    m_busiestNs = std::max(m_busiestNs, cpu - m_lastCpu);
    m_last = now;
    m_lastCpu = cpu;
}

} // namespace mivora::bench
