#pragma once

#include <QPointer>

#include <functional>

#include "platform/media_session.h"

class MpvPlayer;

// One engine as the desktop's media controls see it. Each engine has one; it
// becomes the desktop's current session when its engine opens media and ends
// with the engine. The screen playing through the engine names what plays and
// how to go to the next or previous item; an engine lent from screen to
// screen answers to the latest one.
class PlayerMediaSession : public MediaSession {
    Q_OBJECT
public:
    struct NowPlaying {
        QString title;
        QString artUrl;
        bool live = false; // a live channel: no length, no seeking
        // Whether the screen has an item before or after this one, and how
        // it goes there (`next` true for the one after).
        bool hasPrevious = false;
        bool hasNext = false;
        std::function<void(bool next)> skip;
    };

    explicit PlayerMediaSession(MpvPlayer *player);

    void setNowPlaying(const NowPlaying &nowPlaying);

    Status status() const override;
    Metadata metadata() const override;
    qint64 positionUs() const override;
    double volume() const override;
    bool canSeek() const override;
    bool canGoNext() const override { return m_now.hasNext && m_now.skip; }
    bool canGoPrevious() const override { return m_now.hasPrevious && m_now.skip; }

    void play() override;
    void pause() override;
    void playPause() override;
    // Pauses; a movie or episode also goes back to its start. Play resumes.
    void stop() override;
    void next() override;
    void previous() override;
    void seekTo(qint64 positionUs) override;
    void setVolume(double volume) override;

private:
    void setStopped(bool stopped);
    void skip(bool next);

    QPointer<MpvPlayer> m_player;
    NowPlaying m_now;
    quint64 m_mediaNumber = 0;
    bool m_stopped = false;
};
