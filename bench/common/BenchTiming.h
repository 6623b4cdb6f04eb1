#pragma once

// Timing of repeated runs for the benchmarks: wall-clock and this thread's
// CPU time, summarised as median, minimum and maximum.

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
#include <vector>

namespace benchgen {

struct Figures
{
    double median, min, max; // wall-clock milliseconds
    double cpuMedian;        // this thread's CPU milliseconds: the cost of the work on a busy machine
};

inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs `fn` once to warm up, then `runs` times.
template <typename Fn> Figures measure(int runs, const Fn& fn)
{
    fn();
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        fn();
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], wall.front(), wall.back(), cpu[cpu.size() / 2]};
}

} // namespace benchgen
