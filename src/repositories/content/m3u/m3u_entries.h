#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "models/m3u_catchup.h"
#include "models/series_model.h"
#include "models/stream_options.h"
#include "models/text_pack.h"
#include "repositories/content/catalogue.h"
#include "repositories/content/m3u/m3u_parser.h"
#include "repositories/content/m3u/m3u_text.h"

namespace m3u {

// Reads the entries of a playlist (or of one part of it) into records: one
// pass over the lines; an entry is its #EXTINF line, the option lines after
// it and its address.
template <typename Ch>
class EntryReader {
public:
    // `buffer`, when given, holds the text the reader is given (UTF-8 only):
    // addresses and pictures then point into it instead of being copied.
    explicit EntryReader(const CatalogueMarks &marks, const QByteArray *buffer = nullptr)
        : m_marks(marks), m_buffer(buffer)
    {
    }

    // Parses the lines of `text` (which starts at an entry tag or at the
    // beginning of the playlist); the first entry has position `firstPosition`.
    void run(View<Ch> text, qsizetype firstPosition);

    // Called with each part of the text the reader is done with (a few MiB
    // at a time, between entries), when given.
    std::function<void(View<Ch> done)> consumed;

    // Reads the list's header (its catch-up defaults) when `text` begins
    // with one: a reader that starts in the middle of a list needs them.
    void readHeaderOf(View<Ch> text);

    Catalogue &result() { return m_out; }
    M3uParseStats &stats() { return m_stats; }
    // The first kM3uDiagnosticLines skipped entries.
    std::vector<std::pair<qsizetype, QString>> diagnostics;

private:
    // What is known of the entry being read, up to its address.
    struct Entry {
        qsizetype position = 0;
        View<Ch> line; // the #EXTINF line after the tag
        View<Ch> group; // from #EXTGRP
        StreamOptions options;
        bool hasOptions = false;
    };
    void skip(qsizetype position, const char *why);
    // Drops what points into the text read so far (before it is handed to
    // `consumed`): the caches below then fill again from the text ahead.
    void forgetViews();
    void header(View<Ch> line);
    void setOption(bool ok) { m_entry.hasOptions = m_entry.hasOptions || ok; }

    void option(View<Ch> line);
    void lineOptions(const EntryLine<Ch> &line);

    // Consecutive entries mostly ask for the same options: one shared copy.
    StreamOptionsPtr sharedOptions();
    // The catch-up of the entry (its own attributes over the header's).
    M3uCatchupPtr catchupOf(const EntryLine<Ch> &line);
    static void readCatchup(const EntryLine<Ch> &line, M3uCatchup &into);
    void entry(View<Ch> address);

    // Categories are keyed by their decoded id: two group names that differ
    // only in bytes that are not UTF-8 are one category. Views into the text
    // spare the decoding of a group already met; consecutive entries mostly
    // share their group, so the last one is checked first.
    struct Section {
        std::unordered_map<View<Ch>, QString, ViewHash> byText;
        QHash<QString, QString> byId;
        View<Ch> lastGroup;
        const QString *lastId = nullptr;
    };
    static const QString &category(Section &section, CategoryList &list, View<Ch> group);

    // Episodes of one series usually repeat the series' picture.
    const Utf8Text &logoText(View<Ch> logo);
    void movie(const QString &id, View<Ch> name, View<Ch> logo, View<Ch> group, View<Ch> address);
    void channel(const QString &id, View<Ch> name, View<Ch> logo, View<Ch> group,
                 View<Ch> address, View<Ch> guideId, const EntryLine<Ch> &line);
    void episode(const QString &id, View<Ch> nameView, View<Ch> logo, View<Ch> group,
                 View<Ch> address);

    // The texts the records keep are packed (see TextPack).
    QString packed(View<Ch> v);
    // Addresses and pictures: kept in UTF-8.
    Utf8Text utf8(View<Ch> v);

    // Season numbers are few (0 to 99): one shared text each.
    const QString &seasonText(int value);
    const CatalogueMarks &m_marks;
    const QByteArray *m_buffer;
    TextPack m_pack;
    M3uParseStats m_stats;
    Catalogue m_out;
    Entry m_entry;
    Section m_movies;
    Section m_seriesSection;
    Section m_channels;
    Utf8Text m_lastLogo;
    View<Ch> m_lastLogoView;
    bool m_lastLogoSet = false;
    StreamOptionsPtr m_lastOptions;
    M3uCatchup m_catchupDefaults;
    M3uCatchupPtr m_lastCatchup;
    QString m_seasonTexts[100];
    SeasonList m_seasons;
    EpisodList m_episodes;
};

extern template class EntryReader<char>;
extern template class EntryReader<char16_t>;

} // namespace m3u
