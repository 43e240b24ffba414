#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "models/content_model.h"
#include "models/series_model.h"
#include "player/mpv_player.h"
#include "shared/utils/enums.h"

class BlocContext;

// The logic of the movie and episode player: opening, the resume prompt,
// saving the position, skipping within the category or season and the episode
// row. Owns its engine; PlayerScreen.qml shows it.
class PlayerScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MpvPlayer *player READ player CONSTANT)
    Q_PROPERTY(QString contentKind READ contentKind NOTIFY itemChanged)
    // {id, title, icon} of the item now playing, for the control bar.
    Q_PROPERTY(QVariantMap item READ item NOTIFY itemChanged)
    Q_PROPERTY(double progress READ progress NOTIFY itemChanged)
    Q_PROPERTY(bool resumeAsked READ resumeAsked NOTIFY resumeAskedChanged)
    // The item is loaded but held still until the resume question is answered.
    Q_PROPERTY(bool resumePending READ resumePending NOTIFY resumePendingChanged)
    Q_PROPERTY(bool episodeListShown READ episodeListShown WRITE setEpisodeListShown NOTIFY episodeListShownChanged)
    // Episodes of the selected season: [{title, icon}], and the season's selected episode.
    Q_PROPERTY(QVariantList episodes READ episodes NOTIFY episodesChanged)
    Q_PROPERTY(int selectedEpisodIndex READ selectedEpisodIndex NOTIFY episodesChanged)
    // At the end of an episode: the card that counts down to the next one
    // ("Next: S01E03 Title"), and the seconds left.
    Q_PROPERTY(bool nextCardShown READ nextCardShown NOTIFY nextCardChanged)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY nextCardChanged)
    Q_PROPERTY(int nextCountdown READ nextCountdown NOTIFY nextCountdownChanged)
public:
    explicit PlayerScreenController(QObject *parent = nullptr);
    ~PlayerScreenController() override;

    // --- rules (pure) ------------------------------------------------------
    // The fraction to save for a position and duration in whole seconds, or
    // none when it is outside (0.05, 0.99).
    static std::optional<double> saveFraction(qint64 positionSecs, qint64 durationSecs);
    // The resume target in whole seconds.
    static qint64 resumeTarget(qint64 durationSecs, double progress);
    // The list position to move to, or -1 to stay. `chosen` >= 0 wins.
    static int skipIndex(int current, int count, bool next, int chosen = -1);
    // "1:02:15" (or "2:15" under an hour) for whole seconds.
    static QString clockDuration(qint64 seconds);

    // --- screen API ----------------------------------------------------------
    // Starts with the movie or episode of that id, found in the content or
    // episodes state. False when it is not there.
    Q_INVOKABLE bool start(const QString &kind, const QString &id);
    void startMovie(ContentPtr movie);
    void startEpisod(EpisodPtr episod);
    // The episode after the one playing: the next of its season, else the
    // first of the next season that has episodes. Null at the very end.
    struct NextEpisod {
        EpisodPtr episod;
        int seasonIndex = -1;
        int index = -1; // in its season
    };
    NextEpisod nextEpisod() const;
    // "S01E03 Title": the season's number and the place in it, unless the
    // title already carries such a tag.
    static QString episodTag(const QString &seasonNumber, int index, const QString &title);
    // The card's Enter (or its time running out): plays the next episode.
    Q_INVOKABLE void playNext();
    // The card's Escape: stays on the last frame.
    Q_INVOKABLE void dismissNext();
    // Seconds the card waits before playing the next episode.
    void setNextDelaySeconds(int seconds) { m_nextDelay = seconds; }
    // Saves the position (when the rules allow it).
    Q_INVOKABLE void savePosition();
    // Saves, then plays the next/previous item (or the chosen episode).
    Q_INVOKABLE void skip(bool next, int chosenEpisod = -1);
    // The view is recorded when the control bar is first shown.
    Q_INVOKABLE void recordWatched();
    // Back through the control bar: save, then close the screen.
    Q_INVOKABLE void leave();
    // The episode row's answer: hide it; an index >= 0 plays that episode.
    Q_INVOKABLE void episodeChosen(int index);

    MpvPlayer *player() const { return m_player; }
    QString contentKind() const { return contentsTypeName(m_kind); }
    QVariantMap item() const;
    double progress() const { return m_progress; }
    bool resumeAsked() const { return m_resumeAsked; }
    bool resumePending() const { return m_resumePending; }
    bool nextCardShown() const { return m_next.episod != nullptr; }
    QString nextTitle() const { return m_nextTitle; }
    int nextCountdown() const { return m_nextLeft; }
    bool episodeListShown() const { return m_episodeListShown; }
    void setEpisodeListShown(bool shown);
    QVariantList episodes() const;
    int selectedEpisodIndex() const;
    QString playAddressForTests() const { return m_playAddress; }

    // Where the state holders are; the application root's by default.
    void setBlocContext(BlocContext *context) { m_blocs = context; }

signals:
    void itemChanged();
    void resumeAskedChanged();
    void resumePendingChanged();
    void nextCardChanged();
    void nextCountdownChanged();
    void episodeListShownChanged();
    void episodesChanged();
    // The resume question is due; YES should call resumeTo(target).
    void resumeRequested(qint64 targetSeconds);
    void closeRequested();

public slots:
    void resumeTo(qint64 seconds);

private:
    void openCurrent(bool selectAuto);
    // Opens `address`; with `ask`, loads it held still and asks where to
    // start before the first frame plays.
    QCoro::Task<> openThenAsk(QString address, QString subtitle, StreamOptionsPtr options, bool ask);
    void askResume();
    void onEndOfFile();
    // Plays `episod`, which becomes the item now playing.
    void switchTo(const EpisodPtr &episod);
    void setResumePending(bool pending);
    // Tells the desktop's media controls what plays and where previous/next lead.
    void publishNowPlaying();
    BlocContext *blocs() const;
    ContentList categoryMovies() const;
    EpisodList seasonEpisods() const;

    QPointer<MpvPlayer> m_player;
    BlocContext *m_blocs = nullptr;
    ContentsType m_kind = ContentsType::movie;
    int m_screenKey = 0;
    ContentPtr m_movie;
    EpisodPtr m_episod;
    QString m_playAddress;
    double m_progress = 0;
    bool m_resumeAsked = false;
    bool m_resumePending = false;
    int m_openSerial = 0; // the latest opening; an older one asks nothing
    NextEpisod m_next;
    QString m_nextTitle;
    int m_nextLeft = 0;
    int m_nextDelay = 10;
    QTimer m_nextTick;
    bool m_episodeListShown = false;
    bool m_askResumeOnDialog = true;
};
