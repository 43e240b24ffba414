/*
 * Exposes the playing media to desktop media controls over the session D-Bus through the MPRIS
 * interfaces. Two adaptors on one exported object, the root and the player, read everything
 * through MprisService, which holds the current MediaSession. setSession connects the session's
 * signals, registers the object and a bus name, and announces the player's properties. Each later
 * change goes out as a PropertiesChanged signal that names only the properties that changed. Media
 * keys pressed in an application window reach the session through the same player adaptor.
 */
#include "platform/mpris_service.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QWindow>

#include <algorithm>
#include "logger_setup.h"

namespace {

// Interface named in PropertiesChanged; it has to match the player adaptor's D-Bus Interface class
// info.
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// Any value outside the three listed cases falls through to "Stopped".
QString statusText(MediaSession::Status status)
{
    switch (status) {
    case MediaSession::Status::Playing:
        return QStringLiteral("Playing");
    case MediaSession::Status::Paused:
        return QStringLiteral("Paused");
    case MediaSession::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

} // namespace

// org.mpris.MediaPlayer2: the program itself.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
public:
    MprisRootAdaptor(QObject *root, MprisService *service) : QDBusAbstractAdaptor(root), m_service(service) {}

    bool canQuit() const { return true; }
    bool canRaise() const { return m_service->canRaise(); }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Vantiro Player Pro"); }
    QString desktopEntry() const { return QStringLiteral("vantiro-player-pro"); }
    // Both lists are empty: the program opens no URIs or files on request.
    QStringList none() const { return {}; }

public slots:
    void Raise() { m_service->raise(); }
    // Ends the program the way closing its window does (the stores are flushed).
    void Quit() { QCoreApplication::quit(); }

private:
    MprisService *m_service;
};

// org.mpris.MediaPlayer2.Player: the media now playing.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ hasSession)
    Q_PROPERTY(bool CanPause READ hasSession)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    MprisPlayerAdaptor(QObject *root, MprisService *service) : QDBusAbstractAdaptor(root), m_service(service) {}

    // Asked on each call, because the service may change or drop its session between calls.
    MediaSession *session() const { return m_service->session(); }
    bool hasSession() const { return session() != nullptr; }

    QString playbackStatus() const
    {
        // Without a session the player reports Stopped, and CanPlay and CanPause, which read
        // hasSession, report false.
        return statusText(session() ? session()->status() : MediaSession::Status::Stopped);
    }
    // Playback runs at its own speed only.
    double rate() const { return 1.0; }
    // Writes of Rate are accepted and dropped, and MinimumRate and MaximumRate also read 1.0, so
    // controls offer no other speed.
    void setRate(double) {}
    QVariantMap metadata() const
    {
        // mpris:trackid is always present, and it names the NoTrack path when there is no session.
        // The other keys are left out when empty or zero; for example, a live stream with lengthUs
        // 0 has no mpris:length.
        QVariantMap map{{QStringLiteral("mpris:trackid"),
                         QVariant::fromValue(QDBusObjectPath(m_service->trackId()))}};
        if (!session())
            return map;
        const MediaSession::Metadata m = session()->metadata();
        if (!m.title.isEmpty())
            map.insert(QStringLiteral("xesam:title"), m.title);
        if (!m.artUrl.isEmpty())
            map.insert(QStringLiteral("mpris:artUrl"), m.artUrl);
        if (m.lengthUs > 0)
            map.insert(QStringLiteral("mpris:length"), qlonglong(m.lengthUs));
        return map;
    }
    double volume() const { return session() ? session()->volume() : 1.0; }
    void setVolume(double volume)
    {
        // A negative volume from the bus is clamped to 0; values above 1.0 pass unchanged.
        if (session())
            session()->setVolume(std::max(0.0, volume));
    }
    qlonglong position() const { return session() ? session()->positionUs() : 0; }
    bool canGoNext() const { return session() && session()->canGoNext(); }
    bool canGoPrevious() const { return session() && session()->canGoPrevious(); }
    bool canSeek() const { return session() && session()->canSeek(); }
    bool canControl() const { return true; }

    // Asks the media now playing, if any, to do `action`.
    void act(void (MediaSession::*action)())
    {
        // Shared by the D-Bus methods and the media-key filter; with no session the request is
        // dropped.
        if (MediaSession *s = session())
            (s->*action)();
    }

public slots:
    void Next() { act(&MediaSession::next); }
    void Previous() { act(&MediaSession::previous); }
    void Pause() { act(&MediaSession::pause); }
    void PlayPause() { act(&MediaSession::playPause); }
    void Stop() { act(&MediaSession::stop); }
    void Play() { act(&MediaSession::play); }
    // Relative, in microseconds. Past the end acts as Next; before the start
    // goes to the start.
    void Seek(qlonglong offset)
    {
        // canSeek also checks for a session, so session() is non-null from here on.
        if (!canSeek())
            return;
        // Example: at 5,000,000 µs an offset of −8,000,000 gives −3,000,000, which is raised to 0.
        // At 55 s of a 60 s media, an offset of +10 s lands past the length and calls Next. With
        // length 0, any forward target is sought to.
        const qint64 target = std::max<qint64>(0, session()->positionUs() + offset);
        const qint64 length = session()->metadata().lengthUs;
        if (length > 0 && target > length) {
            Next();
            return;
        }
        session()->seekTo(target);
    }
    // Absolute; ignored when the track id is not the media now playing (the
    // call was meant for media that has been replaced) or out of range.
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position)
    {
        if (!canSeek() || trackId.path() != m_service->trackId() || position < 0)
            return;
        const qint64 length = session()->metadata().lengthUs;
        // A position equal to the length is still sought to; only a position beyond it is ignored.
        if (length > 0 && position > length)
            return;
        session()->seekTo(position);
    }

signals:
    // MprisService emits this only while it holds a bus name.
    void Seeked(qlonglong Position);

private:
    MprisService *m_service;
};

MprisService::MprisService(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus), m_root(new QObject(this))
{
    // The adaptors are children of m_root and are exported with it by ExportAdaptors. m_player is
    // kept to read its properties and emit Seeked.
    new MprisRootAdaptor(m_root, this);
    m_player = new MprisPlayerAdaptor(m_root, this);
    // Installed on the application, so key presses for every window pass through eventFilter.
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

MprisService::~MprisService()
{
    unregisterFromBus();
    if (m_objectRegistered)
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
}

MprisService &MprisService::instance()
{
    // Created on the first call and parented to qApp, so the application object deletes it.
    static MprisService *service = new MprisService(QDBusConnection::sessionBus(), qApp);
    return *service;
}

QString MprisService::trackId() const
{
    if (!m_session)
        return kNoTrack;
    // For example, mediaNumber 42 gives a path ending in "/media/42". Each new media gets its own
    // path, which SetPosition compares against.
    return QStringLiteral("/org/mpris/MediaPlayer2/vantiro/media/%1").arg(m_session->metadata().mediaNumber);
}

void MprisService::setSession(MediaSession *session)
{
    // The same session again means nothing is reconnected or re-announced.
    if (m_session == session)
        return;
    // Drops every connection from the old session to this service, including its destroyed
    // handler.
    if (m_session)
        m_session->disconnect(this);
    m_session = session;
    // With no session the bus name is given up, but the object path stays registered for the next
    // session.
    if (!session) {
        unregisterFromBus();
        return;
    }
    connectSession();
    // On failure the session stays connected, but announce and Seeked send nothing because no name
    // is held.
    if (!registerOnBus())
        return;
    // The full property set is sent once, so the controls show the new session's state at once.
    announce({QStringLiteral("PlaybackStatus"), QStringLiteral("Metadata"), QStringLiteral("Volume"),
              QStringLiteral("CanGoNext"), QStringLiteral("CanGoPrevious"), QStringLiteral("CanPlay"),
              QStringLiteral("CanPause"), QStringLiteral("CanSeek")});
}

void MprisService::endSession(MediaSession *session)
{
    // Only the current session can end itself; a replaced session that ends late leaves the new
    // one in place.
    if (session && m_session == session)
        setSession(nullptr);
}

void MprisService::connectSession()
{
    MediaSession *session = m_session;
    // The name is released only when the destroyed session is still current or no session is set.
    connect(session, &QObject::destroyed, this, [this, session] {
        // The player went away without ending its session.
        if (m_session == nullptr || m_session == session)
            unregisterFromBus();
    });
    connect(session, &MediaSession::statusChanged, this,
            [this] { announce({QStringLiteral("PlaybackStatus")}); });
    connect(session, &MediaSession::metadataChanged, this,
            [this] { announce({QStringLiteral("Metadata")}); });
    connect(session, &MediaSession::volumeChanged, this,
            [this] { announce({QStringLiteral("Volume")}); });
    connect(session, &MediaSession::capabilitiesChanged, this, [this] {
        announce({QStringLiteral("CanGoNext"), QStringLiteral("CanGoPrevious"), QStringLiteral("CanSeek")});
    });
    connect(session, &MediaSession::seeked, this, [this](qint64 positionUs) {
        if (!m_registeredName.isEmpty())
            emit m_player->Seeked(positionUs);
    });
}

bool MprisService::registerOnBus()
{
    // Already holding a name, so there is nothing to do.
    if (!m_registeredName.isEmpty())
        return true;
    if (!m_bus.isConnected()) {
        // m_warned limits each service to one diagnostic, shared by both failure paths.
        if (!m_warned) {
            m_warned = true;
            vlog::diagnostic(QStringLiteral(
                "Vantiro Player Pro: no desktop media controls (no D-Bus session bus)"));
        }
        return false;
    }
    // Once it succeeds, the object path stays registered across sessions; only the name is given
    // up.
    if (!m_objectRegistered)
        m_objectRegistered = m_bus.registerObject(QString::fromLatin1(objectPath), m_root,
                                                  QDBusConnection::ExportAdaptors);
    // A second program on the same desktop (another data folder) takes a name
    // of its own, as the media-player naming rules ask.
    const QString base = QString::fromLatin1(serviceName);
    // Example: with the base name taken and process id 4321, the second try is the base followed
    // by ".instance4321".
    for (const QString &name :
         {base, base + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid())}) {
        if (m_bus.registerService(name)) {
            m_registeredName = name;
            return true;
        }
    }
    if (!m_warned) {
        m_warned = true;
        vlog::diagnostic(QStringLiteral("Vantiro Player Pro: no desktop media controls (%1)")
                             .arg(m_bus.lastError().message()));
    }
    return false;
}

void MprisService::unregisterFromBus()
{
    if (m_registeredName.isEmpty())
        return;
    // Clearing the name also stops announce and Seeked from sending.
    m_bus.unregisterService(m_registeredName);
    m_registeredName.clear();
}

void MprisService::announce(const QStringList &names)
{
    if (m_registeredName.isEmpty())
        return;
    QVariantMap changed;
    for (const QString &name : names) {
        // Each value is read through the player adaptor's Qt property of the same name, and a name
        // with no such property is skipped.
        const int index = m_player->metaObject()->indexOfProperty(name.toLatin1().constData());
        if (index >= 0)
            changed.insert(name, m_player->metaObject()->property(index).read(m_player));
    }
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values, and an empty list of invalidated
    // properties.
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

void MprisService::raise()
{
    // With no raise callback set, Raise does nothing.
    if (m_raise)
        m_raise();
}

bool MprisService::eventFilter(QObject *watched, QEvent *event)
{
    // Key events reach the window first and then its items: act once, on the window.
    if (event->type() != QEvent::KeyPress || !m_session || !qobject_cast<QWindow *>(watched))
        return false;
    // Keys not in this table go on to normal handling.
    static const QHash<int, void (MediaSession::*)()> actions{
        {Qt::Key_MediaPlay, &MediaSession::play},
        {Qt::Key_MediaPause, &MediaSession::pause},
        {Qt::Key_MediaTogglePlayPause, &MediaSession::playPause},
        {Qt::Key_MediaStop, &MediaSession::stop},
        {Qt::Key_MediaNext, &MediaSession::next},
        {Qt::Key_MediaPrevious, &MediaSession::previous}};
    const auto action = actions.value(static_cast<QKeyEvent *>(event)->key());
    if (!action)
        return false;
    m_player->act(action);
    // A handled media key is consumed, so no item acts on it a second time.
    return true;
}

#include "mpris_service.moc"
