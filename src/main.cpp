#include <QGuiApplication>
#include <QIcon>
#include <QQuickWindow>
#include <QCoroTask>

#include <cstdio>
#include <optional>

#include <mpv/client.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "blocs/bloc_observer/bloc_observer.h"
#include "logger_setup.h"
#include "platform/mpris_service.h"
#include "platform/quiet_output.h"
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
#include "shared/utils/notices.h"
#include "views/app/app_bridge.h"
#include "views/app/my_app.h"
#include "views/splash_screen/startup_failure.h"

namespace {

// A large buffer (a provider's answer, its text for the store, a guide) gets
// a mapping of its own, given back when it is freed. Left to itself glibc
// raises both limits after the first answer of some megabytes is freed, and
// every later one then stays in a heap the catalogue no longer needs: tens of
// megabytes once a large catalogue is loaded.
void keepLargeBuffersApart()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

// The window's title (the window itself is built by MyApp). The desktop
// matches the window to the menu entry and its icon by the application and
// desktop file names.
void nameTheApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("vantiro-player-pro"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantiro Player Pro"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vantiro-player-pro"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/app_icon.png")));
}

// A second start brings the running window forward instead of opening the
// same stores twice; the exit status of this second start.
int handOverToRunningCopy(SingleInstance &instance)
{
    if (instance.activateRunning()) {
        std::fprintf(stderr, "Vantiro Player Pro is already running: its window comes to the front\n");
        return 0;
    }
    std::fprintf(stderr, "Vantiro Player Pro is already running but does not answer\n");
    return 1;
}

// The start-up configuration into the application values; false (with a line
// on standard error) when the file is missing or empty.
bool loadConfiguration()
{
    const QString envPath = EnvConfig::locate();
    vlog::Logger::get(QStringLiteral("EnvConfig")).info(QStringLiteral("configuration: ") + envPath);
    EnvConfig env;
    try {
        env = EnvConfig::load(envPath);
    } catch (const EnvFileError &e) {
        std::fprintf(stderr, "Vantiro Player Pro cannot start: %s (looked for %s)\n", e.what(),
                     qPrintable(envPath));
        return false;
    }
    appValues().setServiceBaseUrl(env.serviceBaseUrl());
    appValues().setTmdbKey(env.tmdbKey());
    // Where users manage their playlists (shown with a QR code); the device
    // service's own address when the deployment names none.
    const QString site = env.value(QStringLiteral("WEB_SITE_URL"));
    AppBridge::instance().setWebSiteUrl(site.isEmpty() ? appValues().serviceBaseUrl() : site);
    return true;
}

// The stores' folder and the core store. A damaged store file is set aside by
// the store itself; a folder that cannot be used ends the run with a window
// that says so (its exit status is returned).
std::optional<int> openCoreStore(StorageRepository &storage)
{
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
    return std::nullopt;
}

// The player engine's library speaks client API 2 or later.
bool engineLibraryUsable()
{
    const unsigned long mpvApi = mpv_client_api_version();
    if ((mpvApi >> 16) >= 2)
        return true;
    std::fprintf(stderr, "Vantiro Player Pro cannot start: libmpv client API %lu.%lu is too old\n",
                 mpvApi >> 16, mpvApi & 0xffff);
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    quietLibraryOutput(argc, argv);
    keepLargeBuffersApart();
    // The video item draws through OpenGL when a context can be had, else
    // through the software scene graph.
    QGuiApplication app(argc, argv);
    selectVideoGraphicsApi();
    registerPlayerQmlTypes();
    nameTheApplication();
    vlog::initRootLogger(app.arguments());
    // One program per data folder.
    SingleInstance instance(StorageRepository::defaultRootFolder());
    if (!instance.isPrimary())
        return handOverToRunningCopy(instance);

    // The stores belong to services that live until the statics go, after
    // the logger and the application may be gone: every way out of main
    // closes them here first (a store that cannot be written reports on its
    // way out).
    struct StoresClosedOnReturn {
        ~StoresClosedOnReturn() { KeyValueStore::closeAll(); }
    } storesClosed;
    QCoro::waitFor(setUpServices());
    if (!loadConfiguration())
        return 1;
    // SIGTERM and friends end the run cleanly from here on, also while the
    // window that says the program cannot start is open.
    installTerminationHandlers(app);
    auto &storage = getIt<StorageRepository>();
    if (const std::optional<int> failed = openCoreStore(storage))
        return *failed;
    // One observer for every state holder.
    static AppBlocObserver observer;
    BlocObserver::setInstance(&observer);
    if (!engineLibraryUsable())
        return 1;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { KeyValueStore::flushAll(); });

    MyApp root;
    if (!root.start())
        return 1;
    if (!storage.coreSetAsidePath().isEmpty())
        DialogHost::instance().showToast(
            UtilRepository::getText(QStringLiteral("settings_set_aside"),
                                    QStringLiteral("The settings file was damaged. It has been set "
                                                   "aside and the player starts with fresh settings.")),
            520, -1, Notices::kLastingMs);
    const auto raise = [&root] { bringToFront(root.window()); };
    QObject::connect(&instance, &SingleInstance::activationRequested, &root, raise);
    MprisService::instance().setRaiseHandler(raise);
    return app.exec();
}
