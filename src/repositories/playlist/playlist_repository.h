#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

#include "models/playlist_model.h"
#include "repositories/net/http_client.h"

class BlocContext;
class StorageRepository;
class UtilRepository;
class DataEncodeRepository;

// Device service client, playlist address and login, opening a playlist.
class PlaylistRepository {
public:
    PlaylistRepository(std::unique_ptr<HttpClient> http, StorageRepository &storage,
                       UtilRepository &util, DataEncodeRepository &encode);

    HttpClient &http() { return *m_http; }

    // --- device service and opening a playlist (playlist_repository.cpp) ----
    // `context` is the place the calling screen stands in: it gives the state
    // holders (playlists, content, account). The operations keep only a weak
    // reference to it across their waits.

    // Identifies the device to the device service and takes over its answer;
    // then opens the remembered playlist and shows the home screen. Failures
    // leave everything as it was (the splash screen stays).
    QCoro::Task<> load(BlocContext *context);
    // Takes over the languages and playlists of a decoded answer.
    QCoro::Task<> loadData(BlocContext *context, QJsonObject data);
    // Adds (empty id) or edits a playlist on the device service and updates
    // the playlist list; false on any failure (the list is then unchanged).
    // `type` is "general" (M3U) or "xc" (Xtream Codes).
    QCoro::Task<bool> editPlaylist(BlocContext *context, QString playlistId, QString name,
                                   QString url, QString type);
    // Deletes a playlist on the device service and updates the list and the
    // selection; false on any failure (the list is then unchanged).
    QCoro::Task<bool> deletePlaylist(BlocContext *context, QString playlistId);
    // Opens a playlist ("" = the remembered one, else the first): switches the
    // data store, logs in and starts the catalogue load. With `navigate` it
    // also records the selection and shows the home screen 5 s later.
    // Throws when there is no playlist at all.
    QCoro::Task<> select(BlocContext *context, QString playlistId, bool navigate);

    // Wait before the start-up opening shows the home screen (tests shorten it).
    void setHomeDelayMs(int ms) { m_homeDelayMs = ms; }
    // --- end of device service and opening a playlist -----------------------

    // --- playlist address and login (playlist_login.cpp) --------------------
    // `context` owns the account state holder (UserBloc) that hears of the
    // expiry date a login returns; null when nobody listens.
    // Sets serverUrl, username, password and apiBaseUrl of the open playlist
    // from its address, then logs in.
    QCoro::Task<bool> checkIsXtreme(BlocContext *context, const QString &url);
    // True when apiBaseUrl answers as an Xtream Codes account.
    QCoro::Task<bool> login(BlocContext *context);
    // Sets liveStreamFormat ("m3u8" or "ts") from the playlist address.
    void setStreamFormat(const QString &url);
    // --- end of playlist address and login ----------------------------------

private:
    std::unique_ptr<HttpClient> m_http;
    StorageRepository &m_storage;
    UtilRepository &m_util;
    DataEncodeRepository &m_encode;
    int m_homeDelayMs = 5000;

    // Device service helpers (playlist_repository.cpp).
    struct ServiceAnswer {
        bool ok = false;
        QByteArray body;
    };
    QCoro::Task<ServiceAnswer> post(QString path, QByteArray body);
    bool takeAnswer(const QJsonObject &data, PlayListList &playlists, bool &hasPlaylists);
    bool applyEdit(BlocContext *context, const QString &playlistId, const QByteArray &answer);
    bool applyDelete(BlocContext *context, const QString &playlistId, const QByteArray &answer);
};
