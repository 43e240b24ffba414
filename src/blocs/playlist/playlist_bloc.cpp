#include "blocs/playlist/playlist_bloc.h"

#include <QPointer>

#include "blocs/bloc_context.h"
#include "repositories/playlist/playlist_repository.h"
#include "shared/config/service_locator.h"

PlayListBloc::PlayListBloc(QObject *parent)
    : Bloc<PlayListState>(QStringLiteral("PlayListBloc"), PlayListState{}, parent), m_model(this)
{
    connect(this, &BlocBase::stateChanged, this, &PlayListBloc::syncModel);
}

void PlayListBloc::syncModel()
{
    m_model.setItems(state().playlistsOrEmpty());
    m_model.setSelectedId(selectedPlaylistId());
}

void PlayListBloc::updatePlayList(PlayListList playlists)
{
    enqueue([this, playlists = std::move(playlists)]() -> QCoro::Task<> {
        publish(state().copyWith(PlayListProcessStatus::UPDATED, playlists));
        co_return;
    });
}

void PlayListBloc::selectPlayList(BlocContext *context, const QString &playlistId,
                                  bool alreadyOpened)
{
    QPointer<BlocContext> place(context);
    enqueue([this, place, playlistId, alreadyOpened]() -> QCoro::Task<> {
        const QPointer<PlayListBloc> self(this);
        if (!alreadyOpened) {
            QCoro::Task<> opening = getIt<PlaylistRepository>().select(place.data(), playlistId, false);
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
    const bool adding = id.isEmpty();
    QCoro::Task<bool> editing =
        getIt<PlaylistRepository>().editPlaylist(BlocContext::of(this), id, name, url, type);
    const bool ok = co_await editing;
    if (self)
        emit editFinished(ok, adding);
}

QCoro::Task<> PlayListBloc::runDelete(QString id)
{
    const QPointer<PlayListBloc> self(this);
    QCoro::Task<bool> deleting = getIt<PlaylistRepository>().deletePlaylist(BlocContext::of(this), id);
    const bool ok = co_await deleting;
    if (self)
        emit deleteFinished(ok);
}

QVariantMap PlayListBloc::playlist(const QString &playlistId) const
{
    for (const auto &p : state().playlistsOrEmpty())
        if (p && p->id == playlistId)
            return {{QStringLiteral("playlistId"), p->id},
                    {QStringLiteral("url"), p->url},
                    {QStringLiteral("title"), p->title},
                    {QStringLiteral("isProtected"), p->isProtected}};
    return {};
}
