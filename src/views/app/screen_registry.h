#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

// Maps a screen name (the QML component name the navigator is given, such as
// "HomeScreen") to the QML file that builds it. A screen file anywhere under
// src/views named after its component ("views/playlist/PlaylistScreen.qml") is
// found without registration; registerScreen() is for a screen whose file is
// named differently or lives elsewhere.
class ScreenRegistry {
public:
    static void registerScreen(const QString &name, const QUrl &url);
    // The file for `name`, or an empty url when there is none.
    static QUrl urlFor(const QString &name);

private:
    static QHash<QString, QUrl> &table();
};
