#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

#include "models/channel_model.h"
#include "models/program_model.h"
#include "shared/utils/enums.h"

#include "repositories/player/player_engine_control.h"

class StorageRepository;
class UtilRepository;

// Play addresses, viewing history, volume and seek steps, track choice.
class PlayerRepository {
public:
    PlayerRepository(UtilRepository &util, StorageRepository &storage);

    // --- play addresses and history (player_repository.cpp) -----------------
    // Addresses carry the account password: never log them.
    // `kind` is "live", "movie" or "series" (episodes use "series"). Live
    // addresses take their extension from "stream-format", falling back to
    // the playlist's own live format.
    QString getPlayUrl(const QString &kind, const QString &id, const QString &extension) const;
    // Catch-up address of a past programme; "" when its time stamps are not
    // whole numbers.
    QString getProgramPlayUrl(const QString &channelId, const ProgramModel &program) const;
    // An M3U channel's catch-up address for a programme of its guide (times
    // as shown); "" when the channel cannot play it back.
    QString getM3uProgramPlayUrl(const ChannelModel &channel, const ProgramModel &program,
                                 qint64 now) const;
    // An M3U channel's live address (its "now" placeholders filled in).
    static QString getM3uLiveUrl(const ChannelModel &channel, qint64 now);
    // The guide shift of the settings, in hours (0 when unset).
    static double guideShift(const StorageRepository &storage);
    // Puts `entry` at the front of the kind's watched list unless it is there.
    QCoro::Task<bool> watched(ContentsType type, QString entry);
    // Adds `entry` at the end of the kind's favourite list, or removes it.
    QCoro::Task<bool> liked(ContentsType type, QString entry);
    // Stores "<key>-<progress with two decimals>" at the front of the
    // continue-watching list, replacing the key's earlier entry.
    QCoro::Task<bool> saveToContinueWatching(ContentsType type, QString key, double progress);
    // --- end of play addresses and history ----------------------------------

    // --- engine controls (player_repository_controls.cpp) -------------------
    // Volume steps are unbounded here; the engine keeps its own range.
    void volumUp(PlayerEngineControl &engine) const;
    void volumDown(PlayerEngineControl &engine) const;
    // 30 seconds ahead, never past the end; 30 seconds back, never before 0.
    void seekForward(PlayerEngineControl &engine) const;
    void seekPreview(PlayerEngineControl &engine) const;
    // Track choice: shows the "no tracks" notice, or hands the dialog's content
    // to showDialog (the caller draws the dialog and runs the chosen track).
    void setSubtitle(PlayerEngineControl &engine,
                     const std::function<void(const TrackChoice &)> &showDialog) const;
    void setAutioTrack(PlayerEngineControl &engine,
                       const std::function<void(const TrackChoice &)> &showDialog) const;
    // The rules behind the two above. An empty `offered` means: show the notice.
    static TrackChoice subtitleChoice(const PlayerSnapshot &snapshot);
    static TrackChoice audioChoice(const PlayerSnapshot &snapshot);
    static QList<PlayerTrack> offeredTracks(const QList<PlayerTrack> &tracks);
    static int trackDialogHeight(int offeredCount);
    // --- end of engine controls ----------------------------------------------

private:
    UtilRepository &m_util;
    StorageRepository &m_storage;
};
