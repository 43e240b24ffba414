/*
 * Backs the playlist screen. connectPlaylist asks PlayListBloc to open a playlist, then waits for
 * either its stateChanged or a 10 s timer before requesting closing. editPlaylist pushes edit
 * screens and remembers their navigator keys per playlist id, forgetting each key when Navigator
 * reports it closed. deletePlaylist asks a yes/no question, then hands the deletion to runDelete,
 * which holds only the context and can outlive the controller.
 */
#include "views/playlist/playlist_screen_controller.h"

#include <QCoroTask>

#include "blocs/bloc_context.h"
#include "blocs/playlist/playlist_bloc.h"
#include "blocs/playlist/opening_flow.h"
#include "repositories/util/util_repository.h"
#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"
#include "views/app/my_app.h"

namespace {

// Runs apart from the screen: it may outlive it.
QCoro::Task<> runDelete(QPointer<BlocContext> place, QString playlistId)
{
    auto &dialogs = DialogHost::instance();
    dialogs.showProgressing(true);
    bool ok = false;
    // Without a context nothing is deleted and the failure notice is shown.
    if (place) {
        QCoro::Task<bool> deleting = place->read<OpeningFlow>().deletePlaylist(playlistId);
        ok = co_await deleting;
    }
    dialogs.showProgressing(false);
    dialogs.showToast(ok ? UtilRepository::getText(QStringLiteral("success_delete_playlist"),
                                                   QStringLiteral("Success to delete playlist"))
                         : UtilRepository::getText(QStringLiteral("failed_delete_playlist"),
                                                   QStringLiteral("Failed to delete  playlist")));
}

} // namespace

PlaylistScreenController::PlaylistScreenController(QObject *parent) : QObject(parent)
{
    // Bounds the Connect wait; finishConnect() is reached from whichever comes first, this timeout
    // or the bloc reporting the playlist open.
    m_connectWait.setSingleShot(true);
    m_connectWait.setInterval(kConnectWaitMs);
    connect(&m_connectWait, &QTimer::timeout, this, &PlaylistScreenController::finishConnect);
    // Forgetting a closed edit screen lets the same playlist be edited again.
    connect(&Navigator::instance(), &Navigator::closed, this, [this](int key) {
        for (auto it = m_editKeys.begin(); it != m_editKeys.end(); ++it)
            if (*it == key) {
                m_editKeys.erase(it);
                break;
            }
    });
    if (MyApp *app = MyApp::instance())
        setBloc(&app->context().read<PlayListBloc>());
}

void PlaylistScreenController::setBloc(PlayListBloc *bloc)
{
    // Drops the old bloc's and its model's connections so they no longer drive this controller.
    if (m_bloc) {
        disconnect(m_bloc->playlistsModel(), nullptr, this, nullptr);
        disconnect(m_bloc, nullptr, this, nullptr);
    }
    m_bloc = bloc;
    if (m_bloc) {
        // The wait ends as soon as the chosen playlist is the open one.
        connect(m_bloc, &PlayListBloc::stateChanged, this, [this] {
            // finishConnect() stops the timer and clears m_busy, so a later state change or
            // timeout does nothing.
            if (m_busy && m_bloc && m_bloc->selectedPlaylistId() == m_connectingId)
                finishConnect();
        });
        auto *model = m_bloc->playlistsModel();
        // Any row insert, removal or reset makes the view reread playlistCount.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, &PlaylistScreenController::playlistCountChanged);
        connect(model, &QAbstractItemModel::modelReset, this,
                &PlaylistScreenController::playlistCountChanged);
    }
    emit blocChanged();
    emit playlistCountChanged();
}

PlaylistListModel *PlaylistScreenController::playlists() const
{
    return m_bloc ? m_bloc->playlistsModel() : nullptr;
}

int PlaylistScreenController::playlistCount() const
{
    return m_bloc ? m_bloc->playlistsModel()->rowCount() : 0;
}

void PlaylistScreenController::setBusy(bool on)
{
    if (m_busy == on)
        return;
    m_busy = on;
    emit busyChanged();
}

void PlaylistScreenController::connectPlaylist(const QString &playlistId)
{
    // Ignored without a bloc and while a Connect is already waiting.
    if (!m_bloc || m_busy)
        return;
    // The playlist already open needs no wait: the screen closes at once.
    if (m_bloc->selectedPlaylistId() == playlistId) {
        emit closeRequested();
        return;
    }
    setBusy(true);
    m_connectingId = playlistId;
    m_bloc->selectPlayList(BlocContext::of(m_bloc), playlistId, false);
    m_connectWait.start();
}

void PlaylistScreenController::finishConnect()
{
    m_connectWait.stop();
    m_connectingId.clear();
    setBusy(false);
    emit closeRequested();
}

void PlaylistScreenController::editPlaylist(const QString &playlistId)
{
    QVariantMap args;
    if (!playlistId.isEmpty()) {
        // An unknown id opens nothing.
        const QVariantMap playlist = m_bloc ? m_bloc->playlist(playlistId) : QVariantMap();
        if (playlist.isEmpty())
            return;
        if (playlist.value(QStringLiteral("isProtected")).toBool()) {
            DialogHost::instance().showToast(UtilRepository::getText(QStringLiteral("disabled_edit_playlist"),
                                                             QStringLiteral("Disabled to edit playlist")));
            return;
        }
        args.insert(QStringLiteral("playlist"), playlist);
    }
    auto &navigator = Navigator::instance();
    // Looks up by id, including "" for a new playlist. An edit screen still open for it blocks a
    // second one; a stale key is replaced by the new push's key.
    const auto open = m_editKeys.constFind(playlistId);
    if (open != m_editKeys.constEnd() && navigator.isOpen(*open))
        return;
    m_editKeys.insert(playlistId, navigator.push(QStringLiteral("EditPlaylistScreen"), args));
}

void PlaylistScreenController::deletePlaylist(const QString &playlistId)
{
    // The dialog may answer after this controller is gone; the QPointer then turns the answer into
    // a no-op.
    const QPointer<PlaylistScreenController> self(this);
    DialogHost::instance().showYesNoAlertDialog(
        UtilRepository::getText(QStringLiteral("delelte_playlist"), QStringLiteral("Delete Playlist")),
        UtilRepository::getText(QStringLiteral("delete_playlist_question"),
                                QStringLiteral("Click Yes to delete the playlist. Click No to cancel.")),
        [self, playlistId] {
            if (self)
                self->confirmedDelete(playlistId);
        });
}

void PlaylistScreenController::confirmedDelete(const QString &playlistId)
{
    // Without a bloc the context is null, and runDelete reports failure.
    runDelete(QPointer<BlocContext>(m_bloc ? BlocContext::of(m_bloc) : nullptr), playlistId);
}
