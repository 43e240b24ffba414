#pragma once

#include <functional>

// Peak memory of one piece of work, measured in a child process so that no
// earlier allocation of the benchmark hides it.
struct PeakMemory {
    bool ok = false;
    long long baselineKb = 0; // resident set once the input is in memory
    long long peakKb = 0;     // highest resident set while the work ran
    long long inputBytes = 0; // size of the input, as the work's caller reported it
    double seconds = 0;       // wall time of the work alone
};

// Forks; the child runs `prepare` (which builds the input and returns its size
// in bytes), resets the peak counter, runs `work`, and reports.
PeakMemory measureInChild(const std::function<long long()> &prepare,
                          const std::function<void()> &work);
