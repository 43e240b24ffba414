#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>

#include <memory>

class MpvCore;
class MpvPlayer;

// Draws the engine's frames through the OpenGL render API into the item's
// framebuffer object. Used by VideoView when the scene graph runs on OpenGL.
class MpvGlItem : public QQuickFramebufferObject {
    Q_OBJECT
public:
    explicit MpvGlItem(QQuickItem *parent = nullptr);

    void setPlayer(MpvPlayer *player);
    MpvPlayer *player() const { return m_player; }
    std::shared_ptr<MpvCore> core() const;

    Renderer *createRenderer() const override;

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watchWindow(QQuickWindow *window);
    QPointer<MpvPlayer> m_player;
    QMetaObject::Connection m_frameConnection;
};
