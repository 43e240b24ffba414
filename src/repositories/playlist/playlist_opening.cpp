// Opening a playlist: the device's playlists taken in, the chosen one's store,
// login and catalogue, and the home screen after a fixed time.

#include "repositories/playlist/playlist_repository.h"

#include <QCoroTimer>
#include <QPointer>

#include <chrono>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "blocs/playlist/playlist_bloc.h"
#include "blocs/user/user_bloc.h"
#include "logger_setup.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"
#include "shared/utils/app_values.h"

namespace {

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("PlaylistRepository"));
}

} // namespace

QCoro::Task<bool> PlaylistRepository::loadData(BlocContext *context, QJsonObject data)
{
    const QPointer<BlocContext> place(context);
    PlayListList playlists;
    bool hasPlaylists = false;
    if (!takeAnswer(data, playlists, hasPlaylists) || !hasPlaylists || !place)
        co_return false;
    place->read<PlayListBloc>().updatePlayList(playlists);
    QCoro::Task<> settle = QCoro::sleepFor(std::chrono::milliseconds(50));
    co_await settle;
    if (!place)
        co_return false;

    if (playlists.isEmpty()) {
        // Nothing to open: the playlist screen (over the home screen, so Back
        // leads somewhere) is where the user can add the first one.
        auto &navigator = Navigator::instance();
        navigator.replaceAll(QStringLiteral("HomeScreen"));
        navigator.push(QStringLiteral("PlaylistScreen"),
                       {{QStringLiteral("emptyDevice"), true}});
        DialogHost::instance().showAlertDialog(
            UtilRepository::getText(QStringLiteral("playlist"), QStringLiteral("Playlist")),
            QStringLiteral("This device has no playlists yet. Add one here, or on the website "
                           "with the MAC address and device key shown on this screen."));
        co_return true;
    }
    bool opened = true;
    try {
        QCoro::Task<> opening = select(place.data(), QString(), true);
        co_await opening;
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist not opened: %1").arg(e.what()));
        opened = false;
    }
    co_return opened;
}

// --- opening a playlist --------------------------------------------------------

QCoro::Task<> PlaylistRepository::showHomeAfter(QPointer<BlocContext> place, int ms)
{
    QCoro::Task<> wait = QCoro::sleepFor(std::chrono::milliseconds(ms));
    co_await wait;
    if (place)
        Navigator::instance().replaceAll(QStringLiteral("HomeScreen"));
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

AccountProblem problemOf(LoginOutcome outcome)
{
    switch (outcome) {
    case LoginOutcome::refused: return AccountProblem::refused;
    case LoginOutcome::expired: return AccountProblem::expired;
    case LoginOutcome::unreachable: return AccountProblem::unreachable;
    case LoginOutcome::account:
    case LoginOutcome::notPanel: return AccountProblem::none;
    }
    return AccountProblem::none;
}

} // namespace

QCoro::Task<> PlaylistRepository::select(BlocContext *context, QString playlistId, bool navigate)
{
    const QPointer<BlocContext> place(context);
    if (!place)
        throw std::runtime_error("no place to open a playlist from");
    const PlayListList list = place->read<PlayListBloc>().state().playlistsOrEmpty();
    if (list.isEmpty() || !list.first())
        throw std::runtime_error("there is no playlist to open");

    const QString recentKey = QString::fromLatin1(StorageKeys::recentPlaylistId);
    QString wanted = playlistId;
    if (wanted.isEmpty())
        wanted = m_storage.getCoreData(recentKey);
    if (wanted.isEmpty())
        wanted = list.first()->id;
    PlayListModelPtr playlist = list.first();
    for (const auto &p : list)
        if (p && p->id == wanted) {
            playlist = p;
            break;
        }

    setStreamFormat(playlist->url);
    m_storage.saveCoreData(recentKey, playlist->id);
    QCoro::Task<> opening = m_storage.initDataStroage(playlist->id);
    co_await opening;
    if (!place)
        co_return;
    // The home screen comes a fixed time after the opening began, however
    // long the provider takes to answer the login.
    std::optional<QCoro::Task<>> home;
    if (navigate) {
        place->read<PlayListBloc>().selectPlayList(place.data(), playlist->id, true);
        home.emplace(showHomeAfter(place, m_homeDelayMs));
    }

    setOpenPlaylistAddress(playlist->url);
    QCoro::Task<LoginOutcome> login = tryLogin(place.data());
    const LoginOutcome outcome = co_await login;
    if (!place)
        co_return;
    const QString typeKey = QString::fromLatin1(StorageKeys::playlistType);
    QString remembered;
    try {
        remembered = m_storage.getStringData(typeKey);
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist kind unreadable: %1").arg(e.what()));
    }
    const bool isXtreme = treatAsPanel(outcome, remembered, playlist->url);
    if (outcome != LoginOutcome::unreachable) {
        try {
            m_storage.saveStringData(typeKey, isXtreme ? QStringLiteral("xc")
                                                       : QStringLiteral("general"));
        } catch (const std::exception &e) {
            log().warning(QStringLiteral("playlist kind not kept: %1").arg(e.what()));
        }
    }
    const AccountProblem problem = problemOf(outcome);
    place->read<UserBloc>().reportLogin(problem);
    if (problem != AccountProblem::none)
        DialogHost::instance().showToast(UserBloc::textOf(problem), 420);

    openPlaylist().isM3uPlaylist = !isXtreme;
    place->read<ContentBloc>().loadContents(isXtreme ? QString() : playlist->url);

    if (home)
        co_await *home;
}
