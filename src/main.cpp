#include <QGuiApplication>
#include <QIcon>
#include <QQuickWindow>
#include <QCoroTask>

#include <cstdio>

#include <mpv/client.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "blocs/bloc_observer/bloc_observer.h"
#include "logger_setup.h"
#include "platform/mpris_service.h"
#include "platform/single_instance.h"
#include "platform/termination.h"
#include "player/player_qml.h"
#include "repositories/storage/key_value_store.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/env_config.h"
#include "shared/config/service_locator.h"
#include "shared/config/setup_services.h"
#include "shared/navigation/dialog_host.h"
#include "shared/utils/app_values.h"
#include "views/app/app_bridge.h"
#include "views/app/my_app.h"
#include "views/splash_screen/startup_failure.h"

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // A large buffer (a provider's answer, its text for the store, a guide)
    // gets a mapping of its own, given back when it is freed. Left to itself
    // glibc raises both limits after the first answer of some megabytes is
    // freed, and every later one then stays in a heap the catalogue no longer
    // needs: tens of megabytes once a large catalogue is loaded.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
    // 1. The interface toolkit. The video item draws through OpenGL when a
    // context can be had, else through the software scene graph.
    QGuiApplication app(argc, argv);
    selectVideoGraphicsApi();
    registerPlayerQmlTypes();
    // 2. The window's title (the window itself is built in step 13). The
    // desktop matches the window to the menu entry and its icon by the
    // application and desktop file names.
    QGuiApplication::setApplicationName(QStringLiteral("vantiro-player-pro"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantiro Player Pro"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vantiro-player-pro"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/app_icon.png")));

    // 3. Logging.
    vlog::initRootLogger(app.arguments());
    // One program per data folder: a second start brings the running window
    // forward instead of opening the same stores twice.
    SingleInstance instance(StorageRepository::defaultRootFolder());
    if (!instance.isPrimary()) {
        if (instance.activateRunning()) {
            std::fprintf(stderr, "Vantiro Player Pro is already running: its window comes to the front\n");
            return 0;
        }
        std::fprintf(stderr, "Vantiro Player Pro is already running but does not answer\n");
        return 1;
    }

    // 4. The service registry.
    QCoro::waitFor(setUpServices());

    // 5.-7. The start-up configuration.
    const QString envPath = EnvConfig::locate();
    vlog::Logger::get(QStringLiteral("EnvConfig")).info(QStringLiteral("configuration: ") + envPath);
    EnvConfig env;
    try {
        env = EnvConfig::load(envPath);
    } catch (const EnvFileError &e) {
        std::fprintf(stderr, "Vantiro Player Pro cannot start: %s (looked for %s)\n", e.what(),
                     qPrintable(envPath));
        return 1;
    }
    appValues().serviceBaseUrl = env.serviceBaseUrl();
    appValues().tmdbKey = env.tmdbKey();
    // Where users manage their playlists (shown with a QR code); the device
    // service's own address when the deployment names none.
    const QString site = env.value(QStringLiteral("WEB_SITE_URL"));
    AppBridge::instance().setWebSiteUrl(site.isEmpty() ? appValues().serviceBaseUrl : site);

    // SIGTERM and friends end the run cleanly from here on, also while the
    // window below says that the program cannot start.
    installTerminationHandlers(app);

    // 8.-9. The stores' folder and the core store. A damaged store file is set
    // aside by the store itself; a folder that cannot be used ends the run
    // with a window that says so.
    auto &storage = getIt<StorageRepository>();
    const QString storeError = QCoro::waitFor(storage.openCoreStorage());
    if (!storeError.isEmpty()) {
        const QString message =
            QStringLiteral("Vantiro Player Pro cannot use its data folder %1: %2")
                .arg(storage.rootFolder(), storeError);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return showStartupFailure(message);
    }
    if (!storage.coreSetAsidePath().isEmpty())
        std::fprintf(stderr, "Vantiro Player Pro: the settings store was damaged; moved to %s\n",
                     qPrintable(storage.coreSetAsidePath()));

    // 10. One observer for every state holder.
    static AppBlocObserver observer;
    BlocObserver::setInstance(&observer);

    // 11. The player engine's library.
    const unsigned long mpvApi = mpv_client_api_version();
    if ((mpvApi >> 16) < 2) {
        std::fprintf(stderr, "Vantiro Player Pro cannot start: libmpv client API %lu.%lu is too old\n",
                     mpvApi >> 16, mpvApi & 0xffff);
        return 1;
    }

    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { KeyValueStore::flushAll(); });

    // 12.-13. The window and the application root.
    MyApp root;
    if (!root.start())
        return 1;
    if (!storage.coreSetAsidePath().isEmpty())
        DialogHost::instance().showToast(
            UtilRepository::getText(QStringLiteral("settings_set_aside"),
                                    QStringLiteral("The settings file was damaged. It has been set "
                                                   "aside and the player starts with fresh settings.")),
            520);
    const auto raise = [&root] { bringToFront(root.window()); };
    QObject::connect(&instance, &SingleInstance::activationRequested, &root, raise);
    MprisService::instance().setRaiseHandler(raise);
    const int code = app.exec();
    KeyValueStore::flushAll();
    return code;
}
