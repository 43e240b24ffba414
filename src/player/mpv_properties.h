#pragma once

#include <QByteArray>
#include <QList>

#include <mpv/client.h>

#include "models/stream_options.h"
#include "repositories/player/player_engine_control.h"

// The engine's side of the player's typed state: which mpv properties are
// observed under which id, how they are read back, and the values made of
// mpv's nodes.
namespace MpvProperties {

enum Id : quint64 {
    pause = 1,
    timePos,
    duration,
    volume,
    pausedForCache,
    trackList,
    audioId,
    subtitleId,
    cacheTime,
    seekable,
    eofReached,
};

// Request tokens: small ones for awaited property sets, then loads, seeks and
// property reads, each in a range of its own.
inline constexpr quint64 kLoadTokenBase = 1ULL << 40;
inline constexpr quint64 kSeekTokenBase = 1ULL << 42;
inline constexpr quint64 kReadTokenBase = 1ULL << 44;

struct ReadSpec {
    const char *name;
    mpv_format format;
};
// The properties the program changes itself: observed as bare notices and
// read back in this form (see PropertyReads); {nullptr, NONE} for the rest,
// which are observed with their values.
ReadSpec readSpec(quint64 id);

// A new engine with the program's options, initialised and observing every
// property above; null (with a diagnostic line) when it cannot start.
mpv_handle *createEngine();

// "auto" and "no" first, then the audio and subtitle tracks of an mpv
// "track-list" node in its order.
struct TrackLists {
    QList<PlayerTrack> audio;
    QList<PlayerTrack> subtitles;
};
TrackLists readTrackList(const mpv_node &node);

// Sends "loadfile url replace" with `options` as the file's own options, so
// the next opening starts without them.
void loadWithOptions(mpv_handle *handle, quint64 token, const QByteArray &url,
                     const StreamOptions &options);

} // namespace MpvProperties
