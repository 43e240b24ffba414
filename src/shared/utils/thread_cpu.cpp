/*
 * Measures CPU time from a starting snapshot: the process CPU clock for the total, and each
 * thread's user and system ticks from /proc/self/task for the per-thread report. The constructor
 * takes both readings, and elapsedMs and byThread compare fresh readings against them, so either
 * can be called any number of times.
 */
#include "shared/utils/thread_cpu.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <ctime>

#include <unistd.h>

namespace {

double processMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Example: 2 s and 500000000 ns give 2000 + 500 = 2500 ms.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

ThreadCpu::ThreadCpu() : m_processMs(processMs()), m_threads(threads()) {}

double ThreadCpu::elapsedMs() const
{
    return processMs() - m_processMs;
}

QList<ThreadCpu::Thread> ThreadCpu::threads()
{
    QList<Thread> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "tid (name) state ..." where the name may hold spaces and parentheses.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skipping ") " makes field 0 the state, which is field 3 of the whole line.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        out.append({tid.toInt(), QString::fromUtf8(line.mid(open + 1, close - open - 1)),
                    fields.at(11).toLongLong() + fields.at(12).toLongLong()});
    }
    return out;
}

QString ThreadCpu::byThread() const
{
    QHash<int, qint64> before;
    for (const Thread &t : m_threads)
        before.insert(t.tid, t.ticks);
    QHash<QString, qint64> byName;
    for (const Thread &t : threads())
        byName[t.name] += t.ticks - before.value(t.tid, 0);
    // Ticks are clock ticks; at 100 per second one tick is 10 ms, so a name passes the 10 ms cut
    // with a single tick.
    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    QList<std::pair<qint64, QString>> busy;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        if (double(it.value()) * msPerTick >= 10)
            busy.append({it.value(), it.key()});
    std::sort(busy.begin(), busy.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList parts;
    for (const auto &[ticks, name] : busy)
        parts << QStringLiteral("%1 %2").arg(name).arg(qRound64(double(ticks) * msPerTick));
    return parts.join(QStringLiteral(", "));
}
