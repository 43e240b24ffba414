#include "views/splash_screen/startup_failure.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int showStartupFailure(const QString &message)
{
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("message"), message}});
    engine.load(QUrl(QStringLiteral("qrc:/Vantiro/views/splash_screen/StartupFailure.qml")));
    if (!engine.rootObjects().isEmpty())
        QGuiApplication::exec();
    return 1;
}
