#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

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
