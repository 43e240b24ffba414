#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

#include "repositories/content/catalogue.h"

// What one M3U parse found besides the catalogue (the command-line statistics
// and the tests read the counts).
struct M3uParseStats {
    qsizetype entries = 0;  // entry tags (#EXTINF lines)
    qsizetype channels = 0;
    qsizetype movies = 0;
    qsizetype series = 0;   // series records (one per run of consecutive episodes)
    qsizetype episodes = 0;
    qsizetype skipped = 0;  // entries dropped with a diagnostic
    qsizetype ignored = 0;  // entries dropped silently (no usable address)
    // Programme guide addresses named in the list's header (url-tvg,
    // x-tvg-url, tvg-url; several may be given, separated by commas), in the
    // order met, each once.
    QStringList guideUrls;
};

// Called for the first kM3uDiagnosticLines entries dropped with a diagnostic
// (the rest are only counted in M3uParseStats::skipped): position and why.
using M3uDiagnostic = std::function<void(qsizetype position, const QString &description)>;
inline constexpr qsizetype kM3uDiagnosticLines = 20;

// Turns the whole text of an extended M3U playlist into the catalogue.
//
// Every "#EXTINF:" line starts an entry, whatever its duration. The entry's
// stream address is the next line that is neither blank nor a "#" line; the
// option lines before it (#EXTVLCOPT, #EXTHTTP, #KODIPROP, #EXTGRP) and HTTP
// options on the #EXTINF line or after a "|" in the address are kept with
// the record. The title is tvg-name, else the display name after the first
// comma outside quotes. The address alone decides the kind: movie, series
// episode or live channel. Every entry's position (from 0, skipped ones
// included) is its id.
// Pure and thread-safe: runs on a worker.
Catalogue parseM3uText(QByteArrayView utf8, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats = nullptr,
                       const M3uDiagnostic &diagnostic = {});
// The same; the records' addresses and pictures point into `utf8` and keep
// it alive (most of a list's text), instead of copies of their own.
Catalogue parseM3uText(const QByteArray &utf8, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats = nullptr,
                       const M3uDiagnostic &diagnostic = {});
// The same for bytes the caller can let go of as they are read (a mapped
// file): `consumed` is called, from the reading threads, with each part of
// the text the parse is done with; the records keep copies of their texts.
using M3uConsumed = std::function<void(QByteArrayView done)>;
Catalogue parseM3uText(QByteArrayView utf8, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats,
                       const M3uDiagnostic &diagnostic, const M3uConsumed &consumed);
Catalogue parseM3uText(QStringView text, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats = nullptr,
                       const M3uDiagnostic &diagnostic = {});

// Texts longer than this many bytes (or UTF-16 units) are read in two halves
// on two threads, with the same result as one pass; 4 MiB unless changed
// (tests lower it to compare both ways).
void setM3uSplitThreshold(std::size_t units);

// The diagnostic line the parser prints for a skipped entry, and the line
// that counts the skipped entries not reported one by one.
QString m3uErrorLine(qsizetype position, const QString &description);
QString m3uErrorSummary(qsizetype notReported);
