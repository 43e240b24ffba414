/*
 * Registers the program's repositories and AppConfig with the service locator, each behind a
 * factory that builds it on first request, then creates AppConfig and waits for its asynchronous
 * init. Factories fetch their dependencies through getIt when they run, not when they are
 * registered, so the registration order need not follow the dependency order. Calling this twice
 * throws, because each type may be registered only once.
 */
#include "shared/config/setup_services.h"

#include "repositories/content/content_repository.h"
#include "repositories/data_encode/data_encode_repository.h"
#include "repositories/player/player_repository.h"
#include "repositories/playlist/playlist_repository.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/app_config.h"
#include "shared/config/service_locator.h"

QCoro::Task<> setUpServices()
{
    auto &locator = ServiceLocator::instance();
    locator.registerLazySingleton<AppConfig>([] { return std::make_shared<AppConfig>(); },
                                             QStringLiteral("AppConfig"));
    // StorageRepository is registered further down, which works because this lambda runs only on
    // the first getIt<UtilRepository>().
    locator.registerLazySingleton<UtilRepository>(
        [] { return std::make_shared<UtilRepository>(getIt<StorageRepository>()); },
        QStringLiteral("UtilRepository"));
    locator.registerLazySingleton<PlaylistRepository>(
        [] {
            return std::make_shared<PlaylistRepository>(
                std::make_unique<HttpClient>(), getIt<StorageRepository>(),
                getIt<UtilRepository>(), getIt<DataEncodeRepository>());
        },
        QStringLiteral("PlaylistRepository"));
    locator.registerLazySingleton<StorageRepository>(
        [] { return std::make_shared<StorageRepository>(); }, QStringLiteral("StorageRepository"));
    // A first getIt<PlayerRepository>() creates UtilRepository, and through it StorageRepository,
    // before itself. Each is recorded after its factory returns, so creationOrder reads
    // StorageRepository, UtilRepository, PlayerRepository.
    locator.registerLazySingleton<PlayerRepository>(
        [] {
            return std::make_shared<PlayerRepository>(getIt<UtilRepository>(),
                                                      getIt<StorageRepository>());
        },
        QStringLiteral("PlayerRepository"));
    locator.registerLazySingleton<ContentRepository>(
        [] {
            return std::make_shared<ContentRepository>(std::make_unique<HttpClient>(),
                                                       getIt<StorageRepository>(),
                                                       getIt<UtilRepository>());
        },
        QStringLiteral("ContentRepository"));
    locator.registerLazySingleton<DataEncodeRepository>(
        [] { return std::make_shared<DataEncodeRepository>(); },
        QStringLiteral("DataEncodeRepository"));

    // The one asynchronously initialised entry: set-up completes once it is ready.
    co_await getIt<AppConfig>().init();
}
