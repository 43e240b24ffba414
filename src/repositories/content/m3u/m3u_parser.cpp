#include "repositories/content/m3u/m3u_parser.h"

#include <QSet>

#include <atomic>
#include <exception>
#include <thread>

#include "repositories/content/m3u/m3u_entries.h"

// A hand-written scanner over the bytes (or UTF-16 units) of the text: one
// pass over its lines, no regular expressions, no copy of the text. Only the
// fields that end up in records are turned into QStrings; group names are
// looked up by views into the text so each category's id is one shared string.

namespace {

using namespace m3u;

// Appends the categories of `more` that `list` does not have yet, in order:
// the order in which a single pass would have met them.
void mergeCategories(CategoryList &list, const CategoryList &more)
{
    QSet<QString> known;
    for (const auto &c : list)
        known.insert(c->id);
    for (const auto &c : more)
        if (!known.contains(c->id))
            list.append(c);
}

// Joins the result of the second half of a playlist to the first, as if one
// pass had read both: a series run that crosses the cut becomes one series.
void mergeInto(Catalogue &a, Catalogue &b)
{
    if (!a.series.isEmpty() && !b.series.isEmpty() && a.series.last()->id == b.series.first()->id) {
        const ContentPtr &joined = a.series.last();
        const ContentPtr &tail = b.series.first();
        SeasonList seasons = joined->seasons.value_or(SeasonList());
        EpisodList episodes = joined->episodes.value_or(EpisodList());
        const SeasonList more = tail->seasons.value_or(SeasonList());
        for (qsizetype i = 0; i < more.size(); ++i) {
            if (i == 0 && !seasons.isEmpty()
                && seasons.last()->seasonNumber == more.first()->seasonNumber)
                continue;
            seasons.append(more.at(i));
        }
        episodes += tail->episodes.value_or(EpisodList());
        joined->seasons = std::move(seasons);
        joined->episodes = std::move(episodes);
        b.series.removeFirst();
    }
    a.series.append(std::move(b.series));
    a.movies.append(std::move(b.movies));
    a.channels.append(std::move(b.channels));
    mergeCategories(a.movieCategories, b.movieCategories);
    mergeCategories(a.seriesCategories, b.seriesCategories);
    mergeCategories(a.channelCategories, b.channelCategories);
}

// Large playlists are read in two halves at once, cut at an entry tag.
std::atomic<std::size_t> splitAbove{std::size_t(4) << 20};

template <typename Ch>
View<Ch> withoutByteOrderMark(View<Ch> text);

template <>
View<char> withoutByteOrderMark(View<char> text)
{
    return text.substr(0, 3) == std::string_view("\xEF\xBB\xBF") ? text.substr(3) : text;
}

template <>
View<char16_t> withoutByteOrderMark(View<char16_t> text)
{
    return !text.empty() && text.front() == u'\xFEFF' ? text.substr(1) : text;
}

template <typename Ch>
Catalogue parse(View<Ch> text, const CatalogueMarks &marks, const VirtualTitles &titles,
                M3uParseStats *stats, const M3uDiagnostic &diagnostic,
                const QByteArray *buffer = nullptr, const M3uConsumed *consumed = nullptr)
{
    text = withoutByteOrderMark(text);
    EntryReader<Ch> first(marks, buffer);
    EntryReader<Ch> second(marks, buffer);
    if constexpr (sizeof(Ch) == 1) {
        if (consumed && *consumed) {
            first.consumed = second.consumed = [consumed](View<Ch> done) {
                (*consumed)(QByteArrayView(done.data(), qsizetype(done.size())));
            };
        }
    }
    std::size_t cut = View<Ch>::npos;
    if (text.size() > splitAbove.load() && std::thread::hardware_concurrency() > 1)
        cut = nextEntryTag(text, text.size() / 2);

    if (cut == View<Ch>::npos) {
        first.run(text, 0);
    } else {
        qsizetype before = 0;
        const View<Ch> head = text.substr(0, cut);
        for (auto at = nextEntryTag(head, 0); at != View<Ch>::npos; at = nextEntryTag(head, at + 1))
            ++before;
        std::exception_ptr failure;
        second.readHeaderOf(text);
        // The first half's lists take the second's in the end: room for both.
        if (const auto room = qsizetype(text.size() / 64); room > 1024) {
            first.result().channels.reserve(room);
            first.result().movies.reserve(room);
        }
        std::thread helper([&] {
            try {
                second.run(text.substr(cut), before);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        try {
            first.run(head, 0);
        } catch (...) {
            helper.join();
            throw;
        }
        helper.join();
        if (failure)
            std::rethrow_exception(failure);
        mergeInto(first.result(), second.result());
    }

    Catalogue out = std::move(first.result());
    out.movies.squeeze();
    out.series.squeeze();
    out.channels.squeeze();
    ChannelModel::numberByPosition(out.channels);
    M3uParseStats total = first.stats();
    const M3uParseStats &more = second.stats();
    total.entries += more.entries;
    total.skipped += more.skipped;
    total.ignored += more.ignored;
    total.episodes += more.episodes;
    for (const QString &url : more.guideUrls)
        if (!total.guideUrls.contains(url))
            total.guideUrls.append(url);
    total.channels = out.channels.size();
    total.movies = out.movies.size();
    total.series = out.series.size();
    if (stats)
        *stats = total;
    if (diagnostic) {
        qsizetype reported = 0;
        for (const auto *list : {&first.diagnostics, &second.diagnostics})
            for (const auto &[position, why] : *list)
                if (reported++ < kM3uDiagnosticLines)
                    diagnostic(position, why);
    }

    addVirtualCategories(out.movieCategories, VirtualCategory::continueWatching, titles.movieFirst,
                         titles);
    addVirtualCategories(out.seriesCategories, VirtualCategory::recent, titles.seriesFirst, titles);
    addVirtualCategories(out.channelCategories, VirtualCategory::recent, titles.liveFirst, titles);
    return out;
}

} // namespace

void setM3uSplitThreshold(std::size_t units)
{
    splitAbove = units;
}

QString m3uErrorLine(qsizetype position, const QString &description)
{
    return QStringLiteral("parsing m3u error ") + QString::number(position) + QStringLiteral(", ")
           + description;
}

QString m3uErrorSummary(qsizetype notReported)
{
    return QStringLiteral("parsing m3u error: %1 more entries skipped").arg(notReported);
}

Catalogue parseM3uText(QByteArrayView utf8, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats,
                       const M3uDiagnostic &diagnostic)
{
    return parse<char>(View<char>(utf8.data(), std::size_t(utf8.size())), marks, titles, stats,
                       diagnostic);
}

Catalogue parseM3uText(QByteArrayView utf8, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats,
                       const M3uDiagnostic &diagnostic, const M3uConsumed &consumed)
{
    return parse<char>(View<char>(utf8.data(), std::size_t(utf8.size())), marks, titles, stats,
                       diagnostic, nullptr, &consumed);
}

Catalogue parseM3uText(const QByteArray &utf8, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats,
                       const M3uDiagnostic &diagnostic)
{
    // Bytes the array does not own (fromRawData: a mapped file) cannot be
    // held by the records; their texts are packed instead.
    const bool owned = const_cast<QByteArray &>(utf8).data_ptr().d_ptr() != nullptr;
    return parse<char>(View<char>(utf8.constData(), std::size_t(utf8.size())), marks, titles,
                       stats, diagnostic, owned ? &utf8 : nullptr);
}

Catalogue parseM3uText(QStringView text, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats,
                       const M3uDiagnostic &diagnostic)
{
    return parse<char16_t>(View<char16_t>(text.utf16(), std::size_t(text.size())), marks, titles,
                           stats, diagnostic);
}
