// Opening a playlist: which one, its store, and what kind of playlist it
// turned out to be at its login.

#include "repositories/playlist/playlist_repository.h"

#include "logger_setup.h"
#include "models/record_lookup.h"
#include "repositories/storage/storage_repository.h"

namespace {

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("PlaylistRepository"));
}

} // namespace

PlayListModelPtr PlaylistRepository::choosePlaylist(const PlayListList &list,
                                                    const QString &playlistId) const
{
    if (list.isEmpty() || !list.first())
        throw std::runtime_error("there is no playlist to open");
    QString wanted = playlistId;
    if (wanted.isEmpty())
        wanted = m_storage.getCoreData(QString::fromLatin1(StorageKeys::recentPlaylistId));
    if (wanted.isEmpty())
        wanted = list.first()->id;
    const PlayListModelPtr chosen = findById(list, wanted);
    return chosen ? chosen : list.first();
}

QCoro::Task<> PlaylistRepository::switchTo(PlayListModelPtr playlist)
{
    setStreamFormat(playlist->url);
    m_storage.saveCoreData(QString::fromLatin1(StorageKeys::recentPlaylistId), playlist->id);
    QCoro::Task<> opening = m_storage.initDataStroage(playlist->id);
    co_await opening;
}

namespace {

// While the provider cannot be reached, the address is taken for what it was
// at its last login; never seen before, an address with credentials in it is
// taken for a panel.
bool treatAsPanel(LoginOutcome outcome, const QString &remembered, const QString &url)
{
    switch (outcome) {
    case LoginOutcome::account:
    case LoginOutcome::expired:
    case LoginOutcome::refused:
        return true;
    case LoginOutcome::notPanel:
        return false;
    case LoginOutcome::unreachable:
        break;
    }
    if (!remembered.isEmpty())
        return remembered == QLatin1String("xc");
    return (url.contains(QLatin1String("username=")) && url.contains(QLatin1String("password=")))
        || url.contains(QLatin1String("/playlist/"));
}

} // namespace

bool PlaylistRepository::keepPlaylistKind(LoginOutcome outcome, const QString &url)
{
    const QString typeKey = QString::fromLatin1(StorageKeys::playlistType);
    QString remembered;
    try {
        remembered = m_storage.getStringData(typeKey);
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist kind unreadable: %1").arg(e.what()));
    }
    const bool isXtreme = treatAsPanel(outcome, remembered, url);
    if (outcome != LoginOutcome::unreachable) {
        try {
            m_storage.saveStringData(typeKey, isXtreme ? QStringLiteral("xc")
                                                       : QStringLiteral("general"));
        } catch (const std::exception &e) {
            log().warning(QStringLiteral("playlist kind not kept: %1").arg(e.what()));
        }
    }
    return isXtreme;
}
