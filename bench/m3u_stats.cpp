// m3u-stats FILE...: parses each M3U file as the player does and prints one
// line per file: channels, movies, series, episodes, skipped entries, time.

#include "file_stats.h"
#include "repositories/content/m3u/m3u_parser.h"

int main(int argc, char **argv)
{
    return benchdata::statsOverFiles(argc, argv, "m3u-stats FILE...", [](const QByteArray &text, QString *figures) {
        M3uParseStats stats;
        const Catalogue catalogue = parseM3uText(text, {}, VirtualTitles::forM3u(), &stats);
        *figures = QStringLiteral("%1 channels, %2 movies, %3 series, %4 episodes, %5 skipped "
                                  "(%6 unreadable, %7 without a usable address)")
                       .arg(stats.channels).arg(stats.movies).arg(stats.series).arg(stats.episodes)
                       .arg(stats.skipped + stats.ignored).arg(stats.skipped).arg(stats.ignored);
        return true;
    });
}
