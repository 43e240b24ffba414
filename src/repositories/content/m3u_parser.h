#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>

#include "repositories/content/catalogue.h"

// Counts of one M3U parse (the command-line statistics and the tests read them).
struct M3uParseStats {
    qsizetype entries = 0;  // pieces that start with an entry tag
    qsizetype channels = 0;
    qsizetype movies = 0;
    qsizetype series = 0;   // series records (one per run of consecutive episodes)
    qsizetype episodes = 0;
    qsizetype skipped = 0;  // entries dropped with a diagnostic line
    qsizetype ignored = 0;  // entries dropped silently (no usable address)
};

// Called for every entry dropped with a diagnostic: its position and why.
using M3uDiagnostic = std::function<void(qsizetype position, const QString &description)>;

// Turns the whole text of an extended M3U playlist into the catalogue.
//
// Entries start at every "#EXTINF:-<digit>" (a zero or positive duration does
// not start an entry). The first line of an entry holds the attributes
// (tvg-name, tvg-logo, group-title, in any order), the second the stream
// address, which alone decides the kind: movie, series episode or live
// channel. Every entry's position (from 0, skipped ones included) is its id.
// Pure and thread-safe: runs on a worker.
Catalogue parseM3uText(QByteArrayView utf8, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats = nullptr,
                       const M3uDiagnostic &diagnostic = {});
Catalogue parseM3uText(QStringView text, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats = nullptr,
                       const M3uDiagnostic &diagnostic = {});

// Texts longer than this many bytes (or UTF-16 units) are read in two halves
// on two threads, with the same result as one pass; 4 MiB unless changed
// (tests lower it to compare both ways).
void setM3uSplitThreshold(std::size_t units);

// The diagnostic line the parser prints for a skipped entry.
QString m3uErrorLine(qsizetype position, const QString &description);
