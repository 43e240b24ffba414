#include "repositories/player/player_repository.h"

#include <QDateTime>

#include <functional>

#include "repositories/storage/resume_entry.h"
#include "repositories/storage/storage_repository.h"
#include "shared/utils/app_values.h"

PlayerRepository::PlayerRepository(UtilRepository &util, StorageRepository &storage)
    : m_util(util), m_storage(storage)
{
}

QString PlayerRepository::getPlayUrl(const QString &kind, const QString &id,
                                     const QString &extension) const
{
    const auto &open = openPlaylist();
    QString ext = extension;
    if (kind == QLatin1String("live")) {
        QString choice;
        try {
            choice = m_storage.getCoreData(QString::fromLatin1(StorageKeys::streamFormat));
        } catch (const std::exception &) {
            // No settings store yet: the playlist's own format applies.
        }
        if (choice == QLatin1String("1"))
            ext = QStringLiteral("ts");
        else if (choice == QLatin1String("2"))
            ext = QStringLiteral("m3u8");
        else
            ext = open.liveStreamFormat();
    }
    return open.serverUrl() + QLatin1Char('/') + kind + QLatin1Char('/') + open.username()
           + QLatin1Char('/') + open.password() + QLatin1Char('/') + id + QLatin1Char('.') + ext;
}

QString PlayerRepository::getProgramPlayUrl(const QString &channelId,
                                            const ProgramModel &program) const
{
    bool startOk = false;
    bool stopOk = false;
    const qint64 start = program.startTimestamp.toLongLong(&startOk);
    const qint64 stop = program.stopTimestamp.toLongLong(&stopOk);
    if (!startOk || !stopOk)
        return {};
    const QString startText =
        QDateTime::fromSecsSinceEpoch(start).toLocalTime().toString(QStringLiteral("yyyy-MM-dd:HH-mm"));
    const qint64 minutes = (stop - start) * 1000 / 60000;
    const auto &open = openPlaylist();
    return open.serverUrl() + QStringLiteral("/streaming/timeshift.php?username=") + open.username()
           + QStringLiteral("&password=") + open.password() + QStringLiteral("&stream=") + channelId
           + QStringLiteral("&start=") + startText + QStringLiteral("&duration=")
           + QString::number(minutes);
}

// Each history operation reads, changes and writes its list without awaiting in
// between, so two operations on the same list cannot lose each other's change.
// The work is done in plain functions: the coroutines only hand back the result.

namespace {

using Change = std::function<bool(QStringList &)>; // false: nothing to write

bool changeList(StorageRepository &storage, const QString &key, const Change &change)
{
    // With no playlist open there is no list to change.
    if (key.isEmpty() || !storage.hasDataStorage())
        return false;
    try {
        QStringList list = StorageRepository::splitList(storage.getStringData(key));
        return !change(list) || storage.saveStringData(key, list.join(QLatin1Char(',')));
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QCoro::Task<bool> PlayerRepository::watched(ContentsType type, QString entry)
{
    co_return changeList(m_storage, StorageRepository::watchedKey(type), [&entry](QStringList &list) {
        if (list.contains(entry))
            return false;
        list.prepend(entry);
        return true;
    });
}

QCoro::Task<bool> PlayerRepository::liked(ContentsType type, QString entry)
{
    co_return changeList(m_storage, StorageRepository::favoriteKey(type), [&entry](QStringList &list) {
        const qsizetype at = list.indexOf(entry);
        if (at >= 0)
            list.removeAt(at);
        else
            list.append(entry);
        return true;
    });
}

QCoro::Task<bool> PlayerRepository::saveToContinueWatching(ContentsType type, QString key,
                                                           double progress)
{
    const QString listKey = QString::fromLatin1(type == ContentsType::episod
                                                    ? StorageKeys::continueWatchEpisods
                                                    : StorageKeys::continueWatchMovies);
    const QString entry = ResumeEntry::make(key, progress);
    co_return changeList(m_storage, listKey, [&key, &entry](QStringList &list) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (ResumeEntry::keyOf(list.at(i)) == key) {
                list.removeAt(i);
                break;
            }
        }
        list.prepend(entry);
        return true;
    });
}
