/*
 * Maps each content type to a storage key and decides, from the refresh period and stamp, whether
 * a list is served from its cached copy. lookup() is the gate: it checks that a copy exists for
 * the given address, then takes the load's decision or decides alone. savedData() builds its map
 * from that gate, and storeCopy() and restartStamp() write after a fetch. Storage errors are
 * logged and turn into an empty or false result instead of escaping.
 */
#include "repositories/content/cache/content_cache.h"

#include <QCryptographicHash>

#include "logger_setup.h"
#include "models/json_value_simdjson.h"
#include "repositories/content/cache/json_string.h"
#include "repositories/storage/storage_repository.h"

namespace {

// The stamp is kept to the hour, so the time passed is counted from the start of the stored hour.
const QString kStampPattern = QStringLiteral("yyyy-MM-dd HH");

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("ContentRepository"));
}

void logDropped(const char *what, const std::exception &e)
{
    log().fine(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
}

// A cached copy belongs to the address it was fetched from: the key beside it
// holds a digest of that address (never the address, which carries a password).
QString sourceKey(const QString &key) { return key + QStringLiteral("-source"); }

QString sourceTag(const QString &address)
{
    // Hex SHA-256 of the address's UTF-8 bytes; equal addresses give equal tags.
    return QString::fromLatin1(
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

QString ContentCache::keyOf(ContentsType type, bool isCategory)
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
    // Other types get the empty key, which lookup() and savedData() treat as having no cache at
    // all.
    default: return {};
    }
}

void ContentCache::restartStamp(const QDateTime &at)
{
    try {
        m_storage.saveCoreData(QString::fromLatin1(StorageKeys::savedContentUpdateDate),
                               at.toString(kStampPattern));
    } catch (const std::exception &e) {
        // Without the core store the next load simply refreshes again.
        logDropped("refresh stamp not kept", e);
    }
}

CatalogueLoad::Source ContentCache::decide(bool copyIsEmpty)
{
    try {
        const QString periodText =
            m_storage.getCoreData(QString::fromLatin1(StorageKeys::contentUpdatePeriod));
        // An unset period counts as one day; a period that is not a number fails the whole load.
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
        // An empty stamp always asks for a refresh, whatever the period.
        if (stampText.isEmpty())
            return CatalogueLoad::Source::refresh;
        const QDateTime stamp = QDateTime::fromString(stampText, kStampPattern);
        if (!stamp.isValid())
            return CatalogueLoad::Source::failed;
        // Whole hours, truncated. With stamp 10:00 and period 1, 09:59 the next day gives 23 hours
        // and keeps the cache, while 10:00 gives 24 and refreshes. A stamp in the future gives a
        // negative count and keeps the cache.
        const qint64 hours = stamp.secsTo(present) / 3600;
        if (hours >= 24LL * period || copyIsEmpty)
            return CatalogueLoad::Source::refresh;
        return CatalogueLoad::Source::cache;
    } catch (const std::exception &e) {
        logDropped("refresh settings unreadable", e);
        return CatalogueLoad::Source::failed;
    }
}

ContentCache::Answer ContentCache::lookup(ContentsType type, bool isCategory,
                                          const CatalogueLoad *load, const QString &source)
{
    Answer answer;
    answer.key = keyOf(type, isCategory);
    if (answer.key.isEmpty())
        return answer;
    try {
        // Any storage error here leaves ok false, so savedData() returns the key alone.
        const QString recorded = m_storage.getStringData(sourceKey(answer.key));
        // Copies kept before their address was recorded count as this address's
        // (and any copy does when no address is given).
        answer.hasCopy = m_storage.hasStringData(answer.key)
                         && (recorded.isEmpty() || source.isEmpty()
                             || recorded == sourceTag(source));
    } catch (const std::exception &e) {
        logDropped("cached copy unreadable", e);
        return answer;
    }
    CatalogueLoad::Source decision;
    if (!load) {
        // Deciding alone also refreshes, through copyIsEmpty, when no copy from this address
        // exists.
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
    // With ok set, fresh false means the caller fetches; only a cache decision reads the stored
    // copy.
    answer.fresh = decision == CatalogueLoad::Source::cache;
    return answer;
}

QVariantMap ContentCache::savedData(ContentsType type, bool isCategory, const CatalogueLoad *load,
                                    const QString &source)
{
    const Answer answer = lookup(type, isCategory, load, source);
    if (answer.key.isEmpty())
        return {};
    QVariantMap result{{QStringLiteral("key"), answer.key}};
    if (!answer.ok)
        return result;
    // An M3U copy is one JSON string literal; every other type is a JSON array.
    const bool isText = type == ContentsType::m3u;
    QString cached;
    if (answer.fresh) {
        try {
            cached = m_storage.getStringData(answer.key);
        } catch (const std::exception &e) {
            logDropped("cached copy unreadable", e);
            return result;
        }
    }
    // When the copy is not fresh, or is stored empty, data is given as an empty string or list
    // rather than left out.
    if (cached.isEmpty()) {
        result.insert(QStringLiteral("data"), isText ? QVariant(QString()) : QVariant(QVariantList()));
        return result;
    }
    if (isText) {
        const auto text = JsonString::decode(cached);
        // A literal that does not decode leaves data out, unlike an empty copy.
        if (text)
            result.insert(QStringLiteral("data"), *text);
        return result;
    }
    try {
        const QVariant data = looseParseToVariant(cached.toUtf8());
        // Parsed JSON that is not an array is dropped too, so data is either a list or absent.
        if (data.typeId() == QMetaType::QVariantList)
            result.insert(QStringLiteral("data"), data);
    } catch (const std::exception &e) {
        logDropped("cached copy is not JSON", e);
    }
    return result;
}

bool ContentCache::storeCopy(const QString &key, const QByteArray &value, const QString &source)
{
    try {
        // The tag is written only after the copy is saved, and false from either write gives
        // false.
        return m_storage.saveUtf8Data(key, value)
            && m_storage.saveStringData(sourceKey(key), sourceTag(source));
    } catch (const std::exception &e) {
        logDropped("copy not kept", e);
        return false;
    }
}
