/*
 * Exposes the core settings store to QML as typed properties: every getter reads the store again,
 * and every setter writes through saveCore, which skips a write whose text already matches. Store
 * events come back through the constructor's connections, where onCoreDataChanged maps a changed
 * key to its property's notify signal, so a write made here or elsewhere notifies the same way.
 * Enumerated text settings share the Choice table: choice() returns the table's fallback for any
 * stored value not in the list, and setChoice() logs and drops a value not in the list. Subtitle
 * reads go through UtilRepository, while subtitle writes go straight to the core store.
 */
#include "views/app/app_settings.h"

#include <QHash>

#include "logger_setup.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"

namespace K = StorageKeys;

// Each Choice holds its key, the value returned when the stored text is not allowed, and the
// allowed values. A list shorter than three leaves its last place null, and choice() and
// setChoice() skip null places.
const AppSettings::Choice AppSettings::kViewMode{K::contentCategoryViewMode, "list", {"list", "grid"}};
const AppSettings::Choice AppSettings::kSortType{K::sortChannelType, "default", {"default", "a-z", "z-a"}};
const AppSettings::Choice AppSettings::kStreamFormat{K::streamFormat, "0", {"0", "1", "2"}};
const AppSettings::Choice AppSettings::kTimeFormat{K::timeFormat, "12-hour", {"12-hour", "24-hour"}};
const AppSettings::Choice AppSettings::kUpdatePeriod{K::contentUpdatePeriod, "1", {"0", "1", "2"}};

namespace {

// setSubtitleSize clamps to this range before storing. subtitleSize() reads through
// UtilRepository, and this clamp does not apply to that read.
constexpr double kMinSubtitleSize = 10.0;
constexpr double kMaxSubtitleSize = 60.0;

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("AppSettings"));
}

} // namespace

AppSettings::AppSettings(UtilRepository &util, QObject *parent)
    : QObject(parent), m_util(util), m_storage(util.storage())
{
    StorageEvents &events = m_storage.events();
    connect(&events, &StorageEvents::coreDataChanged, this, &AppSettings::onCoreDataChanged);
    // Locked categories are read from the data store rather than the core store, so they are
    // notified from dataChanged by key instead of through onCoreDataChanged.
    connect(&events, &StorageEvents::dataChanged, this, [this](const QString &key) {
        if (key == QLatin1String(K::lockedChannels))
            emit lockedCategoriesChanged();
    });
    // Swapping the data store changes both whether one exists and what the locked list reads as,
    // so both signals fire.
    connect(&events, &StorageEvents::dataStoreChanged, this, [this] {
        emit hasPlaylistStoreChanged();
        emit lockedCategoriesChanged();
    });
}

AppSettings *AppSettings::create(QQmlEngine *, QJSEngine *)
{
    // One per engine, owned by it: the registry outlives every window.
    return new AppSettings(getIt<UtilRepository>());
}

// Keys not in the table are ignored. The table is built once, on first call, and
// emit(this->*(*it))() calls the matching signal through its member pointer.
void AppSettings::onCoreDataChanged(const QString &key)
{
    using Signal = void (AppSettings::*)();
    static const QHash<QString, Signal> signalOf{
        {QLatin1String(K::contentCategoryViewMode), &AppSettings::contentCategoryViewModeChanged},
        {QLatin1String(K::sortChannelType), &AppSettings::sortChannelTypeChanged},
        {QLatin1String(K::streamFormat), &AppSettings::streamFormatChanged},
        {QLatin1String(K::timeFormat), &AppSettings::timeFormatChanged},
        {QLatin1String(K::contentUpdatePeriod), &AppSettings::contentUpdatePeriodChanged},
        {QLatin1String(K::subtitleEnabled), &AppSettings::subtitleEnabledChanged},
        {QLatin1String(K::subtitleSize), &AppSettings::subtitleSizeChanged},
        {QLatin1String(K::subtitleColor), &AppSettings::subtitleColorChanged},
        {QLatin1String(K::subtitleBackgroundColor), &AppSettings::subtitleBackgroundColorChanged},
        {QLatin1String(K::languageCode), &AppSettings::languageCodeChanged},
    };
    const auto it = signalOf.constFind(key);
    if (it != signalOf.constEnd())
        emit(this->*(*it))();
}

QString AppSettings::coreText(const char *key) const
{
    return m_storage.getCoreData(QString::fromLatin1(key));
}

void AppSettings::saveCore(const char *key, const QString &value)
{
    // Comparing first keeps a same-value write from reaching the store. For example, setting
    // timeFormat to "24-hour" twice stores it once.
    if (coreText(key) != value)
        m_storage.saveCoreData(QString::fromLatin1(key), value);
}

QString AppSettings::choice(const Choice &c) const
{
    // Any stored text not in c.values yields c.fallback. For example, a stored "grid" under
    // kSortType reads as "default".
    const QString value = coreText(c.key);
    for (const char *allowed : c.values)
        if (allowed && value == QLatin1String(allowed))
            return value;
    return QString::fromLatin1(c.fallback);
}

void AppSettings::setChoice(const Choice &c, const QString &value)
{
    // The setter checks against the same list as the getter, so an accepted write reads back
    // unchanged.
    for (const char *allowed : c.values)
        if (allowed && value == QLatin1String(allowed))
            return saveCore(c.key, value);
    // Nothing is stored and no signal is emitted for a refused value.
    log().warning(QStringLiteral("\"%1\" is no value of \"%2\"").arg(value, QLatin1String(c.key)));
}

QString AppSettings::contentCategoryViewMode() const
{
    // Anything stored but "list" (or nothing) means the grid, as older values may.
    const QString value = coreText(kViewMode.key);
    return value.isEmpty() || value == QLatin1String("list") ? QStringLiteral("list")
                                                             : QStringLiteral("grid");
}
void AppSettings::setContentCategoryViewMode(const QString &mode) { setChoice(kViewMode, mode); }
QString AppSettings::sortChannelType() const { return choice(kSortType); }
void AppSettings::setSortChannelType(const QString &type) { setChoice(kSortType, type); }
QString AppSettings::streamFormat() const { return choice(kStreamFormat); }
void AppSettings::setStreamFormat(const QString &format) { setChoice(kStreamFormat, format); }
QString AppSettings::timeFormat() const { return choice(kTimeFormat); }
void AppSettings::setTimeFormat(const QString &format) { setChoice(kTimeFormat, format); }
QString AppSettings::contentUpdatePeriod() const { return choice(kUpdatePeriod); }
void AppSettings::setContentUpdatePeriod(const QString &days) { setChoice(kUpdatePeriod, days); }

bool AppSettings::subtitleEnabled() const
{
    return m_util.getSubtitleEnabled();
}

void AppSettings::setSubtitleEnabled(bool on)
{
    // The flag is stored as the text "1" or "0", and the read side goes through
    // UtilRepository::getSubtitleEnabled.
    saveCore(K::subtitleEnabled, on ? QStringLiteral("1") : QStringLiteral("0"));
}

double AppSettings::subtitleSize() const
{
    return m_util.getSubtitleSize();
}

void AppSettings::setSubtitleSize(double size)
{
    // The size is clamped to 10–60 and stored with one decimal. For example, 72.34 is stored as
    // "60.0" and 5 as "10.0".
    saveCore(K::subtitleSize, QString::number(qBound(kMinSubtitleSize, size, kMaxSubtitleSize), 'f', 1));
}

QColor AppSettings::subtitleColor() const
{
    return m_util.getSubtitleColor(false);
}

void AppSettings::setSubtitleColor(const QColor &color)
{
    // The colour is stored as the decimal of its 32-bit ARGB value. For example, opaque white
    // 0xFFFFFFFF is stored as "4294967295".
    saveCore(K::subtitleColor, QString::number(color.rgba()));
}

QColor AppSettings::subtitleBackgroundColor() const
{
    // This uses the same reader as subtitleColor, with true selecting the background colour.
    return m_util.getSubtitleColor(true);
}

void AppSettings::setSubtitleBackgroundColor(const QColor &color)
{
    saveCore(K::subtitleBackgroundColor, QString::number(color.rgba()));
}

QString AppSettings::languageCode() const
{
    const QString code = coreText(K::languageCode);
    // An empty stored code reads as "en". There is no setter here; the header routes changes
    // elsewhere.
    return code.isEmpty() ? QStringLiteral("en") : code;
}

QStringList AppSettings::lockedCategories() const
{
    // The ids are stored in the data store as comma-joined text and split by
    // StorageRepository::splitList.
    return StorageRepository::splitList(m_storage.getStringData(QString::fromLatin1(K::lockedChannels)));
}

void AppSettings::setLockedCategories(const QStringList &ids)
{
    // The ids are joined with commas to match the split on read. An unchanged list is not written
    // again.
    const QString joined = ids.join(QLatin1Char(','));
    if (joined != m_storage.getStringData(QString::fromLatin1(K::lockedChannels)))
        m_storage.saveStringData(QString::fromLatin1(K::lockedChannels), joined); // refused with no playlist open
}

bool AppSettings::hasPlaylistStore() const
{
    return m_storage.hasDataStorage();
}
