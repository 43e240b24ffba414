#pragma once

#include <QList>
#include <QString>

// CPU time (user + system) spent by this process's threads, for the figures a
// catalogue load logs: what a user waits for is every thread's work, not only
// the parse a benchmark loop times.
class ThreadCpu {
public:
    // Takes the starting point: the process's CPU clock and each thread's.
    ThreadCpu();

    // Milliseconds of CPU in all threads since the start.
    double elapsedMs() const;
    // Per thread (by name, threads of one name summed) since the start, the
    // busiest first and those under 10 ms left out: "name 120, other 40".
    QString byThread() const;

private:
    struct Thread {
        int tid = 0;
        QString name;
        qint64 ticks = 0;
    };
    static QList<Thread> threads();
    double m_processMs = 0;
    QList<Thread> m_threads;
};
