#pragma once

#include <QPointer>
#include <QQuickItem>

class MpvPlayer;

// The video view: shows one engine's picture, scaled to fit inside keeping its
// aspect ratio, black around it. Draws through OpenGL when the scene graph
// runs on it, through libmpv's software renderer otherwise. Controls are
// ordinary QML items placed over it.
class VideoView : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(MpvPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    // "opengl" or "software" once placed in a window.
    Q_PROPERTY(QString renderer READ renderer NOTIFY rendererChanged)
public:
    explicit VideoView(QQuickItem *parent = nullptr);

    MpvPlayer *player() const { return m_player; }
    void setPlayer(MpvPlayer *player);
    QString renderer() const { return m_renderer; }

signals:
    void playerChanged();
    void rendererChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;

private:
    void createSurface(QQuickWindow *window);
    void passPlayer();

    QPointer<MpvPlayer> m_player;
    QQuickItem *m_surface = nullptr;
    QString m_renderer;
};
