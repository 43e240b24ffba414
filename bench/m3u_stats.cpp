// m3u-stats FILE...: parses each M3U file as the player does and prints one
// line per file: channels, movies, series, episodes, skipped entries, time.

#include "file_stats.h"
#include "repositories/content/m3u/m3u_parser.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    // The catalogues stay until the process ends: the system takes their
    // memory back at once, instead of a walk over every record on the way out.
    std::vector<Catalogue> kept;
    const int status = benchdata::statsOverFiles(argc, argv, "m3u-stats FILE...", [&kept](const QByteArray &text, QString *figures) {
        M3uParseStats stats;
        // The file is mapped: the parse copies what it keeps and the pages
        // it has read are given back as it goes.
        kept.push_back(parseM3uText(QByteArrayView(text), {}, VirtualTitles::forM3u(), &stats, {},
                                    benchdata::MappedFile::letGo));
        *figures = QStringLiteral("%1 channels, %2 movies, %3 series, %4 episodes, %5 skipped "
                                  "(%6 unreadable, %7 without a usable address)")
                       .arg(stats.channels).arg(stats.movies).arg(stats.series).arg(stats.episodes)
                       .arg(stats.skipped + stats.ignored).arg(stats.skipped).arg(stats.ignored);
        return true;
    });
    std::fflush(stdout);
    std::_Exit(status);
}
