/*
 * Adapts one MpvPlayer to MediaSession: player signals become the session's change signals,
 * queries are answered from the player and the current NowPlaying, and control calls go back to
 * the player. m_stopped adds a Stopped state on top of the player's pause, cleared when playback
 * starts or new media loads.
 */
#include "player/player_media_session.h"

#include "platform/mpris_service.h"
#include "player/mpv_player.h"

PlayerMediaSession::PlayerMediaSession(MpvPlayer *player) : MediaSession(player), m_player(player)
{
    connect(player, &MpvPlayer::fileLoaded, this, [this] {
        // Each load gets a new media number, so the metadata differs between loads even of the
        // same title.
        ++m_mediaNumber;
        m_stopped = false;
        // A newly loaded file makes this the current session with MprisService.
        MprisService::instance().setSession(this);
        emit metadataChanged();
        emit capabilitiesChanged();
        emit statusChanged();
    });
    connect(player, &MpvPlayer::playingChanged, this, [this](bool playing) {
        if (playing)
            m_stopped = false;
        emit statusChanged();
    });
    connect(player, &MpvPlayer::durationChanged, this, [this] {
        emit metadataChanged();
        emit capabilitiesChanged();
    });
    connect(player, &MpvPlayer::volumeChanged, this, &MediaSession::volumeChanged);
    connect(player, &MpvPlayer::seeked, this, [this] { emit seeked(positionUs()); });
    connect(player, &MpvPlayer::releasedChanged, this, [this] {
        // The session ends only when the player reports it has been released.
        if (m_player && m_player->isReleased())
            MprisService::instance().endSession(this);
    });
}

void PlayerMediaSession::setNowPlaying(const NowPlaying &nowPlaying)
{
    m_now = nowPlaying;
    emit metadataChanged();
    emit capabilitiesChanged();
}

MediaSession::Status PlayerMediaSession::status() const
{
    if (!m_player || m_stopped || !m_player->hasMedia())
        return Status::Stopped;
    return m_player->playing() ? Status::Playing : Status::Paused;
}

MediaSession::Metadata PlayerMediaSession::metadata() const
{
    Metadata m;
    m.title = m_now.title;
    m.artUrl = m_now.artUrl;
    m.mediaNumber = m_mediaNumber;
    // Live items carry no length; seconds become microseconds, e.g. 90.5 s gives 90500000.
    if (m_player && !m_now.live)
        m.lengthUs = qint64(m_player->duration() * 1e6);
    return m;
}

qint64 PlayerMediaSession::positionUs() const
{
    return m_player ? qint64(m_player->position() * 1e6) : 0;
}

double PlayerMediaSession::volume() const
{
    // The player's volume is scaled down by 100, so 50 becomes 0.5; with no player full volume is
    // reported.
    return m_player ? m_player->volume() / 100.0 : 1.0;
}

bool PlayerMediaSession::canSeek() const
{
    return m_player && !m_now.live && m_player->seekable() && m_player->duration() > 0;
}

void PlayerMediaSession::play()
{
    setStopped(false);
    if (m_player)
        m_player->play();
}

void PlayerMediaSession::pause()
{
    if (m_player)
        m_player->pause();
}

void PlayerMediaSession::playPause()
{
    if (!m_player)
        return;
    setStopped(false);
    m_player->playOrPause();
}

void PlayerMediaSession::stop()
{
    if (!m_player)
        return;
    m_player->pause();
    // Only seekable, non-live media with a length go back to 0; a live channel just stays paused.
    if (canSeek())
        m_player->seekTo(0);
    // Set after the pause so the status reads Stopped rather than Paused.
    setStopped(true);
}

void PlayerMediaSession::next()
{
    if (canGoNext())
        skip(true);
}

void PlayerMediaSession::previous()
{
    if (canGoPrevious())
        skip(false);
}

void PlayerMediaSession::skip(bool next)
{
    // A copy: going on replaces what plays, and with it these answers.
    const auto go = m_now.skip;
    go(next);
}

void PlayerMediaSession::seekTo(qint64 positionUs)
{
    if (m_player)
        m_player->seekTo(positionUs);
}

void PlayerMediaSession::setVolume(double volume)
{
    if (m_player)
        m_player->setVolume(volume * 100.0);
}

void PlayerMediaSession::setStopped(bool stopped)
{
    if (m_stopped == stopped)
        return;
    m_stopped = stopped;
    emit statusChanged();
}
