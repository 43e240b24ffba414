/*
 * Drives one mpv engine for a live channel or a catch-up programme: it picks the stream address
 * from the channel, the playlist kind and the content bloc's selected programme, opens it unless
 * that address already plays, then plays or pauses by m_play. The engine is either handed in
 * through setPlayer or created on first read, in which case it is owned and released here. A
 * dropped live stream goes to LiveReconnect, whose retry reopens the address; the wait resets once
 * the engine renders past the frame count taken at the retry, or when the channel, play state or
 * engine changes. Next and previous step through the guide in catch-up and go out as skipRequested
 * for live, and the desktop media session is told what plays on each redraw and skip-flag change.
 */
#include "views/contents/channel_player_controller.h"

#include <QDateTime>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "player/mpv_player.h"
#include "player/player_controls.h"
#include "player/player_media_session.h"
#include "repositories/player/player_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/navigation/dialog_host.h"
#include "shared/utils/app_values.h"
#include "views/app/my_app.h"

ChannelPlayerController::ChannelPlayerController(QObject *parent) : QObject(parent)
{
    // The media controls' previous and next follow the screen's skip flags as soon as they change.
    connect(this, &ChannelPlayerController::skipChanged, this, &ChannelPlayerController::publishNowPlaying);
    connect(&m_reconnect, &LiveReconnect::waitingChanged, this, &ChannelPlayerController::reconnectingChanged);
    // Each retry of the reconnect wait reopens the current address.
    connect(&m_reconnect, &LiveReconnect::retry, this, &ChannelPlayerController::reopen);
}

void ChannelPlayerController::watchPlayer()
{
    if (!m_player)
        return;
    // An error and an end of file both count as a drop; onDropped decides whether it matters.
    connect(m_player, &MpvPlayer::errorOccurred, this, &ChannelPlayerController::onDropped);
    connect(m_player, &MpvPlayer::endOfFile, this, &ChannelPlayerController::onDropped);
    connect(m_player, &MpvPlayer::framesRenderedChanged, this, [this] {
        // -1 means no retry is pending. A count above the one taken at the retry means the stream
        // is moving again, e.g. retry at 1200 frames and a new count of 1201, so the wait resets.
        if (m_framesAtRetry >= 0 && m_player && m_player->framesRendered() > m_framesAtRetry) {
            m_framesAtRetry = -1;
            m_reconnect.reset();
        }
    });
}

void ChannelPlayerController::onDropped()
{
    // Only a live channel that should be playing comes back by itself.
    if (m_kind != ContentsType::channel || !m_play || !m_channel)
        return;
    // Catch-up programmes, a paused player and a missing channel never start a reconnect wait.
    m_reconnect.dropped();
}

void ChannelPlayerController::reopen()
{
    const QString address = chooseAddress();
    if (!m_player || address.isEmpty() || !m_play)
        return;
    // Taken before opening, so only frames drawn after this attempt end the wait.
    m_framesAtRetry = m_player->framesRendered();
    openAndSelect(m_player, address, QString::fromLatin1("no"));
    m_player->play();
}

void ChannelPlayerController::programSelected()
{
    emit programsChanged();
    redraw();
}

ChannelPlayerController::~ChannelPlayerController()
{
    // A given engine stays with its owner; only our own is released.
    if (m_owned && m_player)
        m_player->release();
}

BlocContext *ChannelPlayerController::blocs() const
{
    if (m_blocs)
        return m_blocs;
    return MyApp::instance() ? &MyApp::instance()->context() : nullptr;
}

MpvPlayer *ChannelPlayerController::player()
{
    // Reading must not notify: a binding reading it would loop.
    ensurePlayer(false);
    return m_player;
}

void ChannelPlayerController::setPlayer(MpvPlayer *player)
{
    // A null engine is ignored, so setPlayer cannot clear the engine, and handing in the current
    // one does nothing.
    if (m_player == player || !player)
        return;
    // The old engine's drops and frame counts must not reach this controller any more.
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    // An engine made here is released and deleted; a given one is left to its owner.
    if (m_owned && m_player) {
        m_player->release();
        m_player->deleteLater();
    }
    m_owned = false;
    m_player = player;
    // The new engine gets the subtitle style on the next ensurePlayer.
    m_styled = false;
    m_reconnect.reset();
    watchPlayer();
    emit playerChanged();
}

void ChannelPlayerController::ensurePlayer(bool notify)
{
    if (!m_player) {
        m_player = new MpvPlayer(this);
        m_owned = true;
        watchPlayer();
        m_styled = false;
        // player() passes false, since emitting while a binding reads the property would make it
        // read again.
        if (notify)
            emit playerChanged();
    }
    if (!m_styled) {
        m_styled = true;
        // Read once, when the player is made; live margins 16/0/16/24.
        PlayerControls().applySubtitleStyle(m_player, 16, 0, 16, 24);
    }
}

void ChannelPlayerController::setContentKind(const QString &kind)
{
    // Any value but "program", including an empty one, means a live channel.
    const ContentsType type = kind == QLatin1String("program") ? ContentsType::program
                                                                : ContentsType::channel;
    if (type == m_kind)
        return;
    m_kind = type;
    emit itemChanged();
}

void ChannelPlayerController::setPlay(bool play)
{
    if (play == m_play)
        return;
    m_play = play;
    // Pausing ends any reconnect wait, so a paused channel is not reopened.
    if (!play)
        m_reconnect.reset();
    emit playChanged();
}

void ChannelPlayerController::setChannelId(const QString &id)
{
    // Without a context or without a match the channel becomes null and itemChanged is still
    // emitted.
    if (m_channel && m_channel->id == id)
        return;
    ChannelPtr found;
    if (BlocContext *context = blocs())
        for (const ChannelPtr &c : context->read<ContentBloc>().state().channels)
            if (c && c->id == id) {
                found = c;
                break;
            }
    setChannel(found);
}

void ChannelPlayerController::setChannel(ChannelPtr channel)
{
    m_reconnect.reset(); // a wait belongs to the channel that dropped
    // Frames counted on the old channel must not end a wait on the new one.
    m_framesAtRetry = -1;
    m_channel = std::move(channel);
    emit itemChanged();
}

QString ChannelPlayerController::chooseAddress() const
{
    if (!m_channel)
        return {};
    auto &repository = getIt<PlayerRepository>();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Live channels of an M3U playlist take their address from the channel itself; other live
    // channels get it from the repository.
    if (openPlaylist().isM3uPlaylist() && m_kind != ContentsType::program)
        return PlayerRepository::getM3uLiveUrl(*m_channel, now);
    if (m_kind != ContentsType::program)
        return repository.getPlayUrl(QStringLiteral("live"), m_channel->id,
                                     m_channel->containerExtension);
    BlocContext *context = blocs();
    if (!context)
        return {};
    const auto &state = context->read<ContentBloc>().state();
    const ProgramList programs = state.programs.value_or(ProgramList{});
    const int index = state.selectedProgramIndex;
    // The selected index must fall inside the bloc's guide: with 5 programmes, index 5 or -1 gives
    // "".
    if (index < 0 || index >= programs.size() || !programs.at(index))
        return {};
    if (openPlaylist().isM3uPlaylist())
        return repository.getM3uProgramPlayUrl(*m_channel, *programs.at(index), now);
    return repository.getProgramPlayUrl(m_channel->id, *programs.at(index));
}

void ChannelPlayerController::redraw()
{
    ensurePlayer();
    if (!m_player)
        return;
    publishNowPlaying();
    const QString address = chooseAddress();
    const PlayerSnapshot s = m_player->snapshot();
    // A live stream that has ended (its server stopped sending) is opened again.
    const bool alreadyPlaying = s.playing && !s.medias.isEmpty() && s.medias.first() == address
                                && !m_player->eofReached();
    if (!alreadyPlaying && !address.isEmpty()) {
        // Live streams and catch-up start without subtitles.
        openAndSelect(m_player, address, QString::fromLatin1("no"),
                      openPlaylist().isM3uPlaylist() ? m_channel->streamOptions : StreamOptionsPtr());
    }
    if (m_play)
        m_player->play();
    else
        m_player->pause();
}

void ChannelPlayerController::publishNowPlaying()
{
    if (!m_player)
        return;
    PlayerMediaSession::NowPlaying playing{m_channel ? m_channel->title : QString(),
                                           m_channel ? m_channel->icon.toString() : QString()};
    // A live channel has no length and skips channels where the screen has
    // them; catch-up steps through the guide.
    playing.live = m_kind != ContentsType::program;
    if (playing.live) {
        playing.hasPrevious = m_canSkipPrevious;
        playing.hasNext = m_canSkipNext;
    } else if (BlocContext *context = blocs()) {
        const auto &state = context->read<ContentBloc>().state();
        const int index = state.selectedProgramIndex;
        playing.hasPrevious = index > 0;
        // Next exists for indexes 0 to size - 2: with 4 programmes, index 2 has a next and index 3
        // does not.
        playing.hasNext = index >= 0 && index < state.programs.value_or(ProgramList{}).size() - 1;
    }
    // The session may call after this controller is gone; the guarded pointer turns that into
    // nothing.
    playing.skip = [self = QPointer(this)](bool next) {
        if (self)
            self->skip(next);
    };
    m_player->mediaSession()->setNowPlaying(playing);
}

void ChannelPlayerController::skip(bool next)
{
    if (catchUp())
        programSkip(next);
    else
        emit skipRequested(next);
}

void ChannelPlayerController::programSkip(bool next)
{
    BlocContext *context = blocs();
    if (!context)
        return;
    auto &content = context->read<ContentBloc>();
    const ProgramList programs = content.state().programs.value_or(ProgramList{});
    const int index = content.state().selectedProgramIndex;
    int target = -1;
    if (next) {
        // An index of -1 goes to the first programme on next; previous from the first or from no
        // programme does nothing.
        if (index >= programs.size() - 1)
            return;
        target = index + 1;
    } else {
        if (index <= 0)
            return;
        target = index - 1;
    }
    if (target < 0 || target >= programs.size())
        return;
    // A programme without archive is not selected and the current one keeps playing.
    if (!programs.at(target) || !programs.at(target)->hasArchive) {
        DialogHost::instance().showToast(UtilRepository::getText(QStringLiteral("unavailable_program"),
                                                             QStringLiteral("Unavailable to play the program")));
        return;
    }
    content.selectProgram(target);
    // The selection is published asynchronously; redraw once it is current.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&content, &ContentBloc::stateChanged, this, [this, &content, target, connection] {
        if (content.state().selectedProgramIndex != target)
            return;
        disconnect(*connection);
        programSelected();
    });
}

QVariantMap ChannelPlayerController::item() const
{
    if (!m_channel)
        return {};
    QVariantList programs;
    // Built from the channel's own guide, skipping null programmes, whereas programs() reads the
    // content bloc's guide.
    for (const ProgramPtr &p : m_channel->programs.value_or(ProgramList{}))
        if (p)
            programs.append(QVariantMap{{QStringLiteral("title"), p->title},
                                        {QStringLiteral("start"), p->startTimestamp},
                                        {QStringLiteral("stop"), p->stopTimestamp},
                                        {QStringLiteral("hasArchive"), p->hasArchive}});
    return {{QStringLiteral("id"), m_channel->id},
            {QStringLiteral("title"), m_channel->title},
            {QStringLiteral("icon"), m_channel->icon.toString()},
            {QStringLiteral("programs"), programs}};
}

QVariantList ChannelPlayerController::programs() const
{
    QVariantList list;
    BlocContext *context = blocs();
    if (!context)
        return list;
    for (const ProgramPtr &p : context->read<ContentBloc>().state().programs.value_or(ProgramList{}))
        if (p)
            list.append(QVariantMap{{QStringLiteral("title"), p->title},
                                    {QStringLiteral("start"), p->startTimestamp},
                                    {QStringLiteral("stop"), p->stopTimestamp},
                                    {QStringLiteral("hasArchive"), p->hasArchive}});
    return list;
}

int ChannelPlayerController::selectedProgramIndex() const
{
    BlocContext *context = blocs();
    // -1, no programme, when there is no context.
    return context ? context->read<ContentBloc>().state().selectedProgramIndex : -1;
}
