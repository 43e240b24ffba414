#include "repositories/content/content_repository.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtConcurrent>

#include <cstdio>

#include "logger_setup.h"
#include "models/json_value_simdjson.h"
#include "repositories/content/m3u_guide.h"
#include "repositories/content/m3u_parser.h"
#include "repositories/content/xtream_lists.h"
#include "repositories/storage/storage_repository.h"
#include "shared/navigation/dialog_host.h"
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

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("ContentRepository"));
}

// A cached copy belongs to the address it was fetched from: the key beside it
// holds a digest of that address (never the address, which carries a password).
QString sourceKey(const QString &key) { return key + QStringLiteral("-source"); }

QString sourceTag(const QString &address)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

ContentRepository::ContentRepository(std::unique_ptr<HttpClient> http, StorageRepository &storage,
                                     UtilRepository &util)
    : m_http(std::move(http)), m_storage(storage), m_util(util),
      m_guide(std::make_unique<M3uGuide>(*m_http, storage))
{
}

ContentRepository::~ContentRepository() = default;

// --- content cache ---------------------------------------------------------

void ContentRepository::restartStamp(const QDateTime &at)
{
    try {
        m_storage.saveCoreData(QString::fromLatin1(StorageKeys::savedContentUpdateDate),
                               at.toString(kStampPattern));
    } catch (const std::exception &) {
        // Without the core store the next load simply refreshes again.
    }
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
        if (stampText.isEmpty())
            return CatalogueLoad::Source::refresh;
        const QDateTime stamp = QDateTime::fromString(stampText, kStampPattern);
        if (!stamp.isValid())
            return CatalogueLoad::Source::failed;
        const qint64 hours = stamp.secsTo(present) / 3600;
        if (hours >= 24LL * period || copyIsEmpty)
            return CatalogueLoad::Source::refresh;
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
                                                              const CatalogueLoad *load,
                                                              const QString &source)
{
    CacheAnswer answer;
    answer.key = cacheKey(type, isCategory);
    if (answer.key.isEmpty())
        return answer;
    try {
        const QString recorded = m_storage.getStringData(sourceKey(answer.key));
        // Copies kept before their address was recorded count as this address's
        // (and any copy does when no address is given).
        answer.hasCopy = m_storage.hasStringData(answer.key)
                         && (recorded.isEmpty() || source.isEmpty()
                             || recorded == sourceTag(source));
    } catch (const std::exception &) {
        return answer;
    }
    CatalogueLoad::Source decision;
    if (!load) {
        decision = decide(!answer.hasCopy);
    } else {
        decision = load->source;
        // A list whose copy is missing is fetched anew.
        if (decision == CatalogueLoad::Source::cache && !answer.hasCopy)
            decision = CatalogueLoad::Source::refresh;
    }
    if (decision == CatalogueLoad::Source::failed)
        return answer;
    answer.ok = true;
    answer.fresh = decision == CatalogueLoad::Source::cache;
    return answer;
}

QVariantMap ContentRepository::getSavedData(ContentsType type, bool isCategory,
                                            std::optional<CatalogueLoad> load)
{
    // The gate alone does not know the address of an M3U list.
    const QString source = type == ContentsType::m3u ? QString() : openPlaylist().apiBaseUrl;
    const CacheAnswer answer = cacheLookup(type, isCategory, load ? &*load : nullptr, source);
    if (answer.key.isEmpty())
        return {};
    QVariantMap result{{QStringLiteral("key"), answer.key}};
    if (!answer.ok)
        return result;
    const bool isText = type == ContentsType::m3u;
    QString cached;
    if (answer.fresh) {
        try {
            cached = m_storage.getStringData(answer.key);
        } catch (const std::exception &) {
            return result;
        }
    }
    if (cached.isEmpty()) {
        result.insert(QStringLiteral("data"), isText ? QVariant(QString()) : QVariant(QVariantList()));
        return result;
    }
    if (isText) {
        const auto text = decodeJsonString(cached);
        if (text)
            result.insert(QStringLiteral("data"), *text);
        return result;
    }
    try {
        const QVariant data = looseParseToVariant(cached.toUtf8());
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

qint64 ContentRepository::maxAnswerBytes() const
{
    qint64 mib = kDefaultMaxAnswerMiB;
    try {
        bool ok = false;
        const qint64 set =
            m_storage.getCoreData(QString::fromLatin1(StorageKeys::maxAnswerSize)).toLongLong(&ok);
        if (ok && set > 0)
            mib = set;
    } catch (const std::exception &) {
    }
    return mib * 1024 * 1024;
}

QCoro::Task<ContentRepository::Fetched> ContentRepository::fetch(QUrl url, HttpClient::Pace pace)
{
    Fetched fetched;
    m_http->setMaxBodyBytes(maxAnswerBytes());
    bool tooLarge = false;
    try {
        QCoro::Task<QByteArray> request = m_http->get(url, pace);
        fetched.body = co_await request;
    } catch (const HttpError &e) {
        fetched.error = QString::fromUtf8(e.what());
        tooLarge = e.kind() == HttpError::Kind::tooLarge;
    } catch (const std::exception &e) {
        fetched.error = QString::fromUtf8(e.what());
    }
    if (tooLarge)
        DialogHost::instance().showToast(
            QStringLiteral("The provider's answer is larger than the limit of %1 MiB and was not "
                           "loaded.")
                .arg(m_http->maxBodyBytes() / (1024 * 1024)),
            520);
    co_return fetched;
}

bool ContentRepository::storeCopy(const QString &key, const QString &value, const QString &source)
{
    try {
        return m_storage.saveStringData(key, value)
            && m_storage.saveStringData(sourceKey(key), sourceTag(source));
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

// A fetched answer parsed on a worker, with its text for the cache.
struct ParsedAnswer {
    XtreamListResult result;
    QString text;
};

void logSkipped(const QString &action, const XtreamListResult &result)
{
    if (result.skipped == 0)
        return;
    for (const QString &note : result.skippedNotes)
        log().warning(QStringLiteral("%1: %2 skipped").arg(action, note));
    if (result.skipped > result.skippedNotes.size())
        log().warning(QStringLiteral("%1: %2 more elements skipped")
                          .arg(action)
                          .arg(result.skipped - result.skippedNotes.size()));
}

} // namespace

template <typename List>
QCoro::Task<ContentRepository::ListOutcome<List>>
ContentRepository::providerList(ContentsType type, bool isCategory,
                                std::optional<CatalogueLoad> load)
{
    ListOutcome<List> outcome;
    const auto kind = listKind(type, isCategory);
    if (!kind)
        co_return outcome;
    const QString source = openPlaylist().apiBaseUrl;
    const QString action = QString::fromLatin1(kind->action);
    const CacheAnswer answer = cacheLookup(type, isCategory, load ? &*load : nullptr, source);
    if (!answer.ok) {
        outcome.failure = QStringLiteral("the cache settings cannot be read");
        co_return outcome;
    }
    const CatalogueMarks marks = isCategory ? CatalogueMarks() : CatalogueMarks::read(m_storage);
    const VirtualTitles titles = VirtualTitles::forProvider();
    const XtreamList which = kind->list;
    if (!answer.fresh) {
        const QUrl url = providerUrl(action);
        const Fetched fetched = co_await fetch(url, HttpClient::Pace::list);
        if (fetched.body) {
            const QByteArray body = *fetched.body;
            auto job = [body, marks, titles, which] {
                ParsedAnswer parsed{parseListSafely(which, &body, nullptr, marks, titles), {}};
                if (parsed.result.built && parsed.result.size > 0)
                    parsed.text = QString::fromUtf8(body);
                return parsed;
            };
            QFuture<ParsedAnswer> future = QtConcurrent::run(job);
            ParsedAnswer parsed = co_await future;
            if (parsed.result.built) {
                // Only an answer that reads as a list is kept: a bad answer must
                // not stand in for the catalogue until the next refresh.
                if (!parsed.text.isEmpty())
                    storeCopy(answer.key, parsed.text, source);
                logSkipped(action, parsed.result);
                take(parsed.result, outcome.list);
                outcome.fetched = true;
                co_return outcome;
            }
            outcome.failure = QStringLiteral("the answer is not a list (%1)").arg(parsed.result.error);
        } else {
            outcome.failure = fetched.error;
        }
        log().warning(QStringLiteral("provider request %1 failed: %2%3")
                          .arg(action, outcome.failure,
                               answer.hasCopy ? QStringLiteral("; the cached copy serves")
                                              : QString()));
        if (!answer.hasCopy)
            co_return outcome;
    }
    // The copy is read on the worker: a large one is not kept in memory.
    const std::shared_ptr<KeyValueStore> store = m_storage.currentDataStore();
    const QString key = answer.key;
    auto job = [store, key, marks, titles, which] {
        try {
            const QString cached =
                store ? store->readStoredText(key).value_or(QString()) : QString();
            return parseListSafely(which, nullptr, &cached, marks, titles);
        } catch (const std::exception &e) {
            XtreamListResult failed;
            failed.error = QString::fromUtf8(e.what());
            return failed;
        }
    };
    QFuture<XtreamListResult> future = QtConcurrent::run(job);
    XtreamListResult result = co_await future;
    if (result.built) {
        logSkipped(action, result);
        take(result, outcome.list);
    } else if (outcome.failure.isEmpty()) {
        outcome.failure = QStringLiteral("the cached copy is not a list (%1)").arg(result.error);
    }
    co_return outcome;
}

QCoro::Task<CategoryList> ContentRepository::getCategories(ContentsType type,
                                                           std::optional<CatalogueLoad> load)
{
    QCoro::Task<ListOutcome<CategoryList>> list = providerList<CategoryList>(type, true, load);
    ListOutcome<CategoryList> outcome = co_await list;
    if (!load && outcome.fetched)
        restartStamp(now());
    co_return outcome.list;
}

QCoro::Task<ContentList> ContentRepository::getContents(ContentsType type,
                                                        std::optional<CatalogueLoad> load)
{
    if (type != ContentsType::movie && type != ContentsType::series)
        type = ContentsType::none;
    QCoro::Task<ListOutcome<ContentList>> list = providerList<ContentList>(type, false, load);
    ListOutcome<ContentList> outcome = co_await list;
    if (!load && outcome.fetched)
        restartStamp(now());
    co_return outcome.list;
}

QCoro::Task<ChannelList> ContentRepository::getChannels(std::optional<CatalogueLoad> load)
{
    QCoro::Task<ListOutcome<ChannelList>> list =
        providerList<ChannelList>(ContentsType::channel, false, load);
    ListOutcome<ChannelList> outcome = co_await list;
    if (!load && outcome.fetched)
        restartStamp(now());
    co_return outcome.list;
}

QCoro::Task<Catalogue> ContentRepository::loadProviderCatalogue()
{
    m_guide->clear();
    const QDateTime started = now();
    const CatalogueLoad load = beginCatalogueLoad();
    Catalogue c;
    bool fetchedAny = false;
    QString failure;
    const auto note = [&](const auto &outcome) {
        fetchedAny = fetchedAny || outcome.fetched;
        if (failure.isEmpty())
            failure = outcome.failure;
        return outcome.list;
    };
    ListOutcome<CategoryList> categories = co_await providerList<CategoryList>(ContentsType::movie, true, load);
    c.movieCategories = note(categories);
    categories = co_await providerList<CategoryList>(ContentsType::series, true, load);
    c.seriesCategories = note(categories);
    categories = co_await providerList<CategoryList>(ContentsType::channel, true, load);
    c.channelCategories = note(categories);
    ListOutcome<ContentList> contents = co_await providerList<ContentList>(ContentsType::movie, false, load);
    c.movies = note(contents);
    contents = co_await providerList<ContentList>(ContentsType::series, false, load);
    c.series = note(contents);
    ListOutcome<ChannelList> channels = co_await providerList<ChannelList>(ContentsType::channel, false, load);
    c.channels = note(channels);
    // The period starts again only when what was due has been fetched.
    if (fetchedAny && failure.isEmpty())
        restartStamp(started);
    c.failure = failure;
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
    if (!fetched.body) {
        log().warning(QStringLiteral("provider request %1 failed: %2")
                          .arg(action.section(QLatin1Char('&'), 0, 0), fetched.error));
        co_return QVariantMap();
    }
    co_return detailsFromJson(*fetched.body);
}

QCoro::Task<ProgramGuide> ContentRepository::getPrograms(QString streamId)
{
    if (openPlaylist().isM3uPlaylist)
        co_return m_guide->programsOf(streamId, now());
    const QUrl url = providerUrl(QStringLiteral("get_simple_data_table&stream_id=") + streamId);
    const Fetched fetched = co_await fetch(url);
    if (!fetched.body) {
        log().warning(QStringLiteral("provider request get_simple_data_table failed: %1")
                          .arg(fetched.error));
        co_return ProgramGuide();
    }
    co_return guideFrom(*fetched.body, now());
}

// --- M3U playlists -----------------------------------------------------------------

namespace {

struct M3uJobResult {
    Catalogue catalogue;
    QString literal; // the text for the cache ("" when nothing is to be kept)
    QStringList guideUrls;
};

void printM3uError(qsizetype position, const QString &why)
{
    printDiagnostic(m3uErrorLine(position, why));
}

// An empty playlist is still a playlist; anything else without entries (an
// error page, random bytes, a list cut short before its first entry) is not.
bool looksLikeM3u(const QByteArray &body)
{
    QByteArrayView head(body);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    return head.trimmed().startsWith("#EXTM3U");
}

// A hostile list could skip millions of entries: only the first are printed
// one by one.
void parseAndReport(auto text, const CatalogueMarks &marks, const VirtualTitles &titles,
                    M3uJobResult &out)
{
    M3uParseStats stats;
    out.catalogue = parseM3uText(text, marks, titles, &stats, printM3uError);
    out.guideUrls = stats.guideUrls;
    if (stats.skipped > kM3uDiagnosticLines)
        printDiagnostic(m3uErrorSummary(stats.skipped - kM3uDiagnosticLines));
}

M3uJobResult parseDownloaded(const QByteArray &body, const CatalogueMarks &marks,
                             const VirtualTitles &titles)
{
    M3uJobResult r;
    try {
        parseAndReport(QByteArrayView(body), marks, titles, r);
        // Only a download that reads as a playlist is kept for later loads, and
        // only when it ends a line: a chunked answer cut mid-line is not always
        // reported as cut.
        if (!r.catalogue.isEmpty() && (body.endsWith('\n') || body.endsWith('\r')))
            r.literal = ContentRepository::encodeJsonString(QString::fromUtf8(body));
        else if (!looksLikeM3u(body))
            r.catalogue.failure = QStringLiteral("the answer is not an M3U playlist");
    } catch (const std::exception &e) {
        r = M3uJobResult();
        r.catalogue.failure = QString::fromUtf8(e.what());
    }
    return r;
}

M3uJobResult parseCached(const std::shared_ptr<KeyValueStore> &store, const QString &key,
                         const CatalogueMarks &marks, const VirtualTitles &titles)
{
    M3uJobResult r;
    try {
        if (!store)
            return r;
        const auto text = ContentRepository::decodeJsonString(
            store->readStoredText(key).value_or(QString()));
        if (text)
            parseAndReport(QStringView(*text), marks, titles, r);
    } catch (const std::exception &) {
        r = M3uJobResult();
    }
    return r;
}

} // namespace

QCoro::Task<Catalogue> ContentRepository::parseM3U(QString url)
{
    m_guide->clear();
    Catalogue failed;
    const CacheAnswer answer = cacheLookup(ContentsType::m3u, false, nullptr, url);
    if (!answer.ok) {
        failed.failure = QStringLiteral("the cache settings cannot be read");
        co_return failed;
    }
    const QDateTime started = now();
    const CatalogueMarks marks = CatalogueMarks::read(m_storage);
    const VirtualTitles titles = VirtualTitles::forM3u();
    // The list and its guide follow one refresh decision: a fresh list reads
    // its guide from the cache too.
    const auto withGuide = [this, &answer](const M3uJobResult &parsed) {
        // Not awaited: the catalogue never waits for its guide.
        m_guide->load(parsed.guideUrls, parsed.catalogue.channels, answer.fresh);
        return parsed.catalogue;
    };

    if (!answer.fresh) {
        const QUrl address(url);
        const Fetched fetched = co_await fetch(address, HttpClient::Pace::list);
        if (fetched.body) {
            const QByteArray body = *fetched.body;
            auto job = [body, marks, titles] { return parseDownloaded(body, marks, titles); };
            QFuture<M3uJobResult> future = QtConcurrent::run(job);
            M3uJobResult parsed = co_await future;
            if (parsed.catalogue.failure.isEmpty()) {
                if (!parsed.literal.isEmpty())
                    storeCopy(answer.key, parsed.literal, url);
                restartStamp(started);
                co_return withGuide(parsed);
            }
            failed.failure = parsed.catalogue.failure;
        } else {
            failed.failure = fetched.error;
        }
        log().warning(QStringLiteral("M3U playlist download failed: %1%2")
                          .arg(failed.failure, answer.hasCopy
                                                   ? QStringLiteral("; the cached copy serves")
                                                   : QString()));
        if (!answer.hasCopy)
            co_return failed;
    }
    // The copy is read on the worker: a large one is not kept in memory.
    const std::shared_ptr<KeyValueStore> store = m_storage.currentDataStore();
    const QString key = answer.key;
    auto job = [store, key, marks, titles] { return parseCached(store, key, marks, titles); };
    QFuture<M3uJobResult> future = QtConcurrent::run(job);
    M3uJobResult fromCache = co_await future;
    fromCache.catalogue.failure = failed.failure;
    co_return withGuide(fromCache);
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
