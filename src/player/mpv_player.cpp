#include "player/mpv_player.h"

#include <QGuiApplication>
#include <QRunnable>
#include <QVariantMap>

#include <clocale>

#include <vector>

#include "platform/screen_saver.h"
#include "player/mpv_core.h"
#include "player/mpv_names.h"
#include "player/player_media_session.h"
#include "logger_setup.h"
#include "shared/utils/next_emission.h"

namespace {

enum PropertyId : quint64 {
    PropPause = 1,
    PropTimePos,
    PropDuration,
    PropVolume,
    PropPausedForCache,
    PropTrackList,
    PropAid,
    PropSid,
    PropCacheTime,
    PropSeekable,
    PropEofReached,
};

// Request tokens: small ones for awaited property sets, then loads, seeks and
// property reads, each in a range of its own.
constexpr quint64 kLoadTokenBase = 1ULL << 40;
constexpr quint64 kSeekTokenBase = 1ULL << 42;
constexpr quint64 kReadTokenBase = 1ULL << 44;
constexpr double kVolumeMax = 200.0;

void setOption(mpv_handle *h, const char *name, const char *value)
{
    // Options unknown to this libmpv build are skipped on purpose.
    mpv_set_option_string(h, name, value);
}

struct ReadSpec {
    const char *name;
    mpv_format format;
};

// The properties read back after their notices, and the form they are read in.
ReadSpec readSpec(quint64 id)
{
    switch (id) {
    case PropPause:
        return {MpvNames::pause, MPV_FORMAT_FLAG};
    case PropTimePos:
        return {MpvNames::timePos, MPV_FORMAT_DOUBLE};
    case PropVolume:
        return {MpvNames::volume, MPV_FORMAT_DOUBLE};
    case PropAid:
        return {MpvNames::audioId, MPV_FORMAT_STRING};
    case PropSid:
        return {MpvNames::subtitleId, MPV_FORMAT_STRING};
    default:
        return {nullptr, MPV_FORMAT_NONE};
    }
}

QString nodeString(const mpv_node &node)
{
    return node.format == MPV_FORMAT_STRING ? QString::fromUtf8(node.u.string) : QString();
}

} // namespace

MpvPlayer::MpvPlayer(QObject *parent)
    : QObject(parent), m_mediaSession(new PlayerMediaSession(this)), m_reads(kReadTokenBase)
{
    // mpv parses numbers with the C locale; Qt may have set another one.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *h = mpv_create();
    if (!h) {
        vlog::diagnostic(QStringLiteral("Vantiro Player Pro: the player engine could not be created"));
        m_released = true;
        return;
    }
    setOption(h, "vo", "libmpv");
    setOption(h, "idle", "yes");
    // Keep the last frame at the end instead of a black picture.
    setOption(h, "keep-open", "yes");
    setOption(h, "terminal", "no");
    setOption(h, "input-default-bindings", "no");
    setOption(h, "input-vo-keyboard", "no");
    setOption(h, "osc", "no");
    setOption(h, "ytdl", "no");
    setOption(h, "load-scripts", "no");
    setOption(h, "load-stats-overlay", "no");
    setOption(h, "load-osd-console", "no");
    setOption(h, "audio-display", "no");
    setOption(h, "volume-max", "200");
    // Fit inside keeping the aspect ratio, black bars, centred, fast scaling.
    setOption(h, "keepaspect", "yes");
    setOption(h, "background", "#000000");
    setOption(h, "scale", "bilinear");
    setOption(h, "dscale", "bilinear");
    setOption(h, "cscale", "bilinear");
    setOption(h, "sub-font", "Roboto Medium");
    setOption(h, "sub-align-x", "center");
    setOption(h, "sub-border-size", "0");
    setOption(h, "sub-shadow-offset", "0");
    setOption(h, "audio-client-name", "vantiro-player-pro");
    // Without a sound device, keep the audio track (and its clock) on a null output.
    setOption(h, "audio-fallback-to-null", "yes");
    if (mpv_initialize(h) < 0) {
        vlog::diagnostic(QStringLiteral("Vantiro Player Pro: the player engine could not start"));
        mpv_terminate_destroy(h);
        m_released = true;
        return;
    }
    m_core = std::make_shared<MpvCore>(h);
    m_core->owner = this;

    // What the program changes itself comes as bare notices and is read back
    // in order (see PropertyReads); the rest comes with its values.
    for (quint64 id : {PropPause, PropTimePos, PropVolume, PropAid, PropSid})
        mpv_observe_property(h, id, readSpec(id).name, MPV_FORMAT_NONE);
    mpv_observe_property(h, PropDuration, MpvNames::duration, MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, PropPausedForCache, MpvNames::pausedForCache, MPV_FORMAT_FLAG);
    mpv_observe_property(h, PropTrackList, MpvNames::trackList, MPV_FORMAT_NODE);
    mpv_observe_property(h, PropCacheTime, MpvNames::demuxerCacheTime, MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, PropSeekable, MpvNames::seekable, MPV_FORMAT_FLAG);
    // With keep-open the end of a media is no end-file event but this flag.
    mpv_observe_property(h, PropEofReached, MpvNames::eofReached, MPV_FORMAT_FLAG);

    // The wakeup callback runs on an mpv thread: it only queues the draining.
    mpv_set_wakeup_callback(
        h,
        [](void *ctx) {
            QMetaObject::invokeMethod(static_cast<MpvPlayer *>(ctx), &MpvPlayer::onMpvEvents,
                                      Qt::QueuedConnection);
        },
        this);

    // Sent to the background: pause, and stay paused.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
                    pause();
            });
    setSubtitleStyle(true, 20.0, QColor::fromRgba(0xFFFFFFFFu), QColor::fromRgba(0x61000000u));
}

MpvPlayer::~MpvPlayer()
{
    release();
}

void MpvPlayer::release()
{
    if (m_released) {
        return;
    }
    m_released = true;
    finishOpen(false);
    if (m_screenHold) {
        m_screenHold = false;
        ScreenSaverInhibitor::instance().release();
    }
    if (m_core) {
        mpv_handle *h = m_core->handle();
        mpv_set_wakeup_callback(h, nullptr, nullptr);
        const char *stop[] = {MpvNames::cmdStop, nullptr};
        mpv_command_async(h, 0, stop);
        m_core->owner = nullptr;
        std::shared_ptr<MpvCore> core = std::move(m_core);
        bool freeLater = false;
        {
            std::lock_guard guard(core->lock());
            core->markReleased();
            if (core->render() && core->renderApi() == MpvCore::RenderApi::Software)
                core->freeRender();
            freeLater = core->render() != nullptr;
        }
        // An OpenGL render context must be freed with its context current, on
        // the render thread; the handle goes after it, back on this thread.
        if (freeLater && m_window && m_window->isExposed()) {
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
            m_window->scheduleRenderJob(job, QQuickWindow::NoStage);
        }
        // Otherwise the core (and with it the handle) goes with the last
        // renderer holding it, or right here.
    }
    m_fileLoaded = false;
    emit releasedChanged();
    emit playingChanged(false);
}

// --- opening -------------------------------------------------------------

QCoro::Task<bool> MpvPlayer::open(QStringList medias, int index, StreamOptions options)
{
    if (m_released)
        co_return false;
    finishOpen(false); // an earlier opening is replaced
    m_medias = medias;
    m_mediaIndex = index;
    m_openOptions = std::move(options);
    const int serial = ++m_openSerial;
    m_openPending = true;
    m_openEntryId = -1;
    m_errorText.clear();
    emit errorTextChanged();
    emit mediasChanged();
    if (m_renderReady)
        sendLoad();
    else
        m_loadWaiting = true;
    QPointer<MpvPlayer> self(this);
    while (true) {
        const auto [doneSerial, ok] = co_await nextEmission(this, &MpvPlayer::openFinished);
        if (!self || doneSerial > serial)
            co_return false;
        if (doneSerial == serial)
            co_return ok;
    }
}

void MpvPlayer::openMedia(const QStringList &medias, int index)
{
    open(medias, index); // fire and forget: the notifications tell the rest
}

void MpvPlayer::sendLoad()
{
    m_loadWaiting = false;
    if (!m_core || m_mediaIndex < 0 || m_mediaIndex >= m_medias.size()) {
        failOpen(QStringLiteral("no media to open"));
        return;
    }
    const QByteArray url = m_medias.at(m_mediaIndex).toUtf8();
    setPlayingParts(m_fileLoaded, false);
    setPropertyAsync(MpvNames::pause, QStringLiteral("no"));
    readAfterChange(PropPause);
    const quint64 token = kLoadTokenBase + quint64(m_openSerial);
    if (m_openOptions.isEmpty()) {
        const char *args[] = {MpvNames::cmdLoadfile, url.constData(), "replace", nullptr};
        mpv_command_async(m_core->handle(), token, args);
    } else {
        loadWithOptions(token, url);
    }
    setBufferingParts(true, m_pausedForCache);
}

// The options are per-file options of loadfile, so the next opening starts
// without them. Named arguments keep this independent of the position of
// loadfile's options argument, which moved between mpv versions.
void MpvPlayer::loadWithOptions(quint64 token, const QByteArray &url)
{
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    auto option = [&](const char *key, const QString &value) {
        if (value.isEmpty())
            return;
        keys.emplace_back(key);
        values.push_back(value.toUtf8());
    };
    option(MpvNames::userAgent, m_openOptions.userAgent);
    option(MpvNames::referrer, m_openOptions.referrer);
    // A list option: its items are separated by commas, so a comma inside a
    // header is escaped.
    QStringList headers;
    for (QString header : m_openOptions.headers)
        headers << header.replace(QLatin1Char(','), QLatin1String("\\,"));
    option(MpvNames::httpHeaderFields, headers.join(QLatin1Char(',')));

    std::vector<mpv_node> optionValues(values.size());
    std::vector<char *> optionKeys(keys.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        optionValues[i].format = MPV_FORMAT_STRING;
        optionValues[i].u.string = values[i].data();
        optionKeys[i] = keys[i].data();
    }
    mpv_node_list optionList{int(values.size()), optionValues.data(), optionKeys.data()};

    QByteArray name(MpvNames::cmdLoadfile), urlCopy(url), flags("replace");
    char *argKeys[] = {const_cast<char *>("name"), const_cast<char *>("url"),
                       const_cast<char *>("flags"), const_cast<char *>("options")};
    mpv_node argValues[4];
    argValues[0].format = MPV_FORMAT_STRING;
    argValues[0].u.string = name.data();
    argValues[1].format = MPV_FORMAT_STRING;
    argValues[1].u.string = urlCopy.data();
    argValues[2].format = MPV_FORMAT_STRING;
    argValues[2].u.string = flags.data();
    argValues[3].format = MPV_FORMAT_NODE_MAP;
    argValues[3].u.list = &optionList;
    mpv_node_list argList{4, argValues, argKeys};
    mpv_node command;
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &argList;
    // mpv copies the command before this returns.
    mpv_command_node_async(m_core->handle(), token, &command);
}

void MpvPlayer::finishOpen(bool ok)
{
    if (!m_openPending)
        return;
    m_openPending = false;
    emit openFinished(m_openSerial, ok);
}

void MpvPlayer::failOpen(const QString &message)
{
    m_errorText = message;
    emit errorTextChanged();
    setBufferingParts(false, false);
    emit errorOccurred(message);
    finishOpen(false);
}

void MpvPlayer::onRenderContextReady(bool recreated)
{
    m_renderReady = true;
    if (recreated && m_core) {
        // A render context made for another window: the video track was
        // dropped with the old one.
        setPropertyAsync(MpvNames::videoId, QStringLiteral("auto"));
    }
    if (m_loadWaiting)
        sendLoad();
}

// --- operations ------------------------------------------------------------

void MpvPlayer::play()
{
    if (!m_core)
        return;
    setPropertyAsync(MpvNames::pause, QStringLiteral("no"));
    readAfterChange(PropPause);
    // Both directions follow at once: a quick pause and play can reach the
    // observer as no change at all.
    setPlayingParts(m_fileLoaded, false);
}

void MpvPlayer::pause()
{
    if (!m_core)
        return;
    setPropertyAsync(MpvNames::pause, QStringLiteral("yes"));
    readAfterChange(PropPause);
    // The snapshot follows at once; mpv confirms through the read.
    setPlayingParts(m_fileLoaded, true);
}

void MpvPlayer::playOrPause()
{
    if (playing())
        pause();
    else
        play();
}

void MpvPlayer::seek(double seconds)
{
    seekTo(qint64(seconds * 1e6));
}

void MpvPlayer::seekTo(qint64 positionUs)
{
    if (!m_core)
        return;
    positionUs = std::max<qint64>(0, positionUs);
    const QByteArray target = QByteArray::number(double(positionUs) / 1e6, 'f', 6);
    const char *args[] = {MpvNames::cmdSeek, target.constData(), "absolute+exact", nullptr};
    mpv_command_async(m_core->handle(), kSeekTokenBase + ++m_seekSerial, args);
    // mpv runs the seek on its next cycle: until then it still reports the
    // old position (or an earlier seek's), which must not replace the target.
    m_reads.hold(PropTimePos);
    m_seekReplied = false;
    m_positionUs = positionUs;
    emit positionChanged();
    emit seeked();
}

void MpvPlayer::setVolume(double percent)
{
    emit volumeRequested(percent);
    const double kept = std::clamp(percent, 0.0, kVolumeMax);
    if (m_core) {
        double value = kept;
        mpv_set_property_async(m_core->handle(), 0, MpvNames::volume, MPV_FORMAT_DOUBLE, &value);
        readAfterChange(PropVolume);
    }
    if (kept != m_volume) {
        m_volume = kept;
        emit volumeChanged();
    }
}

void MpvPlayer::selectAudioTrack(const QString &id)
{
    if (!m_core)
        return;
    setPropertyAsync(MpvNames::audioId, id);
    readAfterChange(PropAid);
    if (m_aid != id) {
        m_aid = id;
        emit currentTracksChanged();
    }
}

void MpvPlayer::selectSubtitleTrack(const QString &id)
{
    if (!m_core)
        return;
    setPropertyAsync(MpvNames::subtitleId, id);
    readAfterChange(PropSid);
    if (m_sid != id) {
        m_sid = id;
        emit currentTracksChanged();
    }
}

QCoro::Task<> MpvPlayer::selectSubtitleTrackAsync(const QString &id)
{
    if (!m_core)
        co_return;
    const quint64 token = ++m_nextToken;
    setPropertyAsync(MpvNames::subtitleId, id, token);
    readAfterChange(PropSid);
    if (m_sid != id) {
        m_sid = id;
        emit currentTracksChanged();
    }
    QPointer<MpvPlayer> self(this);
    while (self && !m_released) {
        const quint64 done = co_await nextEmission(this, &MpvPlayer::propertySet);
        if (done == token)
            break;
    }
}

void MpvPlayer::setPropertyAsync(const char *name, const QString &value, quint64 token)
{
    if (!m_core)
        return;
    const QByteArray text = value.toUtf8();
    const char *data = text.constData();
    mpv_set_property_async(m_core->handle(), token, name, MPV_FORMAT_STRING, &data);
}

void MpvPlayer::sendRead(quint64 id, quint64 token)
{
    if (m_core)
        mpv_get_property_async(m_core->handle(), token, readSpec(id).name, readSpec(id).format);
}

void MpvPlayer::readAfterChange(quint64 id)
{
    sendRead(id, m_reads.askAfterChange(int(id)));
}

void MpvPlayer::releasePositionHold()
{
    if (m_reads.isHeld(PropTimePos))
        readAfterChange(PropTimePos);
}

QString MpvPlayer::mpvProperty(const QString &name) const
{
    if (!m_core)
        return {};
    char *value = mpv_get_property_string(m_core->handle(), name.toUtf8().constData());
    if (!value)
        return {};
    const QString text = QString::fromUtf8(value);
    mpv_free(value);
    return text;
}

PlayerSnapshot MpvPlayer::snapshot() const
{
    PlayerSnapshot s;
    s.playing = playing();
    s.buffering = buffering();
    s.positionUs = m_positionUs;
    s.durationUs = m_durationUs;
    s.volume = m_volume;
    s.audioTracks = m_audioTracks;
    s.subtitleTracks = m_subtitleTracks;
    s.audioTrack = findTrack(m_audioTracks, m_aid);
    s.subtitleTrack = findTrack(m_subtitleTracks, m_sid);
    s.medias = m_medias;
    return s;
}

PlayerTrack MpvPlayer::findTrack(const QList<PlayerTrack> &tracks, const QString &id)
{
    for (const PlayerTrack &t : tracks)
        if (t.id == id)
            return t;
    return PlayerTrack{id, {}, {}};
}

QVariantList MpvPlayer::toVariant(const QList<PlayerTrack> &tracks)
{
    QVariantList list;
    for (const PlayerTrack &t : tracks)
        list.append(QVariantMap{{QStringLiteral("id"), t.id},
                                {QStringLiteral("title"), t.title},
                                {QStringLiteral("language"), t.language}});
    return list;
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
    m_subSize = size > 0 ? size : 20.0;
    applySubtitleGeometry();
}

void MpvPlayer::setSubtitleMargins(double left, double top, double right, double bottom)
{
    Q_UNUSED(top); // subtitles sit at the bottom; the top margin never binds
    m_subMarginX = std::max(left, right);
    m_subMarginBottom = bottom;
    applySubtitleGeometry();
}

void MpvPlayer::setViewHeight(double height)
{
    if (height <= 1 || qFuzzyCompare(height, m_viewHeight))
        return;
    m_viewHeight = height;
    applySubtitleGeometry();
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
    int64_t marginY = qRound64(m_subMarginBottom * scale);
    mpv_set_property_async(h, 0, MpvNames::subMarginY, MPV_FORMAT_INT64, &marginY);
}

void MpvPlayer::attachWindow(QQuickWindow *window)
{
    if (!window || m_window == window)
        return;
    m_window = window;
    // A minimised or hidden window stops drawing, which would stall mpv's
    // video output: playback pauses and stays paused.
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility v) {
        if (v == QWindow::Minimized || v == QWindow::Hidden)
            pause();
    });
}

void MpvPlayer::noteFrameRendered()
{
    ++m_framesRendered;
    if (m_framesRendered == 1)
        emit firstFrameRendered();
    emit framesRenderedChanged();
}

// --- events ------------------------------------------------------------------

void MpvPlayer::onMpvEvents()
{
    while (m_core) {
        mpv_event *event = mpv_wait_event(m_core->handle(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        if (readSpec(event.reply_userdata).name) {
            sendRead(event.reply_userdata, m_reads.ask(int(event.reply_userdata)));
            break;
        }
        const auto *prop = static_cast<const mpv_event_property *>(event.data);
        handlePropertyChange(event.reply_userdata, prop);
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        const std::optional<int> id = m_reads.accept(event.reply_userdata);
        if (!id)
            break;
        mpv_event_property value = *static_cast<const mpv_event_property *>(event.data);
        if (event.error < 0)
            value.format = MPV_FORMAT_NONE;
        handlePropertyChange(quint64(*id), &value);
        break;
    }
    case MPV_EVENT_SEEK:
        // A seek run after the latest seek command was taken is that one (mpv
        // keeps only the newest waiting seek): its position can be read.
        if (m_seekReplied)
            releasePositionHold();
        break;
    case MPV_EVENT_COMMAND_REPLY: {
        if (event.reply_userdata >= kSeekTokenBase && event.reply_userdata < kReadTokenBase) {
            if (event.reply_userdata != kSeekTokenBase + m_seekSerial)
                break;
            m_seekReplied = true;
            // A refused seek, or one in a stream that cannot seek, never runs.
            if (event.error < 0 || !m_seekable)
                releasePositionHold();
            break;
        }
        if (event.reply_userdata < kLoadTokenBase)
            break;
        const int serial = int(event.reply_userdata - kLoadTokenBase);
        if (serial != m_openSerial || !m_openPending)
            break;
        if (event.error < 0) {
            failOpen(QString::fromUtf8(mpv_error_string(event.error)));
            break;
        }
        const auto *cmd = static_cast<const mpv_event_command *>(event.data);
        if (cmd && cmd->result.format == MPV_FORMAT_NODE_MAP) {
            const mpv_node_list *map = cmd->result.u.list;
            for (int i = 0; i < map->num; ++i)
                if (qstrcmp(map->keys[i], "playlist_entry_id") == 0
                    && map->values[i].format == MPV_FORMAT_INT64)
                    m_openEntryId = map->values[i].u.int64;
        }
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
        if (event.reply_userdata)
            emit propertySet(event.reply_userdata);
        break;
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        m_currentEntryId = start ? start->playlist_entry_id : -1;
        if (m_openPending && m_openEntryId < 0)
            m_openEntryId = m_currentEntryId;
        setBufferingParts(true, m_pausedForCache);
        releasePositionHold();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        setPlayingParts(true, m_paused);
        emit fileLoaded();
        if (m_openPending && (m_openEntryId < 0 || m_openEntryId == m_currentEntryId))
            finishOpen(true);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        setBufferingParts(false, m_pausedForCache);
        break;
    case MPV_EVENT_END_FILE: {
        releasePositionHold();
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        const bool ours = end && (m_openEntryId < 0 || end->playlist_entry_id == m_openEntryId);
        if (end && end->playlist_entry_id == m_currentEntryId)
            setPlayingParts(false, m_paused);
        if (end && end->reason == MPV_END_FILE_REASON_ERROR) {
            const QString message = QString::fromUtf8(mpv_error_string(end->error));
            if (ours && m_openPending) {
                failOpen(message);
            } else if (ours || end->playlist_entry_id == m_currentEntryId) {
                m_errorText = message;
                emit errorTextChanged();
                setBufferingParts(false, false);
                emit errorOccurred(message);
            }
        } else if (end && end->reason == MPV_END_FILE_REASON_EOF) {
            setBufferingParts(false, false);
            emit endOfFile();
        }
        break;
    }
    default:
        break;
    }
}

void MpvPlayer::handlePropertyChange(quint64 id, const void *data)
{
    const auto *prop = static_cast<const mpv_event_property *>(data);
    const bool has = prop && prop->format != MPV_FORMAT_NONE && prop->data;
    switch (id) {
    case PropPause:
        setPlayingParts(m_fileLoaded, has && *static_cast<int *>(prop->data) != 0);
        break;
    case PropTimePos: {
        const qint64 us = has ? qint64(*static_cast<double *>(prop->data) * 1e6) : 0;
        if (us != m_positionUs) {
            m_positionUs = us;
            emit positionChanged();
        }
        break;
    }
    case PropDuration: {
        const qint64 us = has ? qint64(*static_cast<double *>(prop->data) * 1e6) : 0;
        if (us != m_durationUs) {
            m_durationUs = us;
            emit durationChanged();
        }
        break;
    }
    case PropVolume:
        if (has) {
            const double v = *static_cast<double *>(prop->data);
            if (!qFuzzyCompare(v, m_volume)) {
                m_volume = v;
                emit volumeChanged();
            }
        }
        break;
    case PropPausedForCache:
        setBufferingParts(m_loading, has && *static_cast<int *>(prop->data) != 0);
        break;
    case PropTrackList:
        if (has)
            readTrackList(*static_cast<mpv_node *>(prop->data));
        break;
    case PropAid:
    case PropSid: {
        const QString value = has ? QString::fromUtf8(*static_cast<char **>(prop->data))
                                  : QStringLiteral("no");
        QString &slot = id == PropAid ? m_aid : m_sid;
        if (slot != value) {
            slot = value;
            emit currentTracksChanged();
        }
        break;
    }
    case PropSeekable:
        m_seekable = has && *static_cast<int *>(prop->data) != 0;
        break;
    case PropEofReached: {
        const bool reached = has && *static_cast<int *>(prop->data) != 0;
        if (reached && !m_eofReached && m_fileLoaded)
            emit endOfFile();
        m_eofReached = reached;
        break;
    }
    case PropCacheTime: {
        const double t = has ? *static_cast<double *>(prop->data) : 0.0;
        if (!qFuzzyCompare(t + 1, m_bufferedSeconds + 1)) {
            m_bufferedSeconds = t;
            emit bufferedPositionChanged();
        }
        break;
    }
    default:
        break;
    }
}

void MpvPlayer::readTrackList(const mpv_node &node)
{
    const PlayerTrack autoTrack{QStringLiteral("auto"), {}, {}};
    const PlayerTrack noTrack{QStringLiteral("no"), {}, {}};
    QList<PlayerTrack> audio{autoTrack, noTrack};
    QList<PlayerTrack> subs{autoTrack, noTrack};
    if (node.format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < node.u.list->num; ++i) {
            const mpv_node &entry = node.u.list->values[i];
            if (entry.format != MPV_FORMAT_NODE_MAP)
                continue;
            PlayerTrack track;
            QString type;
            const mpv_node_list *map = entry.u.list;
            for (int k = 0; k < map->num; ++k) {
                const char *key = map->keys[k];
                const mpv_node &value = map->values[k];
                if (qstrcmp(key, "id") == 0 && value.format == MPV_FORMAT_INT64)
                    track.id = QString::number(value.u.int64);
                else if (qstrcmp(key, "type") == 0)
                    type = nodeString(value);
                else if (qstrcmp(key, "title") == 0)
                    track.title = nodeString(value);
                else if (qstrcmp(key, "lang") == 0)
                    track.language = nodeString(value);
            }
            if (track.id.isEmpty())
                continue;
            if (type == QLatin1String("audio"))
                audio.append(track);
            else if (type == QLatin1String("sub"))
                subs.append(track);
        }
    }
    if (audio != m_audioTracks || subs != m_subtitleTracks) {
        m_audioTracks = audio;
        m_subtitleTracks = subs;
        emit tracksChanged();
    }
}

void MpvPlayer::setPlayingParts(bool fileLoaded, bool paused)
{
    const bool was = playing();
    m_fileLoaded = fileLoaded;
    m_paused = paused;
    const bool now = playing();
    if (was == now)
        return;
    if (now && !m_screenHold) {
        m_screenHold = true;
        ScreenSaverInhibitor::instance().acquire();
    } else if (!now && m_screenHold) {
        m_screenHold = false;
        ScreenSaverInhibitor::instance().release();
    }
    emit playingChanged(now);
}

void MpvPlayer::setBufferingParts(bool loading, bool pausedForCache)
{
    const bool was = buffering();
    m_loading = loading;
    m_pausedForCache = pausedForCache;
    if (was != buffering())
        emit bufferingChanged(buffering());
}

QCoro::Task<> openAndSelect(QPointer<MpvPlayer> player, QString address, QString subtitle,
                            StreamOptionsPtr options)
{
    if (!player)
        co_return;
    QStringList medias;
    medias.append(address);
    // Named, not "options ? *options : StreamOptions()" inside the co_await:
    // GCC 12 destroys a temporary of ?: in a co_await expression twice.
    StreamOptions chosen;
    if (options)
        chosen = *options;
    const bool opened = co_await player->open(medias, 0, std::move(chosen));
    if (opened && player && !subtitle.isEmpty())
        player->selectSubtitleTrack(subtitle);
}
