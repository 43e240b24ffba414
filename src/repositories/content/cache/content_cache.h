#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "shared/utils/enums.h"

class StorageRepository;

// The refresh decision of one catalogue load, taken once at its start so that
// all of its lists come from the same place: all cached, or all fetched anew.
// The refresh stamp moves only once a load has fetched what it asked for: a
// refresh that fails keeps the cached copies and is tried again next time.
struct CatalogueLoad {
    enum class Source {
        cache,   // the refresh period has not passed: cached copies serve
        refresh, // the period has passed: fetch everything (a copy stands in for a failed fetch)
        failed,  // the settings could not be read: every list of this load is empty
    };
    Source source = Source::cache;
};

// The cached copies of the open playlist's lists and when they are refreshed:
// the period (days) and stamp in the core store, each copy beside a digest of
// the address it came from in the playlist's store.
class ContentCache {
public:
    explicit ContentCache(StorageRepository &storage) : m_storage(storage) {}

    struct Answer {
        bool ok = false; // false: the gate failed; the caller gives its empty result
        QString key;
        bool fresh = false;   // the copy serves as it is
        bool hasCopy = false; // a copy made from this address exists
    };
    // The gate for one list. `source`: the address the copy must have come
    // from; without `load` the request is a load of its own.
    Answer lookup(ContentsType type, bool isCategory, const CatalogueLoad *load,
                  const QString &source);
    // See ContentRepository::getSavedData.
    QVariantMap savedData(ContentsType type, bool isCategory, const CatalogueLoad *load,
                          const QString &source);

    // `refresh`: fetch everything now whatever the period (Reload); cached
    // copies still stand in for lists that cannot be fetched.
    CatalogueLoad beginLoad(bool refresh = false)
    {
        const CatalogueLoad::Source source = decide(false);
        return CatalogueLoad{refresh && source == CatalogueLoad::Source::cache ? CatalogueLoad::Source::refresh
                                                                                : source};
    }
    // Starts the refresh period again at `at`.
    void restartStamp(const QDateTime &at);
    // Writes a fetched copy and the address it came from to the open
    // playlist's store; false when there is none.
    // `value` is UTF-8.
    bool storeCopy(const QString &key, const QByteArray &value, const QString &source);

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    static QString keyOf(ContentsType type, bool isCategory);

private:
    // Decision from the period and the stamp.
    CatalogueLoad::Source decide(bool copyIsEmpty);

    StorageRepository &m_storage;
    std::function<QDateTime()> m_clock;
};
