#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "blocs/playlist/playlist_bloc.h"

// The logic of the playlist screen: connecting, editing and deleting the
// device's playlists. PlaylistScreen.qml lays out the tiles (from `playlists`)
// and closes itself, and only itself, when `closeRequested` comes.
//
// The controller belongs to its screen: the wait after Connect is its own
// timer and ends with it, so a screen the user already left is never closed
// on its behalf. Deleting runs on after the screen has gone (the device
// service has been asked); its notice still tells the outcome.
class PlaylistScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(PlaylistListModel *playlists READ playlists NOTIFY blocChanged)
    Q_PROPERTY(int playlistCount READ playlistCount NOTIFY playlistCountChanged)
public:
    explicit PlaylistScreenController(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    PlaylistListModel *playlists() const;
    int playlistCount() const;

    // Connect: the connected playlist closes the screen at once; another one is
    // opened and the screen closes as soon as it is open, or when the wait ends
    // if opening takes longer.
    Q_INVOKABLE void connectPlaylist(const QString &playlistId);
    // Edit: refused for a protected playlist (a notice says so); otherwise the
    // edit screen opens, unless one opened for that playlist is still open.
    // "" opens the edit screen for a new playlist (one at a time as well).
    Q_INVOKABLE void editPlaylist(const QString &playlistId);
    // Delete: asks first, then deletes on the device service with the busy
    // indicator shown, and tells the outcome in a notice.
    Q_INVOKABLE void deletePlaylist(const QString &playlistId);

    // Tests hand in their own state holder and a shorter wait.
    void setBloc(PlayListBloc *bloc);
    void setConnectWaitMs(int ms) { m_connectWait.setInterval(ms); }

    static constexpr int kConnectWaitMs = 10000;

signals:
    void busyChanged();
    void blocChanged();
    void playlistCountChanged();
    void closeRequested();

private:
    void setBusy(bool on);
    void confirmedDelete(const QString &playlistId);
    void finishConnect();

    QPointer<PlayListBloc> m_bloc;
    bool m_busy = false;
    QTimer m_connectWait;
    QString m_connectingId; // the playlist a Connect is waiting for
    // Edit screens opened from this screen, by playlist id ("" = a new one).
    QHash<QString, int> m_editKeys;
};
