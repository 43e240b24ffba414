#pragma once

#include <memory>

#include "repositories/net/http_client.h"

class StorageRepository;
class UtilRepository;

// Catalogue client (Xtream Codes and M3U), content cache, cast lookups.
class ContentRepository {
public:
    ContentRepository(std::unique_ptr<HttpClient> http, StorageRepository &storage,
                      UtilRepository &util);

    HttpClient &http() { return *m_http; }

private:
    std::unique_ptr<HttpClient> m_http;
    StorageRepository &m_storage;
    UtilRepository &m_util;
};
