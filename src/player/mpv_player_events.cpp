// The engine's events and property notices turned into the player's state
// and signals (interface thread, drained after the wakeup callback).

#include "player/mpv_player.h"

#include "player/mpv_core.h"
#include "player/mpv_properties.h"

namespace P = MpvProperties;

void MpvPlayer::onMpvEvents()
{
    // Checked each turn, because handling an event can emit signals whose receivers release the
    // player and null m_core.
    while (m_core) {
        // A timeout of 0 only takes what is already queued; this never blocks.
        mpv_event *event = mpv_wait_event(m_core->handle(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        // Properties with a read spec are observed without a value. Each notice starts a read with
        // a token from m_reads, and the value comes back as a GET_PROPERTY_REPLY.
        if (P::readSpec(event.reply_userdata).name)
            sendRead(event.reply_userdata, m_reads.ask(int(event.reply_userdata)));
        else
            handlePropertyChange(event.reply_userdata, event.data);
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        // Maps the token back to the property id. Tokens from superseded reads are rejected here.
        const std::optional<int> id = m_reads.accept(event.reply_userdata);
        if (!id)
            break;
        // A copy, so a failed read can be turned into no value. handlePropertyChange then treats
        // it as false, 0, or track "no".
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
    case MPV_EVENT_COMMAND_REPLY:
        onCommandReply(event);
        break;
    case MPV_EVENT_SET_PROPERTY_REPLY:
        // Token 0 is used for sets nobody waits for.
        if (event.reply_userdata)
            emit propertySet(event.reply_userdata);
        break;
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        // The first file start during an opening claims its entry, unless the loadfile reply has
        // already supplied it.
        m_currentEntryId = start ? start->playlist_entry_id : -1;
        if (m_openPending && m_openEntryId < 0)
            m_openEntryId = m_currentEntryId;
        // A new file buffers until PLAYBACK_RESTART. Any seek hold on the old file is lifted.
        setBufferingParts(true, m_pausedForCache);
        releasePositionHold();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        setPlayingParts(true, m_paused);
        emit fileLoaded();
        // The opening succeeds only when the loaded entry is its own, or its entry is still
        // unknown.
        if (m_openPending && (m_openEntryId < 0 || m_openEntryId == m_currentEntryId))
            finishOpen(true);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        setBufferingParts(false, m_pausedForCache);
        break;
    case MPV_EVENT_END_FILE:
        // The ended file's seek hold is lifted before anything else.
        releasePositionHold();
        if (event.data)
            onEndFile(*static_cast<const mpv_event_end_file *>(event.data));
        break;
    default:
        break;
    }
}

void MpvPlayer::onCommandReply(const mpv_event &event)
{
    const quint64 token = event.reply_userdata;
    // Seek replies lie in [kSeekTokenBase, kReadTokenBase). Replies to earlier seeks are ignored.
    if (token >= P::kSeekTokenBase && token < P::kReadTokenBase) {
        if (token != P::kSeekTokenBase + m_seekSerial)
            return;
        // From here, the next SEEK event belongs to this seek.
        m_seekReplied = true;
        // A refused seek, or one in a stream that cannot seek, never runs.
        if (event.error < 0 || !m_seekable)
            releasePositionHold();
        return;
    }
    // Tokens below the load range, such as the stop in release(), concern no opening.
    if (token < P::kLoadTokenBase)
        return;
    const int serial = int(token - P::kLoadTokenBase);
    // A reply to a replaced opening, or to one already finished, changes nothing.
    if (serial != m_openSerial || !m_openPending)
        return;
    if (event.error < 0) {
        // A refused loadfile fails the opening with mpv's error text.
        failOpen(QString::fromUtf8(mpv_error_string(event.error)));
        return;
    }
    // The entry this opening made: only its end concerns the opening.
    const auto *cmd = static_cast<const mpv_event_command *>(event.data);
    // loadfile's result map carries the new playlist_entry_id. onEndFile and FILE_LOADED compare
    // against it.
    if (cmd && cmd->result.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list *map = cmd->result.u.list;
        for (int i = 0; i < map->num; ++i)
            if (qstrcmp(map->keys[i], "playlist_entry_id") == 0
                && map->values[i].format == MPV_FORMAT_INT64)
                m_openEntryId = map->values[i].u.int64;
    }
}

void MpvPlayer::onEndFile(const mpv_event_end_file &end)
{
    // ours: the opening's entry, or any entry while that is unknown. current: the entry now
    // playing.
    const bool ours = m_openEntryId < 0 || end.playlist_entry_id == m_openEntryId;
    const bool current = end.playlist_entry_id == m_currentEntryId;
    // Only the current entry's end stops playing. The end of a replaced entry leaves the new one
    // alone.
    if (current)
        setPlayingParts(false, m_paused);
    if (end.reason == MPV_END_FILE_REASON_ERROR) {
        const QString message = QString::fromUtf8(mpv_error_string(end.error));
        // An error in a still-pending opening fails it. An error in our entry or the current one
        // after that is only reported, and errors in other entries are dropped.
        if (ours && m_openPending)
            failOpen(message);
        else if (ours || current)
            reportError(message);
    } else if (end.reason == MPV_END_FILE_REASON_EOF) {
        // With keep-open on, ends are mostly seen through eof-reached. This path still clears
        // buffering and signals.
        setBufferingParts(false, false);
        emit endOfFile();
    }
}

namespace {

// Writes value into slot and reports whether it changed, so a signal fires only on real changes.
template <typename T>
bool change(T &slot, const T &value)
{
    if (slot == value)
        return false;
    slot = value;
    return true;
}

} // namespace

void MpvPlayer::handlePropertyChange(quint64 id, const void *data)
{
    const auto *prop = static_cast<const mpv_event_property *>(data);
    // No value covers a missing property, MPV_FORMAT_NONE, or null data. Flags then read false and
    // numbers read 0.
    const bool has = prop && prop->format != MPV_FORMAT_NONE && prop->data;
    const auto flag = [&] { return has && *static_cast<int *>(prop->data) != 0; };
    const auto number = [&] { return has ? *static_cast<double *>(prop->data) : 0.0; };
    switch (id) {
    case P::pause: setPlayingParts(m_fileLoaded, flag()); break;
    case P::timePos:
        // Seconds to microseconds: 1.25 becomes 1250000. Only a change emits positionChanged.
        if (change(m_positionUs, qint64(number() * 1e6)))
            emit positionChanged();
        break;
    case P::duration:
        if (change(m_durationUs, qint64(number() * 1e6)))
            emit durationChanged();
        break;
    case P::volume:
        // A missing volume is ignored instead of being read as 0.
        if (has && !qFuzzyCompare(number(), m_volume)) {
            m_volume = number();
            emit volumeChanged();
        }
        break;
    case P::pausedForCache: setBufferingParts(m_loading, flag()); break;
    case P::trackList:
        if (has)
            setTracks(P::readTrackList(*static_cast<mpv_node *>(prop->data)));
        break;
    case P::audioId:
    case P::subtitleId: {
        // A track id mpv does not have reads as "no", meaning no track.
        const QString value = has ? QString::fromUtf8(*static_cast<char **>(prop->data))
                                  : QStringLiteral("no");
        markSelected(id == P::audioId ? m_audioTracks : m_subtitleTracks, value);
        break;
    }
    case P::seekable: m_seekable = flag(); break;
    case P::eofReached:
        // endOfFile only on the rising edge while a file is loaded; the flag is still stored each
        // time.
        if (flag() && !m_eofReached && m_fileLoaded)
            emit endOfFile();
        m_eofReached = flag();
        break;
    case P::cacheTime:
        // Shifted by 1 because qFuzzyCompare cannot compare with 0, such as an empty cache.
        if (!qFuzzyCompare(number() + 1, m_bufferedSeconds + 1)) {
            m_bufferedSeconds = number();
            emit bufferedPositionChanged();
        }
        break;
    default: break;
    }
}

void MpvPlayer::setTracks(const MpvProperties::TrackLists &tracks)
{
    // Both lists are replaced whole from one track-list notice.
    m_audioTracks->setTracks(tracks.audio);
    m_subtitleTracks->setTracks(tracks.subtitles);
}
