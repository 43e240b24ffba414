#pragma once

// The command-line statistics drivers (m3u-stats, xmltv-stats): read each
// file named on the command line, run one parse over its bytes and print one
// line per file with the wall time and the process CPU time (all threads).

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <cstdio>
#include <ctime>
#include <functional>

namespace benchdata {

// `parse` gives the file's figures as text, or false when the file is not
// readable as what it should be (the text then says why). Exit status 1 when
// any file could not be read or parsed, 2 without files.
inline int statsOverFiles(int argc, char **argv, const char *usage,
                          const std::function<bool(const QByteArray &, QString *figures)> &parse)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            status = 1;
            continue;
        }
        const QByteArray data = file.readAll();
        QString figures;
        QElapsedTimer timer;
        const double cpu0 = cpuMs();
        timer.start();
        const bool ok = parse(data, &figures);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpu = cpuMs() - cpu0;
        if (!ok)
            status = 1;
        std::printf("%s: %s, %.1f ms (%.1f ms CPU)\n", argv[i], qPrintable(figures), ms, cpu);
    }
    return status;
}

} // namespace benchdata
