/*
 * Parses a provider's list answers (categories, movies, series or live channels), given as UTF-8
 * bytes or UTF-16 text, into records, one element at a time. forEachElement walks the outer array
 * with a light scanner, and valueEnd finds where each element ends. Each element is copied into a
 * padded ElementBuffer and parsed alone by simdjson, with lenientCopy as a second try. The record
 * is built through a LooseMap view (CategoryMap, ContentMap or ChannelMap) that maps the record's
 * keys onto the provider's, fills defaults and adds the user's marks from a shared Context. A
 * broken element is skipped and noted; a broken outer list discards the whole result.
 */
#include "repositories/content/xtream/xtream_lists.h"

#include <QStringEncoder>

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "models/json_value_simdjson.h"
#include "models/text_pack.h"

namespace {

// Thrown only for faults of the outer list; parse catches it apart from element errors.
class ListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Short texts that repeat across a list (category ids, ratings, extensions)
// become one shared string each.
class Interner {
public:
    // The transparent Hash and std::equal_to<> let find take a string_view without building a
    // std::string. The returned reference stays valid while the interner lives, since
    // unordered_map keeps element addresses across rehashing.
    const QString &get(std::string_view utf8)
    {
        auto it = m_map.find(utf8);
        if (it == m_map.end())
            it = m_map.emplace(std::string(utf8),
                               QString::fromUtf8(utf8.data(), qsizetype(utf8.size())))
                     .first;
        return it->second;
    }
    const QString &get(const QString &text)
    {
        // Goes through UTF-8, so a text and the same bytes read from JSON share one entry.
        const QByteArray utf8 = text.toUtf8();
        return get(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const noexcept
        {
            return std::hash<std::string_view>()(v);
        }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_map;
};

LooseValue field(simdjson::dom::object object, const char *key)
{
    simdjson::dom::element element;
    // An absent key gives a default LooseValue, which callers test with isAbsentOrNull.
    if (object.at_key(key).get(element) != simdjson::SUCCESS)
        return {};
    return looseValue(element);
}

// A value that arrives as text is shared through the interner; any other kind
// goes on as it is, so the record's own rules judge it.
LooseValue interned(Interner &interner, simdjson::dom::object object, const char *key)
{
    simdjson::dom::element element;
    if (object.at_key(key).get(element) != simdjson::SUCCESS)
        return {};
    std::string_view text;
    // Only strings are interned; a number under the same key is returned as parsed.
    if (element.get_string().get(text) == simdjson::SUCCESS)
        return LooseValue::text(interner.get(text));
    return looseValue(element);
}

// A number where a text is expected reads as its text form; other kinds go
// on as they are, for the record's own rules to judge.
LooseValue textual(LooseValue v)
{
    // Booleans, objects and absent values pass through unchanged.
    if (v.kind() == LooseValue::Kind::Int || v.kind() == LooseValue::Kind::Double)
        return LooseValue::text(v.textForm());
    return v;
}

// The text form of an element value, with `absent` for absent or null.
QString textFormOr(simdjson::dom::object object, const char *key, const QString &absent)
{
    // For example, "rating_5based": 3.5 gives its text form, while null or a missing key gives
    // `absent`.
    const LooseValue v = field(object, key);
    return v.isAbsentOrNull() ? absent : v.textForm();
}

// Shared default texts, so every record missing a field refers to one implicitly shared string.
const QString kNull = QStringLiteral("null");
const QString kEmpty = QStringLiteral("");
const QString kZero = QStringLiteral("0");
const QString kUnknown = QStringLiteral("Unknown");
const QString kMp4 = QStringLiteral("mp4");

// One per parse call, shared by every element's map. The maps only read marks, progress is filled
// for movie lists only, and interner and pack gather texts reused across records. The maps hold a
// reference, so they must not outlive it.
struct Context {
    const CatalogueMarks &marks;
    QHash<QString, double> progress;
    Interner interner;
    TextPack pack;
};

class CategoryMap final : public LooseMap {
public:
    CategoryMap(simdjson::dom::object o, Context &) : m_o(o) {}
    LooseValue value(QLatin1String key) const override
    {
        // Category ids always become text, whatever kind category_id arrives as.
        if (key == QLatin1String("id"))
            return LooseValue::text(field(m_o, "category_id").textForm());
        if (key == QLatin1String("title")) {
            const LooseValue v = field(m_o, "category_name");
            // A missing or null name becomes "Unknown"; a numeric name becomes its text.
            return v.isAbsentOrNull() ? LooseValue::text(kUnknown) : textual(v);
        }
        return {};
    }

private:
    simdjson::dom::object m_o;
};

// Movies and series share one shape; only the provider's key names differ.
struct ContentKeys {
    // Provider key names for the fields whose names differ; movie also selects which mark sets and
    // whether progress applies.
    const char *id, *icon, *added, *trailer;
    bool movie;
};
constexpr ContentKeys kMovieKeys{"stream_id", "stream_icon", "added", "trailer", true};
constexpr ContentKeys kSeriesKeys{"series_id", "cover", "last_modified", "youtube_trailer", false};

class ContentMap final : public LooseMap {
public:
    // The id is read once here because id, liked, watched and progress all need it.
    ContentMap(simdjson::dom::object o, Context &c, const ContentKeys &k)
        : m_o(o), m_c(c), m_k(k), m_id(field(o, k.id).textForm())
    {
    }
    // Each key is answered on demand from the JSON object; a key this map does not know gives an
    // absent value.
    LooseValue value(QLatin1String key) const override
    {
        const auto &marks = m_c.marks;
        if (key == QLatin1String("id"))
            return LooseValue::text(m_id);
        if (key == QLatin1String("category_id")) {
            const LooseValue v = interned(m_c.interner, m_o, "category_id");
            if (v.isAbsentOrNull())
                return LooseValue::text(kEmpty);
            // A numeric category id becomes its interned text form, so it shares a string with the
            // same id sent as text.
            return v.isString() ? v : LooseValue::text(m_c.interner.get(v.textForm()));
        }
        if (key == QLatin1String("title")) {
            const LooseValue v = field(m_o, "name");
            return v.isAbsentOrNull() ? LooseValue::text(kUnknown) : textual(v);
        }
        if (key == QLatin1String("icon"))
            return textual(field(m_o, m_k.icon));
        if (key == QLatin1String("rating")) {
            const LooseValue v = interned(m_c.interner, m_o, "rating");
            // A missing or null rating reads as "0"; a numeric rating becomes its interned text.
            if (v.isAbsentOrNull())
                return LooseValue::text(kZero);
            return v.isString() ? v : LooseValue::text(m_c.interner.get(v.textForm()));
        }
        if (key == QLatin1String("rating5"))
            return LooseValue::text(textFormOr(m_o, "rating_5based", kZero));
        if (key == QLatin1String("extension")) {
            const LooseValue v = interned(m_c.interner, m_o, "container_extension");
            // A missing or null extension reads as "mp4".
            return v.isAbsentOrNull() ? LooseValue::text(kMp4) : textual(v);
        }
        if (key == QLatin1String("added"))
            return LooseValue::text(textFormOr(m_o, m_k.added, kZero));
        if (key == QLatin1String("trailer")) {
            const LooseValue v = field(m_o, m_k.trailer);
            return v.isAbsentOrNull() ? LooseValue::text(kEmpty) : textual(v);
        }
        if (key == QLatin1String("tmdb"))
            return LooseValue::text(textFormOr(m_o, "tmdb", kEmpty));
        if (key == QLatin1String("liked"))
            return LooseValue::boolean(
                (m_k.movie ? marks.favoriteMovies : marks.favoriteSeries).contains(m_id));
        if (key == QLatin1String("watched"))
            return LooseValue::boolean(
                (m_k.movie ? marks.watchedMovies : marks.watchedSeries).contains(m_id));
        if (key == QLatin1String("progress"))
            return LooseValue::real(m_k.movie ? m_c.progress.value(m_id, 0.0) : 0.0);
        return {};
    }

private:
    simdjson::dom::object m_o;
    Context &m_c;
    const ContentKeys &m_k;
    QString m_id;
};

// A live element goes to the record as it is, with the marks added.
class ChannelMap final : public LooseMap {
public:
    // m_base exposes the whole element; this map only adds the marks and forces text on a few
    // keys.
    ChannelMap(simdjson::dom::object o, Context &c) : m_o(o), m_c(c), m_base(o)
    {
        m_id = field(o, "stream_id").textForm();
    }
    LooseValue value(QLatin1String key) const override
    {
        if (key == QLatin1String("liked"))
            return LooseValue::boolean(m_c.marks.favoriteChannels.contains(m_id));
        if (key == QLatin1String("watched"))
            return LooseValue::boolean(m_c.marks.watchedChannels.contains(m_id));
        if (key == QLatin1String("category_id"))
            return textual(interned(m_c.interner, m_o, "category_id"));
        if (key == QLatin1String("container_extension"))
            return textual(interned(m_c.interner, m_o, "container_extension"));
        if (key == QLatin1String("name") || key == QLatin1String("stream_icon")
            || key == QLatin1String("added") || key == QLatin1String("stream_type")
            || key == QLatin1String("m3u_url"))
            return textual(m_base.value(key));
        // Every other key comes straight from the element.
        return m_base.value(key);
    }

private:
    simdjson::dom::object m_o;
    Context &m_c;
    SimdjsonLooseMap m_base;
    QString m_id;
};

template <typename Ch>
bool isSpace(Ch c)
{
    // The four JSON whitespace characters.
    return c == Ch(' ') || c == Ch('\n') || c == Ch('\r') || c == Ch('\t');
}

// Finds where the JSON value starting at `i` ends. Only strings and nesting
// are tracked; the element's own parse checks everything else.
template <typename Ch>
std::size_t valueEnd(const Ch *s, std::size_t n, std::size_t i)
{
    // Returns the index just past the closing quote; a backslash skips the next character, so an
    // escaped quote does not end the text.
    if (s[i] == Ch('"')) {
        for (++i; i < n; ++i) {
            if (s[i] == Ch('\\'))
                ++i;
            else if (s[i] == Ch('"'))
                return i + 1;
        }
        throw ListError("unterminated text");
    }
    // Braces and brackets are counted together, so "}" can close "["; the element's own parse
    // rejects such text later. Strings are skipped, so brackets inside them do not count.
    if (s[i] == Ch('{') || s[i] == Ch('[')) {
        int depth = 0;
        for (; i < n; ++i) {
            const Ch c = s[i];
            if (c == Ch('"')) {
                for (++i; i < n && s[i] != Ch('"'); ++i)
                    if (s[i] == Ch('\\'))
                        ++i;
                if (i >= n)
                    break;
            } else if (c == Ch('{') || c == Ch('[')) {
                ++depth;
            } else if (c == Ch('}') || c == Ch(']')) {
                if (--depth == 0)
                    return i + 1;
            }
        }
        throw ListError("unterminated list or object");
    }
    // A bare value runs up to whitespace, a comma or a closing bracket; in "[12, 3]" from index 1
    // it returns 3. Starting at "," or "]" returns i unchanged, which forEachElement treats as a
    // missing element.
    while (i < n && !isSpace(s[i]) && s[i] != Ch(',') && s[i] != Ch(']') && s[i] != Ch('}'))
        ++i;
    return i;
}

class ElementBuffer {
public:
    // Copies (or encodes) one element into a buffer with the padding the
    // parser reads past the end.
    std::string_view load(const char *s, std::size_t n)
    {
        // The buffer only grows and is reused for every element.
        reserve(n);
        std::memcpy(m_buf.data(), s, n);
        return {m_buf.data(), n};
    }
    std::string_view load(const char16_t *s, std::size_t n)
    {
        // Three bytes per UTF-16 unit covers the worst case: a single unit encodes to at most 3
        // bytes, and a surrogate pair of two units to 4.
        reserve(n * 3);
        char *end = m_encoder.appendToBuffer(
            m_buf.data(), QStringView(s, qsizetype(n)));
        return {m_buf.data(), std::size_t(end - m_buf.data())};
    }

private:
    void reserve(std::size_t n)
    {
        // simdjson reads up to SIMDJSON_PADDING bytes past the end, and parse asks it not to copy,
        // so the buffer must be that much longer than the element.
        if (m_buf.size() < n + simdjson::SIMDJSON_PADDING)
            m_buf.resize(n + simdjson::SIMDJSON_PADDING);
    }
    std::vector<char> m_buf;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
};

// What many providers send and their own clients read, though strict JSON
// refuses it: control characters (a TAB) raw inside texts, and bytes that are
// not UTF-8. The element's text again with those made readable: the bytes
// replaced by U+FFFD, the characters escaped.
std::string lenientCopy(std::string_view element)
{
    std::string utf8;
    // Valid UTF-8 is copied as it is; otherwise a round trip through QString replaces each bad
    // sequence with U+FFFD.
    if (simdjson::validate_utf8(element.data(), element.size())) {
        utf8.assign(element);
    } else {
        const QByteArray fixed = QString::fromUtf8(element.data(), qsizetype(element.size())).toUtf8();
        utf8.assign(fixed.constData(), std::size_t(fixed.size()));
    }
    std::string out;
    out.reserve(utf8.size() + 16);
    bool inText = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // An escape pair is copied whole, so an escaped quote does not toggle inText and an
        // escaped backslash does not escape the character after it.
        if (inText && c == '\\' && i + 1 < utf8.size()) {
            out += utf8[i];
            out += utf8[++i];
            continue;
        }
        if (c == '"')
            inText = !inText;
        if (inText && c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
            continue;
        }
        out += char(c);
    }
    return out;
}

// Walks the outer list of an answer: a byte order mark in front, "[", the
// elements apart by commas, "]" and nothing after it but blanks. Each
// element's text (from `start`, `length` characters) goes to `element`.
// Throws ListError where the list itself is malformed.
template <typename Ch, typename OnElement>
void forEachElement(const Ch *s, std::size_t n, OnElement &&element)
{
    std::size_t i = 0;
    auto skip = [&] {
        while (i < n && isSpace(s[i]))
            ++i;
    };
    if constexpr (sizeof(Ch) == 1) {
        // The UTF-8 byte order mark is three bytes; in UTF-16 it is the single unit U+FEFF.
        if (n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0)
            i = 3;
    } else {
        if (n >= 1 && s[0] == Ch(0xFEFF))
            i = 1;
    }
    skip();
    if (i >= n || s[i] != Ch('['))
        throw ListError("the answer is not a list");
    ++i;
    skip();
    bool first = true;
    while (true) {
        if (i >= n)
            throw ListError("the list is not closed");
        // An empty list is accepted only right after "["; "[1,]" fails because valueEnd finds no
        // element after the comma.
        if (s[i] == Ch(']') && first) {
            ++i;
            break;
        }
        const std::size_t start = i;
        i = valueEnd(s, n, i);
        // No element at all (",]" or ",,") is the list's own fault.
        if (i == start)
            throw ListError("the list is malformed");
        // start and length count characters of s: bytes for char, UTF-16 units for char16_t.
        element(start, i - start);
        first = false;
        skip();
        if (i < n && s[i] == Ch(',')) {
            ++i;
            skip();
            continue;
        }
        if (i < n && s[i] == Ch(']')) {
            ++i;
            break;
        }
        throw ListError("the list is malformed");
    }
    skip();
    // Only whitespace may follow the closing bracket; anything else fails the whole list.
    if (i != n)
        throw ListError("text after the end of the list");
}

// Builds the record of one list element and adds it to `result`. Throws
// (ModelError and the like) when the element is not a record of the list's
// kind; the caller skips it.
void addRecord(XtreamList which, simdjson::dom::element element, Context &context,
               XtreamListResult &result)
{
    simdjson::dom::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS)
        throw ModelError("a list element is not an object");
    switch (which) {
    case XtreamList::movieCategories:
    case XtreamList::seriesCategories:
    case XtreamList::channelCategories:
        // All three category lists share one map, since their category keys are the same.
        result.categories.append(CategoryModel::fromJson(CategoryMap(object, context)));
        break;
    case XtreamList::movies:
    case XtreamList::series: {
        ContentPtr record = ContentModel::fromJson(
            ContentMap(object, context, which == XtreamList::movies ? kMovieKeys : kSeriesKeys),
            context.pack);
        record->packTexts(context.pack);
        result.contents.append(std::move(record));
        break;
    }
    case XtreamList::channels: {
        ChannelPtr record = ChannelModel::fromJson(ChannelMap(object, context), context.pack);
        record->packTexts(context.pack);
        result.channels.append(std::move(record));
        break;
    }
    }
}

// The categories the program adds in front of a category list.
void addVirtualCategoriesOf(XtreamList which, XtreamListResult &result, const VirtualTitles &titles)
{
    // Only category lists get virtual categories: movies start with continue watching, series and
    // live with recent; other lists are left as they are.
    switch (which) {
    case XtreamList::movieCategories:
        addVirtualCategories(result.categories, VirtualCategory::continueWatching,
                             titles.movieFirst, titles);
        break;
    case XtreamList::seriesCategories:
        addVirtualCategories(result.categories, VirtualCategory::recent, titles.seriesFirst,
                             titles);
        break;
    case XtreamList::channelCategories:
        addVirtualCategories(result.categories, VirtualCategory::recent, titles.liveFirst,
                             titles);
        break;
    default:
        break;
    }
}

template <typename Ch>
XtreamListResult parse(XtreamList which, const Ch *s, std::size_t n,
                       const CatalogueMarks &marks, const VirtualTitles &titles)
{
    XtreamListResult result;
    Context context{marks, {}, {}, {}};
    // progress stays empty except for movie lists, the only kind whose maps read it.
    if (which == XtreamList::movies)
        context.progress = CatalogueMarks::indexProgress(marks.continueMovies);
    simdjson::dom::parser parser;
    // One parser and one buffer serve every element, so their memory is reused across a large
    // list.
    ElementBuffer buffer;

    try {
        forEachElement(s, n, [&](std::size_t start, std::size_t length) {
            const std::string_view bytes = buffer.load(s + start, length);
            simdjson::dom::element element;
            // The first try parses from the padded buffer without copying; only on failure is a
            // lenient copy made, and it is parsed with copying because a std::string has no
            // padding.
            auto error = parser.parse(bytes.data(), bytes.size(), false).get(element);
            if (error != simdjson::SUCCESS) {
                const std::string lenient = lenientCopy(bytes);
                error = parser.parse(lenient.data(), lenient.size(), true).get(element);
            }
            // size counts every element, skipped ones included, so size - 1 is the element's
            // zero-based position in the notes.
            ++result.size;
            // An element that cannot be read at all (a NaN, a broken object)
            // is skipped like one that is not a record: the list stays.
            if (error != simdjson::SUCCESS) {
                // skipped counts every skipped element, but only the first kMaxNotes of them get a
                // note.
                if (result.skipped++ < XtreamListResult::kMaxNotes)
                    result.skippedNotes << QStringLiteral("element %1: not JSON (%2)")
                                               .arg(result.size - 1)
                                               .arg(QString::fromUtf8(simdjson::error_message(error)));
                return;
            }
            try {
                addRecord(which, element, context, result);
            } catch (const std::exception &e) {
                if (result.skipped++ < XtreamListResult::kMaxNotes)
                    result.skippedNotes << QStringLiteral("element %1: %2")
                                               .arg(result.size - 1)
                                               .arg(QString::fromUtf8(e.what()));
            }
        });
    } catch (const ListError &e) {
        // A broken outer list throws away everything built so far and keeps only the error text.
        result = XtreamListResult();
        result.error = QString::fromUtf8(e.what());
        return result;
    }

    // Reached only when the whole list was walked, even if every element was skipped.
    result.validList = true;
    result.built = true;
    result.contents.squeeze();
    result.channels.squeeze();
    // Runs once every channel is in; for other lists result.channels is empty.
    ChannelModel::numberByPosition(result.channels);
    // Virtual categories are added last, after all of the provider's categories are in place.
    addVirtualCategoriesOf(which, result, titles);
    return result;
}

} // namespace

XtreamListResult parseXtreamList(XtreamList which, QByteArrayView utf8,
                                 const CatalogueMarks &marks, const VirtualTitles &titles)
{
    // The two entry points differ only in character type: bytes here, UTF-16 units below, through
    // the same parse template.
    return parse<char>(which, utf8.data(), std::size_t(utf8.size()), marks, titles);
}

XtreamListResult parseXtreamList(XtreamList which, QStringView text, const CatalogueMarks &marks,
                                 const VirtualTitles &titles)
{
    return parse<char16_t>(which, text.utf16(), std::size_t(text.size()), marks, titles);
}
