/*
 * Puts one child surface item under the view, an OpenGL one or a software one depending on the
 * window's graphics API, once the item first has a window. setPlayer(), itemChange(),
 * geometryChange() and componentComplete() all try to create it, because which of them first sees
 * a window varies. The player is handed to the surface and told the view height whenever either of
 * them changes.
 */
#include "player/video_view.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include "player/mpv_gl_item.h"
#include "player/mpv_player.h"
#include "player/mpv_sw_item.h"

VideoView::VideoView(QQuickItem *parent) : QQuickItem(parent)
{
    // The item draws nothing itself; the child made in createSurface() carries the picture.
    setFlag(ItemHasContents, false);
}

void VideoView::setPlayer(MpvPlayer *player)
{
    if (m_player == player)
        return;
    m_player = player;
    if (!m_surface && window())
        createSurface(window());
    passPlayer();
    emit playerChanged();
}

void VideoView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window && !m_surface)
        createSurface(value.window);
}

void VideoView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Items made in C++ get their window inside the base constructor, before
    // itemChange() reaches this class.
    if (!m_surface && window())
        createSurface(window());
    if (m_surface)
        m_surface->setSize(newGeometry.size());
    if (m_player && isVisible())
        m_player->setViewHeight(newGeometry.height());
}

void VideoView::componentComplete()
{
    QQuickItem::componentComplete();
    if (!m_surface && window())
        createSurface(window());
}

void VideoView::createSurface(QQuickWindow *window)
{
    // Asks the window's live renderer when it has one, and otherwise the API chosen for all
    // windows.
    const auto api = window->rendererInterface()
                         ? window->rendererInterface()->graphicsApi()
                         : QQuickWindow::graphicsApi();
    if (api == QSGRendererInterface::OpenGL) {
        m_surface = new MpvGlItem(this);
        m_renderer = QStringLiteral("opengl");
    } else {
        m_surface = new MpvSwItem(this);
        m_renderer = QStringLiteral("software");
    }
    m_surface->setSize(size());
    passPlayer();
    emit rendererChanged();
}

void VideoView::passPlayer()
{
    if (auto *gl = qobject_cast<MpvGlItem *>(m_surface))
        gl->setPlayer(m_player);
    else if (auto *sw = qobject_cast<MpvSwItem *>(m_surface))
        sw->setPlayer(m_player);
    // Heights of 1 or less are not passed on; geometryChange() reports the real height later while
    // the view is visible.
    if (m_player && height() > 1)
        m_player->setViewHeight(height());
}
