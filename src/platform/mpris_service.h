#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "platform/media_session.h"

class MprisRootAdaptor;
class MprisPlayerAdaptor;

// The desktop's media controls over D-Bus (MPRIS 2): the panel's player
// applet and the media keys the desktop grabs reach the media now playing
// through it. The bus name is held only while a session is set, that is while
// a player has media open; without a session bus nothing is registered and
// one line says so. Media keys that reach the program's own windows (no
// desktop grabbing them) act on the same session.
//
// Interface thread only.
class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *serviceName = "org.mpris.MediaPlayer2.vantiro";
    static constexpr const char *objectPath = "/org/mpris/MediaPlayer2";

    // On `bus`; instance() uses the session bus.
    explicit MprisService(const QDBusConnection &bus, QObject *parent = nullptr);
    ~MprisService() override;
    static MprisService &instance();

    // The session the desktop now controls; the latest player to open media
    // wins. Setting one takes the bus name.
    void setSession(MediaSession *session);
    // Gives the name up, when `session` is the one set.
    void endSession(MediaSession *session);
    MediaSession *session() const { return m_session; }

    // The name held on the bus ("" when none).
    QString registeredName() const { return m_registeredName; }

    // What Raise does (bring the window to the front); none: CanRaise is false.
    void setRaiseHandler(std::function<void()> raise) { m_raise = std::move(raise); }
    bool canRaise() const { return bool(m_raise); }
    void raise();

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The track id of the media now playing, an object path in our name space.
    QString trackId() const;

private:
    friend class MprisPlayerAdaptor;

    bool registerOnBus();
    void unregisterFromBus();
    void connectSession();
    // Sends PropertiesChanged for these properties of the player interface.
    void announce(const QStringList &names);

    QDBusConnection m_bus;
    QPointer<MediaSession> m_session;
    QObject *m_root = nullptr;
    MprisPlayerAdaptor *m_player = nullptr;
    bool m_objectRegistered = false;
    QString m_registeredName;
    bool m_warned = false;
    std::function<void()> m_raise;
};
