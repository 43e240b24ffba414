/*
 * Paints video by having libmpv's software renderer write each frame into a QImage the item keeps,
 * then drawing that image over the item's bounds. setPlayer ties repaints to the player's
 * frameReady signal, and paint renders under the core's lock before telling the player a frame was
 * drawn.
 */
#include "player/mpv_sw_item.h"

#include <QPainter>
#include <QQuickWindow>

#include "player/mpv_core.h"
#include "player/mpv_player.h"

MpvSwItem::MpvSwItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
    setFillColor(Qt::black);
}

void MpvSwItem::setPlayer(MpvPlayer *player)
{
    if (m_player == player)
        return;
    disconnect(m_frameConnection);
    m_player = player;
    if (m_player) {
        // Only this connection is stored, so the disconnect above drops exactly the previous
        // player's link.
        m_frameConnection = connect(m_player, &MpvPlayer::frameReady, this, [this] { update(); });
        if (window())
            m_player->attachWindow(window());
    }
    update();
}

void MpvSwItem::paint(QPainter *painter)
{
    if (!m_player || !m_player->core())
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Pixel size of the frame: a 400x300 item at ratio 2 renders 800x600.
    const QSize size = (boundingRect().size() * dpr).toSize();
    if (size.isEmpty())
        return;
    auto core = m_player->core();
    {
        std::lock_guard guard(core->lock());
        if (!core->ensureSwRender())
            return;
        // The buffer is reallocated only when the pixel size changes.
        if (m_frame.size() != size)
            m_frame = QImage(size, QImage::Format_RGBX8888);
        int wh[2] = {size.width(), size.height()};
        size_t stride = size_t(m_frame.bytesPerLine());
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, wh},
            {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("rgb0")},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, m_frame.bits()},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_render(core->render(), params) < 0)
            return;
    }
    painter->drawImage(boundingRect(), m_frame);
    // Queued, so the player hears of the frame after paint has returned.
    QMetaObject::invokeMethod(m_player, &MpvPlayer::noteFrameRendered, Qt::QueuedConnection);
}
