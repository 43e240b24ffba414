/*
 * Drives start-up and the playlist life cycle against the device service. load fetches the device
 * answer, takes the identity, records whether the service is offline and starts reconnect when it
 * is. loadData then hands the playlists to PlayListBloc and opens one through select. select
 * switches the repository to the playlist, can navigate and schedule the home screen, tries the
 * provider login, reports the outcome to UserBloc and loads content. Edits and deletes go to the
 * repository first, then patch PlayListBloc's list. Each coroutine holds a QPointer to the flow
 * and stops after any wait that outlived it.
 */
#include "blocs/playlist/opening_flow.h"

#include <QCoroTimer>

#include <algorithm>
#include <chrono>
#include <optional>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "blocs/playlist/playlist_bloc.h"
#include "blocs/user/user_bloc.h"
#include "logger_setup.h"
#include "models/record_lookup.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"
#include "shared/utils/app_values.h"

namespace {

// These delays are file-wide: the setters change them for every flow, not just one.
int g_homeDelayMs = 5000;
int g_reconnectDelayMs = 5000;
constexpr int kLongestReconnectDelayMs = 5 * 60 * 1000;

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("OpeningFlow"));
}

PlaylistRepository &repository()
{
    return getIt<PlaylistRepository>();
}

// The device's address and key become the application-wide values.
void takeIdentity(const QJsonObject &payload)
{
    const DeviceIdentity identity = repository().takeIdentity(payload);
    appValues().setMacAddress(identity.macAddress);
    appValues().setDeviceKey(identity.deviceKey);
}

// account and notPanel map to none, so select shows no toast for them.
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

OpeningFlow::OpeningFlow(QObject *parent) : QObject(parent) {}

void OpeningFlow::setHomeDelayMs(int ms)
{
    g_homeDelayMs = ms;
}

void OpeningFlow::setReconnectDelayMs(int ms)
{
    g_reconnectDelayMs = ms;
}

BlocContext &OpeningFlow::place() const
{
    // The flow must sit inside a BlocContext, from which every bloc it uses is read.
    BlocContext *context = BlocContext::of(this);
    Q_ASSERT(context);
    return *context;
}

// The coroutines here keep the rules of shared/utils/gcc12_coroutines.h.
// After every wait they look at `self` before they touch the flow or its
// context again.

QCoro::Task<ServiceOutcome> OpeningFlow::load()
{
    const QPointer<OpeningFlow> self(this);
    QCoro::Task<DeviceAnswer> request = repository().load();
    const DeviceAnswer answer = co_await request;
    // Without a payload the failure is returned and the identity is left as it was.
    if (!answer.payload)
        co_return answer.failure;
    // The identity goes into application-wide values, so it is taken even if the flow is gone.
    takeIdentity(*answer.payload);
    if (!self)
        co_return ServiceOutcome::notOpened;
    place().read<PlayListBloc>().setOffline(answer.offline);
    // m_reconnecting stops a second loop from starting. The task is not awaited, so the loop
    // carries on alone while the load continues.
    if (answer.offline && !m_reconnecting)
        reconnect(); // runs on; asks the service again now and then
    QCoro::Task<bool> taking = loadData(*answer.payload);
    const bool opened = co_await taking;
    if (!opened)
        co_return ServiceOutcome::notOpened;
    co_return answer.offline ? ServiceOutcome::offline : ServiceOutcome::ok;
}

QCoro::Task<> OpeningFlow::reconnect()
{
    const QPointer<OpeningFlow> self(this);
    m_reconnecting = true;
    // The wait doubles after each pause up to the cap. With 5000 ms the waits are 5, 10, 20, 40,
    // 80, 160, 300, 300 s and so on.
    int delay = g_reconnectDelayMs;
    while (self && place().read<PlayListBloc>().offline()) {
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(delay));
        co_await pause;
        if (!self)
            co_return;
        delay = std::min(delay * 2, kLongestReconnectDelayMs);
        // Another path may have cleared offline during the pause; then the service is not asked.
        if (!place().read<PlayListBloc>().offline())
            break;
        QCoro::Task<DeviceAnswer> request = repository().authenticate();
        const DeviceAnswer answer = co_await request;
        if (!self)
            co_return;
        if (!answer.payload)
            continue;
        // Back: the new answer replaces the kept one; the open playlist stays open.
        repository().keepAnswer(*answer.payload);
        takeIdentity(*answer.payload);
        const TakenAnswer taken = repository().takeAnswer(*answer.payload);
        auto &playlists = place().read<PlayListBloc>();
        if (taken.ok && taken.playlists)
            playlists.updatePlayList(*taken.playlists);
        // Clearing offline ends the loop at its next test.
        playlists.setOffline(false);
        log().info(QStringLiteral("device service reachable again"));
    }
    if (self)
        m_reconnecting = false;
}

QCoro::Task<bool> OpeningFlow::loadData(QJsonObject data)
{
    const QPointer<OpeningFlow> self(this);
    const TakenAnswer taken = repository().takeAnswer(data);
    if (!taken.ok || !taken.playlists)
        co_return false;
    place().read<PlayListBloc>().updatePlayList(*taken.playlists);
    QCoro::Task<> settle = QCoro::sleepFor(std::chrono::milliseconds(50));
    // The open waits 50 ms after the list update before anything else happens.
    co_await settle;
    if (!self)
        co_return false;

    // An empty device counts as opened, after the playlist screen is shown.
    if (taken.playlists->isEmpty()) {
        showEmptyDevice();
        co_return true;
    }
    bool opened = true;
    try {
        // An empty id leaves the choice of playlist to choosePlaylist.
        QCoro::Task<> opening = select(QString(), true);
        co_await opening;
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist not opened: %1").arg(e.what()));
        opened = false;
    }
    co_return opened;
}

void OpeningFlow::showEmptyDevice()
{
    // Nothing to open: the playlist screen (over the home screen, so Back
    // leads somewhere) is where the user can add the first one.
    auto &navigator = Navigator::instance();
    navigator.replaceAll(QStringLiteral("HomeScreen"));
    navigator.push(QStringLiteral("PlaylistScreen"), {{QStringLiteral("emptyDevice"), true}});
    DialogHost::instance().showAlertDialog(
        UtilRepository::getText(QStringLiteral("playlist"), QStringLiteral("Playlist")),
        UtilRepository::getText(
            QStringLiteral("device_no_playlists"),
            QStringLiteral("This device has no playlists yet. Add one here, or on the website "
                           "with the MAC address and device key shown on this screen.")));
}

QCoro::Task<> OpeningFlow::showHomeAfter(int ms)
{
    const QPointer<OpeningFlow> self(this);
    QCoro::Task<> wait = QCoro::sleepFor(std::chrono::milliseconds(ms));
    co_await wait;
    // The screen changes only if the flow still exists when the wait ends.
    if (self)
        Navigator::instance().replaceAll(QStringLiteral("HomeScreen"));
}

QCoro::Task<> OpeningFlow::select(QString playlistId, bool navigate)
{
    const QPointer<OpeningFlow> self(this);
    auto &repo = repository();
    const PlayListList list = place().read<PlayListBloc>().state().playlistsOrEmpty();
    const PlayListModelPtr playlist = repo.choosePlaylist(list, playlistId);
    QCoro::Task<> switching = repo.switchTo(playlist);
    co_await switching;
    if (!self)
        co_return;
    // The home screen comes a fixed time after the opening began, however
    // long the provider takes to answer the login.
    std::optional<QCoro::Task<>> home;
    // The home timer starts before the login and is awaited at the end. The delay therefore runs
    // alongside the login, and select does not finish before the timer.
    if (navigate) {
        place().read<PlayListBloc>().selectPlayList(&place(), playlist->id, true);
        home.emplace(showHomeAfter(g_homeDelayMs));
    }

    repo.setOpenPlaylistAddress(playlist->url);
    QCoro::Task<LoginResult> login = repo.tryLogin();
    const LoginResult result = co_await login;
    if (!self)
        co_return;
    auto &user = place().read<UserBloc>();
    if (result.expireAt)
        user.updateExpired(*result.expireAt);
    // An Xtream playlist loads its content with an empty address; any other kind gets the
    // playlist's url.
    const bool isXtreme = repo.keepPlaylistKind(result.outcome, playlist->url);
    const AccountProblem problem = problemOf(result.outcome);
    user.reportLogin(problem, result.account);
    if (problem != AccountProblem::none)
        DialogHost::instance().showToast(UserBloc::textOf(problem), 420);

    openPlaylist().setIsM3uPlaylist(!isXtreme);
    place().read<ContentBloc>().loadContents(isXtreme ? QString() : playlist->url);

    if (home)
        co_await *home;
}

QCoro::Task<bool> OpeningFlow::editPlaylist(QString playlistId, QString name, QString url,
                                            QString type)
{
    const QPointer<OpeningFlow> self(this);
    QCoro::Task<PlayListModelPtr> request = repository().editPlaylist(playlistId, name, url, type);
    const PlayListModelPtr stored = co_await request;
    // A failed request and a flow that is gone both give false.
    if (!stored || !self)
        co_return false;
    co_return applyEdit(playlistId, stored);
}

bool OpeningFlow::applyEdit(const QString &playlistId, const PlayListModelPtr &stored)
{
    auto &bloc = place().read<PlayListBloc>();
    PlayListList list = bloc.state().playlistsOrEmpty();
    // A non-empty id edits in place, and an id not in the list gives false. An empty id appends a
    // new playlist, and a playlist that is now the only one is selected without navigating.
    if (!playlistId.isEmpty()) {
        const qsizetype at = indexOfId(list, playlistId);
        if (at < 0)
            return false;
        list[at] = stored;
        bloc.updatePlayList(list);
    } else {
        list.append(stored);
        bloc.updatePlayList(list);
        if (list.size() == 1)
            bloc.selectPlayList(&place(), stored->id, false);
    }
    return true;
}

QCoro::Task<bool> OpeningFlow::deletePlaylist(QString playlistId)
{
    const QPointer<OpeningFlow> self(this);
    QCoro::Task<bool> request = repository().deletePlaylist(playlistId);
    const bool deleted = co_await request;
    if (deleted && self)
        applyDelete(playlistId);
    co_return deleted;
}

void OpeningFlow::applyDelete(const QString &playlistId)
{
    auto &bloc = place().read<PlayListBloc>();
    PlayListList list = bloc.state().playlistsOrEmpty();
    const qsizetype at = indexOfId(list, playlistId);
    if (at < 0)
        return; // already gone from the list
    // Deleting the selected playlist clears the content if it is the last one. Otherwise the one
    // before it is selected, or the second when it is first: deleting index 0 of 3 selects index
    // 1. This happens before removeAt, so the indexes still refer to the old list.
    if (bloc.state().selectedPlaylistId == playlistId) {
        if (list.size() == 1)
            place().read<ContentBloc>().clear();
        else
            bloc.selectPlayList(&place(), list.at(at > 0 ? at - 1 : 1)->id, false);
    }
    list.removeAt(at);
    bloc.updatePlayList(list);
}
