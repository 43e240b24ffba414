/*
 * Makes play addresses from the open playlist and the settings, and edits the viewing-history
 * lists in storage. getPlayUrl and getProgramPlayUrl join the server, credentials and ids into
 * Xtream-style addresses. The M3U methods check availability, then hand over to m3u_catchup,
 * adding the settings' guide shift to the channel's own. watched, liked and saveToContinueWatching
 * each pass one change to changeList, which reads a comma-joined list, applies the change and
 * saves the list only when the change reports one.
 */
#include "repositories/player/player_repository.h"

#include <QDateTime>

#include <cmath>
#include <functional>

#include "repositories/player/m3u_catchup_address.h"
#include "repositories/storage/resume_entry.h"
#include "repositories/storage/storage_repository.h"
#include "shared/utils/app_values.h"

// Both are kept as references, so the util and storage objects must outlive the repository.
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
        // A missing settings store throws; choice then stays empty and the playlist's own format
        // is used.
        try {
            choice = m_storage.getCoreData(QString::fromLatin1(StorageKeys::streamFormat));
        } catch (const std::exception &) {
            // No settings store yet: the playlist's own format applies.
        }
        // "1" forces ts and "2" forces m3u8; any other value, empty included, uses the playlist's
        // live format. The extension argument is used only for kinds other than live.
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
    // The guide is shown moved by the shift; the provider's archive keeps
    // its own times.
    const qint64 shift = qint64(std::llround(guideShift(m_storage) * 3600));
    // A stamp that is not a whole number sets its ok flag to false, and the method then returns
    // "".
    const qint64 start = program.startTimestamp.toLongLong(&startOk) - shift;
    const qint64 stop = program.stopTimestamp.toLongLong(&stopOk) - shift;
    if (!startOk || !stopOk)
        return {};
    // The archive start is written in local time as "yyyy-MM-dd:HH-mm".
    const QString startText =
        QDateTime::fromSecsSinceEpoch(start).toLocalTime().toString(QStringLiteral("yyyy-MM-dd:HH-mm"));
    // Whole minutes, truncated: a 5430-second programme gives 90.
    const qint64 minutes = (stop - start) * 1000 / 60000;
    const auto &open = openPlaylist();
    return open.serverUrl() + QStringLiteral("/streaming/timeshift.php?username=") + open.username()
           + QStringLiteral("&password=") + open.password() + QStringLiteral("&stream=") + channelId
           + QStringLiteral("&start=") + startText + QStringLiteral("&duration=")
           + QString::number(minutes);
}

double PlayerRepository::guideShift(const StorageRepository &storage)
{
    QString stored;
    try {
        // A missing store counts as no shift, not as an error.
        stored = storage.getCoreData(QString::fromLatin1(StorageKeys::guideShift));
    } catch (const std::exception &) {
        return 0;
    }
    bool ok = false;
    const double hours = stored.toDouble(&ok);
    // Half hours from -12 to +14; anything else stored is no shift.
    if (!ok || hours < -12 || hours > 14 || std::fmod(hours * 2, 1.0) != 0)
        return 0;
    return hours;
}

QString PlayerRepository::getM3uProgramPlayUrl(const ChannelModel &channel,
                                               const ProgramModel &program, qint64 now) const
{
    bool startOk = false;
    bool stopOk = false;
    m3u_catchup::Programme p;
    p.start = program.startTimestamp.toLongLong(&startOk);
    p.stop = program.stopTimestamp.toLongLong(&stopOk);
    p.catchupId = program.catchupId;
    // The catch-up setting may be null; availability then returns noMode, so the dereference below
    // runs only with a setting.
    const M3uCatchup *catchup = channel.catchup.get();
    if (!startOk || !stopOk
        || m3u_catchup::availability(catchup, p.start, now) != m3u_catchup::Refusal::none)
        return {};
    return m3u_catchup::address(channel.m3uUrl.toString(), *catchup, p, now,
                                guideShift(m_storage) + catchup->guideShift);
}

QString PlayerRepository::getM3uLiveUrl(const ChannelModel &channel, qint64 now)
{
    return m3u_catchup::liveAddress(channel.m3uUrl.toString(), now);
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
        // A change that reports nothing to write counts as success without a save; otherwise the
        // save's result is returned. Any exception gives false.
        return !change(list) || storage.saveStringData(key, list.join(QLatin1Char(',')));
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QCoro::Task<bool> PlayerRepository::watched(ContentsType type, QString entry)
{
    // changeList runs to completion before co_return, so the lambda's reference to the coroutine's
    // own copy of entry is still valid.
    co_return changeList(m_storage, StorageRepository::watchedKey(type), [&entry](QStringList &list) {
        // An entry that is already listed leaves the list unchanged and is not moved to the front.
        if (list.contains(entry))
            return false;
        list.prepend(entry);
        return true;
    });
}

QCoro::Task<bool> PlayerRepository::liked(ContentsType type, QString entry)
{
    co_return changeList(m_storage, StorageRepository::favoriteKey(type), [&entry](QStringList &list) {
        // Toggles: the first occurrence is removed if present, otherwise the entry is added at the
        // end.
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
    // Episodes have their own list; every other kind shares the movies list.
    const QString listKey = QString::fromLatin1(type == ContentsType::episod
                                                    ? StorageKeys::continueWatchEpisods
                                                    : StorageKeys::continueWatchMovies);
    const QString entry = ResumeEntry::make(key, progress);
    co_return changeList(m_storage, listKey, [&key, &entry](QStringList &list) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Only the first entry with the same key is removed before the new one goes to the
            // front.
            if (ResumeEntry::keyOf(list.at(i)) == key) {
                list.removeAt(i);
                break;
            }
        }
        list.prepend(entry);
        return true;
    });
}
