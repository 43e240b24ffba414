#pragma once

#include <QColor>
#include <QDateTime>
#include <QJSValue>
#include <QObject>
#include <QVariantMap>

class MpvPlayer;
struct PlayerTrack;

// What the control bar and the player screens ask of the program, exposed to
// QML as the singleton PlayerControls. The rules themselves live in
// PlayerRepository and UtilRepository.
class PlayerControls : public QObject {
    Q_OBJECT
public:
    explicit PlayerControls(QObject *parent = nullptr);

    Q_INVOKABLE void volumUp(MpvPlayer *player) const;
    Q_INVOKABLE void volumDown(MpvPlayer *player) const;
    Q_INVOKABLE void seekForward(MpvPlayer *player) const;
    Q_INVOKABLE void seekPreview(MpvPlayer *player) const;

    // Track choice. Shows the "no tracks" notice and returns an empty map, or
    // returns the dialog's content: {title, width, height, preselected,
    // tracks: [{id, label}]}.
    Q_INVOKABLE QVariantMap setSubtitle(MpvPlayer *player) const;
    Q_INVOKABLE QVariantMap setAutioTrack(MpvPlayer *player) const;
    // A track's row in the dialog: its language's name in the interface
    // language, its title where that says more, then its marks (forced,
    // hearing impaired, default). "Off" and "Auto" for the pseudo tracks.
    static QString trackLabel(const PlayerTrack &track);
    // The name of an ISO 639 language code in the interface language (the
    // word table, else English); the code itself when it is not a language.
    static QString languageName(const QString &code);

    // Subtitle style of the core settings: {enabled, size, color, backgroundColor}.
    Q_INVOKABLE QVariantMap subtitleStyle() const;
    // Reads the style and hands it to the engine with the given margins.
    Q_INVOKABLE void applySubtitleStyle(MpvPlayer *player, double left, double top, double right,
                                        double bottom) const;

    Q_INVOKABLE QString timeStr(double seconds) const;
    // Clock text of `msecsSinceEpoch` (local time) in the user's time format.
    Q_INVOKABLE QString clockText(double msecsSinceEpoch) const;
    Q_INVOKABLE QString nowClockText() const;
    // A programme is live when it started today (local date) and now lies
    // strictly between its start and its stop (whole seconds since 1970).
    Q_INVOKABLE bool isProgramLive(const QString &start, const QString &stop) const;
    static bool isProgramLiveAt(qint64 start, qint64 stop, const QDateTime &now);
    // Programme titles come Base64-encoded; undecodable text is shown as is.
    Q_INVOKABLE QString decodeTitle(const QString &text) const;
    Q_INVOKABLE QString word(const QString &key, const QString &fallback) const;

    // "Stop Playback?" question; runs onYes after the dialog has closed.
    Q_INVOKABLE void askStopPlayback(const QJSValue &onYes) const;
    // Formats with a "hh:mm a" style pattern, "a" giving "AM"/"PM".
    static QString formatClock(const QDateTime &time, const QString &pattern);
};
