#pragma once

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QStringList>

#include <memory>

#include "models/stream_options.h"
#include "player/property_reads.h"
#include "player/track_list_model.h"
#include "repositories/player/player_engine_control.h"

struct mpv_event;
struct mpv_event_end_file;
class MpvCore;
class PlaybackPolicy;
class PlayerMediaSession;
namespace MpvProperties {
struct TrackLists;
}

// The player engine: one libmpv instance. Lives on the interface thread; mpv
// events arrive through the wakeup callback and are drained here (their
// handling is in mpv_player_events.cpp; options, observed properties and
// track lists in mpv_properties; pausing and the display hold are the
// PlaybackPolicy's decision). Video is
// drawn by VideoView items, any number of them over the engine's life (one
// at a time), without interrupting playback.
class MpvPlayer : public QObject, public PlayerEngineControl {
    Q_OBJECT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    // Seconds.
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double bufferedPosition READ bufferedPosition NOTIFY bufferedPositionChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    // "auto" and "no" first, then the real tracks; the selected one is marked.
    Q_PROPERTY(TrackListModel *audioTracks READ audioTracks CONSTANT)
    Q_PROPERTY(TrackListModel *subtitleTracks READ subtitleTracks CONSTANT)
    Q_PROPERTY(QString audioTrackId READ audioTrackId NOTIFY currentTracksChanged)
    Q_PROPERTY(QString subtitleTrackId READ subtitleTrackId NOTIFY currentTracksChanged)
    Q_PROPERTY(QStringList medias READ medias NOTIFY mediasChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool released READ isReleased NOTIFY releasedChanged)
    Q_PROPERTY(int framesRendered READ framesRendered NOTIFY framesRenderedChanged)
    // Extra room under the subtitles in logical pixels, on top of the bottom
    // margin: the control bar lifts them while it is shown.
    Q_PROPERTY(double subtitleLift READ subtitleLift WRITE setSubtitleLift NOTIFY subtitleLiftChanged)
public:
    explicit MpvPlayer(QObject *parent = nullptr);
    ~MpvPlayer() override;

    // --- operations ------------------------------------------------------
    // Replaces what plays and starts the media at `index` at once. Completes
    // with true once the media is loaded, false on failure or when another
    // opening replaced it. Waits for a video view to exist before loading.
    // `options` (user agent, referrer, headers) apply to this opening only.
    QCoro::Task<bool> open(QStringList medias, int index = 0, StreamOptions options = {});
    Q_INVOKABLE void openMedia(const QStringList &medias, int index = 0);
    // The next opening loads its media paused instead of playing it at once
    // (a question comes first); applies to that one opening only.
    void setStartPaused(bool paused) { m_startPaused = paused; }
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void playOrPause();
    Q_INVOKABLE void seek(double seconds);
    void seekTo(qint64 positionUs) override;
    void setVolume(double percent) override;
    Q_INVOKABLE void selectAudioTrack(const QString &id) override;
    Q_INVOKABLE void selectSubtitleTrack(const QString &id) override;
    // Completes once the engine has taken the new subtitle track.
    QCoro::Task<> selectSubtitleTrackAsync(const QString &id);
    Q_INVOKABLE void release();
    PlayerSnapshot snapshot() const override;

    // --- video view settings -----------------------------------------------
    // Subtitle style in logical pixels; colours with their alpha.
    Q_INVOKABLE void setSubtitleStyle(bool enabled, double size, const QColor &text,
                                      const QColor &background);
    Q_INVOKABLE void setSubtitleMargins(double left, double top, double right, double bottom);
    // Height in logical pixels of the view now showing the video; subtitle
    // sizes are given in logical pixels and mpv's are relative to 720 lines.
    void setViewHeight(double height);
    double subtitleLift() const { return m_subLift; }
    void setSubtitleLift(double lift);
    // The bottom margin the engine was last given, in its 720-line units.
    qint64 subtitleMarginY() const { return m_subMarginYApplied; }

    // --- state -----------------------------------------------------------
    bool playing() const { return m_fileLoaded && !m_paused; }
    // A media is loaded (playing or paused).
    bool hasMedia() const { return m_fileLoaded; }
    bool seekable() const { return m_seekable; }
    bool buffering() const { return m_loading || m_pausedForCache; }
    double position() const { return m_positionUs / 1e6; }
    double duration() const { return m_durationUs / 1e6; }
    double bufferedPosition() const { return m_bufferedSeconds; }
    double volume() const { return m_volume; }
    TrackListModel *audioTracks() const { return m_audioTracks; }
    TrackListModel *subtitleTracks() const { return m_subtitleTracks; }
    QString audioTrackId() const { return m_audioTracks->selectedId(); }
    QString subtitleTrackId() const { return m_subtitleTracks->selectedId(); }
    QStringList medias() const { return m_medias; }
    QString errorText() const { return m_errorText; }
    bool isReleased() const { return m_released; }
    // The media has ended and its last frame stays on screen.
    bool eofReached() const { return m_eofReached; }
    int framesRendered() const { return m_framesRendered; }

    // This engine as the desktop's media controls see it.
    PlayerMediaSession *mediaSession() const { return m_mediaSession; }

    std::shared_ptr<MpvCore> core() const { return m_core; }
    // Reads an mpv property as text (tests and diagnostics).
    Q_INVOKABLE QString mpvProperty(const QString &name) const;

    // Called by the core and the video items (interface thread).
    void onRenderContextReady(bool recreated);
    void noteFrameRendered();
    void attachWindow(QQuickWindow *window);

signals:
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void positionChanged();
    // The position was set (a seek), rather than moved on by playback.
    void seeked();
    void durationChanged();
    void bufferedPositionChanged();
    void volumeChanged();
    // Every volume asked for, before the engine keeps it within 0..200.
    void volumeRequested(double percent);
    void currentTracksChanged();
    void mediasChanged();
    void errorTextChanged();
    // A playback error (the media could not be opened or broke off).
    void errorOccurred(const QString &message);
    void releasedChanged();
    void framesRenderedChanged();
    void subtitleLiftChanged();
    void firstFrameRendered();
    void fileLoaded();
    // The media ended (also a live stream whose server stopped sending).
    void endOfFile();
    // A new video frame is ready to be drawn.
    void frameReady();
    void openFinished(int serial, bool ok);
    void propertySet(quint64 token);

private:
    void onMpvEvents();
    void handleEvent(const mpv_event &event);
    void onCommandReply(const mpv_event &event);
    void onEndFile(const mpv_event_end_file &end);
    void handlePropertyChange(quint64 id, const void *property);
    void setTracks(const MpvProperties::TrackLists &tracks);
    void setPlayingParts(bool fileLoaded, bool paused);
    void setBufferingParts(bool loading, bool pausedForCache);
    void sendLoad();
    void finishOpen(bool ok);
    void setPropertyAsync(const char *name, const QString &value, quint64 token = 0);
    // Reads property `id` back, with `token` from m_reads.
    void sendRead(quint64 id, quint64 token);
    // After the program's own change of property `id`: only reads from now on count.
    void readAfterChange(quint64 id);
    // The latest seek ran or never will: the position may be read again.
    void releasePositionHold();
    void applySubtitleGeometry();
    // A playback error: the text, the signal, no more buffering.
    void reportError(const QString &message);
    // The error path of an opening: reportError, and the opening fails.
    void failOpen(const QString &message);
    // Asks the engine for track `trackId` of `tracks` (mpv property `id`)
    // and shows it selected at once; `token` marks the engine's reply.
    void sendTrackChoice(TrackListModel *tracks, quint64 id, const QString &trackId,
                         quint64 token = 0);
    // A selection the engine reported or was asked for.
    void markSelected(TrackListModel *tracks, const QString &trackId);

    std::shared_ptr<MpvCore> m_core;
    PlayerMediaSession *m_mediaSession = nullptr;
    PlaybackPolicy *m_policy = nullptr;
    bool m_released = false;
    bool m_renderReady = false;
    QPointer<QQuickWindow> m_window;

    // Opening.
    QStringList m_medias;
    int m_mediaIndex = 0;
    StreamOptions m_openOptions;
    int m_openSerial = 0;
    bool m_openPending = false;   // an opening waits for its result
    bool m_loadWaiting = false;   // waits for the render context
    bool m_startPaused = false;   // the next load starts paused
    qint64 m_openEntryId = -1;
    qint64 m_currentEntryId = -1;

    // Snapshot.
    bool m_fileLoaded = false;
    bool m_paused = false;
    bool m_loading = false;
    bool m_pausedForCache = false;
    qint64 m_positionUs = 0;
    qint64 m_durationUs = 0;
    double m_bufferedSeconds = 0;
    double m_volume = 100.0;
    TrackListModel *m_audioTracks = new TrackListModel(this);
    TrackListModel *m_subtitleTracks = new TrackListModel(this);
    QString m_errorText;
    int m_framesRendered = 0;
    quint64 m_nextToken = 1000;
    PropertyReads m_reads;
    quint64 m_seekSerial = 0;
    bool m_seekReplied = true; // the latest seek command has been taken
    bool m_seekable = false;
    bool m_eofReached = false;

    // Subtitle style (logical pixels).
    double m_subSize = 20.0;
    double m_subMarginX = 20.0;
    double m_subMarginBottom = 20.0;
    double m_viewHeight = 720.0;
    double m_subLift = 0.0;
    qint64 m_subMarginYApplied = -1;
};

// Opens `address` on `player` (with the playlist's HTTP options, if any) and,
// once it is open, selects the subtitle track `subtitle` (nothing when
// empty). Nothing of it is awaited by the caller.
QCoro::Task<> openAndSelect(QPointer<MpvPlayer> player, QString address, QString subtitle,
                            StreamOptionsPtr options = {});
