#include "repositories/player/player_repository.h"

PlayerRepository::PlayerRepository(UtilRepository &util, StorageRepository &storage)
    : m_util(util), m_storage(storage)
{
}
