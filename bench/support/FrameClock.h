#pragma once

// A heartbeat on the GUI thread: a 1 ms timer whose longest gap between two
// beats is the longest time the thread could not have drawn a frame.

#include <QElapsedTimer>
#include <QTimer>

namespace mivora::bench {

class FrameClock
{
public:
    // `listGaps`: each gap over 8 ms is listed on standard error.
    explicit FrameClock(bool listGaps = false);

    void start();
    void stop();

    double longestMs() const { return double(m_longestNs) / 1e6; }
    // The GUI thread's own CPU time within the longest gap: what is left of it
    // when a busy machine gives the thread no core for a while.
    double cpuInLongestMs() const { return double(m_cpuInLongestNs) / 1e6; }
    // The most CPU time the thread spent between two beats: the longest stall
    // its own work makes.
    double busiestMs() const { return double(m_busiestNs) / 1e6; }

private:
    void beat();

    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_listGaps = false;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestNs = 0;
    qint64 m_cpuInLongestNs = 0;
    qint64 m_busiestNs = 0;
};

} // namespace mivora::bench
