// xmltv-stats FILE...: reads each XMLTV guide (plain, gzip- or
// xz-compressed) as the player does and prints one line per file: channels,
// programmes, wall time of the read, and its peak memory growth
// beside the file's size. The read is timed and measured in a child process
// that has the file in memory already, so nothing earlier hides its peak;
// the process reads it once more for the counts. With --once, each file is
// mapped and read once, and the line gives the wall and CPU time of that read.

#include <QFile>

#include <cstdio>
#include <cstring>

#include "file_stats.h"

#include "peak_memory.h"
#include "repositories/content/xmltv/xmltv_guide.h"

int main(int argc, char **argv)
{
    // --once: one read of each file in this process, nothing else (the
    // whole process's CPU time is then the read's, for side-by-side runs).
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0) {
        --argc;
        ++argv;
        return benchdata::statsOverFiles(argc, argv, "xmltv-stats [--once] FILE...",
                                         [](const QByteArray &data, QString *figures) {
            QString error;
            const XmltvGuide guide = XmltvGuide::parse(QByteArrayView(data), &error);
            *figures = error.isEmpty() ? QStringLiteral("%1 channels, %2 programmes")
                                             .arg(guide.channels().size())
                                             .arg(guide.programmes().size())
                                       : QStringLiteral("not read (%1)").arg(error);
            return error.isEmpty();
        });
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: xmltv-stats [--once] FILE...\n");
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
        file.close();
        const PeakMemory peak = measureInChild([] { return 0LL; },
                                               [&data] { XmltvGuide g = XmltvGuide::parse(QByteArrayView(data)); });
        QString error;
        const XmltvGuide guide = XmltvGuide::parse(QByteArrayView(data), &error);
        if (!error.isEmpty()) {
            std::printf("%s: not read (%s)\n", argv[i], qPrintable(error));
            status = 1;
            continue;
        }
        std::printf("%s: %zu channels, %zu programmes, %.1f ms, peak growth %.1f MB (%.3fx the file of %.1f MB)\n",
                    argv[i], guide.channels().size(), guide.programmes().size(), peak.seconds * 1000,
                    double(peak.peakKb - peak.baselineKb) / 1024,
                    double(peak.peakKb - peak.baselineKb) * 1024 / double(data.size()),
                    double(data.size()) / (1024 * 1024));
    }
    return status;
}
