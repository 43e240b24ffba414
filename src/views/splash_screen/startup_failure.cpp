/*
 * Builds a stand-alone QML window that shows a start-up error, and can run the event loop until
 * that window is closed.
 */
#include "views/splash_screen/startup_failure.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

std::unique_ptr<QQmlApplicationEngine> createStartupFailureWindow(const QString &message)
{
    auto engine = std::make_unique<QQmlApplicationEngine>();
    // The Vantiro module's qmldir (with its look, Ui) sits at qrc:/Vantiro/.
    engine->addImportPath(QStringLiteral("qrc:/"));
    // Set before load so the root object is created with message already in place.
    engine->setInitialProperties({{QStringLiteral("message"), message}});
    engine->load(QUrl(QStringLiteral("qrc:/Vantiro/views/splash_screen/StartupFailure.qml")));
    return engine;
}

int showStartupFailure(const QString &message)
{
    const std::unique_ptr<QQmlApplicationEngine> engine = createStartupFailureWindow(message);
    // When no root object was built, the event loop is skipped and the status is returned at once.
    if (!engine->rootObjects().isEmpty())
        QGuiApplication::exec();
    return 1;
}
