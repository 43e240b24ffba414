#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include "repositories/playlist/playlist_repository.h"

class BlocContext;

// Acts on what the device service client finds: the start-up opening of the
// device's playlist, the opening of a chosen one and the playlist list kept
// in step with the service's answers. It publishes to the state holders of
// its context (playlists, content, account), navigates and shows the
// notices; `PlaylistRepository` only fetches, reads and stores.
//
// One lives in each context (`context.read<OpeningFlow>()`); an operation
// stops quietly when its context goes away during one of its waits.
class OpeningFlow : public QObject {
    Q_OBJECT
public:
    explicit OpeningFlow(QObject *parent = nullptr);

    // Identifies the device to the device service and takes over its answer;
    // then opens the remembered playlist and shows the home screen. When the
    // service fails, the last answer it gave serves instead, the playlist
    // state says it is offline, and the service is asked again now and then
    // until it answers. Completes once the home screen is shown or with what
    // went wrong (the splash screen then says so).
    QCoro::Task<ServiceOutcome> load();
    // Takes over the languages and playlists of a decoded answer and opens a
    // playlist; false when that playlist could not be opened.
    QCoro::Task<bool> loadData(QJsonObject data);
    // Opens a playlist ("" = the remembered one, else the first): switches the
    // data store, logs in and starts the catalogue load. With `navigate` it
    // also records the selection and shows the home screen 5 s later.
    // Throws when there is no playlist at all.
    QCoro::Task<> select(QString playlistId, bool navigate);
    // Adds (empty id) or edits a playlist on the device service and updates
    // the playlist list; false on any failure (the list is then unchanged).
    // `type` is "general" (M3U) or "xc" (Xtream Codes).
    QCoro::Task<bool> editPlaylist(QString playlistId, QString name, QString url, QString type);
    // Deletes a playlist on the device service and updates the list and the
    // selection; false on any failure (the list is then unchanged).
    QCoro::Task<bool> deletePlaylist(QString playlistId);

    // Wait before the start-up opening shows the home screen (tests shorten it).
    static void setHomeDelayMs(int ms);
    // First pause between the tries to reach the service again while
    // offline; it grows with each try (tests shorten it).
    static void setReconnectDelayMs(int ms);

private:
    QCoro::Task<> reconnect();
    // The start-up opening's last step: the home screen, `ms` after it began.
    QCoro::Task<> showHomeAfter(int ms);
    // The context this flow lives in.
    BlocContext &place() const;
    void showEmptyDevice();
    bool applyEdit(const QString &playlistId, const PlayListModelPtr &stored);
    void applyDelete(const QString &playlistId);

    bool m_reconnecting = false;
};
