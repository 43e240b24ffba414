#pragma once

#include <QCoroTask>
#include <QTemporaryDir>

#include "repositories/player/player_repository.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"

// The three services the player uses, registered over a temporary data folder.
namespace playertest {

struct Services {
    QTemporaryDir dir;

    Services()
    {
        qputenv("VANTIRO_DATA_DIR", dir.path().toUtf8());
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerLazySingleton<StorageRepository>([this] {
            auto s = std::make_shared<StorageRepository>();
            s->setRootFolder(dir.path());
            return s;
        });
        locator.registerLazySingleton<UtilRepository>(
            [] { return std::make_shared<UtilRepository>(getIt<StorageRepository>()); });
        locator.registerLazySingleton<PlayerRepository>([] {
            return std::make_shared<PlayerRepository>(getIt<UtilRepository>(),
                                                      getIt<StorageRepository>());
        });
        QCoro::waitFor(getIt<StorageRepository>().initCoreStorage());
    }
    ~Services() { ServiceLocator::instance().reset(); }
};

} // namespace playertest
