#include "repositories/content/content_repository.h"

ContentRepository::ContentRepository(std::unique_ptr<HttpClient> http, StorageRepository &storage,
                                     UtilRepository &util)
    : m_http(std::move(http)), m_storage(storage), m_util(util)
{
}
