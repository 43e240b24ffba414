#pragma once

#include <QString>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The scanner's vocabulary: views into the playlist's bytes (or UTF-16
// units), the tags and attribute names it looks for, and the line and
// attribute readers. Nothing here copies the text.

namespace m3u {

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
    constexpr operator View<Ch>() const { return view(); }
};

template <typename Ch, std::size_t N>
constexpr Lit<Ch, N> lit(const char (&s)[N])
{
    return Lit<Ch, N>(s);
}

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
    static constexpr auto tvgChno = lit<Ch>("tvg-chno");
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

// The first `needle` in `hay` from `from` on: memchr to each place its
// first character is, the rest compared in line (an address has many near
// misses, "/" or "h" followed by something else, each a call to memcmp in
// the standard find).
template <typename Ch>
std::size_t findText(View<Ch> hay, View<Ch> needle, std::size_t from = 0)
{
    if constexpr (sizeof(Ch) == 1) {
        if (needle.empty() || from + needle.size() > hay.size())
            return needle.empty() && from <= hay.size() ? from : View<Ch>::npos;
        const Ch *at = hay.data() + from;
        const Ch *last = hay.data() + hay.size() - needle.size();
        while (at <= last) {
            at = static_cast<const Ch *>(std::memchr(at, needle[0], std::size_t(last - at) + 1));
            if (!at)
                break;
            std::size_t i = 1;
            while (i < needle.size() && at[i] == needle[i])
                ++i;
            if (i == needle.size())
                return std::size_t(at - hay.data());
            ++at;
        }
        return View<Ch>::npos;
    } else {
        return hay.find(needle, from);
    }
}

template <typename Ch>
bool contains(View<Ch> hay, View<Ch> needle)
{
    return findText(hay, needle) != View<Ch>::npos;
}

template <typename Ch>
bool startsWith(View<Ch> text, View<Ch> prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

template <typename Ch>
bool blank(Ch c)
{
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
        if (c >= Ch('A') && c <= Ch('Z'))
            c = Ch(c - Ch('A') + Ch('a'));
        if (c != Ch(lower[i]))
            return false;
    }
    return true;
}

// The first `a` or `b` in `text` from `from` on, or npos: one pass where
// two searches would read the text twice.
template <typename Ch>
std::size_t findEither(View<Ch> text, std::size_t from, Ch a, Ch b)
{
    const Ch *p = text.data() + from;
    const Ch *const end = text.data() + text.size();
#ifdef __SSE2__
    if constexpr (sizeof(Ch) == 1) {
        const __m128i wantA = _mm_set1_epi8(a);
        const __m128i wantB = _mm_set1_epi8(b);
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const int hits = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(v, wantA), _mm_cmpeq_epi8(v, wantB)));
            if (hits)
                return std::size_t(p - text.data()) + std::size_t(__builtin_ctz(unsigned(hits)));
        }
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b)
            return std::size_t(p - text.data());
    return View<Ch>::npos;
}

// The line that starts at `pos` without its break, and `pos` moved past it.
// LF, CR LF and a CR alone each end a line.
template <typename Ch>
View<Ch> nextLine(View<Ch> text, std::size_t &pos)
{
    const std::size_t start = pos;
    const std::size_t end = findEither(text, start, Ch('\n'), Ch('\r'));
    if (end == View<Ch>::npos) {
        pos = text.size() + 1;
        return text.substr(start);
    }
    const bool crLf = text[end] == Ch('\r') && end + 1 < text.size() && text[end + 1] == Ch('\n');
    pos = end + (crLf ? 2 : 1);
    return text.substr(start, end - start);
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
    const View<Ch> tag = Words<Ch>::extinf;
    for (auto at = findText(text, tag, from); at != View<Ch>::npos; at = findText(text, tag, at + 1))
        if (startsLine(text, at))
            return at;
    return View<Ch>::npos;
}

// The quoted value of attribute `key` (key="value"), the first whose key is
// not the tail of a longer name; nothing when absent or unterminated.
template <typename Ch>
bool attribute(View<Ch> line, View<Ch> key, View<Ch> &out)
{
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

// What the reader takes from an #EXTINF line, read in one pass over its
// quotes: the display name after the first comma outside double quotes and,
// before it, the attributes below, each found as `attribute` finds it.
template <typename Ch>
class EntryLine {
public:
    enum Key {
        Name, Logo, Group, TvgId, TvgChno, HttpUserAgent, UserAgent, HttpReferrer, HttpReferer,
        // Catch-up and guide shift; their names are matched in any case.
        Catchup, CatchupType, CatchupSource, CatchupDays, CatchupCorrection, Timeshift, TvgRec,
        TvgShift, Keys
    };

    explicit EntryLine(View<Ch> line)
    {
        std::size_t comma = View<Ch>::npos;
        bool quoted = false;
        for (std::size_t pos = 0;;) {
            // Outside quotes the first comma ends the attributes.
            const auto quote = quoted ? line.find(Ch('"'), pos)
                                      : findEither(line, pos, Ch('"'), Ch(','));
            if (quote == View<Ch>::npos)
                break;
            if (line[quote] == Ch(',')) {
                comma = quote;
                break;
            }
            if (quote > 0 && line[quote - 1] == Ch('='))
                candidate(line, quote);
            quoted = !quoted;
            pos = quote + 1;
        }
        if (comma == View<Ch>::npos)
            return;
        m_displayName = trimmed(line.substr(comma + 1));
        // A value that would run past the comma is unterminated there.
        for (View<Ch> &value : m_values)
            if (value.data() && value.data() + value.size() > line.data() + comma)
                value = View<Ch>();
    }

    bool has(Key key) const { return m_values[key].data() != nullptr; }
    // Whether any key from `first` to `last` was met.
    bool anyOf(Key first, Key last) const
    {
        return (m_met >> first) & ((2u << (last - first)) - 1);
    }
    View<Ch> value(Key key) const { return m_values[key]; }
    // The first of two keys that is present.
    View<Ch> either(Key first, Key second) const
    {
        return has(first) ? value(first) : value(second);
    }
    View<Ch> displayName() const { return m_displayName; }

private:
    // key="value" with the quote at `quote`; the key runs back to a blank,
    // a quote, a colon or a comma.
    void candidate(View<Ch> line, std::size_t quote)
    {
        const std::size_t eq = quote - 1;
        std::size_t start = eq;
        while (start > 0) {
            const Ch before = line[start - 1];
            if (blank(before) || before == Ch('"') || before == Ch(':') || before == Ch(','))
                break;
            --start;
        }
        const int key = keyOf(line.substr(start, eq - start));
        if (key < 0 || (m_met & (1u << key)))
            return;
        m_met |= 1u << key;
        // Unterminated: absent.
        const auto end = line.find(Ch('"'), quote + 1);
        if (end != View<Ch>::npos)
            m_values[key] = line.substr(quote + 1, end - quote - 1);
    }

    static int keyOf(View<Ch> key)
    {
        using W = Words<Ch>;
        switch (key.size()) {
        case 6: return key == W::tvgId.view() ? TvgId : -1;
        case 7: return equalsLower(key, "catchup") ? Catchup : equalsLower(key, "tvg-rec") ? TvgRec : -1;
        case 8:
            return key == W::name.view()      ? Name
                   : key == W::logo.view()    ? Logo
                   : key == W::tvgChno.view() ? TvgChno
                                              : -1;
        case 9:
            return equalsLower(key, "timeshift") ? Timeshift
                   : equalsLower(key, "tvg-shift") ? TvgShift : -1;
        case 10: return key == W::userAgent.view() ? UserAgent : -1;
        case 11: return key == W::group.view() ? Group : -1;
        case 12:
            return key == W::httpReferer.view() ? HttpReferer
                   : equalsLower(key, "catchup-type") ? CatchupType
                   : equalsLower(key, "catchup-days") ? CatchupDays : -1;
        case 13: return key == W::httpReferrer.view() ? HttpReferrer : -1;
        case 14: return equalsLower(key, "catchup-source") ? CatchupSource : -1;
        case 15: return key == W::httpUserAgent.view() ? HttpUserAgent : -1;
        case 18: return equalsLower(key, "catchup-correction") ? CatchupCorrection : -1;
        default: return -1;
        }
    }

    View<Ch> m_values[Keys]; // data() null: absent
    unsigned m_met = 0;      // keys whose first occurrence was seen
    View<Ch> m_displayName;
};

// "#TAG:key=value": true when the line has the tag and a "=", with the key
// and the value trimmed.
template <typename Ch>
bool taggedPair(View<Ch> line, View<Ch> tag, View<Ch> &key, View<Ch> &value)
{
    if (!startsWith(line, tag))
        return false;
    const View<Ch> rest = line.substr(tag.size());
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

struct ViewHash {
    std::size_t operator()(View<char> v) const noexcept { return std::hash<View<char>>()(v); }
    std::size_t operator()(View<char16_t> v) const noexcept
    {
        return std::hash<View<char16_t>>()(v);
    }
};

} // namespace m3u
