/*
 * Forks so each measurement starts fresh: the child builds the input, notes its resident set,
 * resets the peak counter, times the work, then sends the whole PeakMemory as raw bytes through a
 * pipe, which the parent reads before reaping the child.
 */
#include "peak_memory.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the number after `field` in /proc/self/status, or -1 when absent; "VmRSS:   1234 kB" gives
// 1234, as stoll skips the spaces and stops at " kB".
long long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::stoll(line.substr(n + 1));
    return -1;
}

} // namespace

PeakMemory measureInChild(const std::function<long long()> &prepare,
                          const std::function<void()> &work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        close(fds[0]);
        PeakMemory m;
        m.inputBytes = prepare();
        m.baselineKb = statusKb("VmRSS:");
        // Writing 5 to clear_refs resets VmHWM to the present resident set.
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const auto start = std::chrono::steady_clock::now();
        work();
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.peakKb = statusKb("VmHWM:");
        m.ok = m.baselineKb > 0 && m.peakKb > 0;
        (void)!write(fds[1], &m, sizeof m);
        close(fds[1]);
        // _exit skips the exit handlers and static destructors copied from the parent.
        _exit(0);
    }
    close(fds[1]);
    PeakMemory m;
    const bool got = read(fds[0], &m, sizeof m) == sizeof m;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A short read, as when the child died before writing, leaves the result marked not ok.
    if (!got)
        m.ok = false;
    return m;
}
