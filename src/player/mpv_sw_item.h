#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>

class MpvPlayer;

// Draws the engine's frames with libmpv's software renderer (CPU only, slow).
// Used by VideoView when the scene graph has no OpenGL.
class MpvSwItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit MpvSwItem(QQuickItem *parent = nullptr);

    void setPlayer(MpvPlayer *player);
    void paint(QPainter *painter) override;

private:
    QPointer<MpvPlayer> m_player;
    QMetaObject::Connection m_frameConnection;
    QImage m_frame;
};
