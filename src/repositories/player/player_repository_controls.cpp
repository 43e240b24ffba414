// Volume and seek steps and the audio/subtitle track choice.
#include "repositories/player/player_repository.h"

#include <QSet>

#include "repositories/util/util_repository.h"
#include "shared/utils/notices.h"

namespace {

// Thirty seconds in microseconds, the unit of the snapshot's times.
constexpr qint64 kSeekStepUs = 30LL * 1000 * 1000;
// Percentage points per step; nothing here clamps the result.
constexpr double kVolumeStep = 10.0;

QString word(const QString &key, const QString &fallback)
{
    return UtilRepository::getText(key, fallback);
}

TrackChoice choiceFor(const QList<PlayerTrack> &tracks, const PlayerTrack &current,
                      const QString &title)
{
    TrackChoice choice;
    choice.title = title;
    // Only "auto" and "no", or no tracks at all, leave offered empty and height 0, which the
    // callers take as "show the notice".
    const bool anyReal = std::any_of(tracks.cbegin(), tracks.cend(),
                                     [](const PlayerTrack &t) { return !t.isPseudo(); });
    if (!anyReal)
        return choice;
    choice.offered = PlayerRepository::offeredTracks(tracks);
    choice.preselected = -1;
    // The pseudo tracks stay among the rows, so a current "no" track preselects the "no" row; a
    // current id not offered leaves -1.
    for (int i = 0; i < choice.offered.size(); ++i) {
        if (choice.offered.at(i).id == current.id) {
            choice.preselected = i;
            break;
        }
    }
    choice.height = PlayerRepository::trackDialogHeight(int(choice.offered.size()));
    return choice;
}

} // namespace

void PlayerRepository::volumUp(PlayerEngineControl &engine) const
{
    // Reads the volume from a fresh snapshot: 95 becomes 105 with no upper limit here.
    engine.setVolume(engine.snapshot().volume + kVolumeStep);
}

void PlayerRepository::volumDown(PlayerEngineControl &engine) const
{
    engine.setVolume(engine.snapshot().volume - kVolumeStep);
}

void PlayerRepository::seekForward(PlayerEngineControl &engine) const
{
    const PlayerSnapshot s = engine.snapshot();
    // Compared as duration minus step against position: with 100 s duration, 60 s seeks to 90 s,
    // while 80 s goes to the end at 100 s.
    if (s.durationUs - kSeekStepUs >= s.positionUs)
        engine.seekTo(s.positionUs + kSeekStepUs);
    else
        engine.seekTo(s.durationUs);
}

void PlayerRepository::seekPreview(PlayerEngineControl &engine) const
{
    const PlayerSnapshot s = engine.snapshot();
    // 45 s goes back to 15 s, while 20 s goes to 0.
    engine.seekTo(s.positionUs >= kSeekStepUs ? s.positionUs - kSeekStepUs : 0);
}

QList<PlayerTrack> PlayerRepository::offeredTracks(const QList<PlayerTrack> &tracks)
{
    // Every track the engine has, each once: two tracks of one language (a
    // plain and a hearing-impaired English) are both choices.
    QList<PlayerTrack> offered;
    QSet<QString> ids;
    for (const PlayerTrack &t : tracks) {
        // Tracks with an empty id are skipped, and for a repeated id only the first is kept, in
        // the engine's order.
        if (t.id.isEmpty() || ids.contains(t.id))
            continue;
        ids.insert(t.id);
        offered.append(t);
    }
    return offered;
}

int PlayerRepository::trackDialogHeight(int offeredCount)
{
    // 3 rows give 350; from 8 rows on the height stays at 600.
    return std::min(600, 200 + 50 * offeredCount);
}

TrackChoice PlayerRepository::subtitleChoice(const PlayerSnapshot &snapshot)
{
    // The title is the translated "subtitle" text, or "Subtitle" when there is no translation.
    return choiceFor(snapshot.subtitleTracks, snapshot.subtitleTrack,
                     word(QStringLiteral("subtitle"), QStringLiteral("Subtitle")));
}

TrackChoice PlayerRepository::audioChoice(const PlayerSnapshot &snapshot)
{
    return choiceFor(snapshot.audioTracks, snapshot.audioTrack,
                     word(QStringLiteral("audio_track"), QStringLiteral("Audio Track")));
}

void PlayerRepository::setSubtitle(PlayerEngineControl &engine,
                                   const std::function<void(const TrackChoice &)> &showDialog) const
{
    const TrackChoice choice = subtitleChoice(engine.snapshot());
    if (choice.offered.isEmpty()) {
        Notices::instance().toast(
            word(QStringLiteral("no_subtitles_exists"), QStringLiteral("No Subtitles exists")));
        return;
    }
    // An empty showDialog shows nothing; the track is never switched from here.
    if (showDialog)
        showDialog(choice);
}

void PlayerRepository::setAutioTrack(PlayerEngineControl &engine,
                                     const std::function<void(const TrackChoice &)> &showDialog) const
{
    const TrackChoice choice = audioChoice(engine.snapshot());
    // The audio path mirrors the subtitle one, with its own notice text.
    if (choice.offered.isEmpty()) {
        Notices::instance().toast(
            word(QStringLiteral("no_audio_track_exists"), QStringLiteral("No Audio Track exists")));
        return;
    }
    if (showDialog)
        showDialog(choice);
}
