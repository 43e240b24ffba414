/*
 * Answers the player's QML screens: forwards volume, seek and track commands to PlayerRepository,
 * turns track choices into maps for the dialog, builds track labels from language codes and
 * titles, and formats clock and programme guide values with UtilRepository's settings. Every call
 * taking a player does nothing when that player is null.
 */
#include "player/player_controls.h"

#include <QByteArray>
#include <QLocale>
#include <QStringConverter>

#include "player/mpv_player.h"
#include "repositories/player/player_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/navigation/dialog_host.h"

namespace {

// An empty map stands for no tracks offered; otherwise each track becomes {id, label, title,
// language}, the label built by trackLabel.
QVariantMap choiceToMap(const TrackChoice &choice)
{
    if (choice.offered.isEmpty())
        return {};
    QVariantList tracks;
    for (const PlayerTrack &t : choice.offered) {
        tracks.append(QVariantMap{{QStringLiteral("id"), t.id},
                                  {QStringLiteral("label"), PlayerControls::trackLabel(t)},
                                  {QStringLiteral("title"), t.title},
                                  {QStringLiteral("language"), t.language}});
    }
    return {{QStringLiteral("title"), choice.title},
            {QStringLiteral("width"), choice.width},
            {QStringLiteral("height"), choice.height},
            {QStringLiteral("preselected"), choice.preselected},
            {QStringLiteral("tracks"), tracks}};
}

} // namespace

PlayerControls::PlayerControls(QObject *parent) : QObject(parent) {}

QString PlayerControls::languageName(const QString &code)
{
    const QString trimmed = code.trimmed();
    // Empty and "und" codes give no name, so trackLabel falls back to the title or the numbered
    // track text.
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("und"), Qt::CaseInsensitive) == 0)
        return {};
    // Files carry ISO 639 codes of two or three letters, either form of the
    // three-letter ones ("fre" and "fra").
    const QLocale::Language language = QLocale::codeToLanguage(trimmed);
    // An unknown code is shown upper-cased, so "xyz" gives "XYZ".
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return trimmed.toUpper(); // nothing better is known
    // The word table key prefers the two-letter code, so "fra" looks up "language_fr"; a language
    // without one uses its default code. QLocale's English name is the fallback text.
    const QString shortCode = QLocale::languageToCode(language, QLocale::ISO639Part1);
    const QString key = QStringLiteral("language_")
                        + (shortCode.isEmpty() ? QLocale::languageToCode(language) : shortCode);
    return UtilRepository::getText(key, QLocale::languageToString(language));
}

QString PlayerControls::trackLabel(const PlayerTrack &track)
{
    if (track.id == QLatin1String("no"))
        return UtilRepository::getText(QStringLiteral("off"), QStringLiteral("Off"));
    if (track.id == QLatin1String("auto"))
        return UtilRepository::getText(QStringLiteral("auto"), QStringLiteral("Auto"));
    const QString name = languageName(track.language);
    const QString title = track.title.trimmed();
    QString label;
    // No title gives the language name; no name, or a title already containing the name, gives the
    // title; otherwise "name – title", e.g. "English – Commentary".
    if (title.isEmpty()) {
        label = name;
    } else if (name.isEmpty() || title.contains(name, Qt::CaseInsensitive)) {
        label = title; // "English SDH" says it all
    } else {
        // A title that only names the language in its own tongue adds nothing.
        const QLocale::Language language = QLocale::codeToLanguage(track.language.trimmed());
        // For example language "deu" with title "Deutsch" shows only the language name instead of
        // repeating it.
        const bool ownName = language != QLocale::AnyLanguage
                             && title.compare(QLocale(language).nativeLanguageName(), Qt::CaseInsensitive) == 0;
        label = ownName ? name : name + QStringLiteral(" \u2013 ") + title;
    }
    // A track with neither a language name nor a title is numbered by its id.
    if (label.isEmpty())
        label = UtilRepository::getText(QStringLiteral("track"), QStringLiteral("Track %1")).arg(track.id);
    QStringList marks;
    if (track.forced)
        marks << UtilRepository::getText(QStringLiteral("track_forced"), QStringLiteral("Forced"));
    if (track.hearingImpaired)
        marks << UtilRepository::getText(QStringLiteral("track_hearing_impaired"), QStringLiteral("Hearing impaired"));
    if (track.isDefault)
        marks << UtilRepository::getText(QStringLiteral("track_default"), QStringLiteral("Default"));
    // Marks follow a fixed order, e.g. "English (Forced, Default)".
    if (!marks.isEmpty())
        label += QStringLiteral(" (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    return label;
}

void PlayerControls::volumUp(MpvPlayer *player) const
{
    if (player)
        getIt<PlayerRepository>().volumUp(*player);
}

void PlayerControls::volumDown(MpvPlayer *player) const
{
    if (player)
        getIt<PlayerRepository>().volumDown(*player);
}

void PlayerControls::seekForward(MpvPlayer *player) const
{
    if (player)
        getIt<PlayerRepository>().seekForward(*player);
}

void PlayerControls::seekPreview(MpvPlayer *player) const
{
    if (player)
        getIt<PlayerRepository>().seekPreview(*player);
}

QVariantMap PlayerControls::setSubtitle(MpvPlayer *player) const
{
    QVariantMap result;
    // The callback fills result; if no choice is reported, the empty map is returned.
    if (player)
        getIt<PlayerRepository>().setSubtitle(
            *player, [&result](const TrackChoice &c) { result = choiceToMap(c); });
    return result;
}

QVariantMap PlayerControls::setAutioTrack(MpvPlayer *player) const
{
    QVariantMap result;
    if (player)
        getIt<PlayerRepository>().setAutioTrack(
            *player, [&result](const TrackChoice &c) { result = choiceToMap(c); });
    return result;
}

QVariantMap PlayerControls::subtitleStyle() const
{
    const auto &util = getIt<UtilRepository>();
    return {{QStringLiteral("enabled"), util.getSubtitleEnabled()},
            {QStringLiteral("size"), util.getSubtitleSize()},
            {QStringLiteral("color"), util.getSubtitleColor(false)},
            {QStringLiteral("backgroundColor"), util.getSubtitleColor(true)}};
}

void PlayerControls::applySubtitleStyle(MpvPlayer *player, double left, double top, double right,
                                        double bottom) const
{
    if (!player)
        return;
    const auto &util = getIt<UtilRepository>();
    // The style is reread from the settings on each call, so changed settings apply the next time
    // this runs.
    player->setSubtitleStyle(util.getSubtitleEnabled(), util.getSubtitleSize(),
                             util.getSubtitleColor(false), util.getSubtitleColor(true));
    player->setSubtitleMargins(left, top, right, bottom);
}

QString PlayerControls::timeStr(double seconds) const
{
    // The qint64 conversion drops fractions of a second.
    return UtilRepository::getTimeStrFromSeconds(qint64(seconds));
}

QString PlayerControls::formatClock(const QDateTime &time, const QString &pattern)
{
    // The stored patterns use "a" for the AM/PM marker in capitals.
    QString qtPattern = pattern;
    // Every lowercase 'a' is replaced, so "hh:mm a" becomes "hh:mm AP".
    qtPattern.replace(QLatin1Char('a'), QStringLiteral("AP"));
    // The C locale keeps the AM/PM marker and digits the same whatever the system locale.
    return QLocale::c().toString(time, qtPattern);
}

QString PlayerControls::clockText(double msecsSinceEpoch) const
{
    return formatClock(QDateTime::fromMSecsSinceEpoch(qint64(msecsSinceEpoch)).toLocalTime(),
                       getIt<UtilRepository>().getTimeFormat());
}

QString PlayerControls::nowClockText() const
{
    return formatClock(QDateTime::currentDateTime(), getIt<UtilRepository>().getTimeFormat());
}

bool PlayerControls::isProgramLiveAt(qint64 start, qint64 stop, const QDateTime &now)
{
    const QDateTime startLocal = QDateTime::fromSecsSinceEpoch(start).toLocalTime();
    const QDateTime nowLocal = now.toLocalTime();
    // A programme that began on an earlier local day is not live even if it has not ended.
    if (startLocal.date() != nowLocal.date())
        return false;
    const qint64 nowSecs = nowLocal.toSecsSinceEpoch();
    // Both bounds are exclusive: at exactly the start or stop second the programme is not live.
    return nowSecs > start && nowSecs < stop;
}

bool PlayerControls::isProgramLive(const QString &start, const QString &stop) const
{
    bool okStart = false;
    bool okStop = false;
    const qint64 s = start.trimmed().toLongLong(&okStart);
    const qint64 e = stop.trimmed().toLongLong(&okStop);
    // Either field failing to parse as an integer makes the programme not live.
    return okStart && okStop && isProgramLiveAt(s, e, QDateTime::currentDateTime());
}

QString PlayerControls::decodeTitle(const QString &text) const
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Empty text and text that is not valid Base64 come back unchanged.
    if (!decoded || text.isEmpty())
        return text;
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8);
    const QString title = toUtf16(*decoded);
    // Decoded bytes that are not valid UTF-8 also fall back to the original text.
    return toUtf16.hasError() ? text : title;
}

QString PlayerControls::word(const QString &key, const QString &fallback) const
{
    return UtilRepository::getText(key, fallback);
}

void PlayerControls::askStopPlayback(const QJSValue &onYes) const
{
    DialogHost::instance().showYesNoAlertDialog(
        word(QStringLiteral("stop_playback"), QStringLiteral("Stop Playback?")),
        word(QStringLiteral("stop_playback_question"),
             QStringLiteral("Click YES to exit the play. Click NO to cancel")),
        [onYes]() mutable {
            // An onYes that is not a function is ignored.
            if (onYes.isCallable())
                onYes.call();
        });
}
