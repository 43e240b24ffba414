#pragma once

#include <QQmlEngine>

#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"

// The navigator and the dialog host live in the core (no QML there); these
// wrappers make the single instances QML singletons of the Vantiro module.
struct NavigatorForeign {
    Q_GADGET
    QML_FOREIGN(Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_SINGLETON
public:
    static Navigator *create(QQmlEngine *, QJSEngine *)
    {
        auto *navigator = &Navigator::instance();
        QQmlEngine::setObjectOwnership(navigator, QQmlEngine::CppOwnership);
        return navigator;
    }
};

struct DialogHostForeign {
    Q_GADGET
    QML_FOREIGN(DialogHost)
    QML_NAMED_ELEMENT(DialogHost)
    QML_SINGLETON
public:
    static DialogHost *create(QQmlEngine *, QJSEngine *)
    {
        auto *host = &DialogHost::instance();
        QQmlEngine::setObjectOwnership(host, QQmlEngine::CppOwnership);
        return host;
    }
};

#include "shared/theme/app_fonts.h"

struct AppFontsForeign {
    Q_GADGET
    QML_FOREIGN(AppFonts)
    QML_NAMED_ELEMENT(AppFonts)
    QML_SINGLETON
public:
    static AppFonts *create(QQmlEngine *, QJSEngine *)
    {
        static AppFonts *fonts = new AppFonts; // one table for every engine
        QQmlEngine::setObjectOwnership(fonts, QQmlEngine::CppOwnership);
        return fonts;
    }
};

