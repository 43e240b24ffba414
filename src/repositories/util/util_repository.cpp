#include "repositories/util/util_repository.h"

#include "repositories/storage/storage_repository.h"

UtilRepository::UtilRepository(StorageRepository &storage) : m_storage(storage) {}
