#pragma once

// Helpers of the whole-process player benchmarks: waiting on the event loop
// and printing a figure's spread over its rounds.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// Runs the event loop until `done` holds; false after `timeoutMs`.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// "NAME median=… min=… max=… rounds=N" (milliseconds).
inline void printSpread(const char *name, std::vector<double> ms)
{
    if (ms.empty()) {
        std::printf("%s no rounds\n", name);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s median=%.1f min=%.1f max=%.1f rounds=%zu\n", name, ms[ms.size() / 2], ms.front(),
                ms.back(), ms.size());
    std::fflush(stdout);
}

} // namespace bench
