#include "repositories/content/content_repository.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtConcurrent>

#include <cstdio>

#include "models/json_value_simdjson.h"
#include "repositories/content/m3u_parser.h"
#include "repositories/content/xtream_lists.h"
#include "repositories/storage/storage_repository.h"
#include "shared/utils/app_values.h"

namespace {

const QString kStampPattern = QStringLiteral("yyyy-MM-dd HH");

QString cacheKey(ContentsType type, bool isCategory)
{
    using namespace StorageKeys;
    switch (type) {
    case ContentsType::movie:
        return QString::fromLatin1(isCategory ? savedMovieCategories : savedMovies);
    case ContentsType::series:
        return QString::fromLatin1(isCategory ? savedSeriesCategories : savedSeries);
    case ContentsType::channel:
        return QString::fromLatin1(isCategory ? savedChannelCategories : savedChannels);
    case ContentsType::m3u: return QString::fromLatin1(savedM3uData);
    default: return {};
    }
}

struct ListKind {
    XtreamList list;
    const char *action;
};

std::optional<ListKind> listKind(ContentsType type, bool isCategory)
{
    switch (type) {
    case ContentsType::movie:
        return isCategory ? ListKind{XtreamList::movieCategories, "get_vod_categories"}
                          : ListKind{XtreamList::movies, "get_vod_streams"};
    case ContentsType::series:
        return isCategory ? ListKind{XtreamList::seriesCategories, "get_series_categories"}
                          : ListKind{XtreamList::series, "get_series"};
    case ContentsType::channel:
        return isCategory ? ListKind{XtreamList::channelCategories, "get_live_categories"}
                          : ListKind{XtreamList::channels, "get_live_streams"};
    default: return std::nullopt;
    }
}

void take(XtreamListResult &r, CategoryList &out) { out = std::move(r.categories); }
void take(XtreamListResult &r, ContentList &out) { out = std::move(r.contents); }
void take(XtreamListResult &r, ChannelList &out) { out = std::move(r.channels); }

QUrl providerUrl(const QString &action)
{
    return QUrl(openPlaylist().apiBaseUrl + QStringLiteral("&action=") + action);
}

// Small answers (details, guide, cast) keep 7.0 apart from 7, as the records
// expect; Qt's own JSON classes would not.
QVariant parseSmallJson(const QByteArray &body) { return looseParseToVariant(body); }

void printDiagnostic(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

ContentRepository::ContentRepository(std::unique_ptr<HttpClient> http, StorageRepository &storage,
                                     UtilRepository &util)
    : m_http(std::move(http)), m_storage(storage), m_util(util)
{
}

// --- content cache ---------------------------------------------------------

void ContentRepository::restartStamp()
{
    m_storage.saveCoreData(QString::fromLatin1(StorageKeys::savedContentUpdateDate),
                           now().toString(kStampPattern));
}

CatalogueLoad::Source ContentRepository::decide(bool copyIsEmpty)
{
    try {
        const QString periodText =
            m_storage.getCoreData(QString::fromLatin1(StorageKeys::contentUpdatePeriod));
        int period = 1;
        if (!periodText.isEmpty()) {
            bool ok = false;
            period = periodText.toInt(&ok);
            if (!ok)
                return CatalogueLoad::Source::failed;
        }
        const QDateTime present = now();
        const QString stampText =
            m_storage.getCoreData(QString::fromLatin1(StorageKeys::savedContentUpdateDate));
        if (stampText.isEmpty()) {
            restartStamp();
            return CatalogueLoad::Source::refresh;
        }
        const QDateTime stamp = QDateTime::fromString(stampText, kStampPattern);
        if (!stamp.isValid())
            return CatalogueLoad::Source::failed;
        const qint64 hours = stamp.secsTo(present) / 3600;
        if (hours >= 24LL * period || copyIsEmpty) {
            restartStamp();
            return CatalogueLoad::Source::refresh;
        }
        return CatalogueLoad::Source::cache;
    } catch (const std::exception &) {
        return CatalogueLoad::Source::failed;
    }
}

CatalogueLoad ContentRepository::beginCatalogueLoad()
{
    return CatalogueLoad{decide(false)};
}

ContentRepository::CacheAnswer ContentRepository::cacheLookup(ContentsType type, bool isCategory,
                                                              const CatalogueLoad *load)
{
    CacheAnswer answer;
    answer.key = cacheKey(type, isCategory);
    if (answer.key.isEmpty())
        return answer;
    QString cached;
    try {
        cached = m_storage.getStringData(answer.key);
    } catch (const std::exception &) {
        return answer;
    }
    CatalogueLoad::Source source;
    if (!load) {
        source = decide(cached.isEmpty());
    } else {
        source = load->source;
        // A list whose copy is missing is fetched anew, and that restarts the
        // stamp like any refresh.
        if (source == CatalogueLoad::Source::cache && cached.isEmpty()) {
            try {
                restartStamp();
            } catch (const std::exception &) {
                return answer;
            }
            source = CatalogueLoad::Source::refresh;
        }
    }
    if (source == CatalogueLoad::Source::failed)
        return answer;
    answer.ok = true;
    if (source == CatalogueLoad::Source::cache)
        answer.cached = std::move(cached);
    return answer;
}

QVariantMap ContentRepository::getSavedData(ContentsType type, bool isCategory,
                                            std::optional<CatalogueLoad> load)
{
    const CacheAnswer answer = cacheLookup(type, isCategory, load ? &*load : nullptr);
    if (answer.key.isEmpty())
        return {};
    QVariantMap result{{QStringLiteral("key"), answer.key}};
    if (!answer.ok)
        return result;
    const bool isText = type == ContentsType::m3u;
    if (answer.cached.isEmpty()) {
        result.insert(QStringLiteral("data"), isText ? QVariant(QString()) : QVariant(QVariantList()));
        return result;
    }
    if (isText) {
        const auto text = decodeJsonString(answer.cached);
        if (text)
            result.insert(QStringLiteral("data"), *text);
        return result;
    }
    try {
        const QVariant data = looseParseToVariant(answer.cached.toUtf8());
        if (data.typeId() == QMetaType::QVariantList)
            result.insert(QStringLiteral("data"), data);
    } catch (const std::exception &) {
    }
    return result;
}

// --- provider lists ------------------------------------------------------------
//
// The coroutines below keep every value they await in a named variable and
// never leave from inside a try block: the compiler in use mishandles both
// (locals destroyed twice). Everything that can throw runs in plain functions.

QCoro::Task<ContentRepository::Fetched> ContentRepository::fetch(QUrl url)
{
    Fetched fetched;
    try {
        QCoro::Task<QByteArray> request = m_http->get(url);
        fetched.body = co_await request;
    } catch (const std::exception &e) {
        fetched.error = QString::fromUtf8(e.what());
    }
    co_return fetched;
}

bool ContentRepository::store(const QString &key, const QString &value)
{
    try {
        return m_storage.saveStringData(key, value);
    } catch (const std::exception &) {
        return false;
    }
}

namespace {

XtreamListResult parseListSafely(XtreamList which, const QByteArray *utf8, const QString *text,
                                 const CatalogueMarks &marks, const VirtualTitles &titles)
{
    try {
        return utf8 ? parseXtreamList(which, QByteArrayView(*utf8), marks, titles)
                    : parseXtreamList(which, QStringView(*text), marks, titles);
    } catch (const std::exception &e) {
        XtreamListResult failed;
        failed.error = QString::fromUtf8(e.what());
        return failed;
    }
}

} // namespace

template <typename List>
QCoro::Task<List> ContentRepository::providerList(ContentsType type, bool isCategory,
                                                  std::optional<CatalogueLoad> load)
{
    const auto kind = listKind(type, isCategory);
    if (!kind)
        co_return List();
    const CacheAnswer answer = cacheLookup(type, isCategory, load ? &*load : nullptr);
    if (!answer.ok)
        co_return List();
    const CatalogueMarks marks = isCategory ? CatalogueMarks() : CatalogueMarks::read(m_storage);
    const VirtualTitles titles = VirtualTitles::forProvider();
    const XtreamList which = kind->list;
    XtreamListResult result;
    if (answer.cached.isEmpty()) {
        const QUrl url = providerUrl(QString::fromLatin1(kind->action));
        const Fetched fetched = co_await fetch(url);
        if (!fetched.body)
            co_return List();
        const QByteArray body = *fetched.body;
        auto job = [body, marks, titles, which] {
            return parseListSafely(which, &body, nullptr, marks, titles);
        };
        QFuture<XtreamListResult> future = QtConcurrent::run(job);
        result = co_await future;
        // Only a list that fully turned into records is kept: a bad answer
        // must not stand in for the catalogue until the next refresh.
        if (result.built && result.size > 0)
            store(answer.key, QString::fromUtf8(body));
    } else {
        const QString cached = answer.cached;
        auto job = [cached, marks, titles, which] {
            return parseListSafely(which, nullptr, &cached, marks, titles);
        };
        QFuture<XtreamListResult> future = QtConcurrent::run(job);
        result = co_await future;
    }
    List out;
    if (result.built)
        take(result, out);
    co_return out;
}

QCoro::Task<CategoryList> ContentRepository::getCategories(ContentsType type,
                                                           std::optional<CatalogueLoad> load)
{
    return providerList<CategoryList>(type, true, load);
}

QCoro::Task<ContentList> ContentRepository::getContents(ContentsType type,
                                                        std::optional<CatalogueLoad> load)
{
    if (type != ContentsType::movie && type != ContentsType::series)
        type = ContentsType::none;
    return providerList<ContentList>(type, false, load);
}

QCoro::Task<ChannelList> ContentRepository::getChannels(std::optional<CatalogueLoad> load)
{
    return providerList<ChannelList>(ContentsType::channel, false, load);
}

QCoro::Task<Catalogue> ContentRepository::loadProviderCatalogue()
{
    const CatalogueLoad load = beginCatalogueLoad();
    Catalogue c;
    c.movieCategories = co_await getCategories(ContentsType::movie, load);
    c.seriesCategories = co_await getCategories(ContentsType::series, load);
    c.channelCategories = co_await getCategories(ContentsType::channel, load);
    c.movies = co_await getContents(ContentsType::movie, load);
    c.series = co_await getContents(ContentsType::series, load);
    c.channels = co_await getChannels(load);
    co_return c;
}

namespace {

// A decoded map sorts its keys, but the season keys of "episodes" are shown in
// the order the provider sent them; that order is kept beside the map.
QStringList episodesKeyOrder(const QByteArray &body)
{
    QStringList keys;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body.constData(), size_t(body.size())).get(root) != simdjson::SUCCESS)
        return keys;
    simdjson::dom::object episodes;
    if (root["episodes"].get_object().get(episodes) != simdjson::SUCCESS)
        return keys;
    for (auto field : episodes) {
        const QString key = QString::fromUtf8(field.key.data(), qsizetype(field.key.size()));
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

} // namespace

QVariantMap ContentRepository::detailsFromJson(const QByteArray &body)
{
    try {
        const QVariant answer = parseSmallJson(body);
        if (answer.typeId() == QMetaType::QVariantMap) {
            QVariantMap details = answer.toMap();
            const QStringList order = episodesKeyOrder(body);
            if (!order.isEmpty())
                details.insert(QLatin1String(ContentRepository::episodesKeyOrderKey), order);
            return details;
        }
    } catch (const std::exception &) {
    }
    return {};
}

namespace {

ProgramGuide guideFrom(const QByteArray &body, const QDateTime &present)
{
    try {
        const QVariant answer = parseSmallJson(body);
        if (answer.typeId() != QMetaType::QVariantMap)
            return {};
        const QVariant listings = answer.toMap().value(QStringLiteral("epg_listings"));
        if (!listings.isValid() || listings.isNull())
            return {};
        if (listings.typeId() != QMetaType::QVariantList)
            return {};

        ProgramGuide guide;
        const QDate today = present.date();
        const qint64 nowSecs = present.toSecsSinceEpoch();
        for (const QVariant &item : listings.toList()) {
            if (item.typeId() != QMetaType::QVariantMap)
                return {};
            ProgramPtr program = ProgramModel::fromJson(item.toMap());
            guide.programs.append(program);
            bool ok = false;
            const qint64 start = program->startTimestamp.toLongLong(&ok);
            if (!ok)
                return {};
            // Only a programme that started today can be the one running now;
            // one that began before midnight never is.
            if (QDateTime::fromSecsSinceEpoch(start).toLocalTime().date() != today)
                continue;
            const qint64 stop = program->stopTimestamp.toLongLong(&ok);
            if (!ok)
                return {};
            if (!guide.currentProgram && start < nowSecs && nowSecs < stop)
                guide.currentProgram = program;
        }
        guide.found = true;
        return guide;
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

QCoro::Task<QVariantMap> ContentRepository::getDetails(ContentsType type, QString id)
{
    const QString action = type == ContentsType::movie
                               ? QStringLiteral("get_vod_info&vod_id=") + id
                               : QStringLiteral("get_series_info&series_id=") + id;
    const QUrl url = providerUrl(action);
    const Fetched fetched = co_await fetch(url);
    if (!fetched.body)
        co_return QVariantMap();
    co_return detailsFromJson(*fetched.body);
}

QCoro::Task<ProgramGuide> ContentRepository::getPrograms(QString streamId)
{
    const QUrl url = providerUrl(QStringLiteral("get_simple_data_table&stream_id=") + streamId);
    const Fetched fetched = co_await fetch(url);
    if (!fetched.body)
        co_return ProgramGuide();
    co_return guideFrom(*fetched.body, now());
}

// --- M3U playlists -----------------------------------------------------------------

namespace {

struct M3uJobResult {
    Catalogue catalogue;
    QString literal; // the text for the cache ("" when nothing is to be kept)
};

void printM3uError(qsizetype position, const QString &why)
{
    printDiagnostic(m3uErrorLine(position, why));
}

M3uJobResult parseDownloaded(const QByteArray &body, const CatalogueMarks &marks,
                             const VirtualTitles &titles)
{
    M3uJobResult r;
    try {
        if (!body.isEmpty())
            r.literal = ContentRepository::encodeJsonString(QString::fromUtf8(body));
        r.catalogue = parseM3uText(QByteArrayView(body), marks, titles, nullptr, printM3uError);
    } catch (const std::exception &) {
        r = M3uJobResult();
    }
    return r;
}

Catalogue parseCached(const QString &literal, const CatalogueMarks &marks,
                      const VirtualTitles &titles)
{
    try {
        const auto text = ContentRepository::decodeJsonString(literal);
        if (!text)
            return {};
        return parseM3uText(QStringView(*text), marks, titles, nullptr, printM3uError);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

QCoro::Task<Catalogue> ContentRepository::parseM3U(QString url)
{
    const CacheAnswer answer = cacheLookup(ContentsType::m3u, false, nullptr);
    if (!answer.ok)
        co_return Catalogue();
    const CatalogueMarks marks = CatalogueMarks::read(m_storage);
    const VirtualTitles titles = VirtualTitles::forM3u();

    if (!answer.cached.isEmpty()) {
        const QString cached = answer.cached;
        auto job = [cached, marks, titles] { return parseCached(cached, marks, titles); };
        QFuture<Catalogue> future = QtConcurrent::run(job);
        Catalogue fromCache = co_await future;
        co_return fromCache;
    }

    const QUrl address(url);
    const Fetched fetched = co_await fetch(address);
    if (!fetched.body)
        co_return Catalogue();
    const QByteArray body = *fetched.body;
    auto job = [body, marks, titles] { return parseDownloaded(body, marks, titles); };
    QFuture<M3uJobResult> future = QtConcurrent::run(job);
    M3uJobResult parsed = co_await future;
    if (!parsed.literal.isEmpty())
        store(answer.key, parsed.literal);
    co_return parsed.catalogue;
}

QString ContentRepository::encodeJsonString(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out.append(QLatin1String("\\\"")); break;
        case u'\\': out.append(QLatin1String("\\\\")); break;
        case u'\n': out.append(QLatin1String("\\n")); break;
        case u'\r': out.append(QLatin1String("\\r")); break;
        case u'\t': out.append(QLatin1String("\\t")); break;
        case u'\b': out.append(QLatin1String("\\b")); break;
        case u'\f': out.append(QLatin1String("\\f")); break;
        default:
            if (u < 0x20) {
                const char esc[] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
                out.append(QLatin1String(esc, 6));
            } else {
                out.append(c);
            }
        }
    }
    out.append(QLatin1Char('"'));
    return out;
}

std::optional<QString> ContentRepository::decodeJsonString(QStringView literal)
{
    // Leading and trailing blanks are allowed around a JSON value.
    qsizetype begin = 0;
    qsizetype end = literal.size();
    auto blank = [](QChar c) {
        return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
    };
    while (begin < end && blank(literal[begin]))
        ++begin;
    while (end > begin && blank(literal[end - 1]))
        --end;
    if (end - begin < 2 || literal[begin] != u'"' || literal[end - 1] != u'"')
        return std::nullopt;
    QString out;
    out.reserve(end - begin);
    const QChar *s = literal.data();
    auto hexValue = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') return u - u'0';
        if (u >= u'a' && u <= u'f') return u - u'a' + 10;
        if (u >= u'A' && u <= u'F') return u - u'A' + 10;
        return -1;
    };
    qsizetype i = begin + 1;
    const qsizetype last = end - 1; // the closing quote
    while (i < last) {
        const char16_t u = s[i].unicode();
        if (u == u'"' || u < 0x20)
            return std::nullopt;
        if (u != u'\\') {
            // Copy the run up to the next quote, backslash or control character.
            qsizetype j = i + 1;
            while (j < last && s[j] != u'"' && s[j] != u'\\' && s[j].unicode() >= 0x20)
                ++j;
            out.append(s + i, j - i);
            i = j;
            continue;
        }
        if (i + 1 >= last)
            return std::nullopt;
        const char16_t e = s[i + 1].unicode();
        i += 2;
        switch (e) {
        case u'"': out.append(QLatin1Char('"')); break;
        case u'\\': out.append(QLatin1Char('\\')); break;
        case u'/': out.append(QLatin1Char('/')); break;
        case u'b': out.append(QLatin1Char('\b')); break;
        case u'f': out.append(QLatin1Char('\f')); break;
        case u'n': out.append(QLatin1Char('\n')); break;
        case u'r': out.append(QLatin1Char('\r')); break;
        case u't': out.append(QLatin1Char('\t')); break;
        case u'u': {
            if (i + 4 > last)
                return std::nullopt;
            int v = 0;
            for (int k = 0; k < 4; ++k) {
                const int h = hexValue(s[i + k]);
                if (h < 0)
                    return std::nullopt;
                v = v * 16 + h;
            }
            out.append(QChar(char16_t(v)));
            i += 4;
            break;
        }
        default: return std::nullopt;
        }
    }
    return out;
}

// --- cast lookups ------------------------------------------------------------------

QString ContentRepository::tmdbApiHost()
{
    QString host = qEnvironmentVariable("VANTIRO_TMDB_API_HOST");
    if (host.isEmpty())
        host = QStringLiteral(VANTIRO_TMDB_API_HOST);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    // The request paths carry the API version themselves.
    if (host.endsWith(QLatin1String("/3")))
        host.chop(2);
    return host;
}

namespace {

template <typename Ptr, typename Make>
QList<Ptr> castList(const QByteArray &body, Make make)
{
    const QVariant answer = looseParseToVariant(body);
    if (answer.typeId() != QMetaType::QVariantMap)
        throw ModelError("the answer is not an object");
    const QVariantMap map = answer.toMap();
    const QVariant cast = map.value(QStringLiteral("cast"));
    QList<Ptr> out;
    if (map.isEmpty() || !cast.isValid() || cast.isNull())
        return out;
    if (cast.typeId() != QMetaType::QVariantList)
        throw ModelError("\"cast\" is not a list");
    for (const QVariant &item : cast.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            throw ModelError("a cast entry is not an object");
        out.append(make(item.toMap()));
    }
    return out;
}

} // namespace

QCoro::Task<CastList> ContentRepository::getCasts(QString tmdbId)
{
    const QUrl url(tmdbApiHost() + QStringLiteral("/3/movie/") + tmdbId
                   + QStringLiteral("/credits?api_key=") + appValues().tmdbKey
                   + QStringLiteral("&language=en-US"));
    const Fetched fetched = co_await fetch(url);
    QString error = fetched.error;
    CastList cast;
    if (fetched.body) {
        try {
            cast = castList<CastPtr>(*fetched.body,
                                     [](const QVariantMap &m) { return CastModel::fromJson(m); });
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }
    // The message never holds the address (it carries the API key).
    if (!error.isEmpty())
        printDiagnostic(QStringLiteral("cast lookup failed: ") + error);
    co_return cast;
}

QCoro::Task<CastMovieList> ContentRepository::getMoviesOfCast(QString personId)
{
    const QUrl url(tmdbApiHost() + QStringLiteral("/3/person/") + personId
                   + QStringLiteral("/movie_credits?api_key=") + appValues().tmdbKey
                   + QStringLiteral("&language=en-US"));
    const Fetched fetched = co_await fetch(url);
    CastMovieList movies;
    if (fetched.body) {
        try {
            movies = castList<CastMoviePtr>(
                *fetched.body, [](const QVariantMap &m) { return CastMovieModel::fromJson(m); });
        } catch (const std::exception &) {
        }
    }
    co_return movies;
}
