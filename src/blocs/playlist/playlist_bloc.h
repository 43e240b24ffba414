#pragma once

#include <QObject>
#include <QString>

#include "blocs/bloc.h"
#include "blocs/list_models/playlist_list_model.h"
#include "blocs/playlist/playlist_state.h"

class BlocContext;

// The device's playlists and the selected (open) one.
class PlayListBloc : public Bloc<PlayListState> {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusName NOTIFY stateChanged)
    Q_PROPERTY(QString selectedPlaylistId READ selectedPlaylistId NOTIFY stateChanged)
    Q_PROPERTY(bool hasPlaylistList READ hasPlaylistList NOTIFY stateChanged)
    Q_PROPERTY(PlaylistListModel *playlists READ playlistsModel CONSTANT)
    // The list is the last one the device service sent: the service cannot be
    // reached just now (the home screen says so).
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
public:
    explicit PlayListBloc(QObject *parent = nullptr);

    // UpdatePlayList: the list replaces the current one as a whole.
    void updatePlayList(PlayListList playlists);
    // SelectPlayList: unless `alreadyOpened`, the playlist is opened first.
    void selectPlayList(BlocContext *context, const QString &playlistId, bool alreadyOpened);

    // --- for screens ----------------------------------------------------
    QString statusName() const { return playListProcessStatusName(state().status); }
    QString selectedPlaylistId() const { return state().selectedPlaylistId.value_or(QString()); }
    bool hasPlaylistList() const { return state().playlists.has_value(); }
    PlaylistListModel *playlistsModel() { return &m_model; }
    bool offline() const { return m_offline; }
    void setOffline(bool offline)
    {
        if (m_offline != offline) {
            m_offline = offline;
            emit offlineChanged();
        }
    }

    // Opens the playlist (through this holder's context) and selects it.
    Q_INVOKABLE void selectPlayList(const QString &playlistId);
    // Add (empty id) or edit a playlist on the device service; `editFinished` tells the outcome.
    Q_INVOKABLE void editPlaylist(const QString &playlistId, const QString &name,
                                  const QString &url, const QString &type);
    // Delete a playlist on the device service; `deleteFinished` tells the outcome.
    Q_INVOKABLE void deletePlaylist(const QString &playlistId);
    // The playlist record of an id as a map (an empty map when unknown).
    Q_INVOKABLE QVariantMap playlist(const QString &playlistId) const;

signals:
    void offlineChanged();
    void editFinished(bool ok, bool adding);
    void deleteFinished(bool ok);

private:
    QCoro::Task<> runEdit(QString id, QString name, QString url, QString type);
    QCoro::Task<> runDelete(QString id);
    void syncModel();

    PlaylistListModel m_model;
    bool m_offline = false;
};
