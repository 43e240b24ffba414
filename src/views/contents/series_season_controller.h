#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "blocs/list_models/content_list_models.h"

class BlocContext;
class EpisodsBloc;

// The seasons of one series and the episodes of the marked season, over the
// episodes state; SeriesSeasonScreen.qml lays it out and hands it the keys.
//
// The marks follow the episodes state each time it changes; in between the
// keys move them. A click on an episode of a season marked only with the keys
// first makes that season the state's selected one, so the player lists the
// episodes the user was looking at.
class SeriesSeasonController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(SeasonListModel *seasons READ seasons NOTIFY blocChanged)
    // The episodes of the marked season.
    Q_PROPERTY(EpisodListModel *episods READ episods NOTIFY blocChanged)
    Q_PROPERTY(int seasonIndex READ seasonIndex NOTIFY seasonIndexChanged)
    Q_PROPERTY(int episodeIndex READ episodeIndex NOTIFY episodeIndexChanged)
    Q_PROPERTY(bool seasonFocused READ seasonFocused NOTIFY seasonFocusedChanged)
public:
    explicit SeriesSeasonController(QObject *parent = nullptr);

    // The series of that id in the content state (for its title).
    Q_INVOKABLE void open(const QString &seriesId);

    // One key press (Qt key code); true when the screen handled it.
    Q_INVOKABLE bool handleKey(int key);
    // Keyboard: marks the season at `row` and shows its episodes from the top.
    Q_INVOKABLE void seasonScrollMove(int row);
    // Keyboard: marks the episode at `row`; -1 only brings the mark into view.
    Q_INVOKABLE void episodscrollMove(int row = -1);
    // Click on a season: it becomes the episodes state's selected season.
    Q_INVOKABLE void selectSeason(int row);
    // Click on an episode: it plays.
    Q_INVOKABLE void selectEpisod(int row);
    Q_INVOKABLE void goBack();

    QString title() const { return m_title; }
    SeasonListModel *seasons() const;
    EpisodListModel *episods() const;
    int seasonIndex() const { return m_seasonIndex; }
    int episodeIndex() const { return m_episodeIndex; }
    bool seasonFocused() const { return m_seasonFocused; }

    // Tests hand in their own context and a shorter settling wait.
    void setBlocContext(BlocContext *context);
    void setSettleDelayMs(int ms) { m_settle.setInterval(ms); }

signals:
    void titleChanged();
    void blocChanged();
    void seasonIndexChanged();
    void episodeIndexChanged();
    void seasonFocusedChanged();
    // Scroll the season list so that `row` stands at the top (200 ms).
    void seasonScrollRequested(int row);
    // Scroll the episode list so that `row` stands at the top (800 ms).
    void episodeScrollRequested(int row);
    // Bring the episode list to its first row over `durationMs`.
    void episodesToTopRequested(int durationMs);

private:
    void connectBloc();
    void follow();
    void play(int row);
    void setSeasonIndex(int row);
    void setEpisodeIndex(int row);
    void setSeasonFocused(bool on);

    BlocContext *m_blocs = nullptr;
    QPointer<EpisodsBloc> m_bloc;
    int m_screenKey = 0;
    QString m_title;
    int m_seasonIndex = 0;
    int m_episodeIndex = -1;
    bool m_seasonFocused = true;
    QTimer m_settle;
    // An episode clicked in a season the state had not selected yet: it
    // plays once the state reports that season.
    int m_pendingEpisode = -1;
};
