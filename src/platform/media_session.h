#pragma once

#include <QObject>
#include <QString>

// What the desktop's media controls (media keys, the panel's player applet)
// see of the media now playing, and what they may ask of it. The engine side
// implements it; the desktop side (MprisService) only talks to this.
class MediaSession : public QObject {
    Q_OBJECT
public:
    enum class Status { Stopped, Playing, Paused };

    struct Metadata {
        QString title;
        QString artUrl;
        qint64 lengthUs = 0; // 0: a live stream or not known yet
        // Changes with every new media, so that a position set for one media
        // is never applied to the next.
        quint64 mediaNumber = 0;
        friend bool operator==(const Metadata &, const Metadata &) = default;
    };

    using QObject::QObject;

    virtual Status status() const = 0;
    virtual Metadata metadata() const = 0;
    virtual qint64 positionUs() const = 0;
    // 1.0 is the unchanged level.
    virtual double volume() const = 0;
    virtual bool canSeek() const = 0;
    virtual bool canGoNext() const = 0;
    virtual bool canGoPrevious() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playPause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual void seekTo(qint64 positionUs) = 0;
    virtual void setVolume(double volume) = 0;

signals:
    void statusChanged();
    void metadataChanged();
    void capabilitiesChanged();
    void volumeChanged();
    // The position jumped (a seek), not the steady advance of playback.
    void seeked(qint64 positionUs);
};
