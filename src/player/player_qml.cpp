/*
 * Registers the player's QML types in the Vantiro 1.0 module and picks the scene graph backend the
 * video views draw with.
 */
#include "player/player_qml.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQmlEngine>
#include <QQuickWindow>


#include "player/mpv_player.h"
#include "player/player_controls.h"
#include "player/track_list_model.h"
#include "player/video_view.h"
#include "logger_setup.h"

void registerPlayerQmlTypes()
{
    // The static flag makes later calls register nothing a second time.
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterType<MpvPlayer>("Vantiro", 1, 0, "MpvPlayer");
    qmlRegisterType<VideoView>("Vantiro", 1, 0, "VideoView");
    qmlRegisterUncreatableType<TrackListModel>("Vantiro", 1, 0, "TrackListModel",
                                               QStringLiteral("A player's tracks"));
    qmlRegisterSingletonType<PlayerControls>("Vantiro", 1, 0, "PlayerControls",
                                             [](QQmlEngine *, QJSEngine *) -> QObject * {
                                                 // Each QML engine asking for the singleton gets its
                                                 // own PlayerControls, owned by that engine.
                                                 return new PlayerControls;
                                             });
}

bool selectVideoGraphicsApi()
{
    // A throwaway context tells whether OpenGL is available; the graphics API must be set before
    // any QQuickWindow exists. True means OpenGL, false the software renderer.
    QOpenGLContext probe;
    if (probe.create()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        return true;
    }
    vlog::diagnostic(
        QStringLiteral("Vantiro Player Pro: no OpenGL, video is drawn by the software renderer"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return false;
}
