/*
 * Owns the state holders' BlocContext and, built lazily, the QML engine. A file-scope pointer set
 * by the constructor lets instance() reach the MyApp. start() builds the engine, loads Main.qml,
 * and centres and shows the first root window; window() and blocByName() read from the same engine
 * and context.
 */
#include "views/app/my_app.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>

#include "views/app/app_blocs.h"
#include "views/app/qr_image_provider.h"

namespace {
MyApp *g_app = nullptr;
}

MyApp::MyApp(QObject *parent) : QObject(parent), m_context(std::make_unique<BlocContext>())
{
    // A later MyApp replaces this pointer, and the destructor clears it only if it still points
    // here.
    g_app = this;
}

MyApp::~MyApp()
{
    // The window goes first so that no binding reads a holder being destroyed.
    m_engine.reset();
    // The explicit resets fix the engine-before-holders order regardless of member declaration
    // order.
    m_context.reset();
    if (g_app == this)
        g_app = nullptr;
}

MyApp *MyApp::instance()
{
    return g_app;
}

QObject *MyApp::blocByName(const QString &name)
{
    // Each branch is compiled only when the build defines its macro, and Q_UNUSED covers a build
    // with none of them.
    auto &ctx = context();
#ifdef VANTIRO_HAS_LOCALIZATION_BLOC
    if (name == QLatin1String("LocalizationBloc"))
        return &ctx.read<LocalizationBloc>();
#endif
#ifdef VANTIRO_HAS_THEME_BLOC
    if (name == QLatin1String("ThemeBloc"))
        return &ctx.read<ThemeBloc>();
#endif
#ifdef VANTIRO_HAS_PLAY_LIST_BLOC
    if (name == QLatin1String("PlayListBloc"))
        return &ctx.read<PlayListBloc>();
#endif
#ifdef VANTIRO_HAS_EPISODS_BLOC
    if (name == QLatin1String("EpisodsBloc"))
        return &ctx.read<EpisodsBloc>();
#endif
#ifdef VANTIRO_HAS_USER_BLOC
    if (name == QLatin1String("UserBloc"))
        return &ctx.read<UserBloc>();
#endif
#ifdef VANTIRO_HAS_CONTENT_BLOC
    if (name == QLatin1String("ContentBloc"))
        return &ctx.read<ContentBloc>();
#endif
    Q_UNUSED(ctx);
    return nullptr;
}

QQmlApplicationEngine &MyApp::engine()
{
    // The engine is built on first call, so start(), window() and QML callers share one engine.
    // addImageProvider hands the provider to the engine, which owns it from then on.
    if (!m_engine) {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        // The Vantiro module's qmldir sits at qrc:/Vantiro/.
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        m_engine->addImageProvider(QStringLiteral("qrcode"), new QrImageProvider);
    }
    return *m_engine;
}

QQuickWindow *MyApp::window() const
{
    // Returns null before start() or when Main.qml produced no root object. Only the first root
    // object is considered.
    if (!m_engine || m_engine->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
}

bool MyApp::start()
{
    auto &qml = engine();
    qml.load(QUrl(QStringLiteral("qrc:/Vantiro/views/app/Main.qml")));
    QQuickWindow *win = window();
    if (!win)
        return false;
    // The window goes on the display under the pointer, else on the primary screen. For example, a
    // 1280 x 720 window on a 1920 x 1040 available area at (0, 0) is placed at (320, 160).
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        win->setScreen(screen);
        const QRect area = screen->availableGeometry();
        win->setPosition(area.x() + (area.width() - win->width()) / 2,
                         area.y() + (area.height() - win->height()) / 2);
    }
    win->show();
    return true;
}
