#include "repositories/content/m3u_parser.h"

#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>
#include <string_view>
#include <unordered_map>

#include "models/series_model.h"

// A hand-written scanner over the bytes (or UTF-16 units) of the text: one
// pass, no regular expressions, no copy of the text. Only the fields that end
// up in records are turned into QStrings; group names are looked up by views
// into the text so each category's id is one shared string.

namespace {

class EntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <typename Ch>
using View = std::basic_string_view<Ch>;

// ASCII literals in the scanner's character type.
template <typename Ch, std::size_t N>
struct Lit {
    Ch data[N - 1] = {};
    constexpr Lit(const char (&s)[N])
    {
        for (std::size_t i = 0; i + 1 < N; ++i)
            data[i] = Ch(s[i]);
    }
    constexpr View<Ch> view() const { return View<Ch>(data, N - 1); }
};

template <typename Ch>
struct Words {
    static constexpr Lit<Ch, 10> tag{"#EXTINF:-"};
    static constexpr Lit<Ch, 5> tvg{"tvg-"};
    static constexpr Lit<Ch, 11> name{"tvg-name=\""};
    static constexpr Lit<Ch, 11> logo{"tvg-logo=\""};
    static constexpr Lit<Ch, 14> group{"group-title=\""};
    static constexpr Lit<Ch, 5> http{"http"};
    static constexpr Lit<Ch, 7> movie{"/movie"};
    static constexpr Lit<Ch, 4> vod{"vod"};
    static constexpr Lit<Ch, 7> eqMovie{"=movie"};
    static constexpr Lit<Ch, 9> series{"/series/"};
    static constexpr Lit<Ch, 14> uncategorized{"Uncategorized"};
};

inline QString toQString(View<char> v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); }
inline QString toQString(View<char16_t> v)
{
    return QString(reinterpret_cast<const QChar *>(v.data()), qsizetype(v.size()));
}

template <typename Ch>
bool contains(View<Ch> hay, View<Ch> needle)
{
    return hay.find(needle) != View<Ch>::npos;
}

// The text between `key` (which ends in an opening quote) and the next quote,
// as the first match of key([^"]*)" would capture it; nothing when absent.
template <typename Ch>
bool attribute(View<Ch> line, View<Ch> key, View<Ch> &out)
{
    const auto at = line.find(key);
    if (at == View<Ch>::npos)
        return false;
    const auto from = at + key.size();
    const auto end = line.find(Ch('"'), from);
    if (end == View<Ch>::npos)
        return false;
    out = line.substr(from, end - from);
    return true;
}

template <typename Ch>
View<Ch> upToComma(View<Ch> group)
{
    const auto comma = group.find(Ch(','));
    return comma == View<Ch>::npos ? group : group.substr(0, comma);
}

struct ViewHash {
    std::size_t operator()(View<char> v) const noexcept { return std::hash<View<char>>()(v); }
    std::size_t operator()(View<char16_t> v) const noexcept
    {
        return std::hash<View<char16_t>>()(v);
    }
};

// The records are built through their fromJson like every other producer's,
// from a map that reads straight from the parser's fields.
class EntryMap final : public LooseMap {
public:
    struct Field {
        const char *key;
        LooseValue value;
    };
    explicit EntryMap(std::initializer_list<Field> fields) : m_fields(fields) {}
    LooseValue value(QLatin1String key) const override
    {
        for (const Field &f : m_fields)
            if (key == QLatin1String(f.key))
                return f.value;
        return {};
    }

private:
    std::initializer_list<Field> m_fields;
};

inline LooseValue txt(const QString &s) { return LooseValue::text(s); }
inline LooseValue flag(bool b) { return LooseValue::boolean(b); }

template <typename Ch>
class Parser {
public:
    explicit Parser(const CatalogueMarks &marks) : m_marks(marks) {}

    // Parses the entries of `text` (which starts at an entry tag or at the
    // beginning of the playlist); the first entry has position `firstPosition`.
    void run(View<Ch> text, qsizetype firstPosition, bool hasAttributes)
    {
        const View<Ch> tag = Words<Ch>::tag.view();
        qsizetype position = firstPosition;
        for (auto at = nextTag(text, 0); at != View<Ch>::npos; ++position) {
            const auto bodyStart = at + tag.size() + 1;
            const auto next = nextTag(text, bodyStart);
            const auto bodyEnd = next == View<Ch>::npos ? text.size() : next;
            ++m_stats.entries;
            if (hasAttributes) {
                try {
                    entry(position, text.substr(bodyStart, bodyEnd - bodyStart));
                } catch (const std::exception &e) {
                    ++m_stats.skipped;
                    diagnostics.emplace_back(position, QString::fromUtf8(e.what()));
                }
            }
            at = next;
        }
        if (!m_out.series.isEmpty()) {
            m_out.series.last()->seasons = m_seasons;
            m_out.series.last()->episodes = m_episodes;
        }
    }

    static std::size_t nextTag(View<Ch> text, std::size_t from)
    {
        const View<Ch> tag = Words<Ch>::tag.view();
        auto at = text.find(tag, from);
        while (at != View<Ch>::npos) {
            const auto digit = at + tag.size();
            if (digit < text.size() && text[digit] >= Ch('0') && text[digit] <= Ch('9'))
                return at;
            at = text.find(tag, at + 1);
        }
        return View<Ch>::npos;
    }

    Catalogue &result() { return m_out; }
    M3uParseStats &stats() { return m_stats; }
    std::vector<std::pair<qsizetype, QString>> diagnostics;

private:
    using Index = std::unordered_map<View<Ch>, QString, ViewHash>;

    void entry(qsizetype position, View<Ch> body)
    {
        using W = Words<Ch>;
        const auto lineEnd = body.find(Ch('\n'));
        if (lineEnd == View<Ch>::npos)
            throw EntryError("the entry has no address line");
        const View<Ch> attributes = body.substr(0, lineEnd);
        View<Ch> address = body.substr(lineEnd + 1);
        address = address.substr(0, address.find(Ch('\n')));
        // Lists saved on Windows end their lines with CR LF; the CR is not
        // part of the address.
        if (!address.empty() && address.back() == Ch('\r'))
            address.remove_suffix(1);
        // No address, an option line (#EXTVLCOPT:http-referrer=...) or a
        // stream the player cannot fetch over HTTP: nothing to list.
        if (address.empty() || address.front() == Ch('#') || !contains(address, W::http.view())) {
            ++m_stats.ignored;
            return;
        }

        View<Ch> name;
        View<Ch> logo;
        View<Ch> group;
        attribute(attributes, W::name.view(), name);
        attribute(attributes, W::logo.view(), logo);
        if (!attribute(attributes, W::group.view(), group) || group.empty())
            group = W::uncategorized.view();

        const QString id = QString::number(position);
        if (contains(address, W::movie.view()) || contains(address, W::vod.view())
            || contains(address, W::eqMovie.view()))
            movie(id, name, logo, group, address);
        else if (contains(address, W::series.view()))
            episode(id, name, logo, upToComma(group), address);
        else
            channel(id, name, logo, upToComma(group), address);
    }

    // Consecutive entries mostly share their group, so the last one is checked
    // before the index.
    struct Section {
        Index index;
        View<Ch> lastGroup;
        const QString *lastId = nullptr;
    };

    static const QString &category(Section &section, CategoryList &list, View<Ch> group,
                                   const QString &known = QString())
    {
        if (section.lastId && section.lastGroup == group)
            return *section.lastId;
        auto it = section.index.find(group);
        if (it == section.index.end()) {
            const QString id = known.isNull() ? toQString(group) : known;
            list.append(CategoryModel::create(id, id));
            it = section.index.emplace(group, id).first;
        }
        section.lastGroup = group;
        section.lastId = &it->second;
        return it->second;
    }

    // Episodes of one series usually repeat the series' picture.
    const QString &logoText(View<Ch> logo)
    {
        if (!m_lastLogoSet || m_lastLogoView != logo) {
            m_lastLogo = toQString(logo);
            m_lastLogoView = logo;
            m_lastLogoSet = true;
        }
        return m_lastLogo;
    }

    void movie(const QString &id, View<Ch> name, View<Ch> logo, View<Ch> group, View<Ch> address)
    {
        const QString &categoryId = category(m_movies, m_out.movieCategories, group);
        m_out.movies.append(ContentModel::fromJson(EntryMap{
            {"id", txt(id)},
            {"category_id", txt(categoryId)},
            {"title", txt(toQString(name))},
            {"icon", txt(logoText(logo))},
            {"m3u_url", txt(toQString(address))},
            {"liked", flag(m_marks.favoriteMovies.contains(id))},
            {"watched", flag(m_marks.watchedMovies.contains(id))},
        }));
    }

    void channel(const QString &id, View<Ch> name, View<Ch> logo, View<Ch> group,
                 View<Ch> address)
    {
        const QString &categoryId = category(m_channels, m_out.channelCategories, group);
        m_out.channels.append(ChannelModel::fromJson(EntryMap{
            {"stream_id", txt(id)},
            {"name", txt(toQString(name))},
            {"stream_icon", txt(logoText(logo))},
            {"category_id", txt(categoryId)},
            {"m3u_url", txt(toQString(address))},
            {"liked", flag(m_marks.favoriteChannels.contains(id))},
            {"watched", flag(m_marks.watchedChannels.contains(id))},
        }));
    }

    void episode(const QString &id, View<Ch> nameView, View<Ch> logo, View<Ch> group,
                 View<Ch> address)
    {
        const QString name = toQString(nameView);
        // The season tag: a capital S and two digits, anywhere in the name.
        qsizetype tag = -1;
        for (qsizetype i = 0; i + 2 < name.size(); ++i) {
            const QChar *c = name.constData() + i;
            if (c[0] == QLatin1Char('S') && c[1] >= QLatin1Char('0') && c[1] <= QLatin1Char('9')
                && c[2] >= QLatin1Char('0') && c[2] <= QLatin1Char('9')) {
                tag = i;
                break;
            }
        }
        if (tag < 0)
            throw EntryError("no season tag (S and two digits) in the name");
        const QString seriesTitle = name.left(tag);
        const int seasonValue = (name.at(tag + 1).unicode() - '0') * 10 + (name.at(tag + 2).unicode() - '0');
        const QString seasonNumber = QString::number(seasonValue);
        QString seriesId = seriesTitle;
        seriesId.remove(QLatin1Char(' '));
        seriesId.remove(QLatin1Char('-'));
        const QString episodeKey = seriesId + QLatin1Char('-') + id;
        const auto known = m_seriesSection.index.find(group);
        const QString categoryId =
            known != m_seriesSection.index.end() ? known->second : toQString(group);

        // A series or season record that would only be dropped (the entry
        // continues the current run) is not built at all.
        const bool newSeries = m_out.series.isEmpty() || m_out.series.last()->id != seriesId;
        const bool newSeason = newSeries || m_seasons.isEmpty()
                               || m_seasons.last()->seasonNumber != seasonNumber;
        ContentPtr seriesRecord;
        if (newSeries)
            seriesRecord = ContentModel::fromJson(EntryMap{
            {"id", txt(seriesId)},
            {"category_id", txt(categoryId)},
            {"title", txt(seriesTitle)},
            {"liked", flag(m_marks.favoriteSeries.contains(seriesId))},
            {"watched", flag(m_marks.watchedSeries.contains(seriesId))},
        });
        SeasonPtr season;
        if (newSeason)
            season = SeasonModel::fromJson(EntryMap{
                {"name", txt(QStringLiteral("Season ") + seasonNumber)},
                {"season_number", txt(seasonNumber)},
            });
        EpisodPtr episodeRecord = EpisodModel::fromJson(EntryMap{
            {"id", txt(id)},
            {"series_id", txt(seriesId)},
            {"title", txt(name)},
            {"movie_image", txt(logoText(logo))},
            {"season", txt(seasonNumber)},
            {"m3u_url", txt(toQString(address))},
            {"liked", flag(m_marks.favoriteEpisods.contains(episodeKey))},
            {"watched", flag(m_marks.watchedEpisods.contains(episodeKey))},
        });
        category(m_seriesSection, m_out.seriesCategories, group, categoryId);

        // Series are runs of consecutive episodes with the same series id.
        if (newSeries) {
            if (!m_out.series.isEmpty()) {
                m_out.series.last()->seasons = std::move(m_seasons);
                m_out.series.last()->episodes = std::move(m_episodes);
                m_seasons = SeasonList();
                m_episodes = EpisodList();
            }
            m_out.series.append(seriesRecord);
        }
        if (newSeason)
            m_seasons.append(season);
        m_episodes.append(episodeRecord);
        ++m_stats.episodes;
    }

    const CatalogueMarks &m_marks;
    M3uParseStats m_stats;
    Catalogue m_out;
    Section m_movies;
    Section m_seriesSection;
    Section m_channels;
    QString m_lastLogo;
    View<Ch> m_lastLogoView;
    bool m_lastLogoSet = false;
    SeasonList m_seasons;
    EpisodList m_episodes;
};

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
    a.series += b.series;
    a.movies += b.movies;
    a.channels += b.channels;
    mergeCategories(a.movieCategories, b.movieCategories);
    mergeCategories(a.seriesCategories, b.seriesCategories);
    mergeCategories(a.channelCategories, b.channelCategories);
}

// Large playlists are read in two halves at once, cut at an entry tag.
std::atomic<std::size_t> splitAbove{std::size_t(4) << 20};

template <typename Ch>
Catalogue parse(View<Ch> text, const CatalogueMarks &marks, const VirtualTitles &titles,
                M3uParseStats *stats, const M3uDiagnostic &diagnostic)
{
    const bool hasAttributes = contains(text, Words<Ch>::tvg.view());
    Parser<Ch> first(marks);
    Parser<Ch> second(marks);
    std::size_t cut = View<Ch>::npos;
    if (hasAttributes && text.size() > splitAbove.load() && std::thread::hardware_concurrency() > 1)
        cut = Parser<Ch>::nextTag(text, text.size() / 2);

    if (cut == View<Ch>::npos) {
        first.run(text, 0, hasAttributes);
    } else {
        qsizetype before = 0;
        const View<Ch> head = text.substr(0, cut);
        for (auto at = Parser<Ch>::nextTag(head, 0); at != View<Ch>::npos;
             at = Parser<Ch>::nextTag(head, at + 1))
            ++before;
        std::exception_ptr failure;
        std::thread helper([&] {
            try {
                second.run(text.substr(cut), before, hasAttributes);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        try {
            first.run(head, 0, hasAttributes);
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
    M3uParseStats total = first.stats();
    total.entries += second.stats().entries;
    total.skipped += second.stats().skipped;
    total.ignored += second.stats().ignored;
    total.episodes += second.stats().episodes;
    total.channels = out.channels.size();
    total.movies = out.movies.size();
    total.series = out.series.size();
    if (stats)
        *stats = total;
    if (diagnostic) {
        for (const auto &[position, why] : first.diagnostics)
            diagnostic(position, why);
        for (const auto &[position, why] : second.diagnostics)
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

Catalogue parseM3uText(QByteArrayView utf8, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats,
                       const M3uDiagnostic &diagnostic)
{
    return parse<char>(View<char>(utf8.data(), std::size_t(utf8.size())), marks, titles, stats,
                       diagnostic);
}

Catalogue parseM3uText(QStringView text, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats,
                       const M3uDiagnostic &diagnostic)
{
    return parse<char16_t>(View<char16_t>(text.utf16(), std::size_t(text.size())), marks, titles,
                           stats, diagnostic);
}
