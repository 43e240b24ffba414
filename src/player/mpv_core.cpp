#include "player/mpv_core.h"

#include <mpv/render_gl.h>

#include <QCoreApplication>
#include <QOpenGLContext>

#include "player/mpv_player.h"

namespace {

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

MpvCore::~MpvCore()
{
    // Normally the render context is gone by now (freed on the render thread);
    // this is the last resort so that it never outlives the handle.
    if (m_render) {
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
        mpv_render_context_free(m_render);
        m_render = nullptr;
    }
    if (m_handle)
        mpv_terminate_destroy(m_handle);
}

bool MpvCore::createRender(mpv_render_param *params, RenderApi api)
{
    if (mpv_render_context_create(&m_render, m_handle, params) < 0) {
        m_render = nullptr;
        return false;
    }
    m_api = api;
    const bool recreated = m_renderGeneration++ > 0;
    mpv_render_context_set_update_callback(m_render, &MpvCore::onRenderUpdate, this);
    // Tell the engine on the interface thread: a media waiting for the video
    // output can be opened now. No mpv call is made from here.
    std::weak_ptr<MpvCore> weak = weak_from_this();
    QMetaObject::invokeMethod(
        qApp,
        [weak, recreated] {
            if (auto core = weak.lock())
                if (core->owner)
                    core->owner->onRenderContextReady(recreated);
        },
        Qt::QueuedConnection);
    return true;
}

bool MpvCore::ensureGlRender(QOpenGLContext *context)
{
    if (m_released || !context)
        return false;
    if (m_render)
        return m_api == RenderApi::OpenGL && m_glContext == context;
    mpv_opengl_init_params gl{&glProcAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (!createRender(params, RenderApi::OpenGL))
        return false;
    m_glContext = context;
    return true;
}

bool MpvCore::ensureSwRender()
{
    if (m_released)
        return false;
    if (m_render)
        return m_api == RenderApi::Software;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return createRender(params, RenderApi::Software);
}

void MpvCore::freeRender()
{
    if (!m_render)
        return;
    mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    mpv_render_context_free(m_render);
    m_render = nullptr;
    m_glContext = nullptr;
    m_api = RenderApi::None;
}

void MpvCore::onRenderUpdate(void *ctx)
{
    // Called on an mpv thread: only hand the news to the interface thread.
    auto *core = static_cast<MpvCore *>(ctx);
    std::weak_ptr<MpvCore> weak = core->weak_from_this();
    QMetaObject::invokeMethod(
        qApp,
        [weak] {
            if (auto c = weak.lock())
                if (c->owner)
                    emit c->owner->frameReady();
        },
        Qt::QueuedConnection);
}
