#pragma once

#include <memory>

#include "repositories/net/http_client.h"

class StorageRepository;
class UtilRepository;
class DataEncodeRepository;

// Device service client, playlist address and login, opening a playlist.
class PlaylistRepository {
public:
    PlaylistRepository(std::unique_ptr<HttpClient> http, StorageRepository &storage,
                       UtilRepository &util, DataEncodeRepository &encode);

    HttpClient &http() { return *m_http; }

private:
    std::unique_ptr<HttpClient> m_http;
    StorageRepository &m_storage;
    UtilRepository &m_util;
    DataEncodeRepository &m_encode;
};
