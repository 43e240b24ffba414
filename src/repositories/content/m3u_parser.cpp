/*
 * Turns the text of an extended M3U playlist into a Catalogue of channels, movies and series with
 * a hand-written scan over UTF-8 bytes or UTF-16 units. parse() strips a byte order mark and,
 * above the split threshold, cuts the text at a line-starting #EXTINF: near the middle, runs one
 * Parser per half on two threads and joins them with mergeInto. Inside a Parser, run() walks the
 * lines: #EXTINF: opens an entry, option lines fill m_entry, and the next plain line is the
 * address that entry() classifies and builds into a record through fromJson.
 */
#include "repositories/content/m3u_parser.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "models/series_model.h"
#include "models/text_pack.h"

// A hand-written scanner over the bytes (or UTF-16 units) of the text: one
// pass over its lines, no regular expressions, no copy of the text. Only the
// fields that end up in records are turned into QStrings; group names are
// looked up by views into the text so each category's id is one shared string.

namespace {

// Thrown by episode() when a name has no season tag; run() catches any std::exception from entry()
// and turns it into a skipped-entry diagnostic at that entry's position.
class EntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <typename Ch>
using View = std::basic_string_view<Ch>;

// ASCII literals in the scanner's character type.
template <typename Ch, std::size_t N>
struct Lit {
    // The array drops the literal's terminating NUL, so lit<char16_t>("vod") holds three char16_t
    // and its view has size 3.
    Ch data[N - 1] = {};
    constexpr Lit(const char (&s)[N])
    {
        for (std::size_t i = 0; i + 1 < N; ++i)
            data[i] = Ch(s[i]);
    }
    constexpr View<Ch> view() const { return View<Ch>(data, N - 1); }
    constexpr operator View<Ch>() const { return view(); }
};

template <typename Ch, std::size_t N>
constexpr Lit<Ch, N> lit(const char (&s)[N])
{
    return Lit<Ch, N>(s);
}

// The same tags and attribute names in both character types, so one Parser template serves UTF-8
// bytes and UTF-16 units.
template <typename Ch>
struct Words {
    static constexpr auto extinf = lit<Ch>("#EXTINF:");
    static constexpr auto extm3u = lit<Ch>("#EXTM3U");
    static constexpr auto vlcOption = lit<Ch>("#EXTVLCOPT:");
    static constexpr auto httpOption = lit<Ch>("#EXTHTTP:");
    static constexpr auto kodiOption = lit<Ch>("#KODIPROP:");
    static constexpr auto groupLine = lit<Ch>("#EXTGRP:");
    static constexpr auto name = lit<Ch>("tvg-name");
    static constexpr auto logo = lit<Ch>("tvg-logo");
    static constexpr auto group = lit<Ch>("group-title");
    static constexpr auto tvgId = lit<Ch>("tvg-id");
    static constexpr auto httpUserAgent = lit<Ch>("http-user-agent");
    static constexpr auto userAgent = lit<Ch>("user-agent");
    static constexpr auto httpReferrer = lit<Ch>("http-referrer");
    static constexpr auto httpReferer = lit<Ch>("http-referer");
    static constexpr auto urlTvg = lit<Ch>("url-tvg");
    static constexpr auto xTvgUrl = lit<Ch>("x-tvg-url");
    static constexpr auto tvgUrl = lit<Ch>("tvg-url");
    static constexpr auto streamHeaders = lit<Ch>("inputstream.adaptive.stream_headers");
    static constexpr auto manifestHeaders = lit<Ch>("inputstream.adaptive.manifest_headers");
    static constexpr auto commonHeaders = lit<Ch>("inputstream.adaptive.common_headers");
    static constexpr auto http = lit<Ch>("http");
    static constexpr auto movie = lit<Ch>("/movie");
    static constexpr auto vod = lit<Ch>("vod");
    static constexpr auto eqMovie = lit<Ch>("=movie");
    static constexpr auto series = lit<Ch>("/series/");
    static constexpr auto uncategorized = lit<Ch>("Uncategorized");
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

template <typename Ch>
bool startsWith(View<Ch> text, View<Ch> prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

template <typename Ch>
bool blank(Ch c)
{
    // Only these four count as blanks; other Unicode spaces stay part of the text.
    return c == Ch(' ') || c == Ch('\t') || c == Ch('\r') || c == Ch('\n');
}

template <typename Ch>
View<Ch> trimmed(View<Ch> v)
{
    while (!v.empty() && blank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && blank(v.back()))
        v.remove_suffix(1);
    return v;
}

// ASCII case-insensitive comparison (header names, URL schemes).
template <typename Ch>
bool equalsLower(View<Ch> text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        Ch c = text[i];
        // Only A to Z are folded, so non-ASCII units must equal `lower` exactly, and `lower` holds
        // ASCII only.
        if (c >= Ch('A') && c <= Ch('Z'))
            c = Ch(c - Ch('A') + Ch('a'));
        if (c != Ch(lower[i]))
            return false;
    }
    return true;
}

// The line that starts at `pos` without its break, and `pos` moved past it.
// LF, CR LF and a CR alone each end a line.
template <typename Ch>
View<Ch> nextLine(View<Ch> text, std::size_t &pos)
{
    const std::size_t start = pos;
    // Example "a\rb\n": end is 3, the line "a\rb" has a CR at 1 followed by more, so "a" is
    // returned and pos is 2, leaving "b" for the next call. For "a\r\n" the CR is last and the
    // line is "a" with pos past the LF. At the end of text pos becomes size + 1, which ends
    // run()'s loop.
    std::size_t end = text.find(Ch('\n'), start);
    if (end == View<Ch>::npos)
        end = text.size();
    const View<Ch> line = text.substr(start, end - start);
    const auto cr = line.find(Ch('\r'));
    if (cr != View<Ch>::npos && cr + 1 < line.size()) {
        pos = start + cr + 1;
        return line.substr(0, cr);
    }
    pos = end + 1;
    return cr == View<Ch>::npos ? line : line.substr(0, cr);
}

// True when the "#EXTINF:" at `at` begins its line (blanks may precede it).
template <typename Ch>
bool startsLine(View<Ch> text, std::size_t at)
{
    while (at > 0 && (text[at - 1] == Ch(' ') || text[at - 1] == Ch('\t')))
        --at;
    return at == 0 || text[at - 1] == Ch('\n') || text[at - 1] == Ch('\r');
}

template <typename Ch>
std::size_t nextEntryTag(View<Ch> text, std::size_t from)
{
    // Only tags at the start of a line count, so an "#EXTINF:" inside a title is never a cut
    // point.
    const View<Ch> tag = Words<Ch>::extinf;
    for (auto at = text.find(tag, from); at != View<Ch>::npos; at = text.find(tag, at + 1))
        if (startsLine(text, at))
            return at;
    return View<Ch>::npos;
}

// The quoted value of attribute `key` (key="value"), the first whose key is
// not the tail of a longer name; nothing when absent or unterminated.
template <typename Ch>
bool attribute(View<Ch> line, View<Ch> key, View<Ch> &out)
{
    // Example: searching "user-agent" in `http-user-agent="x"` first finds it after "http-", where
    // the preceding "-" rejects it. An unterminated quote stops the search with false instead of
    // trying later occurrences.
    for (auto at = line.find(key); at != View<Ch>::npos; at = line.find(key, at + 1)) {
        const auto eq = at + key.size();
        if (eq + 1 >= line.size() || line[eq] != Ch('=') || line[eq + 1] != Ch('"'))
            continue;
        // Attributes are separated by blanks, but some lists glue them
        // together (a"b="c") or put one after a colon.
        if (at > 0) {
            const Ch before = line[at - 1];
            if (!blank(before) && before != Ch('"') && before != Ch(':') && before != Ch(','))
                continue;
        }
        const auto from = eq + 2;
        const auto end = line.find(Ch('"'), from);
        if (end == View<Ch>::npos)
            return false;
        out = line.substr(from, end - from);
        return true;
    }
    return false;
}

// "#TAG:key=value": true when the line has the tag and a "=", with the key
// and the value trimmed.
template <typename Ch>
bool taggedPair(View<Ch> line, View<Ch> tag, View<Ch> &key, View<Ch> &value)
{
    if (!startsWith(line, tag))
        return false;
    const View<Ch> rest = line.substr(tag.size());
    // Only the first "=" splits, so a value may hold more "=" signs.
    const auto eq = rest.find(Ch('='));
    if (eq == View<Ch>::npos)
        return false;
    key = trimmed(rest.substr(0, eq));
    value = trimmed(rest.substr(eq + 1));
    return true;
}

template <typename Ch>
View<Ch> upToComma(View<Ch> group)
{
    const auto comma = group.find(Ch(','));
    return comma == View<Ch>::npos ? group : group.substr(0, comma);
}

// The first comma outside double quotes: attributes before it, the display
// name after it.
template <typename Ch>
std::size_t displayNameComma(View<Ch> line)
{
    // Quotes toggle the state, so with an odd number of quotes before any comma no comma is found
    // and the whole line is attributes with no display name. Example: `-1 tvg-name="A, B",Title`
    // splits at the comma after the closing quote.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == Ch('"'))
            quoted = !quoted;
        else if (line[i] == Ch(',') && !quoted)
            return i;
    }
    return View<Ch>::npos;
}

// Streams the engine can fetch from a network address. Anything else (a file
// on the machine, an unknown scheme) is not listed.
template <typename Ch>
bool playableAddress(View<Ch> address)
{
    if (contains(address, Words<Ch>::http.view()))
        return true;
    const auto colon = address.find(Ch(':'));
    if (colon == View<Ch>::npos || colon + 2 >= address.size() || address[colon + 1] != Ch('/'))
        return false;
    const View<Ch> scheme = address.substr(0, colon);
    for (const std::string_view s : {"rtmp", "rtmps", "rtmpt", "rtmpe", "rtsp", "rtsps", "rtp",
                                     "udp", "mms", "mmsh", "srt"})
        if (equalsLower(scheme, s))
            return true;
    return false;
}

// Lets unordered_map key on views into the text without building a QString per lookup.
struct ViewHash {
    std::size_t operator()(View<char> v) const noexcept { return std::hash<View<char>>()(v); }
    std::size_t operator()(View<char16_t> v) const noexcept
    {
        return std::hash<View<char16_t>>()(v);
    }
};

// A header from the playlist goes into a request as it is, so one that could
// add lines of its own (a CR or LF in it) or that has no proper name is dropped.
bool setHeader(StreamOptions &options, const QString &name, const QString &value)
{
    // Returns false when the header is dropped; setOption relies on that to know whether anything
    // was accepted. User-Agent and Referer (either spelling, any case) fill their own fields,
    // replacing an earlier value, while other names are appended as "Name: value".
    if (name.isEmpty() || value.isEmpty())
        return false;
    for (const QChar c : name)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == u':' || c == u'"' || c == u',')
            return false;
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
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
    // Example "User-Agent=VLC%2F3&Referer=": the user agent becomes "VLC/3" and the empty referrer
    // is dropped, so the result is true. A pair with no "=" or with "=" first is skipped.
    // setHeader is evaluated before `|| any`, so every pair is applied even after one succeeded.
    bool any = false;
    for (const QString &pair : list.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const auto eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        auto decode = [](const QString &s) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(s.toUtf8())).trimmed();
        };
        any = setHeader(options, decode(pair.left(eq)), decode(pair.mid(eq + 1))) || any;
    }
    return any;
}

// The records are built through their fromJson like every other producer's,
// from a map that reads straight from the parser's fields.
class EntryMap final : public LooseMap {
public:
    struct Field {
        const char *key;
        LooseValue value;
    };
    // m_fields keeps only the initializer_list's view of the braced fields; every EntryMap here is
    // made and read within the one fromJson call that uses it.
    explicit EntryMap(std::initializer_list<Field> fields) : m_fields(fields) {}
    // A linear search; an unknown key gives a default LooseValue.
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
    // One Parser reads one run of text; when the text is split there are two, each with its own
    // pack, sections, caches and series in progress.
    explicit Parser(const CatalogueMarks &marks) : m_marks(marks) {}

    // Parses the lines of `text` (which starts at an entry tag or at the
    // beginning of the playlist); the first entry has position `firstPosition`.
    void run(View<Ch> text, qsizetype firstPosition)
    {
        using W = Words<Ch>;
        // position counts every #EXTINF:, including entries later skipped or ignored, and becomes
        // the entry's id text.
        qsizetype position = firstPosition;
        bool open = false; // an entry waits for its address
        std::size_t pos = 0;
        while (pos < text.size()) {
            // Lines are trimmed first, so indented tags are recognised and an address keeps no
            // surrounding blanks.
            const View<Ch> line = trimmed(nextLine(text, pos));
            if (line.empty())
                continue;
            if (line.front() == Ch('#')) {
                if (startsWith(line, W::extinf.view())) {
                    // A new #EXTINF: while the previous entry still waits for its address drops
                    // that entry with a diagnostic.
                    if (open)
                        skip(m_entry.position, "the entry has no address line");
                    m_entry = Entry();
                    m_entry.position = position++;
                    // The view keeps the duration and attributes; the duration itself is never
                    // read.
                    m_entry.line = line.substr(W::extinf.view().size());
                    open = true;
                    ++m_stats.entries;
                } else if (startsWith(line, W::extm3u.view())) {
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
            // Cleared before entry() runs, so an entry that throws is still closed and the next
            // address is not given to it.
            open = false;
            try {
                entry(line);
            } catch (const std::exception &e) {
                skip(m_entry.position, e.what());
            }
        }
        if (open)
            skip(m_entry.position, "the entry has no address line");
        // The seasons and episodes of the last series run stay in m_seasons and m_episodes until
        // another series starts, so they are attached here; without this the last series would
        // have none.
        if (!m_out.series.isEmpty()) {
            m_out.series.last()->seasons = m_seasons;
            m_out.series.last()->episodes = m_episodes;
        }
    }

    Catalogue &result() { return m_out; }
    M3uParseStats &stats() { return m_stats; }
    // The first kM3uDiagnosticLines skipped entries.
    std::vector<std::pair<qsizetype, QString>> diagnostics;

private:
    // What is known of the entry being read, up to its address.
    struct Entry {
        // position is the entry's id; group comes from #EXTGRP and is used only when group-title
        // is missing or empty; hasOptions turns true once any header was accepted.
        qsizetype position = 0;
        View<Ch> line; // the #EXTINF line after the tag
        View<Ch> group; // from #EXTGRP
        StreamOptions options;
        bool hasOptions = false;
    };

    void skip(qsizetype position, const char *why)
    {
        ++m_stats.skipped;
        // Each Parser keeps at most kM3uDiagnosticLines messages but counts every skip.
        if (qsizetype(diagnostics.size()) < kM3uDiagnosticLines)
            diagnostics.emplace_back(position, QString::fromUtf8(why));
    }

    void header(View<Ch> line)
    {
        using W = Words<Ch>;
        // Example: url-tvg="a.xml, b.xml" and x-tvg-url="b.xml" give ["a.xml", "b.xml"]: values
        // are split at commas, trimmed, and kept once each in the order met. Any #EXTM3U line is
        // read, wherever it appears.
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

    // Sticky: once an accepted header sets it, a later dropped one does not clear it.
    void setOption(bool ok) { m_entry.hasOptions = m_entry.hasOptions || ok; }

    void option(View<Ch> line)
    {
        using W = Words<Ch>;
        View<Ch> key, text;
        // A later #EXTGRP line replaces an earlier one for the same entry.
        if (startsWith(line, W::groupLine.view())) {
            m_entry.group = trimmed(line.substr(W::groupLine.view().size()));
        } else if (taggedPair(line, W::vlcOption.view(), key, text)) {
            const QString value = toQString(text);
            // #EXTVLCOPT keys are matched in any case; other keys are ignored.
            if (equalsLower(key, "http-user-agent"))
                setOption(setHeader(m_entry.options, QStringLiteral("User-Agent"), value));
            else if (equalsLower(key, "http-referrer") || equalsLower(key, "http-referer"))
                setOption(setHeader(m_entry.options, QStringLiteral("Referer"), value));
            else if (equalsLower(key, "http-origin"))
                setOption(setHeader(m_entry.options, QStringLiteral("Origin"), value));
        } else if (startsWith(line, W::httpOption.view())) {
            // Text that is not a JSON object gives an empty object and adds nothing; values that
            // are not strings are skipped.
            const QJsonObject headers =
                QJsonDocument::fromJson(toQString(line.substr(W::httpOption.view().size())).toUtf8())
                    .object();
            for (auto it = headers.begin(); it != headers.end(); ++it)
                if (it.value().isString())
                    setOption(setHeader(m_entry.options, it.key(), it.value().toString()));
        } else if (taggedPair(line, W::kodiOption.view(), key, text)) {
            // Only these three KODIPROP keys, compared exactly, carry headers.
            if (key == W::streamHeaders.view() || key == W::manifestHeaders.view()
                || key == W::commonHeaders.view()) {
                setOption(setHeaderList(m_entry.options, toQString(text)));
            }
        }
    }

    void lineOptions(View<Ch> attributes)
    {
        using W = Words<Ch>;
        View<Ch> value;
        // http-user-agent wins over user-agent, and http-referrer over http-referer: the second
        // name is searched only when the first is absent or unterminated.
        if (attribute(attributes, W::httpUserAgent.view(), value)
            || attribute(attributes, W::userAgent.view(), value))
            setOption(setHeader(m_entry.options, QStringLiteral("User-Agent"), toQString(value)));
        if (attribute(attributes, W::httpReferrer.view(), value)
            || attribute(attributes, W::httpReferer.view(), value))
            setOption(setHeader(m_entry.options, QStringLiteral("Referer"), toQString(value)));
    }

    // Consecutive entries mostly ask for the same options: one shared copy.
    StreamOptionsPtr sharedOptions()
    {
        // Only the last shared copy is compared: options A, A, B, A give three copies, the first
        // two entries sharing one.
        if (!m_entry.hasOptions || m_entry.options.isEmpty())
            return {};
        if (!m_lastOptions || !(*m_lastOptions == m_entry.options))
            m_lastOptions = std::make_shared<const StreamOptions>(m_entry.options);
        return m_lastOptions;
    }

    void entry(View<Ch> address)
    {
        using W = Words<Ch>;
        const View<Ch> line = m_entry.line;
        const auto comma = displayNameComma(line);
        const View<Ch> attributes = comma == View<Ch>::npos ? line : line.substr(0, comma);
        const View<Ch> displayName =
            comma == View<Ch>::npos ? View<Ch>() : trimmed(line.substr(comma + 1));
        // Headers are applied in this order: option lines (already read), then line attributes,
        // then the "|" part, so for User-Agent and Referer the later source wins. Example:
        // #EXTVLCOPT:http-user-agent=A with an address ending "|User-Agent=B" keeps B.
        lineOptions(attributes);

        // "address|User-Agent=...&Referer=..." carries the options in the address.
        const auto pipe = address.find(Ch('|'));
        if (pipe != View<Ch>::npos) {
            const View<Ch> tail = address.substr(pipe + 1);
            address = trimmed(address.substr(0, pipe));
            setOption(setHeaderList(m_entry.options, toQString(tail)));
        }
        // No address, or a stream the engine cannot fetch: nothing to list.
        if (address.empty() || !playableAddress(address)) {
            ++m_stats.ignored;
            return;
        }

        View<Ch> name;
        View<Ch> logo;
        View<Ch> group;
        // tvg-name when present and non-empty, else the display name, which may itself be empty.
        if (!attribute(attributes, W::name.view(), name) || name.empty())
            name = displayName;
        attribute(attributes, W::logo.view(), logo);
        // Group falls back from group-title to #EXTGRP to "Uncategorized".
        if (!attribute(attributes, W::group.view(), group) || group.empty())
            group = m_entry.group.empty() ? W::uncategorized.view() : m_entry.group;

        const qsizetype position = m_entry.position;
        // 24 bytes hold any 64-bit value in decimal with sign and NUL; position 42 becomes the id
        // "42".
        char digits[24];
        const auto n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(position));
        const QString id = m_pack.add(QByteArrayView(digits, n));
        // Tested in this order and case-sensitively: "/movie", "vod" or "=movie" anywhere makes a
        // movie even when "/series/" is also present; otherwise "/series/" makes an episode;
        // everything else is a live channel.
        if (contains(address, W::movie.view()) || contains(address, W::vod.view())
            || contains(address, W::eqMovie.view())) {
            movie(id, name, logo, group, address);
        } else if (contains(address, W::series.view())) {
            // Series and channels keep the group only up to its first comma ("Sports,News" becomes
            // "Sports"); movies keep the whole group.
            episode(id, name, logo, upToComma(group), address);
        } else {
            View<Ch> guideId;
            attribute(attributes, W::tvgId.view(), guideId);
            channel(id, name, logo, upToComma(group), address, guideId);
        }
    }

    // Categories are keyed by their decoded id: two group names that differ
    // only in bytes that are not UTF-8 are one category. Views into the text
    // spare the decoding of a group already met; consecutive entries mostly
    // share their group, so the last one is checked first.
    struct Section {
        // byText maps group bytes to the category id; byId maps decoded ids to the one shared id
        // string; lastGroup and lastId remember the previous lookup.
        std::unordered_map<View<Ch>, QString, ViewHash> byText;
        QHash<QString, QString> byId;
        View<Ch> lastGroup;
        const QString *lastId = nullptr;
    };

    // Two group texts that decode to the same QString (for example differing only in invalid
    // UTF-8) find the same id through byId, so no second category is made. lastId points into an
    // unordered_map node, which stays valid when the map rehashes.
    static const QString &category(Section &section, CategoryList &list, View<Ch> group)
    {
        if (section.lastId && section.lastGroup == group)
            return *section.lastId;
        auto it = section.byText.find(group);
        if (it == section.byText.end()) {
            QString id = toQString(group);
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

    // Episodes of one series usually repeat the series' picture.
    const QString &logoText(View<Ch> logo)
    {
        // Compares view contents, not addresses, so the same picture text at another place in the
        // list still reuses the packed string.
        if (!m_lastLogoSet || m_lastLogoView != logo) {
            m_lastLogo = packed(logo);
            m_lastLogoView = logo;
            m_lastLogoSet = true;
        }
        return m_lastLogo;
    }

    void movie(const QString &id, View<Ch> name, View<Ch> logo, View<Ch> group, View<Ch> address)
    {
        const QString &categoryId = category(m_movies, m_out.movieCategories, group);
        ContentPtr record = ContentModel::fromJson(EntryMap{
            {"id", txt(id)},
            {"category_id", txt(categoryId)},
            {"title", txt(packed(name))},
            {"icon", txt(logoText(logo))},
            {"m3u_url", txt(packed(address))},
            {"liked", flag(m_marks.favoriteMovies.contains(id))},
            {"watched", flag(m_marks.watchedMovies.contains(id))},
        });
        record->streamOptions = sharedOptions();
        m_out.movies.append(std::move(record));
    }

    void channel(const QString &id, View<Ch> name, View<Ch> logo, View<Ch> group,
                 View<Ch> address, View<Ch> guideId)
    {
        const QString &categoryId = category(m_channels, m_out.channelCategories, group);
        ChannelPtr record = ChannelModel::fromJson(EntryMap{
            {"stream_id", txt(id)},
            {"name", txt(packed(name))},
            {"stream_icon", txt(logoText(logo))},
            {"category_id", txt(categoryId)},
            {"m3u_url", txt(packed(address))},
            {"liked", flag(m_marks.favoriteChannels.contains(id))},
            {"watched", flag(m_marks.watchedChannels.contains(id))},
        });
        // epgChannelId is set only for a non-empty tvg-id; M3uGuide then falls back to the
        // channel's title.
        if (!guideId.empty())
            record->epgChannelId = packed(guideId);
        record->streamOptions = sharedOptions();
        m_out.channels.append(std::move(record));
    }

    void episode(const QString &id, View<Ch> nameView, View<Ch> logo, View<Ch> group,
                 View<Ch> address)
    {
        const QString name = packed(nameView);
        // The season tag: a capital S and two digits, anywhere in the name.
        qsizetype tag = -1;
        // Example "Show Name S01 E02": the tag is at 10, the series title is "Show Name "
        // (trailing space kept), its id "ShowName", the season 1 with text "1", and for id "42"
        // the episode key is "ShowName-42". Only the first capital S followed by two digits
        // counts.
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
        // Within a run a season record is made whenever the season number changes: S01, S01, S02,
        // S01 give seasons 1, 2, 1.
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
            {"m3u_url", txt(packed(address))},
            {"liked", flag(m_marks.favoriteEpisods.contains(episodeKey))},
            {"watched", flag(m_marks.watchedEpisods.contains(episodeKey))},
        });
        episodeRecord->streamOptions = sharedOptions();

        // Series are runs of consecutive episodes with the same series id.
        if (newSeries) {
            // The seasons and episodes gathered so far belong to the previous series, so they are
            // handed to it before the new series is appended.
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

    // The texts the records keep are packed (see TextPack).
    QString packed(View<Ch> v)
    {
        if constexpr (sizeof(Ch) == 1)
            return m_pack.add(QByteArrayView(v.data(), qsizetype(v.size())));
        else
            return m_pack.add(QStringView(v.data(), qsizetype(v.size())));
    }

    // Season numbers are few (0 to 99): one shared text each.
    const QString &seasonText(int value)
    {
        // Two digits keep the value within 0 to 99, the size of m_seasonTexts.
        QString &text = m_seasonTexts[value];
        if (text.isNull())
            text = QString::number(value);
        return text;
    }

    // m_marks must outlive the Parser; m_lastLogoView and the section views point into the text
    // being read.
    const CatalogueMarks &m_marks;
    TextPack m_pack;
    M3uParseStats m_stats;
    Catalogue m_out;
    Entry m_entry;
    Section m_movies;
    Section m_seriesSection;
    Section m_channels;
    QString m_lastLogo;
    View<Ch> m_lastLogoView;
    bool m_lastLogoSet = false;
    StreamOptionsPtr m_lastOptions;
    QString m_seasonTexts[100];
    SeasonList m_seasons;
    EpisodList m_episodes;
};

// Appends the categories of `more` that `list` does not have yet, in order:
// the order in which a single pass would have met them.
void mergeCategories(CategoryList &list, const CategoryList &more)
{
    // Matched by id, keeping list's order and then more's new categories in their order.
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
    // Example: the head's last series has seasons [1, 2] and the tail's first series, with the
    // same id, has [2, 3]; the result is [1, 2, 3] with the episodes concatenated, as one pass
    // would have built it. Only the tail's first season can repeat the head's last, so only index
    // 0 is checked.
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
View<Ch> withoutByteOrderMark(View<Ch> text);

template <>
View<char> withoutByteOrderMark(View<char> text)
{
    // The UTF-8 mark is three bytes, the UTF-16 one a single unit U+FEFF.
    return text.substr(0, 3) == std::string_view("\xEF\xBB\xBF") ? text.substr(3) : text;
}

template <>
View<char16_t> withoutByteOrderMark(View<char16_t> text)
{
    return !text.empty() && text.front() == u'\xFEFF' ? text.substr(1) : text;
}

template <typename Ch>
Catalogue parse(View<Ch> text, const CatalogueMarks &marks, const VirtualTitles &titles,
                M3uParseStats *stats, const M3uDiagnostic &diagnostic)
{
    text = withoutByteOrderMark(text);
    Parser<Ch> first(marks);
    // Built even when the text is not split, so the statistics merge below can add its zero counts
    // unconditionally.
    Parser<Ch> second(marks);
    std::size_t cut = View<Ch>::npos;
    // No split unless more than one hardware thread is reported; hardware_concurrency() gives 0
    // when unknown, which also means no split.
    if (text.size() > splitAbove.load() && std::thread::hardware_concurrency() > 1)
        cut = nextEntryTag(text, text.size() / 2);

    if (cut == View<Ch>::npos) {
        first.run(text, 0);
    } else {
        qsizetype before = 0;
        const View<Ch> head = text.substr(0, cut);
        // The number of entry tags in the head becomes the first position of the second half, so
        // its ids continue from the head's.
        for (auto at = nextEntryTag(head, 0); at != View<Ch>::npos; at = nextEntryTag(head, at + 1))
            ++before;
        std::exception_ptr failure;
        std::thread helper([&] {
            try {
                second.run(text.substr(cut), before);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // A joinable std::thread must be joined before the stack unwinds past it, or
        // std::terminate is called, so the helper is joined before rethrowing.
        try {
            first.run(head, 0);
        } catch (...) {
            helper.join();
            throw;
        }
        helper.join();
        // The helper's exception is rethrown only after the join and after the head finished
        // without one.
        if (failure)
            std::rethrow_exception(failure);
        mergeInto(first.result(), second.result());
    }

    Catalogue out = std::move(first.result());
    out.movies.squeeze();
    out.series.squeeze();
    out.channels.squeeze();
    M3uParseStats total = first.stats();
    const M3uParseStats &more = second.stats();
    total.entries += more.entries;
    total.skipped += more.skipped;
    total.ignored += more.ignored;
    total.episodes += more.episodes;
    for (const QString &url : more.guideUrls)
        if (!total.guideUrls.contains(url))
            total.guideUrls.append(url);
    // Channels, movies and series are counted from the merged result, since a series joined across
    // the cut would be counted twice if the halves were added.
    total.channels = out.channels.size();
    total.movies = out.movies.size();
    total.series = out.series.size();
    if (stats)
        *stats = total;
    // The head's messages come before the second half's, with one shared cap of
    // kM3uDiagnosticLines, so positions arrive in ascending order as in a single pass.
    if (diagnostic) {
        qsizetype reported = 0;
        for (const auto *list : {&first.diagnostics, &second.diagnostics})
            for (const auto &[position, why] : *list)
                if (reported++ < kM3uDiagnosticLines)
                    diagnostic(position, why);
    }

    // Added after the merge so each virtual category appears once.
    addVirtualCategories(out.movieCategories, VirtualCategory::continueWatching, titles.movieFirst,
                         titles);
    addVirtualCategories(out.seriesCategories, VirtualCategory::recent, titles.seriesFirst, titles);
    addVirtualCategories(out.channelCategories, VirtualCategory::recent, titles.liveFirst, titles);
    return out;
}

} // namespace

// Example: a value of 0 splits every non-empty text that has a line-starting entry tag past its
// middle, given more than one hardware thread.
void setM3uSplitThreshold(std::size_t units)
{
    splitAbove = units;
}

// Example: position 7 with "the entry has no address line" gives "parsing m3u error 7, the entry
// has no address line".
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
    // The bytes are viewed, not copied; the records keep packed copies of the texts they use.
    return parse<char>(View<char>(utf8.data(), std::size_t(utf8.size())), marks, titles, stats,
                       diagnostic);
}

Catalogue parseM3uText(QStringView text, const CatalogueMarks &marks,
                       const VirtualTitles &titles, M3uParseStats *stats,
                       const M3uDiagnostic &diagnostic)
{
    // The QString's UTF-16 units are read in place as char16_t.
    return parse<char16_t>(View<char16_t>(text.utf16(), std::size_t(text.size())), marks, titles,
                           stats, diagnostic);
}
