#pragma once

#include <memory>

#include "repositories/net/http_client.h"

class StorageRepository;
class UserBloc;
class UtilRepository;
class DataEncodeRepository;

// Device service client, playlist address and login, opening a playlist.
class PlaylistRepository {
public:
    PlaylistRepository(std::unique_ptr<HttpClient> http, StorageRepository &storage,
                       UtilRepository &util, DataEncodeRepository &encode);

    HttpClient &http() { return *m_http; }

    // --- playlist address and login (playlist_login.cpp) --------------------
    // `context` is the account state holder that hears of the expiry date a
    // login returns; null when nobody listens.
    // Sets serverUrl, username, password and apiBaseUrl of the open playlist
    // from its address, then logs in.
    QCoro::Task<bool> checkIsXtreme(UserBloc *context, const QString &url);
    // True when apiBaseUrl answers as an Xtream Codes account.
    QCoro::Task<bool> login(UserBloc *context);
    // Sets liveStreamFormat ("m3u8" or "ts") from the playlist address.
    void setStreamFormat(const QString &url);
    // --- end of playlist address and login ----------------------------------

private:
    std::unique_ptr<HttpClient> m_http;
    StorageRepository &m_storage;
    UtilRepository &m_util;
    DataEncodeRepository &m_encode;
};
