#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QCoroTask>

#include <cstdio>

#include "blocs/bloc_observer/bloc_observer.h"
#include "logger_setup.h"
#include "platform/termination.h"
#include "repositories/storage/key_value_store.h"
#include "repositories/storage/storage_repository.h"
#include "shared/config/env_config.h"
#include "shared/config/service_locator.h"
#include "shared/config/setup_services.h"
#include "shared/utils/app_values.h"

int main(int argc, char *argv[])
{
    // QQuickFramebufferObject (the video item) needs the OpenGL scene graph.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vantiro Player Pro"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantiro Player Pro"));

    vlog::initRootLogger(app.arguments());
    QCoro::waitFor(setUpServices());

    const QString envPath = EnvConfig::locate();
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

    auto &storage = getIt<StorageRepository>();
    try {
        QCoro::waitFor(storage.initCoreStorage());
    } catch (const StorageError &e) {
        std::fprintf(stderr, "Vantiro Player Pro cannot open its data folder %s: %s\n",
                     qPrintable(storage.rootFolder()), e.what());
        return 1;
    }

    static AppBlocObserver observer;
    BlocObserver::setInstance(&observer);

    installTerminationHandlers(app);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { KeyValueStore::flushAll(); });

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Vantiro/views/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    const int code = app.exec();
    KeyValueStore::flushAll();
    return code;
}
