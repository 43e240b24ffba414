// xmltv-stats FILE...: reads each XMLTV guide (plain or gzip-compressed) as
// the player does and prints one line per file: channels, programmes, time.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <ctime>

#include "repositories/content/xmltv_guide.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: xmltv-stats FILE...\n");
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
        const QByteArray data = file.readAll();
        QString error;
        QElapsedTimer timer;
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        timer.start();
        const XmltvGuide guide = XmltvGuide::parse(QByteArrayView(data), &error);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        const double cpuMs = double(cpu1.tv_sec - cpu0.tv_sec) * 1e3 + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
        if (!error.isEmpty()) {
            std::printf("%s: not read (%s), %.1f ms\n", argv[i], qPrintable(error), ms);
            status = 1;
            continue;
        }
        std::printf("%s: %zu channels, %zu programmes, %.1f ms (%.1f ms CPU)\n", argv[i],
                    guide.channels().size(), guide.programmes().size(), ms, cpuMs);
    }
    return status;
}
