/*
 * Draws mpv frames into a Qt Quick framebuffer object on the scene graph's render thread. On the
 * interface thread, the item follows a player: the player's frameReady signal schedules update(),
 * and each window the item lands in gets the player attached and a watch on its scene-graph
 * teardown. During synchronize the renderer copies the core and the player. In render it then
 * takes the core's lock, lets the core create its OpenGL render context on first use, and draws;
 * when it cannot draw, it clears to black. Each drawn frame is reported to the player at the next
 * synchronize.
 */
#include "player/mpv_gl_item.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

#include <mpv/render_gl.h>

#include "player/mpv_core.h"
#include "player/mpv_player.h"

namespace {

class MpvGlRenderer : public QQuickFramebufferObject::Renderer {
public:
    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        QOpenGLFramebufferObjectFormat format;
        // Colour only: no depth or stencil buffer is attached.
        format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
        return new QOpenGLFramebufferObject(size, format);
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *video = static_cast<MpvGlItem *>(item);
        m_core = video->core();
        m_player = video->player();
        m_window = item->window();
        // Reports the frame drawn by the previous render; several renders between two synchronizes
        // give one report.
        if (m_rendered && m_player) {
            // Queued: the interface thread is blocked while this runs.
            QMetaObject::invokeMethod(m_player, &MpvPlayer::noteFrameRendered, Qt::QueuedConnection);
            m_rendered = false;
        }
    }

    void render() override
    {
        QOpenGLContext *context = QOpenGLContext::currentContext();
        bool drawn = false;
        if (m_core && context) {
            std::lock_guard guard(m_core->lock());
            // False after release, or when the context was made for another window or API; the
            // code then falls through to the black clear.
            if (m_core->ensureGlRender(context)) {
                QOpenGLFramebufferObject *target = framebufferObject();
                mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
                int flipY = 0;
                mpv_render_param params[] = {
                    {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                    {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                    {MPV_RENDER_PARAM_INVALID, nullptr},
                };
                mpv_render_context_render(m_core->render(), params);
                drawn = true;
                m_rendered = true;
            }
        }
        // Without a frame, the FBO is cleared to opaque black so that no stale contents show.
        if (!drawn && context) {
            QOpenGLFunctions *gl = context->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        }
        // mpv leaves its own GL state behind; Qt's renderer expects its own.
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    std::shared_ptr<MpvCore> m_core;
    MpvPlayer *m_player = nullptr; // touched only in synchronize (interface thread blocked)
    QQuickWindow *m_window = nullptr;
    bool m_rendered = false;
};

} // namespace

MpvGlItem::MpvGlItem(QQuickItem *parent) : QQuickFramebufferObject(parent)
{
}

void MpvGlItem::setPlayer(MpvPlayer *player)
{
    if (m_player == player)
        return;
    // The previous player's frameReady no longer reaches this item.
    disconnect(m_frameConnection);
    m_player = player;
    if (m_player) {
        m_frameConnection = connect(m_player, &MpvPlayer::frameReady, this, &QQuickItem::update);
        if (window()) {
            m_player->attachWindow(window());
            watchWindow(window());
        }
    }
    update();
}

std::shared_ptr<MpvCore> MpvGlItem::core() const
{
    return m_player ? m_player->core() : nullptr;
}

QQuickFramebufferObject::Renderer *MpvGlItem::createRenderer() const
{
    return new MpvGlRenderer;
}

void MpvGlItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickFramebufferObject::itemChange(change, value);
    // Leaving a window gives a null window here, and nothing is done for it.
    if (change == ItemSceneChange && value.window) {
        watchWindow(value.window);
        if (m_player)
            m_player->attachWindow(value.window);
    }
}

void MpvGlItem::watchWindow(QQuickWindow *window)
{
    // When the window's scene graph goes away its GL context goes with it; the
    // engine's render context must be freed first, on the render thread.
    std::weak_ptr<MpvCore> weak = core();
    // A direct connection makes the slot run on the render thread with the dying GL context
    // current, as freeRender needs. Only a context made for that same context is freed, and the
    // weak pointer keeps the core from being held alive.
    connect(
        window, &QQuickWindow::sceneGraphInvalidated, window,
        [weak] {
            if (auto c = weak.lock()) {
                std::lock_guard guard(c->lock());
                if (c->renderApi() == MpvCore::RenderApi::OpenGL
                    && c->glContext() == QOpenGLContext::currentContext())
                    c->freeRender();
            }
        },
        Qt::DirectConnection);
}
