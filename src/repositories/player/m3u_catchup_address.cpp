/*
 * Builds the catch-up and live stream addresses of M3U channels. address picks a template by the
 * channel's mode: the list's own source, the source added to the channel address, a shift query,
 * or a template made from a flussonic- or xc-shaped channel address. It then moves the programme
 * times back by the shift and correction and has expand fill in the placeholders. liveAddress runs
 * the same expand on the channel address with only the current time filled in. availability and
 * refusalText decide whether a programme may be asked for at all, and modeFromName turns a list's
 * mode name into a mode.
 */
#include "repositories/player/m3u_catchup_address.h"

#include <QDateTime>

#include <cmath>

namespace m3u_catchup {

namespace {

// The values the placeholders read: start and end are Unix seconds already moved back by the
// shift, now is not moved, and catchupId is the guide's id.
struct Times {
    qint64 start = 0;
    qint64 end = 0;
    qint64 now = 0;
    QString catchupId;
};

enum class Which { start, end, now, duration, offset, field, catchupId, unknown };

// Names are compared case-sensitively, so "{UTC}" is unknown and stays in the text.
Which which(QStringView name)
{
    if (name == u"utc" || name == u"start")
        return Which::start;
    if (name == u"utcend" || name == u"end")
        return Which::end;
    if (name == u"lutc" || name == u"now" || name == u"timestamp")
        return Which::now;
    if (name == u"duration")
        return Which::duration;
    if (name == u"offset")
        return Which::offset;
    if (name == u"catchup-id")
        return Which::catchupId;
    // Only a single letter counts as a field: "{H}" is the start hour, while "{HH}" is unknown and
    // is left as written.
    if (name.size() == 1 && QStringView(u"YmdHMS").contains(name.front()))
        return Which::field;
    return Which::unknown;
}

// "YmdHMS" and the like: each letter a zero-padded local time field, anything
// else as it stands.
QString formatted(qint64 seconds, QStringView format)
{
    // Fields are read in the device's local time zone, so the same instant can give different text
    // on devices set to different zones.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    const QDate d = t.date();
    const QTime c = t.time();
    QString out;
    auto two = [&out](int v) { out += QString::number(v).rightJustified(2, QLatin1Char('0')); };
    for (const QChar ch : format) {
        switch (ch.unicode()) {
        case 'Y': out += QString::number(d.year()).rightJustified(4, QLatin1Char('0')); break;
        case 'm': two(d.month()); break;
        case 'd': two(d.day()); break;
        case 'H': two(c.hour()); break;
        case 'M': two(c.minute()); break;
        case 'S': two(c.second()); break;
        // Any other character is copied, so with start at 09:05 the format "H:M" gives "09:05".
        default: out += ch;
        }
    }
    return out;
}

// Fills in "{name}", "{name:arg}", "${name}" and "${name:arg}"; unknown
// names stay as they are. With `onlyNow` only the current time is filled in.
QString expand(const QString &text, const Times &t, bool onlyNow)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        // Each pass handles one "{...}": from the next '{' to the first '}' after it; text before
        // the '{' is copied at the end of the pass.
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        // With no further '{' or no closing '}', the rest of the text is copied unchanged after
        // the loop.
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        // A '$' just before '{' belongs to the placeholder: it is dropped when the value is filled
        // in and kept when the placeholder stays as written.
        const bool dollar = open > 0 && text.at(open - 1) == QLatin1Char('$');
        // A '{' inside the braces stays in the name, so "{a{utc}" gives the unknown name "a{utc"
        // and is copied as it stands.
        const QStringView inner = QStringView(text).sliced(open + 1, close - open - 1);
        // The split is at the first colon only, so "{utc:H:M}" formats the start with "H:M".
        const qsizetype colon = inner.indexOf(QLatin1Char(':'));
        const QStringView name = colon < 0 ? inner : inner.first(colon);
        const QStringView arg = colon < 0 ? QStringView() : inner.sliced(colon + 1);
        const Which w = which(name);
        QString value;
        bool known = true;
        // Integer division with truncation: a 5400-second programme in "{duration:60}" gives "90";
        // a divisor that is not a number, or is 0 or negative, leaves the placeholder as written.
        auto divided = [&arg, &known](qint64 v) {
            if (arg.isEmpty())
                return QString::number(v);
            bool ok = false;
            const qint64 by = arg.toLongLong(&ok);
            if (!ok || by <= 0) {
                known = false;
                return QString();
            }
            return QString::number(v / by);
        };
        // With no argument a time is written as Unix seconds; with one, the argument is used as a
        // field format.
        auto stamp = [&arg](qint64 v) { return arg.isEmpty() ? QString::number(v) : formatted(v, arg); };
        // For live addresses every placeholder other than the current time stays as written.
        if (onlyNow && w != Which::now) {
            known = false;
        } else {
            switch (w) {
            case Which::start: value = stamp(t.start); break;
            case Which::end: value = stamp(t.end); break;
            case Which::now: value = stamp(t.now); break;
            case Which::duration: value = divided(t.end - t.start); break;
            // Clamped at 0, so a start later than now gives an offset of 0 rather than a negative
            // one.
            case Which::offset: value = divided(std::max<qint64>(0, t.now - t.start)); break;
            // A field letter with an argument, such as "{Y:x}", is treated as unknown.
            case Which::field: value = arg.isEmpty() ? formatted(t.start, name) : QString(); known = arg.isEmpty(); break;
            case Which::catchupId: value = t.catchupId; break;
            case Which::unknown: known = false; break;
            }
        }
        if (!known) {
            // Copies everything from the end of the previous placeholder through this '}', so the
            // unknown placeholder stays in the text, '$' included.
            out += QStringView(text).sliced(i, close + 1 - i);
        } else {
            out += QStringView(text).sliced(i, (dollar ? open - 1 : open) - i);
            out += value;
        }
        i = close + 1;
    }
    out += QStringView(text).sliced(i);
    return out;
}

// "scheme://host[:port]" and the rest of an address.
bool splitHost(const QString &url, QString *host, QString *rest)
{
    // Fails when there is no "://", or when it stands at the very start so there is no scheme.
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme <= 0)
        return false;
    const qsizetype slash = url.indexOf(QLatin1Char('/'), scheme + 3);
    if (slash < 0)
        return false;
    *host = url.left(slash);
    *rest = url.mid(slash);
    return true;
}

QString flussonic(const QString &url)
{
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    const QString path = q < 0 ? url : url.left(q);
    const QString query = q < 0 ? QString() : url.mid(q);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || !path.contains(QLatin1String("://")))
        return {};
    const QString dir = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    if (name == QLatin1String("mpegts"))
        return dir + QStringLiteral("timeshift_abs-{utc}.ts") + query;
    if (name == QLatin1String("index.m3u8"))
        return dir + QStringLiteral("timeshift_rel-{offset:1}.m3u8") + query;
    // "video.m3u8" becomes "video-timeshift_rel-{offset:1}.m3u8"; the size check keeps a bare
    // ".m3u8" name out.
    if (name.endsWith(QLatin1String(".m3u8")) && name.size() > 5)
        return dir + name.chopped(5) + QStringLiteral("-timeshift_rel-{offset:1}.m3u8") + query;
    return {};
}

QString xc(const QString &url)
{
    QString host, rest;
    if (!splitHost(url, &host, &rest))
        return {};
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    if (q >= 0)
        rest.truncate(q);
    QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A leading "live" (in any case) is dropped only when exactly four path parts are present.
    if (parts.size() == 4 && parts.first().compare(QLatin1String("live"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.size() != 3)
        return {};
    QString id = parts.at(2);
    const qsizetype dot = id.lastIndexOf(QLatin1Char('.'));
    // Only a "m3u8" extension (any case) keeps HLS; any other extension, or none, gives ".ts".
    const bool hls = dot >= 0 && id.mid(dot + 1).compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0;
    if (dot >= 0)
        id.truncate(dot);
    // An id made only of an extension, such as ".ts", gives no address.
    if (id.isEmpty())
        return {};
    return host + QStringLiteral("/timeshift/") + parts.at(0) + QLatin1Char('/') + parts.at(1)
           + QStringLiteral("/{duration:60}/{Y}-{m}-{d}:{H}-{M}/") + id
           + (hls ? QStringLiteral(".m3u8") : QStringLiteral(".ts"));
}

} // namespace

M3uCatchup::Mode modeFromName(QStringView name)
{
    // Surrounding spaces and case are ignored; the list's "default" name maps to the standard
    // mode.
    const QString n = name.trimmed().toString().toLower();
    using Mode = M3uCatchup::Mode;
    if (n == QLatin1String("default"))
        return Mode::standard;
    if (n == QLatin1String("append"))
        return Mode::append;
    if (n == QLatin1String("shift") || n == QLatin1String("timeshift"))
        return Mode::shift;
    if (n == QLatin1String("flussonic") || n == QLatin1String("flussonic-hls")
        || n == QLatin1String("flussonic-ts") || n == QLatin1String("fs"))
        return Mode::flussonic;
    if (n == QLatin1String("xc"))
        return Mode::xc;
    if (n == QLatin1String("vod"))
        return Mode::vod;
    return Mode::none;
}

Refusal availability(const M3uCatchup *catchup, qint64 start, qint64 now)
{
    // The null and mode checks come first, so a missing catch-up setting never reaches the time
    // checks.
    if (!catchup || catchup->mode == M3uCatchup::Mode::none)
        return Refusal::noMode;
    if (start > now)
        return Refusal::notAired;
    // The window is whole days back from now: with 3 days, the start must be at least 259200
    // seconds before now. A start equal to now passes.
    if (start < now - qint64(catchup->days) * 86400)
        return Refusal::outsideWindow;
    return Refusal::none;
}

QString refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::none: return {};
    case Refusal::noMode: return QStringLiteral("the channel has no catch-up mode");
    case Refusal::outsideWindow: return QStringLiteral("the programme lies outside the catch-up window");
    case Refusal::notAired: return QStringLiteral("the programme has not been aired yet");
    }
    // Reached only for a value outside the enum's named members.
    return {};
}

QString address(const QString &channelUrl, const M3uCatchup &catchup, const Programme &programme,
                qint64 now, double shiftHours)
{
    using Mode = M3uCatchup::Mode;
    QString pattern;
    Mode mode = catchup.mode;
    // Standard mode with no source of its own falls back to append, which then uses the channel
    // address unchanged as its template.
    if (mode == Mode::standard && catchup.source.isEmpty())
        mode = Mode::append;
    switch (mode) {
    case Mode::none: return {};
    case Mode::standard: pattern = catchup.source; break;
    case Mode::append: pattern = channelUrl + catchup.source; break;
    case Mode::shift:
        // Joins with '&' when the channel address already has a query, and with '?' otherwise.
        pattern = channelUrl + (channelUrl.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
                  + QStringLiteral("utc={utc}&lutc={lutc}");
        break;
    case Mode::flussonic: pattern = flussonic(channelUrl); break;
    case Mode::xc: pattern = xc(channelUrl); break;
    case Mode::vod:
        pattern = catchup.source.isEmpty() ? QStringLiteral("{catchup-id}") : catchup.source;
        // A template that uses the catch-up id cannot be filled in without one, so no address is
        // made; this covers both "{catchup-id}" and "${catchup-id}".
        if (programme.catchupId.isEmpty() && pattern.contains(QLatin1String("catchup-id}")))
            return {};
        break;
    }
    // flussonic and xc give an empty template when the channel address does not have their form.
    if (pattern.isEmpty())
        return {};
    // Rounded to whole seconds: a shift of 2 hours with a correction of -0.5 gives 5400 seconds,
    // which is taken off both start and stop.
    const qint64 off = qint64(std::llround((shiftHours + catchup.correction) * 3600));
    Times t;
    t.start = programme.start - off;
    t.end = programme.stop - off;
    t.now = now;
    t.catchupId = programme.catchupId;
    return expand(pattern, t, false);
}

QString liveAddress(const QString &channelUrl, qint64 now)
{
    // An address with no '{' is returned as it is, without a scan.
    if (!channelUrl.contains(QLatin1Char('{')))
        return channelUrl;
    Times t;
    t.now = now;
    return expand(channelUrl, t, true);
}

} // namespace m3u_catchup
