/*
 * Runs one libmpv engine from the interface thread. The constructor creates the engine and points
 * mpv's wakeup callback at a queued drain of events. Play, pause, seek, volume and track choice
 * send asynchronous commands and update the local snapshot at once; properties the program changed
 * itself are read back through m_reads, so an older notice cannot overwrite a newer value. Each
 * opening gets a serial: open() stores the request, sends the load once a render context exists,
 * and waits for openFinished with its own serial. release() tears down once, and an OpenGL render
 * context goes to the render thread before the shared core is dropped.
 */
#include "player/mpv_player.h"

#include <QGuiApplication>
#include <QRunnable>

#include <utility>

#include "platform/screen_saver.h"
#include "player/mpv_core.h"
#include "player/mpv_names.h"
#include "player/mpv_properties.h"
#include "player/playback_policy.h"
#include "player/player_media_session.h"
#include "shared/utils/next_emission.h"

namespace P = MpvProperties;

namespace {

constexpr double kVolumeMax = 200.0;

} // namespace

MpvPlayer::MpvPlayer(QObject *parent)
    : QObject(parent), m_mediaSession(new PlayerMediaSession(this)),
      m_policy(new PlaybackPolicy(ScreenSaverInhibitor::instance(), this)),
      m_reads(P::kReadTokenBase)
{
    // If the engine cannot be created, the player starts out released: m_core stays null, so every
    // operation returns early and open() completes with false at once.
    mpv_handle *h = P::createEngine();
    if (!h) {
        m_released = true;
        return;
    }
    m_core = std::make_shared<MpvCore>(h);
    // The core points back at its player; release() clears this before the core is handed to
    // whoever still holds it.
    m_core->owner = this;

    // The wakeup callback runs on an mpv thread: it only queues the draining.
    mpv_set_wakeup_callback(
        h,
        [](void *ctx) {
            // Queued, so onMpvEvents runs on this object's thread. Several wakeups before it runs
            // do no harm: the drain loops until mpv reports no event, and later calls find the
            // queue empty.
            QMetaObject::invokeMethod(static_cast<MpvPlayer *>(ctx), &MpvPlayer::onMpvEvents,
                                      Qt::QueuedConnection);
        },
        this);

    // A pause the policy asks for goes through pause() like the user's, so the engine and the
    // snapshot stay in step.
    connect(m_policy, &PlaybackPolicy::pauseRequested, this, &MpvPlayer::pause);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_policy,
            &PlaybackPolicy::applicationStateChanged);
    // Default style at start. m_viewHeight is still 720 here, so the geometry scale is 1 until a
    // view reports its height. Without a core this returns early.
    setSubtitleStyle(true, 20.0, QColor::fromRgba(0xFFFFFFFFu), QColor::fromRgba(0x61000000u));
}

MpvPlayer::~MpvPlayer()
{
    release();
}

void MpvPlayer::release()
{
    // Runs once, whether it is called directly or by the destructor.
    if (m_released) {
        return;
    }
    m_released = true;
    // A waiting open() completes with false before its engine goes away.
    finishOpen(false);
    m_policy->setPlaying(false);
    if (m_core) {
        mpv_handle *h = m_core->handle();
        // Cleared first, so mpv posts no further drains to this object while it is torn down.
        mpv_set_wakeup_callback(h, nullptr, nullptr);
        const char *stop[] = {MpvNames::cmdStop, nullptr};
        mpv_command_async(h, 0, stop);
        m_core->owner = nullptr;
        // Moving the core out leaves m_core null, which stops onMpvEvents and turns every later
        // operation into a no-op.
        std::shared_ptr<MpvCore> core = std::move(m_core);
        bool freeLater = false;
        {
            // Under the core's lock: marked released, and a software render context is freed here.
            // An OpenGL one cannot be freed on this thread, so freeLater records that it is left.
            std::lock_guard guard(core->lock());
            core->markReleased();
            if (core->render() && core->renderApi() == MpvCore::RenderApi::Software)
                core->freeRender();
            freeLater = core->render() != nullptr;
        }
        // An OpenGL render context must be freed with its context current, on
        // the render thread; the handle goes after it, back on this thread.
        if (freeLater && m_window && m_window->isExposed()) {
            // Frees the render context on the render thread, under the core's lock. It then posts
            // its core reference to the application thread, so the handle is destroyed there and
            // not on the render thread.
            struct FreeJob : QRunnable {
                std::shared_ptr<MpvCore> core;
                void run() override
                {
                    {
                        std::lock_guard guard(core->lock());
                        core->freeRender();
                    }
                    QMetaObject::invokeMethod(qApp, [c = std::move(core)]() mutable { c.reset(); },
                                              Qt::QueuedConnection);
                }
            };
            auto *job = new FreeJob;
            job->core = std::move(core);
            // The job takes ownership of the last reference this player held; the window runs it
            // at its next render opportunity.
            m_window->scheduleRenderJob(job, QQuickWindow::NoStage);
        }
        // Otherwise the core (and with it the handle) goes with the last
        // renderer holding it, or right here.
    }
    // m_fileLoaded false makes playing() false. playingChanged(false) is emitted even if the
    // player was not playing.
    m_fileLoaded = false;
    emit releasedChanged();
    emit playingChanged(false);
}

// --- opening -------------------------------------------------------------

QCoro::Task<bool> MpvPlayer::open(QStringList medias, int index, StreamOptions options)
{
    // A released player never opens.
    if (m_released)
        co_return false;
    // This completes the earlier opening's open() with false under its own serial, before the
    // serial moves on.
    finishOpen(false); // an earlier opening is replaced
    m_medias = medias;
    m_mediaIndex = index;
    m_openOptions = std::move(options);
    // Worked example: the first opening gets serial 1. A second call makes it 2 and has already
    // emitted openFinished(1, false) through finishOpen.
    const int serial = ++m_openSerial;
    m_openPending = true;
    m_openEntryId = -1;
    m_errorText.clear();
    emit errorTextChanged();
    emit mediasChanged();
    // Loading needs a render context. Until onRenderContextReady, the load only waits, marked by
    // m_loadWaiting.
    if (m_renderReady)
        sendLoad();
    else
        m_loadWaiting = true;
    QPointer<MpvPlayer> self(this);
    while (true) {
        // Emissions for older serials are skipped. A newer serial means this opening was replaced:
        // waiting on 3, (2, true) is ignored, (3, ok) returns ok and (4, …) returns false. A
        // destroyed player also returns false.
        const auto [doneSerial, ok] = co_await nextEmission(this, &MpvPlayer::openFinished);
        if (!self || doneSerial > serial)
            co_return false;
        if (doneSerial == serial)
            co_return ok;
    }
}

void MpvPlayer::openMedia(const QStringList &medias, int index)
{
    // The returned task is dropped; callers learn the outcome from fileLoaded, errorOccurred and
    // openFinished.
    open(medias, index); // fire and forget: the notifications tell the rest
}

void MpvPlayer::sendLoad()
{
    m_loadWaiting = false;
    // A missing core or an index outside m_medias fails the opening right away, with error text,
    // and does not wait.
    if (!m_core || m_mediaIndex < 0 || m_mediaIndex >= m_medias.size()) {
        failOpen(QStringLiteral("no media to open"));
        return;
    }
    const QByteArray url = m_medias.at(m_mediaIndex).toUtf8();
    // Read and reset in one step, so a start-paused request applies to this load only.
    const bool paused = std::exchange(m_startPaused, false);
    // The snapshot shows the requested pause at once. m_fileLoaded still describes the previous
    // media until FILE_LOADED.
    setPlayingParts(m_fileLoaded, paused);
    setPropertyAsync(MpvNames::pause, paused ? QStringLiteral("yes") : QStringLiteral("no"));
    readAfterChange(P::pause);
    // The serial rides in the reply token: serial 5 gives kLoadTokenBase + 5, which onCommandReply
    // turns back into 5 to ignore replies for replaced openings.
    const quint64 token = P::kLoadTokenBase + quint64(m_openSerial);
    if (m_openOptions.isEmpty()) {
        const char *args[] = {MpvNames::cmdLoadfile, url.constData(), "replace", nullptr};
        mpv_command_async(m_core->handle(), token, args);
    } else {
        P::loadWithOptions(m_core->handle(), token, url, m_openOptions);
    }
    // Shown as buffering from the load until PLAYBACK_RESTART clears m_loading, or until an error
    // or the end of the file clears both parts.
    setBufferingParts(true, m_pausedForCache);
}

void MpvPlayer::finishOpen(bool ok)
{
    // Only one result per opening. Later calls, such as an error after success, emit nothing.
    if (!m_openPending)
        return;
    m_openPending = false;
    emit openFinished(m_openSerial, ok);
}

void MpvPlayer::reportError(const QString &message)
{
    m_errorText = message;
    emit errorTextChanged();
    // An error also ends buffering, so a loading indicator does not stay up.
    setBufferingParts(false, false);
    emit errorOccurred(message);
}

void MpvPlayer::failOpen(const QString &message)
{
    reportError(message);
    finishOpen(false);
}

void MpvPlayer::onRenderContextReady(bool recreated)
{
    // From now on sendLoad is called directly by open().
    m_renderReady = true;
    if (recreated && m_core) {
        // A render context made for another window: the video track was
        // dropped with the old one.
        setPropertyAsync(MpvNames::videoId, QStringLiteral("auto"));
    }
    // An opening that arrived before any video view is loaded now.
    if (m_loadWaiting)
        sendLoad();
}

// --- operations ------------------------------------------------------------

void MpvPlayer::play()
{
    if (!m_core)
        return;
    // The read-back after the change lets the confirmed value from mpv win over older pause
    // notices.
    setPropertyAsync(MpvNames::pause, QStringLiteral("no"));
    readAfterChange(P::pause);
    // Both directions follow at once: a quick pause and play can reach the
    // observer as no change at all.
    setPlayingParts(m_fileLoaded, false);
}

void MpvPlayer::pause()
{
    if (!m_core)
        return;
    // Same path as play(). Several play() and pause() calls in a row leave the snapshot at the
    // last request.
    setPropertyAsync(MpvNames::pause, QStringLiteral("yes"));
    readAfterChange(P::pause);
    // The snapshot follows at once; mpv confirms through the read.
    setPlayingParts(m_fileLoaded, true);
}

void MpvPlayer::playOrPause()
{
    // Decided from the local snapshot, which play() and pause() update at once, so quick toggles
    // alternate correctly before mpv replies.
    if (playing())
        pause();
    else
        play();
}

void MpvPlayer::seek(double seconds)
{
    // Seconds to microseconds, truncated: 12.5 becomes 12500000.
    seekTo(qint64(seconds * 1e6));
}

void MpvPlayer::seekTo(qint64 positionUs)
{
    if (!m_core)
        return;
    // Negative targets become 0. The value is sent in seconds with six decimals: 12500000 becomes
    // "12.500000".
    positionUs = std::max<qint64>(0, positionUs);
    const QByteArray target = QByteArray::number(double(positionUs) / 1e6, 'f', 6);
    const char *args[] = {MpvNames::cmdSeek, target.constData(), "absolute+exact", nullptr};
    // Each seek gets a fresh token, kSeekTokenBase plus the serial, so onCommandReply only heeds
    // the reply to the latest seek.
    mpv_command_async(m_core->handle(), P::kSeekTokenBase + ++m_seekSerial, args);
    // mpv runs the seek on its next cycle: until then it still reports the
    // old position (or an earlier seek's), which must not replace the target.
    m_reads.hold(P::timePos);
    // The target is shown at once as the position. It stays until the hold on time-pos is released
    // by the seek event, a refused seek or a file change.
    m_seekReplied = false;
    m_positionUs = positionUs;
    emit positionChanged();
    emit seeked();
}

void MpvPlayer::setVolume(double percent)
{
    // Emitted with the raw request, before clamping.
    emit volumeRequested(percent);
    // Clamped to 0..200: 250 becomes 200, and -5 becomes 0. The volume signal fires only when the
    // kept value differs.
    const double kept = std::clamp(percent, 0.0, kVolumeMax);
    if (m_core) {
        double value = kept;
        // libmpv copies the double, so a local is enough.
        mpv_set_property_async(m_core->handle(), 0, MpvNames::volume, MPV_FORMAT_DOUBLE, &value);
        readAfterChange(P::volume);
    }
    if (kept != m_volume) {
        m_volume = kept;
        emit volumeChanged();
    }
}

void MpvPlayer::selectAudioTrack(const QString &id)
{
    sendTrackChoice(m_audioTracks, P::audioId, id);
}

void MpvPlayer::selectSubtitleTrack(const QString &id)
{
    sendTrackChoice(m_subtitleTracks, P::subtitleId, id);
}

QCoro::Task<> MpvPlayer::selectSubtitleTrackAsync(const QString &id)
{
    if (!m_core)
        co_return;
    // A nonzero token from m_nextToken, because SET_PROPERTY_REPLY only emits propertySet for
    // nonzero tokens.
    const quint64 token = ++m_nextToken;
    sendTrackChoice(m_subtitleTracks, P::subtitleId, id, token);
    QPointer<MpvPlayer> self(this);
    // Waits until the reply with this token arrives, or the player is destroyed or released.
    while (self && !m_released) {
        const quint64 done = co_await nextEmission(this, &MpvPlayer::propertySet);
        if (done == token)
            break;
    }
}

void MpvPlayer::sendTrackChoice(TrackListModel *tracks, quint64 id, const QString &trackId,
                                quint64 token)
{
    if (!m_core)
        return;
    // The mpv name comes from the read table for id. The selection is shown at once, and the later
    // read-back corrects it if mpv chose otherwise.
    setPropertyAsync(P::readSpec(id).name, trackId, token);
    readAfterChange(id);
    markSelected(tracks, trackId);
}

void MpvPlayer::markSelected(TrackListModel *tracks, const QString &trackId)
{
    if (tracks->setSelectedId(trackId))
        emit currentTracksChanged();
}

void MpvPlayer::setPropertyAsync(const char *name, const QString &value, quint64 token)
{
    if (!m_core)
        return;
    // The UTF-8 buffer lives until the call returns; libmpv copies the string it is given.
    const QByteArray text = value.toUtf8();
    const char *data = text.constData();
    mpv_set_property_async(m_core->handle(), token, name, MPV_FORMAT_STRING, &data);
}

void MpvPlayer::sendRead(quint64 id, quint64 token)
{
    // The name and format both come from readSpec, so the reply's format matches what
    // handlePropertyChange casts.
    if (m_core)
        mpv_get_property_async(m_core->handle(), token, P::readSpec(id).name,
                               P::readSpec(id).format);
}

void MpvPlayer::readAfterChange(quint64 id)
{
    // The token from m_reads marks this as the newest read of id. handleEvent drops any
    // GET_PROPERTY_REPLY whose token m_reads does not accept.
    sendRead(id, m_reads.askAfterChange(int(id)));
}

void MpvPlayer::releasePositionHold()
{
    // Reads time-pos again only while a seek holds it.
    if (m_reads.isHeld(P::timePos))
        readAfterChange(P::timePos);
}

QString MpvPlayer::mpvProperty(const QString &name) const
{
    if (!m_core)
        return {};
    // A synchronous read. It gives an empty string without a core or when mpv has no value, and
    // the mpv string is freed after copying.
    char *value = mpv_get_property_string(m_core->handle(), name.toUtf8().constData());
    if (!value)
        return {};
    const QString text = QString::fromUtf8(value);
    mpv_free(value);
    return text;
}

PlayerSnapshot MpvPlayer::snapshot() const
{
    // A copy of the local state as last updated; it asks nothing of the engine.
    PlayerSnapshot s;
    s.playing = playing();
    s.buffering = buffering();
    s.positionUs = m_positionUs;
    s.durationUs = m_durationUs;
    s.volume = m_volume;
    s.audioTracks = m_audioTracks->tracks();
    s.subtitleTracks = m_subtitleTracks->tracks();
    s.audioTrack = m_audioTracks->selectedTrack();
    s.subtitleTrack = m_subtitleTracks->selectedTrack();
    s.medias = m_medias;
    return s;
}

// --- video view settings --------------------------------------------------------

void MpvPlayer::setSubtitleStyle(bool enabled, double size, const QColor &text,
                                 const QColor &background)
{
    if (!m_core)
        return;
    setPropertyAsync(MpvNames::subVisibility, enabled ? QStringLiteral("yes") : QStringLiteral("no"));
    // mpv reads "#AARRGGBB"; a background with alpha draws a box behind the text.
    setPropertyAsync(MpvNames::subColor, text.name(QColor::HexArgb));
    setPropertyAsync(MpvNames::subBackColor, background.name(QColor::HexArgb));
    // A size of zero or less falls back to 20 logical pixels.
    m_subSize = size > 0 ? size : 20.0;
    applySubtitleGeometry();
}

void MpvPlayer::setSubtitleMargins(double left, double top, double right, double bottom)
{
    Q_UNUSED(top); // subtitles sit at the bottom; the top margin never binds
    // One horizontal margin is sent, so the wider side wins: left 10 and right 30 give 30.
    m_subMarginX = std::max(left, right);
    m_subMarginBottom = bottom;
    applySubtitleGeometry();
}

void MpvPlayer::setViewHeight(double height)
{
    // Heights of 1 or less are ignored, which keeps the 720/height scale finite. An unchanged
    // height sends nothing.
    if (height <= 1 || qFuzzyCompare(height, m_viewHeight))
        return;
    m_viewHeight = height;
    applySubtitleGeometry();
}

void MpvPlayer::setSubtitleLift(double lift)
{
    lift = std::max(0.0, lift);
    // Both sides are shifted by 1, because qFuzzyCompare cannot compare a value with 0.
    if (qFuzzyCompare(lift + 1, m_subLift + 1))
        return;
    m_subLift = lift;
    applySubtitleGeometry();
    emit subtitleLiftChanged();
}

void MpvPlayer::applySubtitleGeometry()
{
    if (!m_core)
        return;
    // mpv sizes subtitles in units of a 720-line window.
    const double scale = 720.0 / m_viewHeight;
    mpv_handle *h = m_core->handle();
    double fontSize = m_subSize * scale;
    mpv_set_property_async(h, 0, MpvNames::subFontSize, MPV_FORMAT_DOUBLE, &fontSize);
    int64_t marginX = qRound64(m_subMarginX * scale);
    mpv_set_property_async(h, 0, MpvNames::subMarginX, MPV_FORMAT_INT64, &marginX);
    int64_t marginY = qRound64((m_subMarginBottom + m_subLift) * scale);
    // Kept for subtitleMarginY(), as the value last sent in mpv's units.
    m_subMarginYApplied = marginY;
    mpv_set_property_async(h, 0, MpvNames::subMarginY, MPV_FORMAT_INT64, &marginY);
}

void MpvPlayer::attachWindow(QQuickWindow *window)
{
    // A null window, or the window already attached, changes nothing.
    if (!window || m_window == window)
        return;
    m_window = window;
    connect(window, &QWindow::visibilityChanged, m_policy,
            &PlaybackPolicy::windowVisibilityChanged);
}

void MpvPlayer::noteFrameRendered()
{
    ++m_framesRendered;
    // firstFrameRendered fires once per player, because the counter is never reset.
    if (m_framesRendered == 1)
        emit firstFrameRendered();
    emit framesRenderedChanged();
}

// --- state parts ---------------------------------------------------------------

void MpvPlayer::setPlayingParts(bool fileLoaded, bool paused)
{
    // Signals only when the derived playing() flips. Worked example: loaded and paused, then
    // unpaused, goes from false to true, so the policy is told and playingChanged is emitted.
    const bool was = playing();
    m_fileLoaded = fileLoaded;
    m_paused = paused;
    const bool now = playing();
    if (was == now)
        return;
    m_policy->setPlaying(now);
    emit playingChanged(now);
}

void MpvPlayer::setBufferingParts(bool loading, bool pausedForCache)
{
    // Same pattern for buffering(), which is loading or paused for cache.
    const bool was = buffering();
    m_loading = loading;
    m_pausedForCache = pausedForCache;
    if (was != buffering())
        emit bufferingChanged(buffering());
}

QCoro::Task<> openAndSelect(QPointer<MpvPlayer> player, QString address, QString subtitle,
                            StreamOptionsPtr options)
{
    // The player may already be gone when the task starts.
    if (!player)
        co_return;
    QStringList medias;
    medias.append(address);
    // Named, not "options ? *options : StreamOptions()" inside the co_await
    // (shared/utils/gcc12_coroutines.h).
    StreamOptions chosen;
    // A null options pointer opens with empty options.
    if (options)
        chosen = *options;
    const bool opened = co_await player->open(medias, 0, std::move(chosen));
    // The player may have been destroyed during the await. No track is selected when the opening
    // failed or was replaced.
    if (opened && player && !subtitle.isEmpty())
        player->selectSubtitleTrack(subtitle);
}
