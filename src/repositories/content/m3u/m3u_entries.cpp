/*
 * Reads the entries of an M3U playlist into movie, series and channel records, for 8-bit or UTF-16
 * text. run walks the lines once. An #EXTINF line opens an entry, and the option lines after it
 * set its group and request headers. The next line that is not a comment is the entry's address,
 * which entry() sorts into a movie, an episode or a channel by what the address contains.
 * Consecutive records share categories, logos, stream options and catch-up settings through small
 * caches in the reader. forgetViews empties these caches before text already read is handed to
 * `consumed`. A failing entry is counted and, up to a limit, noted as a diagnostic, and the read
 * goes on.
 */
#include "repositories/content/m3u/m3u_entries.h"

#include <QJsonDocument>

#include "repositories/player/m3u_catchup_address.h"
#include <QJsonObject>

#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace m3u {

namespace {

// Thrown by episode() for a name it cannot place. run catches it and turns its message into a
// skip.
class EntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A header from the playlist goes into a request as it is, so one that could
// add lines of its own (a CR or LF in it) or that has no proper name is dropped.
bool setHeader(StreamOptions &options, const QString &name, const QString &value)
{
    if (name.isEmpty() || value.isEmpty())
        return false;
    // A name must be printable ASCII without space, colon, quote or comma. A value may hold any
    // character except controls below 0x20 (tab included) and DEL.
    for (const QChar c : name)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == u':' || c == u'"' || c == u',')
            return false;
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    // User-Agent and either spelling of Referer go to their own fields, where a later value
    // replaces an earlier one. Any other header is appended as a "Name: value" line.
    const QString lower = name.toLower();
    if (lower == QLatin1String("user-agent"))
        options.userAgent = value;
    else if (lower == QLatin1String("referer") || lower == QLatin1String("referrer"))
        options.referrer = value;
    else
        options.headers.append(name + QLatin1String(": ") + value);
    return true;
}

// "Name=value&Name=value" with percent-encoded parts (#KODIPROP headers and
// the part of an address after "|").
bool setHeaderList(StreamOptions &options, const QString &list)
{
    // True when at least one pair was accepted. Pairs with no "=" or with an empty name (eq <= 0)
    // are passed over. For example, "User-Agent=VLC%2F3&x" sets the user agent to "VLC/3" and
    // ignores "x".
    bool any = false;
    for (const QString &pair : list.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const auto eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        auto decode = [](const QString &s) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(s.toUtf8())).trimmed();
        };
        // setHeader comes first in the expression, so every pair is applied even after one has
        // already been accepted.
        any = setHeader(options, decode(pair.left(eq)), decode(pair.mid(eq + 1))) || any;
    }
    return any;
}

// The records are built through their fromJson like every other producer's,
// from a map that reads straight from the parser's fields.
class EntryMap final : public LooseMap {
public:
    struct Field {
        // The key is a Latin-1 view of the string literal without its terminating nul, which gives
        // the length N - 1.
        template <std::size_t N>
        Field(const char (&name)[N], LooseValue v) : key(name, qsizetype(N - 1)), value(std::move(v))
        {
        }
        QLatin1String key;
        LooseValue value;
    };
    // The initializer_list refers to the caller's temporary array, so an EntryMap is only valid
    // within the full expression that builds it, as in the fromJson calls below.
    explicit EntryMap(std::initializer_list<Field> fields) : m_fields(fields) {}
    LooseValue value(QLatin1String key) const override
    {
        // Linear search over the few fields. A key the entry does not set gives a default
        // LooseValue.
        for (const Field &f : m_fields)
            if (key == f.key)
                return f.value;
        return {};
    }

private:
    std::initializer_list<Field> m_fields;
};

inline LooseValue txt(const QString &s) { return LooseValue::text(s); }
inline LooseValue flag(bool b) { return LooseValue::boolean(b); }

} // namespace

// One call per playlist part: everything it calls per entry is inlined into
// it, as when the reader lived in the parser's own file.
template <typename Ch>
[[gnu::flatten]] void EntryReader<Ch>::run(View<Ch> text, qsizetype firstPosition)
{
    using W = Words<Ch>;
    // Positions count entries from firstPosition, so the ids built from them stay distinct across
    // the parts of one playlist.
    qsizetype position = firstPosition;
    bool open = false; // an entry waits for its address
    std::size_t pos = 0;
    std::size_t done = 0; // the text before has been handed to `consumed`
    // 8 << 20 is 8 388 608 characters between hand-offs to `consumed`.
    constexpr std::size_t kConsumedStep = std::size_t(8) << 20;
    // Room for as many records as a text of entries of 64 characters would
    // hold, so that the lists are not copied as they grow: pages never
    // written to cost nothing, and the lists are trimmed after the read.
    if (const auto room = qsizetype(text.size() / 64); room > 1024) {
        m_out.channels.reserve(room);
        m_out.movies.reserve(room);
    }
    while (pos < text.size()) {
        const View<Ch> line = trimmed(nextLine(text, pos));
        if (line.empty())
            continue;
        if (line.front() == Ch('#')) {
            if (startsWith(line, W::extinf.view())) {
                // An entry still open when the next #EXTINF begins never got its address.
                if (open)
                    skip(m_entry.position, "the entry has no address line");
                // Nothing read so far is needed once a new entry begins.
                const std::size_t at = std::size_t(line.data() - text.data());
                // Text is handed off only at an entry boundary, once at least kConsumedStep
                // characters have gathered. The caches are emptied first because they hold views
                // into that text.
                if (consumed && at - done >= kConsumedStep) {
                    forgetViews();
                    consumed(text.substr(done, at - done));
                    done = at;
                }
                m_entry = Entry();
                m_entry.position = position++;
                m_entry.line = line.substr(W::extinf.view().size());
                open = true;
                ++m_stats.entries;
            } else if (startsWith(line, W::extm3u.view())) {
                // Option lines count only inside an open entry. A header line is read wherever it
                // appears.
                header(line);
            } else if (open) {
                option(line);
            }
            continue;
        }
        // An address outside an entry (a plain list of addresses) has no
        // name to show.
        if (!open)
            continue;
        // The entry is closed before it is read, so an entry that throws does not swallow the next
        // address.
        open = false;
        try {
            entry(line);
        } catch (const std::exception &e) {
            skip(m_entry.position, e.what());
        }
    }
    if (open)
        skip(m_entry.position, "the entry has no address line");
    // The last series still holds its seasons and episodes in the reader, because they are only
    // moved into a series when the next one begins.
    if (!m_out.series.isEmpty()) {
        m_out.series.last()->seasons = m_seasons;
        m_out.series.last()->episodes = m_episodes;
    }
}

template <typename Ch>
void EntryReader<Ch>::forgetViews()
{
    // The text-keyed lookups and last-value caches hold views into the text being released. byId
    // holds QStrings, so it stays, and later entries find their existing categories through it.
    for (Section *section : {&m_movies, &m_seriesSection, &m_channels}) {
        section->byText.clear();
        section->lastGroup = {};
        section->lastId = nullptr;
    }
    m_lastLogoSet = false;
    m_lastLogoView = {};
}

template <typename Ch>
void EntryReader<Ch>::skip(qsizetype position, const char *why)
{
    ++m_stats.skipped;
    // Every skip is counted, but only the first kM3uDiagnosticLines keep a message.
    if (qsizetype(diagnostics.size()) < kM3uDiagnosticLines)
        diagnostics.emplace_back(position, QString::fromUtf8(why));
}

template <typename Ch>
void EntryReader<Ch>::readHeaderOf(View<Ch> text)
{
    // Only the first non-empty line is looked at. It is read as the header only if it starts with
    // the header tag.
    std::size_t pos = 0;
    while (pos < text.size()) {
        const View<Ch> line = trimmed(nextLine(text, pos));
        if (line.empty())
            continue;
        if (startsWith(line, Words<Ch>::extm3u.view()))
            header(line);
        return;
    }
}

template <typename Ch>
void EntryReader<Ch>::header(View<Ch> line)
{
    using W = Words<Ch>;
    {
        // The header's catch-up attributes are every channel's defaults.
        const EntryLine<Ch> attributes(line.substr(W::extm3u.view().size()));
        // Catch-up defaults from a new header replace the earlier ones, and the shared catch-up
        // object is dropped so no later channel reuses one built from the old defaults.
        M3uCatchup defaults;
        readCatchup(attributes, defaults);
        m_catchupDefaults = defaults;
        m_lastCatchup.reset();
    }
    // Guide addresses may come from any of three attribute names, each holding a comma-separated
    // list. They are trimmed, deduplicated and kept in the order found.
    for (const View<Ch> key : {W::urlTvg.view(), W::xTvgUrl.view(), W::tvgUrl.view()}) {
        View<Ch> value;
        if (!attribute(line, key, value))
            continue;
        for (const QString &url : toQString(value).split(QLatin1Char(','))) {
            const QString address = url.trimmed();
            if (!address.isEmpty() && !m_stats.guideUrls.contains(address))
                m_stats.guideUrls.append(address);
        }
    }
}

template <typename Ch>
void EntryReader<Ch>::option(View<Ch> line)
{
    using W = Words<Ch>;
    View<Ch> key, text;
    if (startsWith(line, W::groupLine.view())) {
        // The group line is used only when the #EXTINF line itself has no group attribute.
        m_entry.group = trimmed(line.substr(W::groupLine.view().size()));
    } else if (taggedPair(line, W::vlcOption.view(), key, text)) {
        // Only the user agent, both spellings of the referrer, and the origin are taken from VLC
        // options. Other keys are ignored.
        const QString value = toQString(text);
        if (equalsLower(key, "http-user-agent"))
            setOption(setHeader(m_entry.options, QStringLiteral("User-Agent"), value));
        else if (equalsLower(key, "http-referrer") || equalsLower(key, "http-referer"))
            setOption(setHeader(m_entry.options, QStringLiteral("Referer"), value));
        else if (equalsLower(key, "http-origin"))
            setOption(setHeader(m_entry.options, QStringLiteral("Origin"), value));
    } else if (startsWith(line, W::httpOption.view())) {
        // Invalid JSON or a non-object gives an empty object, and non-string values are passed
        // over, so such lines set nothing.
        const QJsonObject headers =
            QJsonDocument::fromJson(toQString(line.substr(W::httpOption.view().size())).toUtf8())
                .object();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            if (it.value().isString())
                setOption(setHeader(m_entry.options, it.key(), it.value().toString()));
    } else if (taggedPair(line, W::kodiOption.view(), key, text)) {
        // Only the stream, manifest and common header properties carry headers. Other Kodi
        // properties are ignored.
        if (key == W::streamHeaders.view() || key == W::manifestHeaders.view()
            || key == W::commonHeaders.view()) {
            setOption(setHeaderList(m_entry.options, toQString(text)));
        }
    }
}

template <typename Ch>
void EntryReader<Ch>::lineOptions(const EntryLine<Ch> &line)
{
    using L = EntryLine<Ch>;
    if (line.has(L::HttpUserAgent) || line.has(L::UserAgent))
        setOption(setHeader(m_entry.options, QStringLiteral("User-Agent"),
                            toQString(line.either(L::HttpUserAgent, L::UserAgent))));
    if (line.has(L::HttpReferrer) || line.has(L::HttpReferer))
        setOption(setHeader(m_entry.options, QStringLiteral("Referer"),
                            toQString(line.either(L::HttpReferrer, L::HttpReferer))));
}

template <typename Ch>
StreamOptionsPtr EntryReader<Ch>::sharedOptions()
{
    // An entry with no accepted option gives a null pointer. Consecutive entries with equal
    // options share one object.
    if (!m_entry.hasOptions || m_entry.options.isEmpty())
        return {};
    if (!m_lastOptions || !(*m_lastOptions == m_entry.options))
        m_lastOptions = std::make_shared<const StreamOptions>(m_entry.options);
    return m_lastOptions;
}

namespace {

template <typename Ch>
bool number(View<Ch> text, double *out)
{
    bool ok = false;
    // A comma is read as a decimal point, so "1,5" reads as 1.5. *out is written only when the
    // text reads as a finite number.
    const double v = toQString(trimmed(text)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok && std::isfinite(v))
        *out = v;
    return ok;
}

} // namespace

template <typename Ch>
void EntryReader<Ch>::readCatchup(const EntryLine<Ch> &line, M3uCatchup &into)
{
    using L = EntryLine<Ch>;
    // A line that has none of the catch-up attributes, as anyOf judges them, leaves `into`
    // unchanged.
    if (!line.anyOf(L::Catchup, L::TvgShift))
        return;
    double v = 0;
    // An explicit catch-up mode wins over the older day-count forms. In the older form, "3" gives
    // shift with 3 days and "0" gives none. A later catch-up-days attribute still replaces the
    // days.
    if (line.has(L::Catchup) || line.has(L::CatchupType)) {
        into.mode = m3u_catchup::modeFromName(toQString(line.either(L::Catchup, L::CatchupType)));
    } else if ((line.has(L::Timeshift) && number(line.value(L::Timeshift), &v))
               || (line.has(L::TvgRec) && number(line.value(L::TvgRec), &v))) {
        // The older form names only the days; the mode is shift.
        into.mode = v > 0 ? M3uCatchup::Mode::shift : M3uCatchup::Mode::none;
        // The conversion truncates, so 2.5 days become 2.
        into.days = int(v);
    }
    if (line.has(L::CatchupSource))
        into.source = toQString(trimmed(line.value(L::CatchupSource)));
    if (line.has(L::CatchupDays) && number(line.value(L::CatchupDays), &v))
        into.days = int(v);
    // An unreadable correction or guide shift keeps the earlier value.
    if (line.has(L::CatchupCorrection))
        number(line.value(L::CatchupCorrection), &into.correction);
    if (line.has(L::TvgShift))
        number(line.value(L::TvgShift), &into.guideShift);
}

template <typename Ch>
M3uCatchupPtr EntryReader<Ch>::catchupOf(const EntryLine<Ch> &line)
{
    using L = EntryLine<Ch>;
    const bool own = line.anyOf(L::Catchup, L::TvgShift);
    // With no attributes of its own, and defaults that carry neither a mode nor a shift, a channel
    // has no catch-up at all.
    if (!own && m_catchupDefaults.mode == M3uCatchup::Mode::none && m_catchupDefaults.guideShift == 0)
        return {};
    M3uCatchup c = m_catchupDefaults;
    readCatchup(line, c);
    // A catch-up mode without a usable day count gets 5 days.
    if (c.mode != M3uCatchup::Mode::none && c.days <= 0)
        c.days = 5;
    if (c.mode == M3uCatchup::Mode::none) {
        if (c.guideShift == 0)
            return {};
        // With no mode, only the guide shift is kept and the other fields are reset, so channels
        // with the same shift share one object. For example, a shift of 2 alone gives {none, {},
        // 0, 0, 2}.
        c = M3uCatchup{M3uCatchup::Mode::none, {}, 0, 0, c.guideShift};
    }
    if (!m_lastCatchup || !(*m_lastCatchup == c))
        m_lastCatchup = std::make_shared<const M3uCatchup>(std::move(c));
    return m_lastCatchup;
}

template <typename Ch>
void EntryReader<Ch>::entry(View<Ch> address)
{
    using W = Words<Ch>;
    using L = EntryLine<Ch>;
    // Options from the #EXTINF attributes are applied before those after "|", so the address's
    // user agent and referrer replace the line's.
    const EntryLine<Ch> line(m_entry.line);
    lineOptions(line);

    // "address|User-Agent=...&Referer=..." carries the options in the address.
    const auto pipe = address.find(Ch('|'));
    if (pipe != View<Ch>::npos) {
        const View<Ch> tail = address.substr(pipe + 1);
        address = trimmed(address.substr(0, pipe));
        setOption(setHeaderList(m_entry.options, toQString(tail)));
    }
    // No address, or a stream the engine cannot fetch: nothing to list.
    if (address.empty() || !playableAddress(address)) {
        // Unplayable entries are counted as ignored, apart from the skipped ones, and leave no
        // diagnostic.
        ++m_stats.ignored;
        return;
    }

    View<Ch> name = line.value(L::Name);
    if (name.empty())
        name = line.displayName();
    const View<Ch> logo = line.value(L::Logo);
    View<Ch> group = line.value(L::Group);
    // The group is taken first from the attribute, then from the group line, then from the
    // uncategorized default.
    if (group.empty())
        group = m_entry.group.empty() ? W::uncategorized.view() : m_entry.group;

    const qsizetype position = m_entry.position;
    // The id is the entry's position in decimal, so position 41 gives "41". Twenty-four characters
    // hold any 64-bit value.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, position).ptr;
    const QString id = m_pack.add(QByteArrayView(digits, written - digits));
    // The address's text decides the kind: the movie or vod markers make a movie, the series
    // marker makes an episode, and anything else is a channel. Episodes and channels take the
    // group only up to its first comma, while movies keep the whole group.
    if (contains(address, W::movie.view()) || contains(address, W::vod.view())
        || contains(address, W::eqMovie.view())) {
        movie(id, name, logo, group, address);
    } else if (contains(address, W::series.view())) {
        episode(id, name, logo, upToComma(group), address);
    } else {
        channel(id, name, logo, upToComma(group), address, line.value(L::TvgId), line);
    }
}

template <typename Ch>
const QString &EntryReader<Ch>::category(Section &section, CategoryList &list, View<Ch> group)
{
    // Fast path for the common case of an entry in the same group as the one before it.
    if (section.lastId && section.lastGroup == group)
        return *section.lastId;
    auto it = section.byText.find(group);
    if (it == section.byText.end()) {
        QString id = toQString(group);
        // A group text not seen since the last forgetViews is looked up by its value, so
        // categories survive a hand-off. A group never seen at all appends a category whose id and
        // name are both the group text.
        const auto known = section.byId.constFind(id);
        if (known != section.byId.constEnd()) {
            id = *known;
        } else {
            list.append(CategoryModel::create(id, id));
            section.byId.insert(id, id);
        }
        it = section.byText.emplace(group, id).first;
    }
    section.lastGroup = group;
    section.lastId = &it->second;
    return it->second;
}

template <typename Ch>
const Utf8Text &EntryReader<Ch>::logoText(View<Ch> logo)
{
    // Consecutive records with the same logo view share one Utf8Text instead of converting it
    // again.
    if (!m_lastLogoSet || m_lastLogoView != logo) {
        m_lastLogo = utf8(logo);
        m_lastLogoView = logo;
        m_lastLogoSet = true;
    }
    return m_lastLogo;
}

template <typename Ch>
void EntryReader<Ch>::movie(const QString &id, View<Ch> name, View<Ch> logo, View<Ch> group,
                            View<Ch> address)
{
    const QString &categoryId = category(m_movies, m_out.movieCategories, group);
    // Movie and channel marks are looked up by the position id, so a mark belongs to the entry's
    // place in the list.
    ContentPtr record = ContentModel::fromJson(EntryMap{
        {"id", txt(id)},
        {"category_id", txt(categoryId)},
        {"title", txt(packed(name))},
        {"liked", flag(m_marks.favoriteMovies.contains(id))},
        {"watched", flag(m_marks.watchedMovies.contains(id))},
    }, m_pack);
    record->icon = logoText(logo);
    record->m3uUrl = utf8(address);
    record->streamOptions = sharedOptions();
    m_out.movies.append(std::move(record));
}

template <typename Ch>
void EntryReader<Ch>::channel(const QString &id, View<Ch> name, View<Ch> logo, View<Ch> group,
                              View<Ch> address, View<Ch> guideId, const EntryLine<Ch> &line)
{
    const QString &categoryId = category(m_channels, m_out.channelCategories, group);
    ChannelPtr record = ChannelModel::fromJson(EntryMap{
        {"stream_id", txt(id)},
        {"name", txt(packed(name))},
        {"category_id", txt(categoryId)},
        {"liked", flag(m_marks.favoriteChannels.contains(id))},
        {"watched", flag(m_marks.watchedChannels.contains(id))},
    }, m_pack);
    record->icon = logoText(logo);
    record->m3uUrl = utf8(address);
    if (!guideId.empty())
        record->epgChannelId = packed(guideId);
    if (const View<Ch> number = line.value(EntryLine<Ch>::TvgChno); !number.empty())
        record->number = ChannelModel::numberFrom(LooseValue::text(toQString(number)));
    record->streamOptions = sharedOptions();
    record->catchup = catchupOf(line);
    // Only channels whose catch-up has a mode other than none are marked as having an archive.
    record->tvArchive = record->catchup && record->catchup->mode != M3uCatchup::Mode::none;
    m_out.channels.append(std::move(record));
}

template <typename Ch>
void EntryReader<Ch>::episode(const QString &id, View<Ch> nameView, View<Ch> logo,
                              View<Ch> group, View<Ch> address)
{
    const QString name = packed(nameView);
    // The season tag: a capital S and two digits, anywhere in the name.
    qsizetype tag = -1;
    // Finds the first capital S followed by two digits. For "Show Name S02 E05" at position 41,
    // tag is 10, the title is "Show Name ", the season is 2, the series id is "ShowName" and the
    // episode key is "ShowName-41".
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
    const QStringView seriesTitle = QStringView(name).left(tag);
    // Both characters are digits, so the season number lies between 0 and 99.
    const int seasonValue =
        (name.at(tag + 1).unicode() - '0') * 10 + (name.at(tag + 2).unicode() - '0');
    const QString &seasonNumber = seasonText(seasonValue);
    QString seriesId = seriesTitle.toString();
    seriesId.remove(QLatin1Char(' '));
    seriesId.remove(QLatin1Char('-'));
    const QString episodeKey = seriesId + QLatin1Char('-') + id;
    const QString &categoryId = category(m_seriesSection, m_out.seriesCategories, group);

    // A series or season record that would only be dropped (the entry
    // continues the current run) is not built at all.
    const bool newSeries = m_out.series.isEmpty() || m_out.series.last()->id != seriesId;
    // A season number that comes back after another one also adds a new season. For example, S01,
    // S02, S01 make three seasons.
    const bool newSeason = newSeries || m_seasons.isEmpty()
                           || m_seasons.last()->seasonNumber != seasonNumber;
    // The episodes of a run share their series' id text.
    seriesId = newSeries ? m_pack.add(QStringView(seriesId)) : m_out.series.last()->id;
    ContentPtr seriesRecord;
    if (newSeries)
        seriesRecord = ContentModel::fromJson(EntryMap{
            {"id", txt(seriesId)},
            {"category_id", txt(categoryId)},
            {"title", txt(m_pack.add(seriesTitle))},
            {"liked", flag(m_marks.favoriteSeries.contains(seriesId))},
            {"watched", flag(m_marks.watchedSeries.contains(seriesId))},
        }, m_pack);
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
        {"season", txt(seasonNumber)},
        {"liked", flag(m_marks.favoriteEpisods.contains(episodeKey))},
        {"watched", flag(m_marks.watchedEpisods.contains(episodeKey))},
    });
    episodeRecord->icon = logoText(logo);
    episodeRecord->m3uUrl = utf8(address);
    episodeRecord->streamOptions = sharedOptions();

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

template <typename Ch>
QString EntryReader<Ch>::packed(View<Ch> v)
{
    // 8-bit text goes into the pack as bytes and UTF-16 text as a string view.
    if constexpr (sizeof(Ch) == 1)
        return m_pack.add(QByteArrayView(v.data(), qsizetype(v.size())));
    else
        return m_pack.add(QStringView(v.data(), qsizetype(v.size())));
}

template <typename Ch>
Utf8Text EntryReader<Ch>::utf8(View<Ch> v)
{
    if constexpr (sizeof(Ch) == 1) {
        const QByteArrayView bytes(v.data(), qsizetype(v.size()));
        // With a buffer, 8-bit addresses and logos are slices of it and are not copied into the
        // pack.
        return m_buffer ? Utf8Text::slice(*m_buffer, bytes) : m_pack.addUtf8(bytes);
    } else {
        return m_pack.addUtf8(QStringView(v.data(), qsizetype(v.size())));
    }
}

template <typename Ch>
const QString &EntryReader<Ch>::seasonText(int value)
{
    // operator[] creates a null string the first time a number is asked for, so each season number
    // is formatted only once.
    QString &text = m_seasonTexts[value];
    if (text.isNull())
        text = QString::number(value);
    return text;
}

// Only 8-bit and UTF-16 readers are instantiated. A reader of any other character type has no
// definitions to link.
template class EntryReader<char>;
template class EntryReader<char16_t>;

} // namespace m3u
