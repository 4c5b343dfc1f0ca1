#pragma once

// Timing and printing shared by the benchmarks.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace mivora::bench {

using Clock = std::chrono::steady_clock;

// Wall time of one call of `f`, in milliseconds.
template<class F> double timeMs(F &&f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The fastest of `runs` calls of `f`, in milliseconds.
template<class F> double bestMs(int runs, F &&f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, timeMs(f));
    return best;
}

// The middle value of `values` (the upper one of the two middle values for an even
// count); `values` must not be empty.
inline double median(std::vector<double> values)
{
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// One "figure: value" line, flushed so that a run cut short keeps what it printed.
inline void figure(const char *name, double value)
{
    std::printf("%s: %.3f\n", name, value);
    std::fflush(stdout);
}

// The calling thread's CPU time in nanoseconds: a stall on a shared machine may be
// time the thread waited for a core, which this leaves out.
inline long long threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Keeps freed memory in the process so that every run reuses the same pages: the
// figures then compare the code, not the kernel's cost of faulting in fresh pages.
inline void reuseFreedPages()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

} // namespace mivora::bench
