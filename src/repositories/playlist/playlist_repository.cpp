#include "repositories/playlist/playlist_repository.h"

PlaylistRepository::PlaylistRepository(std::unique_ptr<HttpClient> http,
                                       StorageRepository &storage, UtilRepository &util,
                                       DataEncodeRepository &encode)
    : m_http(std::move(http)), m_storage(storage), m_util(util), m_encode(encode)
{
}
