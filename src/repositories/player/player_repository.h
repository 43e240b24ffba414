#pragma once

class StorageRepository;
class UtilRepository;

// Play addresses, viewing history, volume and seek steps, track choice.
class PlayerRepository {
public:
    PlayerRepository(UtilRepository &util, StorageRepository &storage);

private:
    UtilRepository &m_util;
    StorageRepository &m_storage;
};
