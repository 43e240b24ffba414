/*
 * Resolves screen names to QML URLs. A static table holds the built-in and registered names, and
 * an unknown name is searched for as <name>.qml in the resource tree. The first match found is
 * cached in the table.
 */
#include "views/app/screen_registry.h"

#include <QDirIterator>
#include <QFileInfo>

QHash<QString, QUrl> &ScreenRegistry::table()
{
    static QHash<QString, QUrl> names{
        {QStringLiteral("SplashScreen"),
         QUrl(QStringLiteral("qrc:/Vantiro/views/splash_screen/SplashScreen.qml"))},
        {QStringLiteral("HomeScreen"),
         QUrl(QStringLiteral("qrc:/Vantiro/views/home_screen/HomeScreen.qml"))},
    };
    return names;
}

void ScreenRegistry::registerScreen(const QString &name, const QUrl &url)
{
    table().insert(name, url);
}

QUrl ScreenRegistry::urlFor(const QString &name)
{
    auto &names = table();
    const auto it = names.constFind(name);
    if (it != names.constEnd())
        return *it;
    // Empty names and names with a slash are never searched, so only plain file names are matched.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    // Screens first, then the shared controls (dialog contents may be named too).
    const QString wanted = name + QStringLiteral(".qml");
    // Views are searched before shared, and the first file the iterator yields wins. A miss is not
    // cached, so the same name is searched again on the next call.
    for (const char *root : {":/Vantiro/views", ":/Vantiro/shared"}) {
        QDirIterator files(QString::fromLatin1(root), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (QFileInfo(path).fileName() == wanted) {
                const QUrl url(QStringLiteral("qrc") + path);
                names.insert(name, url);
                return url;
            }
        }
    }
    return {};
}
