// m3u-stats FILE...: parses each M3U file as the player does and prints one
// line per file: channels, movies, series, episodes, skipped entries, time.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <ctime>

#include "repositories/content/m3u_parser.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: m3u-stats FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            status = 1;
            continue;
        }
        const QByteArray text = file.readAll();
        M3uParseStats stats;
        QElapsedTimer timer;
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        timer.start();
        const Catalogue catalogue =
            parseM3uText(QByteArrayView(text), {}, VirtualTitles::forM3u(), &stats);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        const double cpuMs = double(cpu1.tv_sec - cpu0.tv_sec) * 1e3 + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
        std::printf("%s: %lld channels, %lld movies, %lld series, %lld episodes, %lld skipped "
                    "(%lld unreadable, %lld without a usable address), %.1f ms (%.1f ms CPU)\n",
                    argv[i], qlonglong(stats.channels), qlonglong(stats.movies),
                    qlonglong(stats.series), qlonglong(stats.episodes),
                    qlonglong(stats.skipped + stats.ignored), qlonglong(stats.skipped),
                    qlonglong(stats.ignored), ms, cpuMs);
    }
    return status;
}
