/*
 * Turns screen requests into playlist state changes. A selection is queued and, unless the
 * playlist is already open, waits for the context's OpeningFlow to open it before publishing
 * SELECTED. Edits and deletes go straight to OpeningFlow, and their outcome comes back through
 * editFinished and deleteFinished. Every published state also refreshes the list model that
 * screens read. QPointer guards keep a holder or context destroyed during a wait from being
 * touched afterwards.
 */
#include "blocs/playlist/playlist_bloc.h"

#include <QPointer>

#include "blocs/bloc_context.h"
#include "blocs/playlist/opening_flow.h"
#include "models/record_lookup.h"

PlayListBloc::PlayListBloc(QObject *parent)
    : Bloc<PlayListState>(QStringLiteral("PlayListBloc"), PlayListState{}, parent), m_model(this)
{
    // Every published state reaches the model through this connection, so nothing else needs to
    // set the model's items or selection.
    connect(this, &BlocBase::stateChanged, this, &PlayListBloc::syncModel);
}

void PlayListBloc::syncModel()
{
    // Before any list has arrived, playlistsOrEmpty gives an empty list, so the model shows no
    // rows.
    m_model.setItems(state().playlistsOrEmpty());
    m_model.setSelectedId(selectedPlaylistId());
}

void PlayListBloc::updatePlayList(PlayListList playlists)
{
    enqueue([this, playlists = std::move(playlists)]() -> QCoro::Task<> {
        // A list with no id keeps the current selection while the whole list is replaced.
        publish(state().copyWith(PlayListProcessStatus::UPDATED, playlists));
        co_return;
    });
}

void PlayListBloc::selectPlayList(BlocContext *context, const QString &playlistId,
                                  bool alreadyOpened)
{
    // The queued task may run after the context is gone. Holding it by QPointer turns that case
    // into the throw below instead of a dangling dereference.
    QPointer<BlocContext> place(context);
    enqueue([this, place, playlistId, alreadyOpened]() -> QCoro::Task<> {
        // Checked after the await: if this holder was destroyed while the playlist opened, the
        // task ends without publishing.
        const QPointer<PlayListBloc> self(this);
        if (!alreadyOpened) {
            if (!place)
                throw std::runtime_error("no place to open a playlist from");
            // With navigate false, the flow opens the playlist but neither records the selection
            // nor shows the home screen. The SELECTED state below records the selection.
            QCoro::Task<> opening = place->read<OpeningFlow>().select(playlistId, false);
            co_await opening;
        }
        if (!self)
            co_return;
        // The list may have been replaced while the playlist was opening: keep it.
        publish(state().copyWith(PlayListProcessStatus::SELECTED, std::nullopt, playlistId));
    });
}

void PlayListBloc::selectPlayList(const QString &playlistId)
{
    // Uses this holder's own context; a null context ends in the throw inside the queued task.
    selectPlayList(BlocContext::of(this), playlistId, false);
}

void PlayListBloc::editPlaylist(const QString &playlistId, const QString &name,
                                const QString &url, const QString &type)
{
    runEdit(playlistId, name, url, type);
}

void PlayListBloc::deletePlaylist(const QString &playlistId)
{
    runDelete(playlistId);
}

QCoro::Task<> PlayListBloc::runEdit(QString id, QString name, QString url, QString type)
{
    const QPointer<PlayListBloc> self(this);
    // An empty id means a new playlist; editFinished reports this flag along with the outcome.
    const bool adding = id.isEmpty();
    BlocContext *place = BlocContext::of(this);
    bool ok = false;
    // Without a context, ok stays false, so the edit is reported as failed.
    if (place) {
        QCoro::Task<bool> editing = place->read<OpeningFlow>().editPlaylist(id, name, url, type);
        ok = co_await editing;
    }
    // The holder may have been destroyed during the service call; the signal is emitted only if it
    // still exists.
    if (self)
        emit editFinished(ok, adding);
}

QCoro::Task<> PlayListBloc::runDelete(QString id)
{
    const QPointer<PlayListBloc> self(this);
    BlocContext *place = BlocContext::of(this);
    bool ok = false;
    // As with edits, a missing context reports the delete as failed.
    if (place) {
        QCoro::Task<bool> deleting = place->read<OpeningFlow>().deletePlaylist(id);
        ok = co_await deleting;
    }
    if (self)
        emit deleteFinished(ok);
}

QVariantMap PlayListBloc::playlist(const QString &playlistId) const
{
    // An unknown id, or no list yet, gives a null record and so an empty map.
    const PlayListModelPtr p = findById(state().playlistsOrEmpty(), playlistId);
    if (!p)
        return {};
    return {{QStringLiteral("playlistId"), p->id},
            {QStringLiteral("url"), p->url},
            {QStringLiteral("title"), p->title},
            {QStringLiteral("isProtected"), p->isProtected}};
}
