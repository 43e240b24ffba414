#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

#include <QPointer>

#include <memory>
#include <mutex>

class MpvPlayer;
class QOpenGLContext;

// The libmpv handle and its render context, shared by the engine object (on
// the interface thread) and the renderers of the video items (on the scene
// graph's render thread). The render context outlives any single video item so
// that the preview and the full view can show the same playback in turn; it is
// freed on the render thread (GL context current) before the handle goes.
class MpvCore : public std::enable_shared_from_this<MpvCore> {
public:
    enum class RenderApi { None, OpenGL, Software };

    explicit MpvCore(mpv_handle *handle) : m_handle(handle) {}
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return m_handle; }

    // Render thread, with `lock()` held. Creates the render context on first
    // use; false when this renderer cannot draw (released, or a context made
    // for another window or API).
    bool ensureGlRender(QOpenGLContext *context);
    bool ensureSwRender();
    mpv_render_context *render() const { return m_render; }
    RenderApi renderApi() const { return m_api; }
    QOpenGLContext *glContext() const { return m_glContext; }
    // Frees the render context; for OpenGL its context must be current.
    void freeRender();
    void markReleased() { m_released = true; }
    bool released() const { return m_released; }

    std::mutex &lock() { return m_lock; }

    // Interface thread only.
    QPointer<MpvPlayer> owner;

private:
    bool createRender(mpv_render_param *params, RenderApi api);
    static void onRenderUpdate(void *ctx);

    mpv_handle *m_handle = nullptr;
    mpv_render_context *m_render = nullptr;
    RenderApi m_api = RenderApi::None;
    QOpenGLContext *m_glContext = nullptr;
    bool m_released = false;
    int m_renderGeneration = 0;
    std::mutex m_lock;
};
