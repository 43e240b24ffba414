#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the program's logic sees of a player engine. The libmpv engine
// (src/player) implements it; keeping it here lets the volume, seek and track
// rules live in the core library without pulling in video code.

// One audio or subtitle track. The pseudo tracks "auto" (let the engine choose)
// and "no" (no track) have no title and no language.
struct PlayerTrack {
    QString id;
    QString title;
    QString language;
    // The file's marks for the track.
    bool forced = false;
    bool isDefault = false;
    bool hearingImpaired = false;

    bool isPseudo() const { return id == QLatin1String("auto") || id == QLatin1String("no"); }
    friend bool operator==(const PlayerTrack &a, const PlayerTrack &b)
    {
        return a.id == b.id && a.title == b.title && a.language == b.language
               && a.forced == b.forced && a.isDefault == b.isDefault
               && a.hearingImpaired == b.hearingImpaired;
    }
};

// The engine's state at one moment. Times are in microseconds; volume is a
// percentage where 100 is the unchanged level.
struct PlayerSnapshot {
    bool playing = false;
    bool buffering = false;
    qint64 positionUs = 0;
    qint64 durationUs = 0;
    double volume = 100.0;
    PlayerTrack audioTrack;
    PlayerTrack subtitleTrack;
    QList<PlayerTrack> audioTracks;    // "auto" and "no" first, then the real tracks
    QList<PlayerTrack> subtitleTracks; // likewise
    QStringList medias;                // the media list now opened
};

class PlayerEngineControl {
public:
    virtual ~PlayerEngineControl() = default;
    virtual PlayerSnapshot snapshot() const = 0;
    virtual void setVolume(double percent) = 0;
    virtual void seekTo(qint64 positionUs) = 0;
    virtual void selectAudioTrack(const QString &id) = 0;
    virtual void selectSubtitleTrack(const QString &id) = 0;
};

// What the track-choice dialog needs: the offered rows, the preselected row
// (-1 for none) and the dialog's size.
struct TrackChoice {
    QString title;
    QList<PlayerTrack> offered;
    int preselected = -1;
    int width = 400;
    int height = 0;
};
